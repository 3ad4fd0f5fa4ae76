/*
 * Times two scanners on fixed lines: reading six numbers through one advancing cursor, and
 * matching a keyword at a given position.
 */
#include <benchmark/benchmark.h>

#include "settings/files/line_scan.h"

namespace {

void BM_ParseNumberList(benchmark::State& state) {
  const char* line = "LENGTH3A 125.5, 30.25, 12, 4.5, 90, 10.000\n";
  for (auto _ : state) {
    // Index 9 is the first digit after LENGTH3A and its space; each iteration starts there again.
    int cursor = 9;
    double sum = korvel::ParseFirstNumber(cursor, line);
    for (int i = 0; i < 5; ++i) sum += korvel::ParseNextNumber(cursor, line);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ParseNumberList);

void BM_MatchKeyword(benchmark::State& state) {
  const char* line = "REPLACE TYPE 1\n";
  for (auto _ : state) {
    benchmark::DoNotOptimize(korvel::MatchKeyword(line, 0, "REPLACE TYPE"));
  }
}
BENCHMARK(BM_MatchKeyword);

}  // namespace
