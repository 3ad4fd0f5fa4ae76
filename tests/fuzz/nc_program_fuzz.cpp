// An NC program through the block reader, the parser and the motion
// producer, as the run loop takes it.  The first byte chooses the controller
// family, memory mode and the character check; the rest is the program.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "fuzz/fuzz_support.h"
#include "nc/block_reader.h"
#include "nc/interpreter_state.h"
#include "nc/motion_producer.h"
#include "nc/nc_errors.h"
#include "nc/nc_services.h"
#include "nc/nc_state.h"
#include "platform/file_io.h"
#include "settings/controller/controller_reader.h"
#include "settings/services/nc_shared.h"
#include "settings/services/run_state.h"
#include "settings/services/settings_state.h"

using namespace korvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Folder();
  ResetSettingsState();
  ResetNcState();
  InstallNcServices();
  // Bits 0-1 choose the family, bit 2 memory mode, bit 3 the code check and bits 4-5 the decimal
  // point mode. For example 0x25 gives OSP, memory mode on, no code check and decimal point mode
  // 2. The value 3 in the low bits keeps the default family but sets the Siemens dialect.
  const std::uint8_t mode = size > 0 ? data[0] : 0;
  ControllerSettings& c = gControllerSettings;
  c.controllerFamily = (mode & 3) == 1   ? kFamilyOsp
                       : (mode & 3) == 2 ? kFamilyHeidenhain
                                         : kFamilyDefault;
  c.ospDialect = (mode & 3) == 1 ? 1 : 0;
  c.siemensDialect = (mode & 3) == 3 ? 1 : 0;
  c.memoryRunMode = (mode & 4) ? 1 : 0;
  c.codeCheck = (mode & 8) ? 1 : 0;
  c.decimalPointMode = (mode >> 4) & 3;
  // An empty input writes an empty program; without the test, size - 1 would wrap to a huge
  // length.
  const std::string path =
      fuzz::WriteFile("prog.nc", size > 0 ? data + 1 : data, size > 0 ? size - 1 : 0);
  UniqueFile file = OpenFileStream(path, "rb");
  if (!file) return 0;
  SetNcProgramPath(path);
  // The state only borrows the stream that the local file owns, so it is cleared again before the
  // return closes it.
  gNcReadState.NcFile = file.get();
  ResetInterpreter();
  if (c.memoryRunMode) LoadNcProgramImage();
  // The cap of 20000 passes ends a program that never reaches its end state or an error. Only
  // codes above zero stop the loop.
  for (int n = 0; n < 20000 && gNcReadState.EndState < 2 && gNcErrorCode <= 0; ++n) {
    NextMove();
    if (gNcErrorCode > 0) break;
    if (gCurrentMove.startCodeLine) continue;
    FinishBlockTarget();
    // The old end point becomes the previous one before it is overwritten, so the next block
    // starts where this one ended.
    for (int a = 0; a < 3; ++a) {
      gToolPosition.previousControlPoint[a] = gToolPosition.controlPoint[a];
      gToolPosition.controlPoint[a] = gCurrentMove.moveEnd[a];
    }
  }
  char text[256];
  FormatNcErrorMessage(gNcErrorCode, text, sizeof text, "", gNcReadState.MainLine);
  gNcReadState.NcFile = nullptr;
  return 0;
}
