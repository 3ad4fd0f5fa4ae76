// The real program under a real X server: it starts on the samples, shows
// its window, is closed by a termination request (which the window layer
// turns into the close box) and ends with code 0.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "support/temp_dir.h"

namespace korvel {
namespace {

bool HaveXvfb() {
  return std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
}

TEST(Smoke, KorvelStartsOnTheSamplesUnderXAndClosesWithCodeZero) {
  if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed here (CI installs it)";
  test::TempDir dir;
  namespace fs = std::filesystem;
  for (const auto& e : fs::directory_iterator(KORVEL_SAMPLES_DIR))
    fs::copy_file(e.path(), fs::path(dir.path()) / e.path().filename());
  // A saved place for the window, which it must take and write back.
  std::string ini = test::ReadWholeFile(dir.File("korvel.ini"));
  for (auto [from, to] : {std::pair{"DISPLAY=0", "DISPLAY=1"},
                          {"X=-1", "X=60"},
                          {"Y=-1", "Y=50"},
                          {"WIDE=-1", "WIDE=640"},
                          {"HEIGHT=-1", "HEIGHT=480"}}) {
    std::size_t at = ini.find(std::string("\n") + from + "\n");
    ASSERT_NE(at, std::string::npos) << from;
    ini.replace(at + 1, std::strlen(from), to);
  }
  dir.Write("korvel.ini", ini);
  std::string script = dir.Write("run.sh",
                                 "cd \"$1\" || exit 90\n"
                                 "\"$2\" & pid=$!\n"
                                 "sleep 3\n"
                                 "kill -0 $pid || exit 91\n"
                                 "kill -TERM $pid\n"
                                 "wait $pid\n"
                                 "echo $? > \"$1/exit-code\"\n");
  // Under the leak checker, what the X platform's system libraries keep is
  // not counted against the program.
  std::string command =
      "timeout 120 xvfb-run -a env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "
      "LSAN_OPTIONS=suppressions=" KORVEL_TEST_DATA_DIR
      "/lsan-suppressions.txt:print_suppressions=0"
      " sh '" +
      script + "' '" + dir.path() + "' '" KORVEL_PROGRAM "' >'" + dir.path() + "/output' 2>&1";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << command;
  std::string output = test::ReadWholeFile(dir.File("output"));
  ASSERT_EQ(WEXITSTATUS(status), 0) << output;
  EXPECT_EQ(test::ReadWholeFile(dir.File("exit-code")), "0\n") << output;
  std::string saved = test::ReadWholeFile(dir.File("korvel.ini"));
  for (const char* line : {"\nX=60\n", "\nY=50\n", "\nWIDE=640\n", "\nHEIGHT=480\n"})
    EXPECT_NE(saved.find(line), std::string::npos)
        << line << saved.substr(saved.find("[Save]"), 200);
}

// A raster over the middle of the stock at the heights given, each layer a
// zigzag at 1 mm; a rapid down into the stock at the end when asked.
std::string Raster(std::initializer_list<int> heights, bool rapidIntoStock) {
  std::string nc = "%\nO0100\nG90 G54 G00 X20. Y20. Z50.\nT2 M06\n";
  int direction = 1;
  for (int z : heights) {
    nc += "G01 Z" + std::to_string(z) + ". F500.\n";
    for (int y = 20; y < 80; ++y) {
      nc += "G01 X" + std::to_string(direction > 0 ? 80 : 20) + ". Y" + std::to_string(y) + ".\n";
      nc += "G01 Y" + std::to_string(y + 1) + ".\n";
      direction = -direction;
    }
  }
  if (rapidIntoStock) nc += "G00 Z15.\nG00 X50. Y50.\n";
  nc += "G00 Z50.\nM30\n%\n";
  return nc;
}

bool HaveWindowManagerTools() {
  return std::system("command -v openbox >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") ==
         0;
}

// Under a window manager: a run started from the menu "Cutting" goes on
// when the window is minimised after its first slice, with its progress in
// the title, and ends after the window is restored.  A run whose alarm box
// comes while the window is minimised shows the box where it can be
// answered, and the window can be restored under it.
TEST(Smoke, ARunGoesOnMinimisedUnderAWindowManagerAndItsAlarmBoxCanBeAnswered) {
  if (!HaveXvfb() || !HaveWindowManagerTools())
    GTEST_SKIP() << "xvfb-run, openbox or xdotool is not installed here (CI installs them)";
  struct Case {
    const char* name;
    std::string program;
    bool alarm;
  };
  // The alarm comes after four passes at one height, well after the
  // minimise however loaded the machine: a box that came before it would go
  // down with its window, as any window's box does.
  const Case cases[] = {{"pocket", Raster({25, 20, 15}, false), false},
                        {"alarm", Raster({25, 25, 25, 25}, true), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    namespace fs = std::filesystem;
    for (const auto& e : fs::directory_iterator(KORVEL_SAMPLES_DIR))
      fs::copy_file(e.path(), fs::path(dir.path()) / e.path().filename());
    std::string ini = test::ReadWholeFile(dir.File("korvel.ini"));
    std::size_t at = ini.find("\nDISPLAY=0\n");
    ASSERT_NE(at, std::string::npos);
    ini.replace(at + 1, 9, "DISPLAY=1");
    dir.Write("korvel.ini", ini);
    dir.Write(std::string(c.name) + ".nc", c.program);
    // Every wait is bounded; the steps file tells how far the run came.
    std::string script = dir.Write(
        "run.sh",
        "dir=\"$1\"; nc=\"$3\"; cd \"$dir\" || exit 90\n"
        "step() { echo \"$*\" >> \"$dir/steps\"; }\n"
        "openbox --startup \"touch '$dir/wm-ready'\" >/dev/null 2>&1 &\n"
        "wm=$!\n"
        "n=0; while [ ! -e wm-ready ]; do n=$((n+1)); [ $n -gt 300 ] && exit 92; sleep 0.1; done\n"
        "\"$2\" '-D(100,100,30,0,0,0)' '-P(0.1,0.1)' \"$nc.nc\" &\n"
        "pid=$!\n"
        "title() { xdotool getwindowname \"$w\" 2>/dev/null; }\n"
        // The run's boxes: its visible windows but the main one, whose name
        // the search may match too.
        "boxes() { xdotool search --onlyvisible --pid $pid --name interference 2>/dev/null | grep -vx \"$w\"; }\n"
        "until_title() {\n"
        "  n=0\n"
        "  while :; do\n"
        "    t=$(title)\n"
        "    case \"$t\" in $1) return 0 ;; esac\n"
        "    kill -0 $pid 2>/dev/null || { step \"ended while waiting for $1\"; exit 94; }\n"
        "    n=$((n+1)); [ $n -gt 3000 ] && { step \"no title $1, last: $t\"; exit 95; }\n"
        "    sleep 0.1\n"
        "  done\n"
        "}\n"
        "w=''; n=0\n"
        "while [ -z \"$w\" ]; do\n"
        "  n=$((n+1)); [ $n -gt 300 ] && exit 93; sleep 0.1\n"
        "  w=$(xdotool search --pid $pid --name \"$nc[.]nc\" 2>/dev/null | head -n 1)\n"
        "done\n"
        "timeout 20 xdotool windowactivate --sync \"$w\"\n"
        "sleep 0.5\n"
        "xdotool key alt+r; sleep 0.5; xdotool key t\n"
        "until_title '* - Cutting*'\n"
        "step running\n"
        "sleep 0.5\n"
        "timeout 20 xdotool windowminimize --sync \"$w\" || exit 96\n"
        "step minimised\n"
        "if [ \"$4\" = alarm ]; then\n"
        "  n=0; box=''\n"
        "  while [ -z \"$box\" ]; do\n"
        "    n=$((n+1)); [ $n -gt 3000 ] && { step \"no box, title: $(title)\"; exit 97; }\n"
        "    sleep 0.1\n"
        "    box=$(boxes | head -n 1)\n"
        "  done\n"
        "  step box\n"
        "else\n"
        "  until_title 'Cutting:*%'\n"
        "  first=$(title | tr -dc 0-9)\n"
        "  n=0\n"
        "  while :; do\n"
        "    t=$(title)\n"
        "    case \"$t\" in Cutting:*%) [ \"$(echo \"$t\" | tr -dc 0-9)\" -gt \"$first\" ] && break ;; *) break ;; esac\n"
        "    n=$((n+1)); [ $n -gt 3000 ] && { step \"title stands at $t\"; exit 98; }\n"
        "    sleep 0.1\n"
        "  done\n"
        "  step progress\n"
        "fi\n"
        "timeout 20 xdotool windowactivate --sync \"$w\" || { step 'the window does not come back'; exit 99; }\n"
        "step restored\n"
        "if [ \"$4\" = alarm ]; then\n"
        // The key goes where the focus is: a box still there after a press
        // had not taken the focus yet, and is pressed again.
        "  n=0\n"
        "  while boxes | grep -q .; do\n"
        "    n=$((n+1)); [ $n -gt 20 ] && { step 'the box stays'; exit 100; }\n"
        "    box=$(boxes | head -n 1)\n"
        "    timeout 20 xdotool windowactivate --sync \"$box\"; sleep 0.3; xdotool key Return; sleep 1\n"
        "  done\n"
        "  step answered\n"
        "fi\n"
        "until_title \"*$nc.nc(*\"\n"
        "step ended\n"
        "kill -TERM $pid\n"
        "wait $pid\n"
        "echo $? > exit-code\n"
        "kill $wm\n");
    std::string command =
        "timeout 400 xvfb-run -a env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "
        "LSAN_OPTIONS=suppressions=" KORVEL_TEST_DATA_DIR
        "/lsan-suppressions.txt:print_suppressions=0"
        " sh '" +
        script + "' '" + dir.path() + "' '" KORVEL_PROGRAM "' " + c.name + " " +
        (c.alarm ? "alarm" : "plain") + " >'" + dir.path() + "/output' 2>&1";
    int status = std::system(command.c_str());
    std::string steps = test::ReadWholeFile(dir.File("steps"));
    std::string output = test::ReadWholeFile(dir.File("output"));
    ASSERT_TRUE(WIFEXITED(status)) << steps;
    EXPECT_EQ(WEXITSTATUS(status), 0) << steps << output;
    EXPECT_EQ(steps, c.alarm ? "running\nminimised\nbox\nrestored\nanswered\nended\n"
                             : "running\nminimised\nprogress\nrestored\nended\n")
        << output;
    EXPECT_EQ(test::ReadWholeFile(dir.File("exit-code")), "0\n") << steps << output;
  }
}

// Without any display the program takes the offscreen platform by itself.
TEST(Smoke, WithoutADisplayKorvelRunsOffscreenByItself) {
  test::TempDir dir;
  namespace fs = std::filesystem;
  for (const auto& e : fs::directory_iterator(KORVEL_SAMPLES_DIR))
    fs::copy_file(e.path(), fs::path(dir.path()) / e.path().filename());
  std::string script = dir.Write("run.sh",
                                 "cd \"$1\" || exit 90\n"
                                 "\"$2\" & pid=$!\n"
                                 "sleep 2\n"
                                 "kill -0 $pid || exit 91\n"
                                 "kill -TERM $pid\n"
                                 "wait $pid\n"
                                 "echo $? > \"$1/exit-code\"\n");
  std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM sh '" + script +
                        "' '" + dir.path() + "' '" KORVEL_PROGRAM "' >'" + dir.path() +
                        "/output' 2>&1";
  int status = std::system(command.c_str());
  std::string output = test::ReadWholeFile(dir.File("output"));
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << output;
  EXPECT_EQ(test::ReadWholeFile(dir.File("exit-code")), "0\n") << output;
}

}  // namespace
}  // namespace korvel
