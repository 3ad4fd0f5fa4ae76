// The program start of the settings tests, in folders of their own: a
// temporary current folder as the start folder and a separate program
// folder, so that no test sees the files of another or of the build.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/file_io.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/shell_services.h"
#include "support/program_start.h"
#include "support/temp_dir.h"

namespace korvel::test {

class SettingsStart : public ProgramStart {
 protected:
  void SetUp() override {
    start_ = std::make_unique<TempDir>();
    program_ = std::make_unique<TempDir>();
    cwd_ = std::make_unique<ScopedCurrentDir>(start_->path());
    ProgramStart::SetUp();
  }
  // A new program start in the same folders.
  void Restart() override {
    ProgramStart::Restart();
    gCommandLineSettings.programName = program_->File("korvel");
    gShellShared.processorCount = 4;
  }
  void TearDown() override {
    cwd_.reset();
    ProgramStart::TearDown();
  }

  // Writes korvel.ini into the start folder and reads the settings.
  void ReadIni(std::string_view text) {
    start_->Write("korvel.ini", text);
    ReadStartupSettings();
  }

  std::string StartFolder() const { return start_->path() + "/"; }
  std::string ProgramFolder() const { return program_->path() + "/"; }

  std::unique_ptr<TempDir> start_;
  std::unique_ptr<TempDir> program_;
  std::unique_ptr<ScopedCurrentDir> cwd_;
};

}  // namespace korvel::test
