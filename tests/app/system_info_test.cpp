/*
 * Checks what the program learns about its computer and its own windows. Parsers are fed fixed
 * texts so their arithmetic can be compared exactly, while the live queries are checked only for
 * plausible values. The processor test changes the affinity of the running thread and puts it
 * back, and the window test works in a temporary folder because the list is written to the current
 * one.
 */
#include "platform/system_info.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <filesystem>

#include "app/shell/system_information.h"
#include "platform/ui/window.h"
#include "support/temp_dir.h"
#include "support/ui_responder.h"

namespace korvel {
namespace {

TEST(SystemInformation, ProcessorAndMemoryFromTheSystemsTexts) {
  ProcessorInfo p = ProcessorInfoFromCpuinfo(
      "processor\t: 0\nvendor_id\t: Some\ncpu family\t: 6\nmodel\t\t: 158\n"
      "model name\t: A CPU\nstepping\t: 10\n",
      8);
  // The count comes from the second argument, not from the single processor entry in the text.
  EXPECT_EQ(p.count, 8);
  EXPECT_EQ(p.level, 6);
  // The model goes above the low byte and the stepping into it: 158 * 256 + 10 = 40458.
  EXPECT_EQ(p.revision, 158 * 256 + 10);
  EXPECT_EQ(ProcessorInfoFromCpuinfo("", 0).count, 1);

  MemoryStatusKb m = MemoryStatusFromText(
      "MemTotal:       16000000 kB\nMemFree:  1 kB\nMemAvailable:    8000000 kB\n"
      "SwapTotal:       2000000 kB\nSwapFree:        1500000 kB\n",
      "Name:\tkorvel\nVmSize:\t  500000 kB\n");
  EXPECT_EQ(m.totalPhysical, 16000000);
  EXPECT_EQ(m.availablePhysical, 8000000);
  EXPECT_EQ(m.totalPageFile, 18000000);
  // Page file figures are memory plus swap: 8000000 + 1500000. MemAvailable is the one used, not
  // MemFree, which is 1 here.
  EXPECT_EQ(m.availablePageFile, 9500000);
  EXPECT_EQ(m.totalVirtual - m.availableVirtual, 500000);
  MemoryStatusKb live = GetMemoryStatusKb();
  EXPECT_GT(live.totalPhysical, 0);
  EXPECT_GT(GetProcessorInfo().count, 0);
}

TEST(SystemInformation, TheOsCodeIsTheNewestSystemsAndNamesTheRelease) {
  int code = 0, build = 0;
  std::string name, sp;
  GetOsVersionName(&code, &build, &name, &sp);
  EXPECT_EQ(code, 275);
  EXPECT_FALSE(name.empty());
  EXPECT_GE(build, 19041) << "newer than every build the rest of the system tests for";
}

TEST(SystemInformation, FrameOffsetsByOsCodeAndBorder) {
  struct Row {
    int code, border, first, second;
  };
  // Except in the rows giving 2 and 7, the second offset is three times the first. The two rows
  // for 265 show that the border matters as well as the code.
  const Row rows[] = {{275, 8, 2, 7},   {170, 3, 2, 7}, {265, 8, -5, -15}, {265, 4, 0, 0},
                      {160, 5, -2, -6}, {250, 3, 1, 3}, {30, 8, -4, -12},  {299, 1, 2, 7}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code);
    // No row expects 99, so an output left unwritten fails, even in the row of zeros.
    int a = 99, b = 99;
    FrameOffsetsForOsVersion(r.code, r.border, &a, &b);
    EXPECT_EQ(a, r.first);
    EXPECT_EQ(b, r.second);
  }
  // Both start at the opposite of the expected result, so the call has to write them.
  int capable = 0, enabled = 1;
  CheckDesktopComposition(275, &capable, &enabled);
  EXPECT_EQ(capable, 1);
  EXPECT_EQ(enabled, 0) << "there is no composition library here";
  CheckDesktopComposition(230, &capable, &enabled);
  EXPECT_EQ(capable, 0);
}

TEST(SystemInformation, TheIdealProcessorIsSetOnlyForAValidIndex) {
  EXPECT_EQ(SetMainThreadIdealProcessor(-1, 8), 0);
  EXPECT_EQ(SetMainThreadIdealProcessor(3, 2), 0);
  EXPECT_EQ(SetMainThreadIdealProcessor(0, 1), 0);
  // Kept to be restored at the end; otherwise later tests on this thread would stay pinned to one
  // processor.
  cpu_set_t before;
  ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof before, &before), 0);
  int allowed = -1;
  // Processor 0 may be outside the allowed set, so the first allowed one is looked up.
  for (int i = 0; i < CPU_SETSIZE && allowed < 0; ++i)
    if (CPU_ISSET(i, &before)) allowed = i;
  ASSERT_GE(allowed, 0);
  // The count is allowed + 2 so that it is at least 2 even for index 0; a count of 1 is refused
  // above.
  EXPECT_EQ(SetMainThreadIdealProcessor(allowed, allowed + 2), 1);
  cpu_set_t now;
  pthread_getaffinity_np(pthread_self(), sizeof now, &now);
  EXPECT_EQ(CPU_COUNT(&now), 1);
  EXPECT_TRUE(CPU_ISSET(allowed, &now));
  pthread_setaffinity_np(pthread_self(), sizeof before, &before);
}

TEST(SystemInformation, TheWindowListNamesEveryOtherWindowOfTheProgram) {
  test::TempDir dir;
  test::ScopedCurrentDir cwd(dir.path());
  test::TestResponder responder;
  MainWindowOptions o;
  o.proc = [](WindowHandle w, unsigned m, WParam wp, LParam lp) -> LResult {
    return DefWindowProc(w, m, wp, lp);
  };
  o.className = "KORVEL";
  o.title = "own";
  WindowHandle own = CreateMainFrame(o);
  WindowHandle panel = CreateToolWindow(own, "メニュー", 100, 100);
  EXPECT_EQ(CountTopLevelWindows(own, false), 1);
  // With true the call also writes the list and opens it; the count is the same.
  EXPECT_EQ(CountTopLevelWindows(own, true), 1);
  EXPECT_EQ(test::ReadWholeFile(dir.File("otherwin.txt")), "\"メニュー\"#32770\n");
  // The desktop gets the list's absolute path: a bare name is no address.
  EXPECT_EQ(responder.ShellOpens(),
            std::vector<std::string>{
                std::filesystem::absolute(dir.File("otherwin.txt")).lexically_normal().string()});
  // The window passed in is the one left out, so seen from the panel the main window is counted.
  EXPECT_EQ(CountTopLevelWindows(panel, false), 1);
  DestroyWindow(own);
  ProcessPendingEvents();
}

}  // namespace
}  // namespace korvel
