// Unattended runs of the real program on the samples, without a display:
// the exit code, the log lines byte for byte (time stamps masked) and the
// files written.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "support/temp_dir.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

class BatchRun : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& e : fs::directory_iterator(KORVEL_SAMPLES_DIR))
      fs::copy_file(e.path(), fs::path(dir_.path()) / e.path().filename());
    std::string ini = test::ReadWholeFile(dir_.File("korvel.ini"));
    std::size_t at = ini.find("\nTarget_LOGdir=\n");
    ASSERT_NE(at, std::string::npos);
    ini.replace(at, 16, "\nTarget_LOGdir=out\n");
    dir_.Write("korvel.ini", ini);
    dir_.Write("part.nc",
               "%\nO0001\nG90 G54 G00 X0 Y0 Z50\nT2 M06\nG00 X10 Y10\nG01 Z25 F500\n"
               "G01 X60 Y40\nG01 Z50\nM30\n%\n");
  }

  int Run(const std::string& args) {
    std::string command = "cd '" + dir_.path() + "' && env -u DISPLAY -u WAYLAND_DISPLAY '" +
                          KORVEL_PROGRAM + "' " + args + " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string Log() {
    std::string text = test::ReadWholeFile(dir_.File("out/korvel.log"));
    return std::regex_replace(text, std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d：)"),
                              "YYYY/MM/DD hh:mm:ss：");
  }

  test::TempDir dir_;
};

TEST_F(BatchRun, ASilentRunCutsSavesLogsAndEndsWithZero) {
  EXPECT_EQ(Run("-X5 -Oout/cut.dmf part.nc"), 0);
  EXPECT_TRUE(fs::exists(dir_.File("out/cut.dmf")));
  EXPECT_EQ(Log(), "YYYY/MM/DD hh:mm:ss：./part.nc\n");
  // A second run into the same folder appends to the log.
  EXPECT_EQ(Run("-X5 -Oout/cut.dmf part.nc"), 0);
  EXPECT_EQ(Log(), "YYYY/MM/DD hh:mm:ss：./part.nc\nYYYY/MM/DD hh:mm:ss：./part.nc\n");
}

TEST_F(BatchRun, AMissingWorkIsLoggedAndGivesItsOwnCode) {
  EXPECT_EQ(Run("-X5 -Dnothere.dmf part.nc"), 5);
  EXPECT_EQ(Log(), "YYYY/MM/DD hh:mm:ss：nothere.dmf - The Work data does not exist.\n");
}

TEST_F(BatchRun, AnAlarmEndIsNoSuccess) {
  dir_.Write("part.nc", "%\nO0001\nG90 G54 G00 X0 Y0 Z50\nT2 M06\nG00 X10 Y10 Z35\n"
                        "G01 Z25 F500\nG01 X60 Y40\nG00 Z50\nM30\n%\n");
  EXPECT_EQ(Run("-X5 part.nc"), 4);
  EXPECT_EQ(Log(),
            "YYYY/MM/DD hh:mm:ss：./part.nc(5) - The tool was dameged. (G00 interference)\n");
}

}  // namespace
}  // namespace korvel
