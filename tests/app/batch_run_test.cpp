// Unattended runs of the real program on the samples, without a display:
// the exit code, the log lines byte for byte (time stamps masked) and the
// files written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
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
      fs::copy_file(e.path(), fs::path(dir_.path()) / e.path().filename(),
                    fs::copy_options::overwrite_existing);
    std::string ini = test::ReadWholeFile(dir_.File("korvel.ini"));
    std::size_t at = ini.find("\nTarget_LOGdir=\n");
    ASSERT_NE(at, std::string::npos);
    ini.replace(at, 16, "\nTarget_LOGdir=out\n");
    dir_.Write("korvel.ini", ini);
    dir_.Write("part.nc",
               "%\nO0001\nG90 G54 G00 X0. Y0. Z50.\nT2 M06\nG00 X10. Y10.\nG01 Z25. F500.\n"
               "G01 X60. Y40.\nG01 Z50.\nM30\n%\n");
  }

  // Runs the program to its end, but never for more than a minute: a run
  // that waits for somebody fails here instead of holding the suite.  Its
  // exit code; what it wrote to the error stream into *err.
  int Run(const std::string& args, std::string* err = nullptr) {
    Begin(args);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (waitpid(child_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) {
        kill(child_, SIGKILL);
        waitpid(child_, &status, 0);
        child_ = -1;
        ADD_FAILURE() << "korvel " << args << " did not end within a minute";
        return -2;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    child_ = -1;
    if (err) *err = test::ReadWholeFile(ErrorFile());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Beside the run's folder, so that the run never sees it.
  std::string ErrorFile() const { return errDir_.File("stderr.txt"); }

  // Starts the program without waiting for it; Wait or Stop collects it.
  void Begin(const std::string& args) {
    std::string command = "cd '" + dir_.path() + "' && exec env -u DISPLAY -u WAYLAND_DISPLAY '" +
                          KORVEL_PROGRAM + "' " + args + " >/dev/null 2>'" + ErrorFile() + "'";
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

  // Replaces the line "key=..." of korvel.ini, or removes it.
  void SetIni(const std::string& key, const std::string& value, bool remove = false) {
    std::string ini = test::ReadWholeFile(dir_.File("korvel.ini"));
    const std::size_t at = ini.find("\n" + key + "=");
    ASSERT_NE(at, std::string::npos) << key;
    const std::size_t end = ini.find('\n', at + 1);
    ini.replace(at, end - at, remove ? std::string() : "\n" + key + "=" + value);
    dir_.Write("korvel.ini", ini);
  }
  void SetStopOption(const std::string& option) {
    std::string ctl = test::ReadWholeFile(dir_.File("hanuc.ctl"));
    const std::string from = "STOP OPTION = NORMAL";
    const std::size_t at = ctl.find(from);
    ASSERT_NE(at, std::string::npos);
    ctl.replace(at, from.size(), "STOP OPTION = " + option);
    dir_.Write("hanuc.ctl", ctl);
  }

  // A program long enough that a run of it is still going when a test acts.
  static std::string LongProgram() {
    std::string program =
        "%\nO0002\nG90 G54 G00 X0. Y0. Z50.\nT2 M06\nG00 X0. Y0.\nG01 Z25. F500.\n";
    for (int i = 0; i < 60000; ++i)
      program += std::string(i % 2 ? "G01 X0." : "G01 X60.") + " Y" +
                 std::to_string((i % 400) / 10) + "." + std::to_string(i % 10) + "\n";
    program += "G01 Z50.\nM30\n%\n";
    return program;
  }

  test::TempDir dir_;
  test::TempDir errDir_;
  pid_t child_ = -1;
};

// The grid and heights of a saved DMF work, as a reader of the file sees
// them.
struct SavedWork {
  std::int32_t nx = 0, ny = 0;
  double pitch = 0, originX = 0, originY = 0;
  float bottom = 0;
  std::vector<float> heights;
  float At(double x, double y) const {
    const int i = static_cast<int>(std::lround((x - originX) / pitch));
    const int j = static_cast<int>(std::lround((y - originY) / pitch));
    if (i < 0 || j < 0 || i >= nx || j >= ny) return -1e9f;
    return heights[static_cast<std::size_t>(j) * nx + i];
  }
};

SavedWork ReadSavedWork(const std::string& path) {
  SavedWork w;
  const std::string dmf = test::ReadWholeFile(path);
  if (dmf.size() < 168) return w;
  std::int32_t flat = 0;
  std::memcpy(&w.originX, dmf.data() + 16 + 72, 8);
  std::memcpy(&w.originY, dmf.data() + 16 + 80, 8);
  std::memcpy(&w.nx, dmf.data() + 112, 4);
  std::memcpy(&w.ny, dmf.data() + 116, 4);
  std::memcpy(&w.pitch, dmf.data() + 124, 8);
  std::memcpy(&flat, dmf.data() + 152, 4);
  std::memcpy(&w.bottom, dmf.data() + dmf.size() - 4, 4);
  const std::size_t n = static_cast<std::size_t>(w.nx) * w.ny;
  if (flat != 0 || dmf.size() < 156 + 4 * n) return w;
  w.heights.resize(n);
  std::memcpy(w.heights.data(), dmf.data() + 156, 4 * n);
  return w;
}

// Every line korvel writes to the error stream says it is korvel's.
void ExpectOnlyOurMessages(const std::string& err) {
  std::size_t start = 0;
  while (start < err.size()) {
    std::size_t end = err.find('\n', start);
    if (end == std::string::npos) end = err.size();
    const std::string line = err.substr(start, end - start);
    if (!line.empty()) {
      EXPECT_EQ(line.rfind("korvel: ", 0), 0u) << line;
    }
    start = end + 1;
  }
}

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

// Nobody sees a run without display: it cuts, saves and logs as always, but
// maps no display plug-in (so no fonts either), no audio library and no image
// plug-in (the loader names every file it maps).
TEST_F(BatchRun, ARunWithoutDisplayWritesItsOutputsWithoutDisplayAudioOrImagePlugins) {
  for (const char* mode : {"-X6", "-X6f", "-X7"}) {
    SCOPED_TRACE(mode);
    fs::remove_all(dir_.File("out"));
    setenv("LD_DEBUG", "files", 1);
    std::string err;
    const int code = Run(std::string(mode) + " -Oout/cut.dmf part.nc", &err);
    unsetenv("LD_DEBUG");
    EXPECT_EQ(code, 0);
    EXPECT_GT(test::ReadWholeFile(dir_.File("out/cut.dmf")).size(), 156u);
    EXPECT_EQ(Log(), "YYYY/MM/DD hh:mm:ss：./part.nc\n");
    ASSERT_NE(err.find("libQt6Widgets"), std::string::npos) << "the loader's record is there";
    for (const char* library :
         {"libQt6Multimedia", "libkorvel_audio", "libpulse", "/imageformats/", "/platforms/"})
      EXPECT_EQ(err.find(library), std::string::npos) << library;
  }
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

// A FIFO (or any file that is not a regular one) is no program, work or
// definition file: refused as a missing one at once, never waited on.
TEST_F(BatchRun, AFileThatIsNotARegularFileIsRefusedAsMissing) {
  for (const char* name : {"fifo.nc", "fifo.dmf", "fifo.ttl", "fifo.ctl", "fifo.mtl"})
    ASSERT_EQ(mkfifo(dir_.File(name).c_str(), 0600), 0) << name;
  EXPECT_EQ(Run("-X5 fifo.nc"), 2);
  EXPECT_EQ(Log(), "YYYY/MM/DD hh:mm:ss：fifo.nc - The NC data does not exist.\n");
  fs::remove(dir_.File("out/korvel.log"));
  EXPECT_EQ(Run("-X5 -Dfifo.dmf part.nc"), 5);
  EXPECT_EQ(Log(), "YYYY/MM/DD hh:mm:ss：fifo.dmf - The Work data does not exist.\n");
  // Definition files that cannot be read leave the configured ones; the
  // run goes on without waiting for them.
  for (const char* args :
       {"-X5 -Tfifo.ttl part.nc", "-X5 -Cfifo.ctl part.nc", "-X5 -Mfifo.mtl part.nc"}) {
    SCOPED_TRACE(args);
    EXPECT_GE(Run(args), 0);
  }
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
  const std::string program = LongProgram();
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

// The work the command line names is the work every run mode cuts: its
// grid, not the box the program would fit, and what was cut into it before.
TEST_F(BatchRun, TheNamedWorkIsTheWorkEveryRunModeCuts) {
  ASSERT_EQ(Run("-X5 \"-D(100,80,50,-20,-20,0)\" -Oout/first.dmf part.nc"), 0);
  const SavedWork first = ReadSavedWork(dir_.File("out/first.dmf"));
  ASSERT_EQ(first.nx, 121);
  ASSERT_EQ(first.ny, 101);
  EXPECT_DOUBLE_EQ(first.originX, -20.0);
  EXPECT_FLOAT_EQ(first.At(35, 25), 25.0f);
  dir_.Write("second.nc",
             "%\nO0002\nG90 G54 G00 X70. Y60. Z60.\nT2 M06\nG01 Z30. F500.\nG01 X90. Y60.\n"
             "G01 Z60.\nM30\n%\n");
  for (const char* mode : {"-X5", "-X6", "-X7"}) {
    SCOPED_TRACE(mode);
    std::string err;
    EXPECT_EQ(Run(std::string(mode) + " -Dout/first.dmf -Oout/both.dmf second.nc", &err), 0);
    ExpectOnlyOurMessages(err);
    const SavedWork both = ReadSavedWork(dir_.File("out/both.dmf"));
    EXPECT_EQ(both.nx, first.nx);
    EXPECT_EQ(both.ny, first.ny);
    EXPECT_DOUBLE_EQ(both.pitch, first.pitch);
    EXPECT_DOUBLE_EQ(both.originX, first.originX);
    EXPECT_DOUBLE_EQ(both.originY, first.originY);
    EXPECT_FLOAT_EQ(both.At(35, 25), 25.0f);  // the first program's cut
    EXPECT_FLOAT_EQ(both.At(80, 60), 30.0f);  // the second's
    EXPECT_FLOAT_EQ(both.At(-20, -20), 50.0f);
  }
  // A box keeps its size and its bottom.
  ASSERT_EQ(Run("-X6 \"-D(100,80,50,-20,-20,-7)\" -Oout/box.dmf part.nc"), 0);
  const SavedWork box = ReadSavedWork(dir_.File("out/box.dmf"));
  EXPECT_EQ(box.nx, 121);
  EXPECT_EQ(box.ny, 101);
  EXPECT_FLOAT_EQ(box.bottom, -7.0f);
}

// -P gives the work its pitch whatever korvel.ini says, blanks allowed in
// the parentheses as the shell passes them.
TEST_F(BatchRun, ThePitchSwitchGivesTheWorkItsPitch) {
  const struct {
    const char* ini;  // PITCH(WORK), or nullptr to leave it out
    const char* pitch;
  } cases[] = {
      {"1.0", "'-P(0.5,0.5)'"},     {nullptr, "'-P(0.5,0.5)'"},     {"AUTO", "'-P(0.5,0.5)'"},
      {"1.0", "-P \"(0.5, 0.5)\""}, {"1.0", "\"-P( 0.5 , 0.5 )\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ini ? c.ini : "none") + " " + c.pitch);
    SetUp();
    if (c.ini)
      SetIni("PITCH(WORK)", c.ini);
    else
      SetIni("PITCH(WORK)", "", true);
    fs::remove_all(dir_.File("out"));
    ASSERT_EQ(Run(std::string("-X5 ") + c.pitch + " \"-D(100,80,30,0,0,0)\" -Oout/p.dmf part.nc"),
              0);
    const SavedWork w = ReadSavedWork(dir_.File("out/p.dmf"));
    EXPECT_DOUBLE_EQ(w.pitch, 0.5);
    EXPECT_EQ(w.nx, 100 / 0.5 + 1);
    EXPECT_EQ(w.ny, 80 / 0.5 + 1);
    // Without a box the program's own work takes the pitch.
    ASSERT_EQ(Run(std::string("-X5 ") + c.pitch + " -Oout/q.dmf part.nc"), 0);
    EXPECT_DOUBLE_EQ(ReadSavedWork(dir_.File("out/q.dmf")).pitch, 0.5);
  }
}

// Nobody can press GO without a display: each stop the stop option asks
// for is passed over and logged with its line, and the run goes to its end.
TEST_F(BatchRun, StopsNobodyCanAnswerArePassedOverAndLogged) {
  dir_.Write("stops.nc",
             "%\nO0003\nG90 G54 G00 X0. Y0. Z50.\nT2 M06\nG00 X10. Y10.\nM00\n"
             "G01 Z25. F500.\nM01\nG01 X60. Y40.\nG01 Z50.\nM30\n%\n");
  const std::string m00 = "YYYY/MM/DD hh:mm:ss：./stops.nc(6) - The stop was passed over: M00\n";
  const std::string m01 = "YYYY/MM/DD hh:mm:ss：./stops.nc(8) - The stop was passed over: M01\n";
  const struct {
    const char* option;
    std::vector<std::string> records;  // after the run's own record
  } cases[] = {
      {"NORMAL", {m00}},
      {"M01", {m00, m01}},
  };
  for (const auto& c : cases) {
    for (const char* mode : {"-X5", "-X6"}) {
      SCOPED_TRACE(std::string(c.option) + " " + mode);
      SetUp();
      SetStopOption(c.option);
      fs::remove_all(dir_.File("out"));
      ASSERT_EQ(Run(std::string(mode) + " -Oout/cut.dmf stops.nc"), 0);
      std::string expected = "YYYY/MM/DD hh:mm:ss：./stops.nc\n";
      for (const std::string& r : c.records) expected += r;
      EXPECT_EQ(Log(), expected);
      const SavedWork w = ReadSavedWork(dir_.File("out/cut.dmf"));
      ASSERT_FALSE(w.heights.empty());
      EXPECT_FLOAT_EQ(*std::min_element(w.heights.begin(), w.heights.end()), 25.0f);
    }
  }
  // Single block stops at every block: each one is passed over.
  SetUp();
  SetStopOption("SINGLE");
  fs::remove_all(dir_.File("out"));
  ASSERT_EQ(Run("-X6 stops.nc"), 0);
  const std::string log = Log();
  EXPECT_NE(log.find("(7) - The stop was passed over: G01 Z25. F500.\n"), std::string::npos) << log;
  EXPECT_NE(log.find("(9) - The stop was passed over: G01 X60. Y40.\n"), std::string::npos) << log;
  // The same in a macro's run without a display.
  SetUp();
  fs::remove_all(dir_.File("out"));
  dir_.Write("job.mac", "LOAD_WORK\nSELECT_NCDATA stops.nc\nCUT(REAL)\nEXIT\n");
  EXPECT_EQ(Run("job.mac"), 0);
  EXPECT_NE(Log().find("stops.nc(6) - The stop was passed over: M00\n"), std::string::npos)
      << Log();
}

// A macro without a display ends the program, whatever way it ends: one
// that breaks off says where and gives its own code.
TEST_F(BatchRun, AMacroWithoutADisplayEndsTheProgram) {
  dir_.Write("alarm.nc",
             "%\nO0004\nG90 G54 G00 X0 Y0 Z50\nT2 M06\nG00 X10 Y10 Z20\nG01 X60 Y40 F500\n"
             "G00 Z50\nM30\n%\n");
  dir_.Write("broken.mac", "LOAD_WORK\nSELECT_NCDATA alarm.nc\nCUT(REAL)\nSAVE_WORK out/x.dmf\n");
  std::string err;
  EXPECT_EQ(Run("broken.mac", &err), 10);
  ExpectOnlyOurMessages(err);
  EXPECT_EQ(Log(), "YYYY/MM/DD hh:mm:ss：broken.mac(3) - The macro broke off at: CUT(REAL)\n");
  EXPECT_FALSE(fs::exists(dir_.File("out/x.dmf")));
  // CONTINUE goes on after the break.
  fs::remove_all(dir_.File("out"));
  dir_.Write("goes_on.mac",
             "LOAD_WORK\nSELECT_NCDATA alarm.nc\nCUT(REAL)\nCONTINUE\nSAVE_WORK out/y.dmf\n");
  EXPECT_EQ(Run("goes_on.mac"), 0);
  EXPECT_TRUE(fs::exists(dir_.File("out/y.dmf")));
  // A macro without EXIT leaves no window open for nobody.
  dir_.Write("plain.mac", "LOAD_WORK\n");
  EXPECT_EQ(Run("plain.mac"), 0);
  fs::remove_all(dir_.File("out"));
  EXPECT_EQ(Run("nothere.mac"), 10);
  EXPECT_EQ(Log(), "YYYY/MM/DD hh:mm:ss：nothere.mac - The macro file cannot be opened.\n");
}

// A macro line whose argument cannot be taken as written is refused with
// a message naming its field, and the macro breaks off there: a path cut to
// its field is another file's, which must not be overwritten.
TEST_F(BatchRun, AMacroLineThatDoesNotFitIsRefusedAndBreaksTheMacroOff) {
  ASSERT_EQ(Run("-X5 -Oout/basic.dmf part.nc"), 0);
  // The file the first 255 characters of the long names would give.
  const std::string cut = "out/" + std::string(251, 'b');
  const std::string longName = cut + std::string(45, 'c') + ".dmf";
  const struct {
    const char* name;
    std::string line;
    std::string says;
  } cases[] = {
      {"quoted save path", "SAVE_WORK \"" + longName + "\"", "SAVE_WORK: the save path"},
      {"unquoted save path", "SAVE_WORK " + longName, "SAVE_WORK: the save path"},
      {"save path expanded past its field",
       "SAVE_WORK \"$(workdir)/" + std::string(240, 'd') + ".dmf\"", "SAVE_WORK: the save path"},
      {"format suffix alone", "SAVE_WORK ,z", "SAVE_WORK: the save path"},
      {"format suffix after empty quotes", "SAVE_WORK \"\",b", "SAVE_WORK: the save path"},
      {"work path", "LOAD_WORK \"" + longName + "\"", "LOAD_WORK: the work path"},
      {"folder macro name", "LOAD_WORK $(averyveryverylongname)x.dmf", "LOAD_WORK: the work path"},
      {"NC program path", "SELECT_NCDATA \"" + longName + "\"", "SELECT_NCDATA: the NC program"},
      {"tool table path", "LOAD_TTL \"" + longName + "\"", "LOAD_TTL: the tool table path"},
      {"image path", "SAVE_IMAGE \"" + longName + "\"", "SAVE_IMAGE: the image path"},
      {"difference margin", "DIFF +1e999H", "DIFF: the margin out of range"},
      {"difference offset", "DIFF +0.1H,-1e400", "DIFF: the offset out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir_.File("out/korvel.log"));
    fs::remove(dir_.File("out/after.dmf"));
    dir_.Write(cut + ".DMF", "old work");
    dir_.Write("job.mac", "LOAD_WORK out/basic.dmf\nSELECT_BASIC_MODEL out/basic.dmf\n" + c.line +
                              "\nSAVE_WORK out/after.dmf\nEXIT\n");
    std::string err;
    EXPECT_EQ(Run("job.mac", &err), 10);
    ExpectOnlyOurMessages(err);
    EXPECT_NE(err.find("korvel: Macro line refused: job.mac(3) " + c.says), std::string::npos)
        << err;
    EXPECT_EQ(Log(), "YYYY/MM/DD hh:mm:ss：job.mac(3) - The macro broke off at: " + c.line + "\n");
    EXPECT_EQ(test::ReadWholeFile(dir_.File(cut + ".DMF")), "old work");
    EXPECT_FALSE(fs::exists(dir_.File("out/after.dmf")));
  }
}

// A long day in one process: after the first selection and run, a thousand
// more of each keep the memory where it was (each used to keep a copy of
// the menus, half a megabyte).  The sanitizers' builds hold freed memory
// back on purpose, and run far slower.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST_F(BatchRun, ThousandsOfSelectionsAndRunsKeepTheMemoryWhereItWas) {
  const std::string memory = "EXEC /bin/sh -c \"grep VmRSS /proc/$PPID/status >> rss.txt\"\n";
  std::string macro = "LOAD_WORK\nSELECT_NCDATA part.nc\nCUT(RESULT)\n" + memory;
  for (int i = 0; i < 1000; ++i) macro += "SELECT_NCDATA part.nc\nCUT(RESULT)\n";
  dir_.Write("long.mac", macro + memory + "EXIT\n");
  ASSERT_EQ(Run("long.mac"), 0);
  std::vector<long> kb;
  const std::string rss = test::ReadWholeFile(dir_.File("rss.txt"));
  for (std::size_t at = rss.find("VmRSS:"); at != std::string::npos;
       at = rss.find("VmRSS:", at + 1))
    kb.push_back(std::strtol(rss.c_str() + at + 6, nullptr, 10));
  ASSERT_EQ(kb.size(), 2u) << rss;
  EXPECT_LT(kb[1] - kb[0], 8 * 1024) << "from " << kb[0] << " kB to " << kb[1] << " kB";
}
#endif

// Each row of the README's table of exit codes, from the real program;
// its error stream carries only its own messages.
TEST_F(BatchRun, EveryExitCodeOfTheTable) {
  const std::string long_ = std::string(300, 'a');
  const struct {
    int code;
    const char* name;
    std::function<void()> prepare;
    std::string args;
  } cases[] = {
      {0, "normal", nullptr, "-X5 -Oout/cut.dmf part.nc"},
      {1, "malformed switch", nullptr, "-X5 '-P(0.5,x)' part.nc"},
      {1, "path over the limit", nullptr, "-X5 -O" + long_ + ".dmf part.nc"},
      {1, "save target with no name", nullptr, "-X5 -O,z part.nc"},
      {1, "difference margin out of range", nullptr,
       "-Dwork.dmf -Kbasic.dmf -XD1e999H -Oout/diff.dmf"},
      {1, "difference offset not finite", nullptr,
       "-Dwork.dmf -Kbasic.dmf -XD0.1N,1e999 -Oout/diff.dmf"},
      {2, "no program", nullptr, "-X5 missing.nc"},
      {2, "program is a FIFO", [this] { ASSERT_EQ(mkfifo(dir_.File("fifo.nc").c_str(), 0600), 0); },
       "-X5 fifo.nc"},
      {3, "NC error", [this] { dir_.Write("bad.nc", "%\nG02 X10. Y0. I3. J0. F100.\nM30\n%\n"); },
       "-X5 bad.nc"},
      {4, "alarm",
       [this] {
         dir_.Write("part.nc",
                    "%\nO0001\nG90 G54 G00 X0 Y0 Z50\nT2 M06\nG00 X10 Y10 Z35\n"
                    "G01 Z25 F500\nG01 X60 Y40\nG00 Z50\nM30\n%\n");
       },
       "-X5 part.nc"},
      {5, "no work", nullptr, "-X6 -Dnothere.dmf part.nc"},
      {5, "work is a FIFO", [this] { ASSERT_EQ(mkfifo(dir_.File("fifo.dmf").c_str(), 0600), 0); },
       "-X6 -Dfifo.dmf part.nc"},
      {6, "work not saved", [this] { fs::create_directories(dir_.File("out/cut.dmf")); },
       "-X6 -Oout/cut.dmf part.nc"},
      {7, "log not written", [this] { SetIni("Target_LOGdir", "part.nc/log"); }, "-X5 part.nc"},
      {8, "report not written", [this] { SetIni("Target_VERIFYdir", "part.nc/reports"); },
       "-X6 -V1 part.nc"},
      {9, "difference paint", [this] { ASSERT_EQ(Run("-X5 -Oout/cut.dmf part.nc"), 0); },
       "-Dout/cut.dmf -Knothere.dmf -XD0.1H -Oout/diff.dmf"},
      {10, "macro broke off",
       [this] {
         dir_.Write("alarm.nc",
                    "%\nO0004\nG90 G54 G00 X0 Y0 Z50\nT2 M06\nG00 X10 Y10 Z20\n"
                    "G01 X60 Y40 F500\nG00 Z50\nM30\n%\n");
         dir_.Write("job.mac", "LOAD_WORK\nSELECT_NCDATA alarm.nc\nCUT(REAL)\nEXIT\n");
       },
       "job.mac"},
      {11, "settings not written back",
       [this] { fs::permissions(dir_.File("korvel.ini"), fs::perms::owner_read); }, "-X5 part.nc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (fs::exists(dir_.File("korvel.ini")))
      fs::permissions(dir_.File("korvel.ini"), fs::perms::owner_read | fs::perms::owner_write);
    SetUp();
    fs::remove_all(dir_.File("out"));
    if (c.prepare) c.prepare();
    std::string err;
    EXPECT_EQ(Run(c.args, &err), c.code);
    ExpectOnlyOurMessages(err);
    if (c.code == 0) {
      EXPECT_EQ(err, "");
    } else if (c.code == 1) {
      EXPECT_NE(err, "");
    }
  }
}

// A failed save is a record of its own, after the run's, and says why it
// failed, as the error stream does.
TEST_F(BatchRun, AFailedSaveIsItsOwnRecordAfterTheRunsWithItsCause) {
  const struct {
    const char* name;
    std::function<void()> prepare;
    std::string target;
    std::string cause;
  } cases[] = {
      {"a folder in the way", [this] { fs::create_directories(dir_.File("out/cut.dmf")); },
       "out/cut.dmf", "Is a directory"},
      {"a file where its folder should be", [this] { dir_.Write("out/a", "a file"); },
       "out/a/b/cut.dmf", "Not a directory"},
      {"a write-protected file",
       [this] {
         dir_.Write("out/cut.dmf", "old work");
         fs::permissions(dir_.File("out/cut.dmf"), fs::perms::owner_read);
       },
       "out/cut.dmf", "Permission denied"},
  };
  for (const auto& c : cases) {
    for (const char* mode : {"-X5", "-X6"}) {
      SCOPED_TRACE(std::string(c.name) + " " + mode);
      fs::remove_all(dir_.File("out"));
      fs::create_directories(dir_.File("out"));
      if (c.prepare) c.prepare();
      std::string err;
      EXPECT_EQ(Run(std::string(mode) + " -O" + c.target + " part.nc", &err), 6);
      EXPECT_NE(err.find(c.cause), std::string::npos) << err;
      ExpectOnlyOurMessages(err);
      std::string target = std::regex_replace(c.target, std::regex("\\."), "\\.");
      // Without drawing the writer's own message is a record too.
      EXPECT_TRUE(std::regex_match(
          Log(), std::regex("YYYY/MM/DD hh:mm:ss：\\./part\\.nc\n"
                            "(YYYY/MM/DD hh:mm:ss：[^\n]*\n)?"
                            "YYYY/MM/DD hh:mm:ss：" +
                            target + " - The Work data cannot be saved: " + c.cause + "\\.\n")))
          << Log();
      if (fs::is_regular_file(dir_.File("out/cut.dmf"))) {
        EXPECT_EQ(test::ReadWholeFile(dir_.File("out/cut.dmf")), "old work");
        fs::permissions(dir_.File("out/cut.dmf"), fs::perms::owner_all);
      }
    }
  }
}

// A run killed outright leaves its record without a line end; the next
// run's record still stands on a line of its own.
TEST_F(BatchRun, ARecordLeftOpenByAKilledRunIsEndedByTheNext) {
  std::string program = "%\nO0002\nG90 G54 G00 X0. Y0. Z50.\nT2 M06\nG01 Z25. F500.\n";
  for (int i = 0; i < 60000; ++i) program += i % 2 ? "G01 X0.\n" : "G01 X60.\n";
  program += "M30\n%\n";
  dir_.Write("long.nc", program);
  Begin("-X6 long.nc");
  ASSERT_TRUE(AppearsWithin("out/korvel.log", 60));
  kill(child_, SIGKILL);
  waitpid(child_, nullptr, 0);
  child_ = -1;
  ASSERT_EQ(Log(), "YYYY/MM/DD hh:mm:ss：./long.nc");
  EXPECT_EQ(Run("-X5 part.nc"), 0);
  EXPECT_EQ(Log(), "YYYY/MM/DD hh:mm:ss：./long.nc\nYYYY/MM/DD hh:mm:ss：./part.nc\n");
}

// A termination signal during a silent run aborts it at its next slice,
// also where the run is not sliced (no display): the old results stay as
// they were, the log says so, and the exit code is the operator abort's.
TEST_F(BatchRun, ATerminationSignalAbortsTheRunAtItsNextSlice) {
  const std::string program = LongProgram();
  for (const char* mode : {"-X5", "-X6", "-X7"}) {
    for (int sig : {SIGTERM, SIGINT}) {
      SCOPED_TRACE(std::string(mode) + (sig == SIGTERM ? " TERM" : " INT"));
      SetUp();
      dir_.Write("long.nc", program);
      fs::create_directories(dir_.File("out"));
      fs::remove(dir_.File("out/korvel.log"));
      dir_.Write("out/cut.dmf", "old work");
      dir_.Write("OPTNC.NC", "old program");
      Begin(std::string(mode) + " -Oout/cut.dmf long.nc");
      ASSERT_TRUE(AppearsWithin("out/korvel.log", 60));
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      ASSERT_TRUE(StillRunning()) << "the run ended before it could be aborted";
      kill(child_, sig);
      // Generous for a loaded machine; an abort taken only at the run's
      // end would take far longer.
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      int status = 0;
      while (waitpid(child_, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ASSERT_FALSE(StillRunning()) << "the abort was not taken";
      child_ = -1;
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 255);
      EXPECT_EQ(test::ReadWholeFile(dir_.File("out/cut.dmf")), "old work");
      EXPECT_EQ(test::ReadWholeFile(dir_.File("OPTNC.NC")), "old program");
      EXPECT_TRUE(std::regex_match(
          Log(),
          std::regex(R"(YYYY/MM/DD hh:mm:ss：\./long\.nc\(\d+\) - The run was aborted\.\n)")))
          << Log();
    }
  }
}

// The README's window start in a copy of the samples: a termination signal
// closes it as its close box does, with exit code 0.
TEST_F(BatchRun, ASignalWithoutARunClosesAsTheWindowDoes) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig == SIGTERM ? "TERM" : "INT");
    SetUp();
    Begin("");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_TRUE(StillRunning());
    kill(child_, sig);
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (waitpid(child_, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(StillRunning());
    child_ = -1;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(test::ReadWholeFile(ErrorFile()), "");
  }
}

}  // namespace
}  // namespace korvel
