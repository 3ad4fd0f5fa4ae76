// Small helpers to feed blocks and programs to the NC tests, which start as
// the program starts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nc/block_parser.h"
#include "nc/block_reader.h"
#include "nc/interpreter_state.h"
#include "nc/nc_errors.h"
#include "nc/nc_state.h"
#include "settings/controller/controller_reader.h"
#include "settings/controller/controller_tables.h"
#include "settings/services/run_state.h"
#include "settings/services/settings_state.h"
#include "support/program_start.h"
#include "support/temp_dir.h"

namespace korvel::test {

class NcTest : public ProgramStart {
 protected:
  // One block as the motion producer hands it over: per-block fields
  // cleared, then parsed.  A line feed is added when missing.
  static void Parse(std::string block) {
    if (block.empty() || block.back() != '\n') block += '\n';
    ClearPerBlockFields();
    ParseBlock(block.c_str());
  }
  static void ParseAll(const std::vector<std::string>& blocks) {
    for (const std::string& b : blocks) Parse(b);
  }
  static const InterpreterModalState& M() { return gInterpreterModalState; }
  static const double* End() { return gCurrentMove.blockEnd; }

  // Reads every block the reader hands out (at most limit), as text.
  static std::vector<std::string> ReadAllBlocks(int limit = 1000) {
    std::vector<std::string> out;
    for (int n = 0; n < limit && gNcReadState.EndState < 2 && gNcErrorCode == 0; ++n) {
      if (ReadNextBlock()) out.emplace_back(gNcReadState.BlockText);
    }
    return out;
  }
};

}  // namespace korvel::test
