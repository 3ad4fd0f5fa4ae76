/*
 * Prints through Qt's QPrinter, with PrintSettings carrying the choices from call to call. Each
 * call that needs a printer builds its own QPrinter, in most cases loads the settings into it with
 * Configure, and reads choices back with TakeBack. An installed ScriptedPrintResponder replaces Qt
 * for the defaults, the dialog, the raster question and the screen's resolution; PrinterResolution
 * and PrintPicturePages do not ask it.
 */
#include "platform/ui/print.h"

#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <atomic>
#include <cmath>
#include <memory>

#include "platform/ui/window.h"

namespace korvel {

namespace {

std::atomic<ScriptedPrintResponder*> gPrintResponder{nullptr};

// The resolution of the PDF writer when nothing else is asked: enough for
// a sharp page without a picture of hundreds of megabytes.
constexpr int kPdfResolution = 300;

// A picture stretched beyond this many dots is scaled by the painter
// instead of in memory.
constexpr double kLargestStretchedPicture = 64.0 * 1024 * 1024;

void Configure(QPrinter& p, const PrintSettings& s) {
  if (s.printerName.empty()) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(QString::fromStdString(s.outputFile));
  } else {
    p.setPrinterName(QString::fromStdString(s.printerName));
    if (!s.outputFile.empty()) p.setOutputFileName(QString::fromStdString(s.outputFile));
  }
  p.setPageOrientation(s.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  // A resolution asked for wins; otherwise the PDF writer gets 300 and a named printer gets 0,
  // which skips the call below and leaves the printer's own value.
  const int dpi = s.resolution > 0 ? s.resolution : s.printerName.empty() ? kPdfResolution : 0;
  if (dpi > 0) p.setResolution(dpi);
  // Every copy is a page of its own, printed by the caller.
  p.setCopyCount(1);
}

// The reverse of Configure: PDF output is stored as an empty printer name, which is how Configure
// recognises it next time.
void TakeBack(const QPrinter& p, PrintSettings* s) {
  s->valid = true;
  s->printerName =
      p.outputFormat() == QPrinter::PdfFormat ? std::string() : p.printerName().toStdString();
  s->outputFile = p.outputFileName().toStdString();
  s->landscape = p.pageLayout().orientation() == QPageLayout::Landscape;
  s->copies = std::max(1, p.copyCount());
  s->resolution = p.resolution();
}

}  // namespace

ScriptedPrintResponder::ScriptedPrintResponder() : previous_(gPrintResponder.exchange(this)) {}

// Puts back the responder found at construction without looking at which one is current, so nested
// responders must be destroyed in reverse order of creation.
ScriptedPrintResponder::~ScriptedPrintResponder() {
  gPrintResponder.store(previous_);
}

ScriptedPrintResponder* ScriptedPrintResponder::Current() {
  return gPrintResponder.load();
}

void ScriptedPrintResponder::Queue(PrintDialogAnswer answer) {
  script_.Queue(std::move(answer));
}

std::vector<PrintDialogRecord> ScriptedPrintResponder::Requests() const {
  return script_.Requests();
}

std::size_t ScriptedPrintResponder::PendingAnswers() const {
  return script_.Pending();
}

bool ScriptedPrintResponder::RefusesRaster() const {
  std::lock_guard lock(mutex_);
  return refusesRaster_;
}

bool ScriptedPrintResponder::Answer(const PrintDialogRecord& record, PrintSettings* settings) {
  PrintDialogAnswer a;
  const bool expected = script_.Take(record, &a);
  if (!expected) {
    // Take has let go of its lock by now, so the callback may call Requests or PendingAnswers. The
    // settings stay as offered.
    if (onUnexpected) onUnexpected(record);
    return false;
  }
  if (!a.accepted) return false;
  if (!a.printerName.empty()) settings->printerName = a.printerName;
  if (!a.outputFile.empty()) settings->outputFile = a.outputFile;
  if (a.landscape >= 0) settings->landscape = a.landscape == 1;
  if (a.copies > 0) settings->copies = a.copies;
  if (a.resolution > 0) settings->resolution = a.resolution;
  settings->valid = true;
  std::lock_guard lock(mutex_);
  // Set by accepted answers alone; a cancelled dialog leaves the earlier value standing for
  // PrinterTakesRasterImages.
  refusesRaster_ = a.refusesRasterImages;
  return true;
}

bool PrintDefaults(PrintSettings* settings, const std::string& documentName) {
  PrintSettings s;
  const std::string pdf = documentName + ".pdf";
  if (ScriptedPrintResponder* r = ScriptedPrintResponder::Current()) {
    s.valid = true;
    // For a document named "Report" the scripted defaults are no printer name with "Report.pdf",
    // or "printer" with no file.
    if (!r->noPrinter) s.printerName = "printer";
    s.outputFile = r->noPrinter ? pdf : std::string();
    *settings = s;
    return true;
  }
  if (!WindowLayerStarted()) return false;
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (info.isNull()) {
    s.valid = true;
    s.outputFile = pdf;
    s.resolution = kPdfResolution;
  } else {
    QPrinter p(info, QPrinter::HighResolution);
    TakeBack(p, &s);
  }
  *settings = s;
  return true;
}

bool ShowPrintDialog(WindowHandle owner, PrintSettings* settings) {
  // The record copies the settings before Answer changes them, so Requests shows what was offered.
  if (ScriptedPrintResponder* r = ScriptedPrintResponder::Current())
    return r->Answer({owner, *settings}, settings);
  if (!WindowLayerStarted() || WindowLayerOffscreen()) return false;
  QPrinter p(QPrinter::HighResolution);
  Configure(p, *settings);
  // Configure set one copy for the page loop of PrintPicturePages; the dialog has to start from
  // the real count.
  p.setCopyCount(std::max(1, settings->copies));
  QPrintDialog d(&p);
  d.setOption(QAbstractPrintDialog::PrintPageRange, false);
  d.setOption(QAbstractPrintDialog::PrintSelection, false);
  if (d.exec() != QDialog::Accepted) return false;
  TakeBack(p, settings);
  return true;
}

bool PrinterTakesRasterImages(const PrintSettings&) {
  if (ScriptedPrintResponder* r = ScriptedPrintResponder::Current()) return !r->RefusesRaster();
  // Every printer of the print system takes pictures.
  return true;
}

void PrinterResolution(const PrintSettings& settings, int* x, int* y) {
  int dpi = settings.resolution;
  if (dpi <= 0 && WindowLayerStarted()) {
    QPrinter p(QPrinter::HighResolution);
    Configure(p, settings);
    dpi = p.resolution();
  }
  // Still without a value when the window layer has not started, as no QPrinter is asked then.
  if (dpi <= 0) dpi = kPdfResolution;
  *x = *y = dpi;
}

void ScreenResolution(int* x, int* y) {
  if (ScriptedPrintResponder* r = ScriptedPrintResponder::Current()) {
    *x = *y = r->screenDpi;
    return;
  }
  *x = *y = 96;
  if (!WindowLayerStarted()) return;
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    *x = static_cast<int>(std::lround(s->logicalDotsPerInchX()));
    *y = static_cast<int>(std::lround(s->logicalDotsPerInchY()));
    if (*x <= 0) *x = 96;
    if (*y <= 0) *y = 96;
  }
}

