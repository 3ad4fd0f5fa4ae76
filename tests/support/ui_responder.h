// The window layer's scripted responders as tests use them: a box or a
// modal dialog that no test expected fails the test.
#pragma once

#include <gtest/gtest.h>

#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"

namespace korvel::test {

class TestDialogResponder : public ScriptedDialogResponder {
 public:
  TestDialogResponder() {
    onUnexpected = [](int id) { ADD_FAILURE() << "unexpected dialog " << id; };
    onLeftOpen = [](int id) { ADD_FAILURE() << "the script left dialog " << id << " open"; };
  }
};

class TestResponder : public ScriptedResponder {
 public:
  TestResponder() {
    onUnexpected = [](const MessageBoxRecord& r) {
      ADD_FAILURE() << "unexpected message box \"" << r.caption << "\": " << r.text;
    };
  }
  // Modal dialogs: queue a script per template id.
  TestDialogResponder dialogs;
};

}  // namespace korvel::test
