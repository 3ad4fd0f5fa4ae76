// The window layer's scripted responder as tests use it: a box that no test
// expected fails the test.
#pragma once

#include <gtest/gtest.h>

#include "platform/ui/message_box.h"

namespace korvel::test {

class TestResponder : public ScriptedResponder {
 public:
  TestResponder() {
    onUnexpected = [](const MessageBoxRecord& r) {
      ADD_FAILURE() << "unexpected message box \"" << r.caption << "\": " << r.text;
    };
  }
};

}  // namespace korvel::test
