// The load of a compressed work file (DMFZ) into a work that is already
// there: the compressed stream through the compression service into a
// private temporary DMF, then the DMF load.
#include <cstdint>
#include <string>

#include "fuzz/work_fuzz_support.h"
#include "work/dmfz_file.h"

using namespace korvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::StartWorkProgram();
  const std::string path = fuzz::WriteFile("work.dmfz", data, size);
  if (!fuzz::DmfLoadIsBounded(path)) return 0;
  const std::string plain = fuzz::PlainDmfOf(path);
  std::uint64_t nodes = 0;
  const int accepted =
      !plain.empty() && IsCompressedWorkFile(path) && fuzz::DmfHeaderVerdict(plain, &nodes) == 1;

  fuzz::StartWorkProgram();
  fuzz::DefineSmallWork(9, 7, 0.5, 1.5, -2);
  const fuzz::WorkImage before = fuzz::WorkImage::Take();
  const int r = LoadDmfOrDmfzWork(path);
  if (!accepted) {
    fuzz::Require(r == 0, "a file that is no good compressed DMF fails the load");
    fuzz::Require(before.SameAs(fuzz::WorkImage::Take()), "a refused file leaves the work");
    return 0;
  }
  fuzz::Require(r == 1, "a compressed good DMF loads");
  fuzz::Require(gWorkGrid.nodeCount == nodes, "the work has the file's grid");
  return 0;
}
