// The log file korvel.log, where silent batch runs write their results, and
// the opener of report files that creates a missing folder.
#pragma once

#include <cstdio>
#include <string>

#include "platform/file_io.h"

namespace korvel {

// Opens [OUTPUTdata] Target_LOGdir/korvel.log for appending (creating the
// folder, one level, when it is missing); LogFile stays none on failure.
void OpenLogFile();
void CloseLogFile();
std::FILE* LogFile();
// One record "%04d/%02d/%02d %02d:%02d:%02d：%s" of the local time and the
// text, without a line end; nothing while the log is not open.  A record
// left without its line end is ended first.
void WriteLogLine(const char* text);
// The last record still waits for the rest of its line.
bool LogLineOpen();
// Appends raw text to the log (the rest of a record).
void AppendLogText(const char* text);

// Opens a report for appending or anew, creating a missing folder (one
// level); when it still fails and asked, "Write protect" is shown with the
// path as caption.  None on failure.
UniqueFile OpenOutputFile(bool append, const std::string& path, const std::string& folder,
                          bool showMessage);

}  // namespace korvel
