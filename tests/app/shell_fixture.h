// A test that starts korvel as the program starts: the sample set-up copied
// into a folder of its own as the current folder, a separate program
// folder, every subsystem reset and every service installed, the main
// window made on the offscreen platform; closed and shut down at the end.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/shell/shell_state.h"
#include "app/start/startup.h"
#include "platform/ui/window.h"
#include "support/temp_dir.h"
#include "support/ui_responder.h"

namespace korvel::test {

class ShellStart : public ::testing::Test {
 protected:
  void SetUp() override {
    start_ = std::make_unique<TempDir>();
    program_ = std::make_unique<TempDir>();
    namespace fs = std::filesystem;
    for (const auto& e : fs::directory_iterator(KORVEL_SAMPLES_DIR)) {
      std::string name = e.path().filename().string();
      if (name == "korvel.mes" && !english_) continue;
      fs::copy_file(e.path(), fs::path(start_->path()) / name);
    }
    cwd_ = std::make_unique<ScopedCurrentDir>(start_->path());
    responder_ = std::make_unique<TestResponder>();
  }

  void TearDown() override {
    if (started_) Shutdown();
    responder_.reset();
    cwd_.reset();
  }

  // Starts with the text after the program name.
  WindowHandle Start(const std::string& commandLine = {}) {
    StartOptions o;
    o.commandLine = commandLine;
    o.useArgv = false;
    o.programName = program_->File("korvel");
    window_ = StartKorvel(o);
    started_ = true;
    ProcessPendingEvents();
    return window_;
  }

  // Ends as the program ends after its loop; the exit code.
  int Shutdown() {
    ProcessPendingEvents();
    int code = ShutdownKorvel(QuitCode());
    started_ = false;
    ProcessPendingEvents();
    return code;
  }

  std::string StartFolder() const { return start_->path() + "/"; }

  bool english_ = false;
  bool started_ = false;
  WindowHandle window_ = nullptr;
  std::unique_ptr<TempDir> start_;
  std::unique_ptr<TempDir> program_;
  std::unique_ptr<ScopedCurrentDir> cwd_;
  std::unique_ptr<TestResponder> responder_;
};

}  // namespace korvel::test
