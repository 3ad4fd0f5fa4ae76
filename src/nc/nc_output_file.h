// How the NC outputs (the optimised program, the cut data, the stroke
// program, the verify report) reach their files: through a temporary file
// beside the target that is renamed over it only when complete, never over
// a file the run reads, and with every failure told to the user.
#pragma once

#include <string>
#include <string_view>

#include "platform/replacing_file.h"

namespace korvel {

// A path as it is compared with others: absolute, "." and ".." resolved,
// links followed as far as they exist.
std::string NormalizedOutputPath(std::string_view path);

// True when path names an input of the run: the NC program being read, the
// tool table, arbor table, controller or machine definition, the settings
// file, or extraInput (a template) when given.
bool NamesRunInputFile(std::string_view path, std::string_view extraInput = {});

enum OutputOpenResult : int {
  kOutputOpened = 1,
  kOutputNotOpened = 0,    // the folder takes no file, or the file is protected
  kOutputIsRunInput = -1,  // the path names an input of the run: refused
};

// Opens writer for path.  When the first attempt fails and createFolder is
// not empty, that folder is created and the open tried once more.  With
// append, the temporary file starts with the target's present contents, so
// that the old file stays whole until the new one is complete.  Failures
// are reported (a message box, or the log of a silent batch run): "Write
// protect" when the file cannot be made, our own text for a refused input.
int OpenOutputTarget(ReplacingFileWriter& writer, std::string_view path,
                     std::string_view createFolder, bool append, std::string_view extraInput = {});

// Completes the file: 1 when the target now holds every byte written;
// otherwise 0, the old target kept, and the failure reported.
int CommitOutputTarget(ReplacingFileWriter& writer);

// Shows text (in the interface language) with the path as caption, or logs
// it in a silent batch run.
void ReportOutputProblem(const char* textJa, const char* textEn, std::string_view path);

}  // namespace korvel
