// Message boxes through the layer, and the scripted responder that answers
// them in tests and unattended runs.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/handles.h"

namespace korvel {

// Styles and answers beyond the common ones of platform/handles.h.
enum : unsigned {
  kMbAbortRetryIgnore = 0x2,
  kMbYesNoCancel = 0x3,
  kMbRetryCancel = 0x5,
  kMbButtonMask = 0xF,
  kMbIconMask = 0xF0,
};
enum : int { kIdAbort = 3, kIdRetry = 4, kIdIgnore = 5 };

// The answer of a box nobody can see: OK, No for a yes/no question, Cancel
// where there is one.
int DefaultMessageBoxAnswer(unsigned style);

// Shows a box and returns the button pressed.  Safe from any thread (the
// box is shown by the user-interface thread).  Answered by the responder
// when one is installed, and by DefaultMessageBoxAnswer (with the text on
// the error stream) when nobody can see the screen.
int MessageBox(WindowHandle owner, const char* text, const char* caption, unsigned style);

struct MessageBoxRecord {
  // The window the box is shown over: none when the owner asked for was
  // minimised, as the box then stands on its own.
  WindowHandle owner = nullptr;
  std::string text;
  std::string caption;
  unsigned style = 0;
  int answer = 0;
};

// Answers boxes from a queue; installs itself for its lifetime.  A box
// without a queued answer is unexpected: it gets the default answer and
// onUnexpected is called (tests fail there).  Requests to open files with
// the desktop are recorded, not carried out.
class ScriptedResponder {
 public:
  ScriptedResponder();
  ~ScriptedResponder();
  ScriptedResponder(const ScriptedResponder&) = delete;
  ScriptedResponder& operator=(const ScriptedResponder&) = delete;

  static ScriptedResponder* Current();

  void Queue(int answer);
  std::vector<MessageBoxRecord> Boxes() const;
  std::vector<std::string> ShellOpens() const;
  std::size_t PendingAnswers() const;

  std::function<void(const MessageBoxRecord&)> onUnexpected;

  // Called by the layer.
  int Answer(MessageBoxRecord record);
  void RecordShellOpen(const std::string& target);

 private:
  mutable std::mutex mutex_;
  std::deque<int> answers_;
  std::vector<MessageBoxRecord> boxes_;
  std::vector<std::string> shellOpens_;
  ScriptedResponder* previous_ = nullptr;
};

}  // namespace korvel
