/*
 * Turns a file request into an answer, either from a scripted responder or from a Qt file dialog.
 * ShowFileDialog asks the installed responder first, and only without one does it build, fill and
 * run a QFileDialog. The installed responder is a single global pointer; each responder remembers
 * the one it replaced, so they nest like a stack.
 */
#include "platform/ui/file_dialog.h"

#include <QFileDialog>
#include <QPushButton>
#include <QStringList>
#include <atomic>

#include "platform/ui/window.h"

namespace korvel {

namespace {
std::atomic<ScriptedFileDialogResponder*> gFileResponder{nullptr};

QString NameFilter(const FileFilter& f) {
  // Qt separates a filter's patterns with blanks; the label carries the
  // system's own text.
  QString patterns = QString::fromStdString(f.pattern);
  patterns.replace(';', ' ');
  return QString::fromStdString(f.label) + " (" + patterns + ")";
}
}  // namespace

ScriptedFileDialogResponder::ScriptedFileDialogResponder()
    : previous_(gFileResponder.exchange(this)) {}

// Puts back the responder that was current before this one, so nested responders must be destroyed
// in the reverse order of their creation.
ScriptedFileDialogResponder::~ScriptedFileDialogResponder() {
  gFileResponder.store(previous_);
}

ScriptedFileDialogResponder* ScriptedFileDialogResponder::Current() {
  return gFileResponder.load();
}

void ScriptedFileDialogResponder::Queue(FileDialogAnswer answer) {
  script_.Queue(std::move(answer));
}

std::vector<FileDialogRequest> ScriptedFileDialogResponder::Requests() const {
  return script_.Requests();
}

std::size_t ScriptedFileDialogResponder::PendingAnswers() const {
  return script_.Pending();
}

FileDialogAnswer ScriptedFileDialogResponder::Answer(const FileDialogRequest& request) {
  FileDialogAnswer a;
  const bool expected = script_.Take(request, &a);
  if (!expected && onUnexpected) onUnexpected(request);
  return a;
}

FileDialogAnswer ShowFileDialog(const FileDialogRequest& request) {
  // Comes before the check of the window layer, so scripted answers work even when the layer is
  // not started or is offscreen.
  if (ScriptedFileDialogResponder* r = ScriptedFileDialogResponder::Current())
    return r->Answer(request);
  FileDialogAnswer a;
  if (!WindowLayerStarted() || WindowLayerOffscreen()) return a;
  QFileDialog d(nullptr, QString::fromStdString(request.title),
                QString::fromStdString(request.folder));
  d.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  d.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!request.overwritePrompt) d.setOption(QFileDialog::DontConfirmOverwrite);
  QStringList filters;
  for (const FileFilter& f : request.filters) filters << NameFilter(f);
  d.setNameFilters(filters);
  // The index counts from 1, so 1 selects filters[0]. An index outside the list leaves Qt's own
  // choice.
  if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
    d.selectNameFilter(filters[request.filterIndex - 1]);
  if (!request.fileName.empty()) d.selectFile(QString::fromStdString(request.fileName));
  if (!request.acceptLabel.empty())
    d.setLabelText(QFileDialog::Accept, QString::fromStdString(request.acceptLabel));
  if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return a;
  a.accepted = true;
  a.path = d.selectedFiles().front().toStdString();
  // indexOf gives -1 for a filter that is not in the list, which becomes 0 here and is then raised
  // to 1.
  a.filterIndex = static_cast<int>(filters.indexOf(d.selectedNameFilter())) + 1;
  if (a.filterIndex < 1) a.filterIndex = 1;
  return a;
}

}  // namespace korvel
