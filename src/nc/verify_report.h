// The verify report a foreman files with the job: a text made from the
// user's template verify_form.def, whose "$" names are replaced by what the
// check pass gathered (lengths, times, envelopes, feeds, used codes and
// tools, offsets, per-process figures, the removed volume).  Without a
// template a short fixed summary is written instead.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/handles.h"

namespace korvel {

inline constexpr const char* kVerifyTemplateName = "verify_form.def";

// The "$" names in the order they are tried: a longer name comes before
// the names it starts with.
inline constexpr int kVerifyNameCount = 65;
extern const char* const kVerifyNames[kVerifyNameCount];

// Writes the report (the NC program is gNcReadState.NcPath) and, unless
// silent, opens it with the shell.  1 when the report was written; 0 when it
// was abandoned (the file could not be made, or names an input of the run;
// the user was told).
int WriteVerifyReport(WindowHandle owner, int silent);

// " %02d:%02d:%02d" while the hours are at most 99, else " %d:%02d:%02d".
void WriteHms(std::string& out, std::int64_t seconds);

// The report's path by NAMING MODE(VERIFY).
std::string VerifyReportPath();
// The template used: in the current folder, else in the program folder;
// "" when there is none.
std::string FindVerifyTemplate();

// The report text made from a template's text.
std::string ExpandVerifyTemplate(std::string_view templateText);
// The report text without a template.
std::string VerifyFixedSummary();

}  // namespace korvel
