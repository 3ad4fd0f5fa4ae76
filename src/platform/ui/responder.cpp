/*
 * Picks message box answers without a screen: DefaultMessageBoxAnswer derives one from the style,
 * and a ScriptedResponder serves queued ones first and falls back on it. Each box it answers is
 * recorded under the same lock that guards the queue.
 */
#include <atomic>

#include "platform/ui/message_box.h"

namespace korvel {

namespace {
std::atomic<ScriptedResponder*> gResponder{nullptr};
}

int DefaultMessageBoxAnswer(unsigned style) {
  // The mask drops the icon and other bits: 0x35 leaves 0x5, kMbRetryCancel, and answers Cancel.
  switch (style & kMbButtonMask) {
    case kMbOkCancel:
    case kMbYesNoCancel:
    case kMbRetryCancel:
      return kIdCancel;
    case kMbYesNo:
      return kIdNo;
    case kMbAbortRetryIgnore:
      return kIdAbort;
    default:
      return kIdOk;
  }
}

ScriptedResponder::ScriptedResponder() : previous_(gResponder.exchange(this)) {}

// Responders must end in reverse order of creation, since the saved previous one is put back
// unconditionally.
ScriptedResponder::~ScriptedResponder() {
  gResponder.store(previous_);
}

ScriptedResponder* ScriptedResponder::Current() {
  return gResponder.load();
}

void ScriptedResponder::Queue(int answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(answer);
}

std::vector<MessageBoxRecord> ScriptedResponder::Boxes() const {
  std::lock_guard lock(mutex_);
  return boxes_;
}

std::vector<std::string> ScriptedResponder::ShellOpens() const {
  std::lock_guard lock(mutex_);
  return shellOpens_;
}

std::size_t ScriptedResponder::PendingAnswers() const {
  std::lock_guard lock(mutex_);
  return answers_.size();
}

int ScriptedResponder::Answer(MessageBoxRecord record) {
  bool expected;
  {
    std::lock_guard lock(mutex_);
    expected = !answers_.empty();
    record.answer = expected ? answers_.front() : DefaultMessageBoxAnswer(record.style);
    if (expected) answers_.pop_front();
    boxes_.push_back(record);
  }
  // Called after the lock is released: mutex_ is not recursive, and the callback may read Boxes.
  if (!expected && onUnexpected) onUnexpected(record);
  return record.answer;
}

void ScriptedResponder::RecordShellOpen(const std::string& target) {
  std::lock_guard lock(mutex_);
  shellOpens_.push_back(target);
}

}  // namespace korvel