int PrintPicturePages(const PrintSettings& settings, const std::string& documentName,
                      const PrintPicture& picture, double sx, double sy) {
  if (!WindowLayerStarted() || !picture.pixels || picture.width <= 0 || picture.height <= 0)
    return 0;
  QPrinter p(QPrinter::HighResolution);
  Configure(p, settings);
  p.setDocName(QString::fromStdString(documentName));
  // Wraps the caller's pixels without copying, so they must stay valid until the return. QImage
  // wants bytes per row: a stride of 640 pixels gives 2560.
  const QImage source(reinterpret_cast<const uchar*>(picture.pixels), picture.width, picture.height,
                      picture.stride * 4, QImage::Format_RGB32);
  // At least one dot each way: 100 pixels at 0.001 round to 0 and become 1.
  const int w = std::max(1, static_cast<int>(std::lround(picture.width * sx)));
  const int h = std::max(1, static_cast<int>(std::lround(picture.height * sy)));
  // Stretched without smoothing, as the screen shows it, dot for dot.
  const bool inMemory = static_cast<double>(w) * h <= kLargestStretchedPicture;
  // Up to the limit, which 8192 x 8192 dots meet exactly, the stretched copy is made here, 256 MB
  // at 4 bytes a dot. Beyond it this stays empty and drawImage stretches the source to the same
  // rectangle.
  const QImage stretched =
      inMemory ? source.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation) : QImage();
  QPainter painter;
  if (!painter.begin(&p)) return 0;
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  const int copies = std::max(1, settings.copies);
  for (int c = 0; c < copies; ++c) {
    // The painter's begin has already opened the first page, so three copies need two newPage
    // calls.
    if (c > 0 && !p.newPage()) {
      painter.end();
      return -1;
    }
    if (inMemory)
      painter.drawImage(QPoint(0, 0), stretched);
    else
      painter.drawImage(QRect(0, 0, w, h), source);
  }
  return painter.end() ? 1 : -1;
}

}  // namespace korvel
