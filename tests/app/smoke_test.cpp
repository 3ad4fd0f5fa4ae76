// The real program under a real X server: it starts on the samples, shows
// its window, is closed by a termination request (which the window layer
// turns into the close box) and ends with code 0.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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
      "/lsan-suppressions.txt"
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
