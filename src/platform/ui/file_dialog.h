// The open and save file dialogs through the layer, and the scripted
// responder that answers them in tests and unattended runs.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/handles.h"
#include "platform/ui/scripted_answers.h"

namespace korvel {

struct FileFilter {
  std::string label;
  std::string pattern;  // "*.DMF" or "*.DMF;*.STL"
};

struct FileDialogRequest {
  WindowHandle owner = nullptr;
  bool save = false;
  std::string title;
  std::vector<FileFilter> filters;
  int filterIndex = 1;  // 1-based, as the system counts filters
  std::string folder;
  std::string fileName;     // suggested name
  std::string acceptLabel;  // empty: the dialog's own
  bool fileMustExist = false;
  bool overwritePrompt = false;
};

struct FileDialogAnswer {
  bool accepted = false;
  std::string path;
  int filterIndex = 1;
};

// Shows the dialog (on the user-interface thread) and returns what was
// chosen.  Answered by the responder when one is installed; cancelled when
// nobody can see the screen.
FileDialogAnswer ShowFileDialog(const FileDialogRequest& request);

// Answers file dialogs from a queue; installs itself for its lifetime.  A
// dialog without a queued answer is cancelled and onUnexpected is called.
class ScriptedFileDialogResponder {
 public:
  ScriptedFileDialogResponder();
  ~ScriptedFileDialogResponder();
  ScriptedFileDialogResponder(const ScriptedFileDialogResponder&) = delete;
  ScriptedFileDialogResponder& operator=(const ScriptedFileDialogResponder&) = delete;

  static ScriptedFileDialogResponder* Current();

  void Queue(FileDialogAnswer answer);
  void QueueCancel() { Queue(FileDialogAnswer{}); }
  std::vector<FileDialogRequest> Requests() const;
  std::size_t PendingAnswers() const;

  std::function<void(const FileDialogRequest&)> onUnexpected;

  FileDialogAnswer Answer(const FileDialogRequest& request);

 private:
  ScriptedAnswers<FileDialogRequest, FileDialogAnswer> script_;
  ScriptedFileDialogResponder* previous_ = nullptr;
};

}  // namespace korvel
