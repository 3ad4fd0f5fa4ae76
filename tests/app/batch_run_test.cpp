// Unattended runs of the real program on the samples, without a display:
// the exit code, the log lines byte for byte (time stamps masked) and the
// files written.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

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
               "%\nO0001\nG90 G54 G00 X0. Y0. Z50.\nT2 M06\nG00 X10. Y10.\nG01 Z25. F500.\n"
               "G01 X60. Y40.\nG01 Z50.\nM30\n%\n");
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
  // The saved work is the cut one: a full body whose lowest node is the
  // depth of the cut, not the untouched stock.
  std::string dmf = test::ReadWholeFile(dir_.File("out/cut.dmf"));
  ASSERT_GT(dmf.size(), 156u);
  std::int32_t nx, ny, flat;
  std::memcpy(&nx, dmf.data() + 112, 4);
  std::memcpy(&ny, dmf.data() + 116, 4);
  std::memcpy(&flat, dmf.data() + 152, 4);
  EXPECT_EQ(flat, 0);
  ASSERT_GE(dmf.size(), 156u + 4u * nx * ny);
  std::vector<float> heights(static_cast<std::size_t>(nx) * ny);
  std::memcpy(heights.data(), dmf.data() + 156, heights.size() * 4);
  EXPECT_FLOAT_EQ(*std::min_element(heights.begin(), heights.end()), 25.0f);
  EXPECT_FLOAT_EQ(*std::max_element(heights.begin(), heights.end()), 50.0f);
  EXPECT_EQ(Log(), "YYYY/MM/DD hh:mm:ss：./part.nc\n");
  // A second run into the same folder appends to the log.
  EXPECT_EQ(Run("-X5 -Oout/cut.dmf part.nc"), 0);
  EXPECT_EQ(Log(), "YYYY/MM/DD hh:mm:ss：./part.nc\nYYYY/MM/DD hh:mm:ss：./part.nc\n");
}

TEST_F(BatchRun, TheReadmeCommandWritesTheReportTheCutWorkAndTheLog) {
  std::string ini = test::ReadWholeFile(dir_.File("korvel.ini"));
  std::size_t at = ini.find("\nTarget_VERIFYdir=\n");
  ASSERT_NE(at, std::string::npos);
  ini.replace(at, 19, "\nTarget_VERIFYdir=out\n");
  dir_.Write("korvel.ini", ini);
  fs::copy_file(fs::path(KORVEL_SAMPLES_DIR) / "part.nc", dir_.File("part.nc"),
                fs::copy_options::overwrite_existing);
  EXPECT_EQ(Run("-X5 -V1 -Oout/cut.dmf part.nc"), 0);
  EXPECT_NE(test::ReadWholeFile(dir_.File("out/verify.txt")).find("NC data        : ./part.nc\n"),
            std::string::npos);
  EXPECT_GT(fs::file_size(dir_.File("out/cut.dmf")), 1000u);
  EXPECT_EQ(Log(), "YYYY/MM/DD hh:mm:ss：./part.nc\n");
}

TEST_F(BatchRun, AMissingWorkIsLoggedAndGivesItsOwnCode) {
  EXPECT_EQ(Run("-X5 -Dnothere.dmf part.nc"), 5);
  EXPECT_EQ(Log(), "YYYY/MM/DD hh:mm:ss：nothere.dmf - The Work data does not exist.\n");
}

TEST_F(BatchRun, AMissingProgramIsLoggedAndGivesItsOwnCode) {
  EXPECT_EQ(Run("-X5 -Oout/cut.dmf missing.nc"), 2);
  EXPECT_EQ(Log(), "YYYY/MM/DD hh:mm:ss：missing.nc - The NC data does not exist.\n");
  EXPECT_FALSE(fs::exists(dir_.File("out/cut.dmf")));
}

TEST_F(BatchRun, ASilentVerifyWritesTheReportAndCloses) {
  std::string ini = test::ReadWholeFile(dir_.File("korvel.ini"));
  std::size_t at = ini.find("\nTarget_VERIFYdir=\n");
  ASSERT_NE(at, std::string::npos);
  ini.replace(at, 19, "\nTarget_VERIFYdir=out\n");
  dir_.Write("korvel.ini", ini);
  EXPECT_EQ(Run("-V5 part.nc"), 0);
  std::string report = test::ReadWholeFile(dir_.File("out/verify.txt"));
  EXPECT_NE(report.find("NC data        : ./part.nc\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Tools          : 02\n"), std::string::npos) << report;
  EXPECT_NE(report.find("G codes        : 00,01,90\n"), std::string::npos) << report;
  // No run: nothing for the log.
  EXPECT_FALSE(fs::exists(dir_.File("out/korvel.log")));
}

TEST_F(BatchRun, ASilentVerifyOfAProgramWithAnErrorLogsItAndWritesNoReport) {
  dir_.Write("bad.nc", "%\nG02 X10. Y0. I3. J0. F100.\nM30\n%\n");
  EXPECT_EQ(Run("-V5 bad.nc"), 3);
  EXPECT_FALSE(fs::exists(dir_.File("verify.txt")));
  EXPECT_TRUE(std::regex_match(
      Log(),
      std::regex(
          R"(YYYY/MM/DD hh:mm:ss：\./bad\.nc\(2\) - G02/G03 IJK Error - Invalid IJK Value\.\n)")))
      << Log();
}

TEST_F(BatchRun, AnAlarmEndIsNoSuccess) {
  dir_.Write("part.nc",
             "%\nO0001\nG90 G54 G00 X0 Y0 Z50\nT2 M06\nG00 X10 Y10 Z35\n"
             "G01 Z25 F500\nG01 X60 Y40\nG00 Z50\nM30\n%\n");
  EXPECT_EQ(Run("-X5 part.nc"), 4);
  EXPECT_EQ(Log(),
            "YYYY/MM/DD hh:mm:ss：./part.nc(5) - The tool was dameged. (G00 interference)\n");
}

}  // namespace
}  // namespace korvel
