// The NC-select, definition-file and work file commands as the window sees
// them: sent as the menu sends them, with the file dialogs and boxes answered
// by the layer's scripted responders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/command_ids.h"
#include "app/file_dialogs.h"
#include "app/work_commands.h"
#include "nc/nc_errors.h"
#include "nc/run_statistics.h"
#include "platform/ui/file_dialog.h"
#include "run_fixture.h"
#include "work/dmf_file.h"

namespace korvel::test {
namespace {

namespace fs = std::filesystem;

const char* kPart =
    "%\nO0001\nG90 G54 G00 X0. Y0. Z50.\nT2 M06\nG00 X10. Y10.\nG01 Z25. F500.\n"
    "G01 X60. Y40.\nG01 Z50.\nM30\n%\n";

class FileCommands : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    dialogs_ = std::make_unique<ScriptedFileDialogResponder>();
    dialogs_->onUnexpected = [](const FileDialogRequest& r) {
      ADD_FAILURE() << "unexpected file dialog \"" << r.title << "\"";
    };
  }
  void TearDown() override {
    RunFixture::TearDown();
    dialogs_.reset();
  }

  LResult Send(int id, LParam lParam = 0) {
    LResult r = SendMessage(window_, kWmCommand, static_cast<WParam>(id), lParam);
    ProcessPendingEvents();
    return r;
  }

  void Pick(const std::string& path, int filterIndex = 1) {
    dialogs_->Queue({true, path, filterIndex});
  }

  std::string Write(const std::string& name, const std::string& text) {
    std::string path = StartFolder() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  std::unique_ptr<ScriptedFileDialogResponder> dialogs_;
};

TEST_F(FileCommands, SelectingAProgramWithNoWorkOffersTheOptimalWork) {
  Start();
  gDefineSettings.soundEnabled = 0;
  std::string nc = Write("part.nc", kPart);
  Pick(nc);
  responder_->Queue(kIdYes);
  EXPECT_EQ(Send(IDM_NC_SELECT), 1);
  ASSERT_EQ(dialogs_->Requests().size(), 1u);
  EXPECT_EQ(gShellFiles.ncFilePath, nc);
  ASSERT_EQ(responder_->Boxes().size(), 1u);
  EXPECT_EQ(responder_->Boxes()[0].caption, "最適な被切削材をセットしますか？");
  // The box encloses the check pass's feed envelope and ends on a node.
  const RunStatistics& s = gRunStatistics;
  const double pitch = gWorkGrid.gridPitch;
  ASSERT_GT(pitch, 0);
  EXPECT_EQ(gWorkBox.originX, s.MIN2[0]);
  EXPECT_EQ(gWorkBox.originY, s.MIN2[1]);
  EXPECT_NEAR(gWorkBox.maxX, gWorkBox.originX + (gWorkGrid.nx - 1) * pitch, 1e-9);
  EXPECT_NEAR(gWorkBox.maxY, gWorkBox.originY + (gWorkGrid.ny - 1) * pitch, 1e-9);
  EXPECT_GE(gWorkBox.maxX, s.MAX2[0] - pitch / 2);
  EXPECT_GE(gWorkBox.maxY, s.MAX2[1] - pitch / 2);
  EXPECT_EQ(gWorkBox.topZ, s.MAX2[2]);
  EXPECT_EQ(gWorkBox.bottomZ, s.MIN2[2] - 10.0);
  EXPECT_EQ(gWorkArraysAllocated, 1);
  EXPECT_EQ(gShellFiles.ncSelectedState, 1);
}

}  // namespace
}  // namespace korvel::test
