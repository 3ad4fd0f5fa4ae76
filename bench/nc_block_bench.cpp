/*
 * Times the parsing of one full NC block and the text replacement on one line, each on state reset
 * before its loop.
 */
#include <benchmark/benchmark.h>

#include <cstring>

#include "nc/block_parser.h"
#include "nc/block_reader.h"
#include "nc/interpreter_state.h"
#include "nc/nc_state.h"
#include "settings/controller/controller_tables.h"
#include "settings/services/settings_state.h"

namespace {

void BM_ParseBlock(benchmark::State& state) {
  korvel::ResetSettingsState();
  korvel::ResetNcState();
  korvel::ResetInterpreter();
  const char* block = "N1200 G01 X123.456 Y-78.9 Z-2.5 F1500. S12000 M03 (finish)\n";
  for (auto _ : state) {
    // Runs before every parse so that no per-block word carries over from the previous iteration.
    korvel::ClearPerBlockFields();
    korvel::ParseBlock(block);
    benchmark::DoNotOptimize(korvel::gCurrentMove.blockEnd[0]);
  }
}
BENCHMARK(BM_ParseBlock);

void BM_TextReplacements(benchmark::State& state) {
  korvel::ResetSettingsState();
  korvel::gTextReplacementTable.pairs = {{"G1 ", "G01 "}, {"M198", "M98"}, {"#", "P"}};
  const char line[] = "G1 X10.5 Y20.25 G1 Z-1. M198 #1000 G1 X0 Y0\n";
  char text[1024];
  for (auto _ : state) {
    // The replacement edits text and length in place, so both are restored each time; the copy
    // includes the terminating zero, the length does not.
    std::memcpy(text, line, sizeof(line));
    int length = sizeof(line) - 1;
    korvel::ApplyTextReplacements(&length, text, sizeof(text));
    benchmark::DoNotOptimize(length);
  }
}
BENCHMARK(BM_TextReplacements);

}  // namespace
