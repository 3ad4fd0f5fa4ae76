// verify_form.def expanded over statistics of any size: the report is the
// same text every time it is made, a template without names comes out as it
// went in, and no sum of lengths or times wraps below zero.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "fuzz/fuzz_support.h"
#include "nc/run_statistics.h"
#include "nc/verify_report.h"
#include "settings/controller/controller_tables.h"
#include "settings/services/settings_state.h"

using namespace korvel;

namespace {

double Figure(FuzzedDataProvider& in) {
  static const double kFigures[] = {0,
                                    1,
                                    -1,
                                    0.5,
                                    123.456,
                                    -99999.999,
                                    1e6,
                                    9.2e18,
                                    9.3e18,
                                    -9.3e18,
                                    1e300,
                                    -1e300,
                                    std::numeric_limits<double>::max(),
                                    std::numeric_limits<double>::infinity(),
                                    -std::numeric_limits<double>::infinity(),
                                    std::numeric_limits<double>::quiet_NaN(),
                                    kEnvelopeMaxReset,
                                    kEnvelopeMinReset};
  return in.PickValueInArray(kFigures);
}

// The line of a report made from the one-name template.
std::string One(const char* name) {
  std::string text = ExpandVerifyTemplate(name);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

bool NoMinus(const std::string& text) {
  return text.find('-') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Folder();
  ResetSettingsState();
  ResetRunStatistics();
  // The figures come from the input's last bytes, the template from the rest.
  const std::size_t figures = std::min<std::size_t>(size, 48);
  FuzzedDataProvider tail(data + size - figures, figures);
  RunStatistics& s = gRunStatistics;
  for (double* v : {&s.LENR, &s.LENF, &s.LEN1, &s.LEN2, &s.TIMER, &s.TIMEF, &s.TIME1, &s.TIME2,
                    &s.MAX[0], &s.MIN[1], &s.MAX2[2], &s.MAXF, &s.MAXF2, &s.MINF, &s.MAXS})
    *v = Figure(tail);
  s.processCount = tail.ConsumeIntegralInRange<std::int32_t>(-2, kMaxProcesses + 2);
  for (int i = 0; i < kMaxProcesses; ++i) {
    s.processTool[i] = i % 7 == 0 ? tail.ConsumeIntegral<std::int32_t>() : i;
    s.processLength[i] = i % 5 == 0 ? Figure(tail) : i;
    s.processTime[i] = i % 3 == 0 ? Figure(tail) : i;
  }
  s.LINES = tail.ConsumeIntegral<std::int32_t>();
  gWorkCoordinateTable.entry[0][0] = Figure(tail);
  gWorkCoordinateTable.entry[kWorkCoordinateEntries - 1][2] = Figure(tail);
  gUsedCodeFlags.g[tail.ConsumeIntegralInRange<int>(0, kUsedCodeCount - 1)] = 1;
  gUsedCodeFlags.d[tail.ConsumeIntegralInRange<int>(0, kUsedOffsetCount - 1)] = 1;

  const std::string templ(reinterpret_cast<const char*>(data), size - figures);
  const std::string report = ExpandVerifyTemplate(templ);
  fuzz::Require(ExpandVerifyTemplate(templ) == report, "the same report every time");
  if (templ.find('$') == std::string::npos) {
    std::string plain;
    for (std::size_t i = 0; i < templ.size(); ++i) {
      if (templ[i] == '\r' && i + 1 < templ.size() && templ[i + 1] == '\n') continue;
      plain += templ[i] == '\r' ? '\n' : templ[i];
    }
    fuzz::Require(report == plain, "a template without names is copied");
  }
  // A sum of two parts that are not negative is not negative.
  if (!(s.LEN1 < 0) && !(s.LEN2 < 0) && std::isfinite(s.LEN1) && std::isfinite(s.LEN2))
    fuzz::Require(NoMinus(One("$LEN")), "$LEN does not wrap");
  if (!(s.TIME1 < 0) && !(s.TIME2 < 0) && std::isfinite(s.TIME1) && std::isfinite(s.TIME2)) {
    fuzz::Require(NoMinus(One("$TIME")), "$TIME does not wrap");
    fuzz::Require(NoMinus(One("$TIM")), "$TIM does not wrap");
  }
  return 0;
}
