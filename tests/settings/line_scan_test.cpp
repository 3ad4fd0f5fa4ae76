/*
 * Tests the scanning helpers that take numbers, keywords and text out of one line, and the reader
 * that delivers those lines from a file. The number functions share a cursor: the first call moves
 * it to the number it finds, and each following call looks for the next comma from there. Numbers
 * out of range are replaced rather than passed on, and the later tests check that the reader's
 * pieces suit these helpers.
 */
#include "settings/files/line_scan.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace korvel {
namespace {

// One line with the numbers that successive calls must give. A trailing 0 in values stands for a
// call that finds no further number.
struct NumberCase {
  const char* line;
  int startCursor;
  std::vector<double> values;  // first, then next, next, ...
  int cursorAfterFirst;
};

// An empty place in a list is passed over: "1,,3" gives 1, then 3, then 0. The cursor rests on the
// number and not behind it, so "X=12.5" leaves it at 2; a leading plus is stepped over, and a line
// without a number leaves it at the newline.
TEST(LineScan, NumberLists) {
  const NumberCase cases[] = {
      {"X=12.5\n", 0, {12.5}, 2},
      {"+7\n", 0, {7}, 1},
      {"1.5, -2 ,3e1\n", 0, {1.5, -2, 30}, 0},
      {"1,,3\n", 0, {1, 3, 0}, 0},
      {"5,,7\n", 0, {5, 7}, 0},
      {"5,\n", 0, {5, 0}, 0},
      {"-\n", 0, {0}, 0},
      {".5\n", 0, {0.5}, 0},
      {"1.2.3\n", 0, {1.2}, 0},
      {"-.25e-1\n", 0, {-0.025}, 0},
      {"2e\n", 0, {2}, 0},
      {"2e+\n", 0, {2}, 0},
      {"ABC\n", 0, {0, 0}, 3},
      {"LENGTH 100,20\n", 6, {100, 20}, 7},
      // Beyond the double range: no number, and no shift of what follows.
      {"1e999\n", 0, {0}, 0},
      {"-1e999\n", 0, {0}, 0},
      {"1e999,2,3\n", 0, {0, 2, 3}, 0},
      {"1e-999\n", 0, {0}, 0},
      {"0x10\n", 0, {0}, 0},
      {"-inf\n", 0, {0}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    int cursor = c.startCursor;
    double first = ParseFirstNumber(cursor, c.line);
    EXPECT_EQ(cursor, c.cursorAfterFirst);
    std::vector<double> got{first};
    for (std::size_t i = 1; i < c.values.size(); ++i)
      got.push_back(ParseNextNumber(cursor, c.line));
    ASSERT_EQ(got.size(), c.values.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_DOUBLE_EQ(got[i], c.values[i]) << i;
  }
}

// An integer out of range goes to the nearest limit, while a float out of range becomes 0. So 3e9
// stays 3e9 as a float but reads as INT_MAX as an int.
TEST(LineScan, NumbersBeyondTheirTypeAreNoNumbers) {
  struct Case {
    const char* line;
    float asFloat;
    int asInt;
  } cases[] = {
      {"12.9\n", 12.9f, 12},    {"-7.5\n", -7.5f, -7},
      {"1e300\n", 0, INT_MAX},  // a float field takes no such value; an entry stays out
      {"-1e300\n", 0, INT_MIN}, {"1e999\n", 0, INT_MAX},
      {"-1e999\n", 0, INT_MIN}, {"3e9\n", 3e9f, INT_MAX},
  };
  for (const auto& c : cases) {
    int a = 0, b = 0;
    EXPECT_EQ(ParseFirstNumberF(a, c.line), c.asFloat) << c.line;
    EXPECT_EQ(ParseFirstInt(b, c.line), c.asInt) << c.line;
    EXPECT_EQ(a, b);
    // Puts the same number in second place, as in "0,12.9", to send it through the functions for
    // following numbers. The first number has to be parsed before that to set each cursor.
    std::string listed = std::string("0,") + c.line;
    a = b = 0;
    ParseFirstNumber(a, listed.c_str());
    ParseFirstNumber(b, listed.c_str());
    EXPECT_EQ(ParseNextNumberF(a, listed.c_str()), c.asFloat) << c.line;
    EXPECT_EQ(ParseNextInt(b, listed.c_str()), c.asInt) << c.line;
  }
  EXPECT_EQ(FiniteOrZero(HUGE_VAL), 0.0);
  EXPECT_EQ(FiniteOrZero(std::nan("")), 0.0);
  EXPECT_EQ(NarrowToFloat(-1e39), 0.0f);
  bool over = false;
  EXPECT_EQ(ConvertDecimal("1e999", nullptr, &over), HUGE_VAL);
  EXPECT_TRUE(over);
  // The flag is still true from the call before, so this also shows that a call clears it.
  // Underflow gives 0 and does not count as overflow.
  EXPECT_EQ(ConvertDecimal("1e-999", nullptr, &over), 0.0);
  EXPECT_FALSE(over);
}

// The search for a first number needs the newline as its end. Without one the cursor stays at 2,
// whereas "ABC\n" above moves it to the newline.
TEST(LineScan, TextEndingWithoutNewlineLeavesCursor) {
  int cursor = 2;
  EXPECT_EQ(ParseFirstNumber(cursor, "ABCDEF"), 0.0);
  EXPECT_EQ(cursor, 2);
  cursor = 0;
  EXPECT_EQ(ParseNextNumber(cursor, "12"), 0.0) << "no comma";
  EXPECT_EQ(cursor, 0);
}

TEST(LineScan, FloatVariantsRoundToNearestFloat) {
  const char* line = "0.1,3.14159265358979\n";
  int c1 = 0;
  int c2 = 0;
  float f = ParseFirstNumberF(c1, line);
  double d = ParseFirstNumber(c2, line);
  EXPECT_EQ(f, 0.1f);
  EXPECT_EQ(d, 0.1);
  // 0.1f widened to double differs from 0.1, which proves that the two variants really round
  // differently.
  EXPECT_NE(static_cast<double>(f), d);
  EXPECT_EQ(ParseNextNumberF(c1, line), 3.14159265358979f);
}

TEST(LineScan, ConversionIgnoresTheProcessLocale) {
  // A comma-decimal locale must not change what the readers see.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string that the pointer refers to.
  std::string saved = old ? old : "C";
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr)
      << "no de_DE.UTF-8 locale (scripts/install-deps makes it)";
  int cursor = 0;
  // A conversion that followed the locale would stop at the point and give 1. The check does not
  // end the test on failure, so the locale is still restored below.
  EXPECT_EQ(ParseFirstNumber(cursor, "1.5\n"), 1.5);
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(LineScan, KeywordMatchingGivesWhereTheKeywordEnds) {
  struct Case {
    const char* line;
    const char* keyword;
    int end;  // 0: no match
  } cases[] = {
      {"REPLACE TYPE 1", "REPLACE", 7},  // the longer one must be tried first
      {"replace type 1", "REPLACE TYPE", 12},
      {"RePlAcE", "REPLACE", 7},
      {"REPLACEMENT", "REPLACE", 7},  // a keyword inside a longer word
      {"REPL", "REPLACE", 0},
      {" REPLACE", "REPLACE", 0},
      {"UNIT(DEG)", "UNIT", 4},
      {"", "A", 0},
      {"A", "", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchKeyword(c.line, 0, c.keyword), c.end) << c.line;
  // The result counts from the start of the line, not from the cursor: 2 + 6 = 8. Case is ignored
  // in the keyword as well.
  EXPECT_EQ(MatchKeyword("X LENGTH", 2, "length"), 8);
}

TEST(LineScan, SkipBlanksAndEqualsStopsAtTab) {
  int cursor = 0;
  SkipBlanksAndEquals(cursor, " = =12");
  EXPECT_EQ(cursor, 4);
  cursor = 0;
  SkipBlanksAndEquals(cursor, "\t=1");
  EXPECT_EQ(cursor, 0);
}

TEST(LineScan, TextValueRunsToNewline) {
  // Quotes belong to the value and are kept.
  EXPECT_EQ(TakeTextValue("NAME \"A B\"\n", 5), "\"A B\"");
  EXPECT_EQ(TakeTextValue("NAME last", 5), "last");
  EXPECT_EQ(TakeTextValue("NAME\n", 5), "");
}

TEST(LineScan, TruncateToIntSaturates) {
  EXPECT_EQ(TruncateToInt(2.9), 2);
  EXPECT_EQ(TruncateToInt(-2.9), -2);
  EXPECT_EQ(TruncateToInt(1e300), 2147483647);
  EXPECT_EQ(TruncateToInt(-HUGE_VAL), -2147483647 - 1);
  EXPECT_EQ(TruncateToInt(std::nan("")), 0);
}

TEST(DefinitionFile, PiecesAndLastLineWithoutNewline) {
  test::TempDir dir;
  std::string p = dir.Write("long.ctl", std::string(1500, 'A') + "\r\nVALUE 3,4");
  DefinitionFileReader r;
  ASSERT_TRUE(r.Open(p));
  ASSERT_TRUE(r.Next());
  // A piece holds at most 1023 characters. The remaining 1500 - 1023 = 477 come next with one
  // newline at index 477, so CR LF counts as a single character.
  EXPECT_EQ(r.length(), 1023);
  ASSERT_TRUE(r.Next());
  EXPECT_EQ(r.length(), 478);
  EXPECT_EQ(r.text()[477], '\n');
  ASSERT_TRUE(r.Next());
  int cursor = 6;
  // The last line has no newline in the file, yet its numbers are found, which the search allows
  // only if the reader has supplied one.
  EXPECT_EQ(ParseFirstNumber(cursor, r.text()), 3);
  EXPECT_EQ(ParseNextNumber(cursor, r.text()), 4);
  EXPECT_EQ(TakeTextValue(r.text(), 6), "3,4");
  EXPECT_FALSE(r.Next());
  EXPECT_FALSE(r.Open(dir.File("missing.ctl")));
}

TEST(DefinitionFile, CursorPastAKeywordAtTheEndOfAFullLineStaysInside) {
  test::TempDir dir;
  // A full 1023-character piece that ends in a keyword; the reader steps one
  // past it, past the terminator.
  std::string p = dir.Write("full.ttl", std::string(1016, 'x') + "X REPLACE" + "tail\n");
  DefinitionFileReader r;
  ASSERT_TRUE(r.Open(p));
  ASSERT_TRUE(r.Next());
  int cursor = 1023 + 1;
  EXPECT_EQ(ParseFirstNumber(cursor, r.text()), 0.0);
  EXPECT_EQ(TakeTextValue(r.text(), cursor), "");
}

}  // namespace
}  // namespace korvel
