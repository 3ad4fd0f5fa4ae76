// Unattended runs of the real program on the samples, without a display:
// the exit code, the log lines byte for byte (time stamps masked) and the
// files written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "work/stl_test_util.h"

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

  // Starts the program without waiting for it; Wait or Stop collects it.
  void Begin(const std::string& args) {
    std::string command = "cd '" + dir_.path() + "' && exec env -u DISPLAY -u WAYLAND_DISPLAY '" +
                          KORVEL_PROGRAM + "' " + args + " >/dev/null 2>&1";
    child_ = fork();
    ASSERT_GE(child_, 0);
    if (child_ == 0) {
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  // True once the file exists, within the time given.
  bool AppearsWithin(const std::string& name, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (fs::exists(dir_.File(name)) && fs::file_size(dir_.File(name)) > 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  bool StillRunning() {
    int status = 0;
    return child_ > 0 && waitpid(child_, &status, WNOHANG) == 0;
  }
  // Asks the program to end as the desktop does when it shuts down; its
  // exit code.
  int Stop() {
    if (child_ <= 0) return -1;
    kill(child_, SIGTERM);
    int status = 0;
    waitpid(child_, &status, 0);
    child_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void TearDown() override {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
  }

  std::string Log() {
    std::string text = test::ReadWholeFile(dir_.File("out/korvel.log"));
    return std::regex_replace(text, std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d：)"),
                              "YYYY/MM/DD hh:mm:ss：");
  }

  void SetFolder(const std::string& key, const std::string& folder) {
    std::string ini = test::ReadWholeFile(dir_.File("korvel.ini"));
    const std::string empty = "\n" + key + "=\n";
    std::size_t at = ini.find(empty);
    ASSERT_NE(at, std::string::npos) << key;
    ini.replace(at, empty.size(), "\n" + key + "=" + folder + "\n");
    dir_.Write("korvel.ini", ini);
  }

  test::TempDir dir_;
  pid_t child_ = -1;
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

TEST_F(BatchRun, ASilentVerifyMeasuresANurbsCurveAndBoxesItsControlPoints) {
  std::string ini = test::ReadWholeFile(dir_.File("korvel.ini"));
  std::size_t at = ini.find("\nTarget_VERIFYdir=\n");
  ASSERT_NE(at, std::string::npos);
  ini.replace(at, 19, "\nTarget_VERIFYdir=out\n");
  dir_.Write("korvel.ini", ini);
  dir_.Write("curve.nc",
             "%\nG90 G01 X0 Y0 Z0 F100.\nG06.2 K0. X0 Y0\nK0. X10. Y20.\nK0. X30.\n"
             "K0. X40. Y0\nK1.\nK1.\nK1.\nK1.\nM30\n%\n");
  EXPECT_EQ(Run("-V5 curve.nc"), 0);
  const std::string report = test::ReadWholeFile(dir_.File("out/verify.txt"));
  // The report rounds lengths to whole millimetres: the curve's 52.577.
  EXPECT_NE(report.find("\nFeed                   :     53\n"), std::string::npos) << report;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(report, m, std::regex(R"(\nY +([-0-9.]+) +([-0-9.]+)\n)")))
      << report;
  EXPECT_EQ(m[1].str(), "20.000") << report;
  EXPECT_EQ(m[2].str(), "0.000") << report;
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

TEST_F(BatchRun, ANulByteInTheProgramIsNamedInTheLoggedError) {
  dir_.Write("nul.nc", std::string("%\nG00 X0 Y0 Z50.\nG01 X1.\0Y5. F100.\nM30\n%\n", 41));
  EXPECT_EQ(Run("-X5 nul.nc"), 3);
  EXPECT_EQ(Log(), "YYYY/MM/DD hh:mm:ss：./nul.nc(3) - 8\"NUL\" - Invalid Character!\n");
}

TEST_F(BatchRun, TheReportsSumsOfHugeLengthsDoNotWrap) {
  SetFolder("Target_VERIFYdir", "out");
  dir_.Write("far.nc", "G00 X9000000000000000000.\nG01 X0 F100.\nM30\n");
  EXPECT_EQ(Run("-V5 far.nc"), 0);
  const std::string report = test::ReadWholeFile(dir_.File("out/verify.txt"));
  EXPECT_NE(report.find("Total                  :9223372036854775807\n"), std::string::npos)
      << report;
  EXPECT_EQ(report.find(":-"), std::string::npos) << report;
}

// A strict reader of the cut work's STL finds every edge between exactly
// two facets, in the text and the binary form.
TEST_F(BatchRun, TheCutWorksStlIsClosedEdgeByEdge) {
  for (const char* target : {"out/cut.stl", "out/cut.stl,b"}) {
    SCOPED_TRACE(target);
    ASSERT_EQ(Run(std::string("-X5 -O") + target + " part.nc"), 0);
    const std::string data = test::ReadWholeFile(dir_.File("out/cut.stl"));
    std::vector<test::Triangle> t = test::ReadTriangles(data, data.rfind("solid", 0) == 0 ? 2 : 3);
    ASSERT_GT(t.size(), 12u);
    EXPECT_EQ(test::EdgesNotSharedByTwoFacets(t), 0u);
  }
}

TEST_F(BatchRun, AnAlarmEndIsNoSuccess) {
  dir_.Write("part.nc",
             "%\nO0001\nG90 G54 G00 X0 Y0 Z50\nT2 M06\nG00 X10 Y10 Z35\n"
             "G01 Z25 F500\nG01 X60 Y40\nG00 Z50\nM30\n%\n");
  EXPECT_EQ(Run("-X5 part.nc"), 4);
  EXPECT_EQ(Log(),
            "YYYY/MM/DD hh:mm:ss：./part.nc(5) - The tool was dameged. (G00 interference)\n");
}

// Run modes 2 to 4 leave the window open for the user after the run: the
// work is saved, the program goes on until it is closed, and a close is no
// failure.
TEST_F(BatchRun, AnInteractiveRunSavesAndLeavesTheWindowOpen) {
  SetFolder("Target_VERIFYdir", "out");
  for (const char* mode : {"-X2", "-X3", "-X4 -VA"}) {
    SCOPED_TRACE(mode);
    fs::remove_all(dir_.File("out"));
    Begin(std::string(mode) + " -Oout/cut.dmf part.nc");
    ASSERT_TRUE(AppearsWithin("out/cut.dmf", 60));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(StillRunning());
    EXPECT_EQ(fs::exists(dir_.File("out/verify.txt")), std::string(mode) == "-X4 -VA");
    EXPECT_EQ(Stop(), 0);
    // Not silent: nothing for the log.
    EXPECT_FALSE(fs::exists(dir_.File("out/korvel.log")));
  }
}

TEST_F(BatchRun, RunsWithoutDisplayCutOrWriteTheOptimisedProgram) {
  EXPECT_EQ(Run("-X6 -Oout/cut.dmf part.nc"), 0);
  EXPECT_GT(fs::file_size(dir_.File("out/cut.dmf")), 156u);
  EXPECT_EQ(Run("-X7 part.nc"), 0);
  std::string optimised = test::ReadWholeFile(dir_.File("OPTNC.NC"));
  EXPECT_NE(optimised.find("X60000Y40000"), std::string::npos) << optimised;
  EXPECT_EQ(Log(), "YYYY/MM/DD hh:mm:ss：./part.nc\nYYYY/MM/DD hh:mm:ss：./part.nc\n");
}

TEST_F(BatchRun, TheOptimisedProgramStatesOnlyTheAxesTheSourceMovesFromItsStart) {
  dir_.Write("plunge.nc", "%\nG90 G01 Z5. F100.\nX10.\nM30\n%\n");
  EXPECT_EQ(Run("-X7 plunge.nc"), 0);
  const std::string optimised = test::ReadWholeFile(dir_.File("OPTNC.NC"));
  // The tool starts at X0 Y0: the first line moves Z alone, and no move to
  // X0 Y0 that the source never made is written.
  EXPECT_NE(optimised.find("G00\nZ5000\n"), std::string::npos) << optimised;
  EXPECT_EQ(optimised.find("X0"), std::string::npos) << optimised;
  EXPECT_EQ(optimised.find("Y0"), std::string::npos) << optimised;
}

TEST_F(BatchRun, TheReportAfterTheRunIsWrittenOnceTheWorkIsCut) {
  SetFolder("Target_VERIFYdir", "out");
  EXPECT_EQ(Run("-X5 -VA part.nc"), 0);
  EXPECT_NE(test::ReadWholeFile(dir_.File("out/verify.txt")).find("NC data        : ./part.nc\n"),
            std::string::npos);
}

// Each save target names its format by its ending.
TEST_F(BatchRun, TheCutWorkIsSavedInTheFormatTheTargetNames) {
  const struct {
    const char* target;
    const char* file;
    std::string head;
  } cases[] = {
      {"out/a.dmf", "out/a.dmf", std::string("\0\0\0", 0)},
      {"out/a.dmfz", "out/a.dmfz", std::string(1, '\x0A')},
      {"out/a.stl", "out/a.stl", "solid"},
      {"out/b.stl,b", "out/b.stl", ""},
      {"out/c.stl,b2", "out/c.stl", ""},
      {"out/a.wrl", "out/a.wrl", "#VRML V2.0"},
      {"out/b.wrl,z", "out/b.wrl", "#VRML V2.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(Run(std::string("-X5 -O") + c.target + " part.nc"), 0);
    const std::string data = test::ReadWholeFile(dir_.File(c.file));
    ASSERT_GT(data.size(), 84u);
    EXPECT_EQ(data.substr(0, c.head.size()), c.head);
  }
  // The two binary STL forms hold the same facets in opposite byte orders.
  const std::string little = test::ReadWholeFile(dir_.File("out/b.stl"));
  const std::string big = test::ReadWholeFile(dir_.File("out/c.stl"));
  ASSERT_EQ(little.size(), big.size());
  std::uint32_t n = 0;
  std::memcpy(&n, little.data() + 80, 4);
  EXPECT_EQ(little.size(), 84u + 50u * n);
  EXPECT_EQ(little.substr(80, 4), std::string(big.rbegin() + (big.size() - 84), big.rend() - 80));
  // The elevation grid and the facets are different files.
  EXPECT_NE(test::ReadWholeFile(dir_.File("out/a.wrl")),
            test::ReadWholeFile(dir_.File("out/b.wrl")));
}

TEST_F(BatchRun, AWorkLoadedAndSavedWithoutAProgram) {
  ASSERT_EQ(Run("-X5 -Oout/cut.dmf part.nc"), 0);
  EXPECT_EQ(Run("-Dout/cut.dmf -Oout/copy.stl"), 0);
  EXPECT_EQ(test::ReadWholeFile(dir_.File("out/copy.stl")).substr(0, 5), "solid");
}

// An edit switch loads the work, edits it, saves it and closes; a work that
// is not there ends it with its own code before anything is written.
TEST_F(BatchRun, AnEditSwitchLoadsEditsSavesAndCloses) {
  ASSERT_EQ(Run("-X5 -Oout/cut.dmf part.nc"), 0);
  EXPECT_EQ(Run("-Dout/cut.dmf -XP P -Oout/painted.dmf"), 0);
  EXPECT_GT(fs::file_size(dir_.File("out/painted.dmf")), 156u);
  fs::remove(dir_.File("out/korvel.log"));
  EXPECT_EQ(Run("-Dout/none.dmf -XP P -Oout/none2.dmf"), 5);
  EXPECT_FALSE(fs::exists(dir_.File("out/none2.dmf")));
  EXPECT_EQ(Log(), "YYYY/MM/DD hh:mm:ss：out/none.dmf - The Work data does not exist.\n");
}

// The operator ends a silent run by closing the window (here as the desktop
// closes it at shutdown): the process says so with -1, reported as 255.
TEST_F(BatchRun, AnAbortedSilentRunExitsWithMinusOne) {
  std::string program = "%\nO0002\nG90 G54 G00 X0. Y0. Z50.\nT2 M06\nG00 X0. Y0.\nG01 Z25. F500.\n";
  for (int i = 0; i < 60000; ++i)
    program += std::string(i % 2 ? "G01 X0." : "G01 X60.") + " Y" + std::to_string((i % 400) / 10) +
               "." + std::to_string(i % 10) + "\n";
  program += "G01 Z50.\nM30\n%\n";
  dir_.Write("long.nc", program);
  Begin("-X5 long.nc");
  // The run has begun once its start is in the log.
  ASSERT_TRUE(AppearsWithin("out/korvel.log", 60));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(StillRunning()) << "the run ended before it could be aborted";
  EXPECT_EQ(Stop(), 255);
}

// A sharing run killed outright leaves its shared work behind; the next run,
// on another grid, must not find it in the way.
TEST_F(BatchRun, AKilledSharingRunLeavesNothingInTheNextOnesWay) {
  const std::string share = "KORVELDMF_test" + std::to_string(getpid());
  std::string ini = test::ReadWholeFile(dir_.File("korvel.ini"));
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"\nSHARE MODE=NO\n", "\nSHARE MODE=YES\n"},
           {"\nSHARE NAME=KORVELDMF\n", "\nSHARE NAME=" + share + "\n"}}) {
    const std::size_t at = ini.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    ini.replace(at, from.size(), to);
  }
  dir_.Write("korvel.ini", ini);
  const std::string top = "/dev/shm/" + share + "_TOP";
  Begin("\"-D(200,150,30,0,0,0)\"");
  bool shared = false;
  for (int i = 0; i < 6000 && !shared; ++i) {
    shared = fs::exists(top);
    if (!shared) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(shared) << "the first run never shared its work";
  kill(child_, SIGKILL);
  waitpid(child_, nullptr, 0);
  child_ = -1;
  ASSERT_TRUE(fs::exists(top));
  EXPECT_EQ(Run("-X5 -Oout/cut.dmf part.nc"), 0);
  EXPECT_GT(fs::file_size(dir_.File("out/cut.dmf")), 156u);
  // The run that made the share afresh took it away at its end.
  EXPECT_FALSE(fs::exists(top));
}

}  // namespace
}  // namespace korvel
