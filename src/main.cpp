// korvel: the program entry.
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdio>

#include "app/start/startup.h"

namespace {

QtMessageHandler gToolkitHandler = nullptr;

// Offscreen (no display, or a silent batch) nobody reads the toolkit's own
// notices, and a script reading the error stream must find only ours.
void ToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg && qgetenv("QT_QPA_PLATFORM") == "offscreen") return;
  if (gToolkitHandler) return gToolkitHandler(type, context, text);
  std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

}  // namespace

int main(int argc, char** argv) {
  gToolkitHandler = qInstallMessageHandler(&ToolkitMessage);
  return korvel::RunKorvel(argc, argv);
}
