// The state a test starts from is the state the program starts from: hook
// tables as a fresh process has them, every subsystem reset, lowest first,
// the services of every subsystem a test can link installed, and the
// recorders standing in for the view and the shell.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "support/recorders.h"

namespace korvel::test {

// Empties every hook table and service table, as they are at load.
void ClearHookTables();

// Every subsystem's reset, in dependency order (settings, work, nc).
void ResetAllState();

// ClearHookTables, ResetAllState, then the services of settings, work and nc
// installed as the program start installs them.
void StartAsProgram();

// The fixture of every test that touches program state.  Fixtures of a
// subject add what their tests share (folders, files, helpers) and nothing
// of the start itself.
class ProgramStart : public ::testing::Test {
 protected:
  void SetUp() override { Restart(); }
  // Leaves nothing open behind the test: workers, files, plug-ins, work
  // memory; the recorder goes last, as workers may still report to it.
  void TearDown() override {
    ResetAllState();
    recorder_.reset();
  }

  // A new program start within the test; a fixture that adds to the start
  // adds it here, so that a restart gives it again.  The recorder is new and
  // has recorded nothing.
  virtual void Restart() {
    recorder_.reset();
    StartAsProgram();
    recorder_ = std::make_unique<ServiceRecorder>();
  }

  std::unique_ptr<ServiceRecorder> recorder_;
};

}  // namespace korvel::test
