// The controller tests: a program start with the interpreter's hooks
// recorded, a temporary current folder (wait files live below it) and a
// helper that reads a controller definition from text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "settings/controller/controller_reader.h"
#include "settings/files/definition_files.h"
#include "support/program_start.h"
#include "support/recorders.h"
#include "support/temp_dir.h"

namespace korvel::test {

class ControllerTest : public ProgramStart {
 protected:
  // The interpreter recorder stays over every restart and keeps what it saw.
  void Restart() override {
    ProgramStart::Restart();
    nc_.Install();
  }

  // Writes the text as the controller definition and reads it.
  void ReadCtl(std::string_view text, std::string_view name = "test.ctl") {
    std::string path = dir_.Write(name, text);
    gDefinitionFileState.entries[kDefCtl].path = path;
    ReadControllerTable();
  }
  void ReadCtlFile(const std::string& path) {
    gDefinitionFileState.entries[kDefCtl].path = path;
    ReadControllerTable();
  }

  TempDir dir_;
  ScopedCurrentDir cwd_{dir_.path()};
  NcHookRecorder nc_;
};

inline std::string DataFile(std::string_view relative) {
  return std::string(KORVEL_TEST_DATA_DIR) + "/" + std::string(relative);
}

}  // namespace korvel::test
