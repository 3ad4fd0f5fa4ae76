/*
 * Opens Qt's colour chooser for callers that hold colours as packed 32-bit values, and paints
 * dialog controls as colour swatches. ShowColorDialog first packs its arguments into a request; an
 * installed responder answers that request from its script, otherwise a modal QColorDialog runs,
 * and the outcome comes back as a ColorDialogAnswer. The swatch pair keeps its number in a dynamic
 * property of the control's widget. Responders share one atomic pointer and stack up, so they must
 * be destroyed in reverse order of construction.
 */
#include "platform/ui/color_dialog.h"

#include <QColor>
#include <QColorDialog>
#include <QVariant>
#include <QWidget>
#include <atomic>

#include "platform/ui/dialog.h"
#include "platform/ui/window.h"

namespace korvel {

// The window layer's side (window_registry.cpp).
QWidget* LayerWidget(WindowHandle h);

namespace {

std::atomic<ScriptedColorDialogResponder*> gColorResponder{nullptr};

// Red sits in the low byte: 0x000080FF gives red 255, green 128, blue 0. The top byte is ignored,
// and FromQColor leaves it zero.
QColor ToQColor(std::uint32_t c) {
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

std::uint32_t FromQColor(const QColor& c) {
  return static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
         (static_cast<std::uint32_t>(c.blue()) << 16);
}

}  // namespace

bool SetDlgItemSwatch(WindowHandle dialog, int id, std::uint32_t colour) {
  QWidget* w = LayerWidget(GetDlgItem(dialog, id));
  if (!w) return false;
  // The style sheet only paints; GetDlgItemSwatch reads this property back.
  w->setProperty("korvelSwatch", QVariant::fromValue(colour));
  w->setStyleSheet(QString("background-color: %1; border: 1px solid #808080;")
                       .arg(ToQColor(colour).name(QColor::HexRgb)));
  return true;
}

bool GetDlgItemSwatch(WindowHandle dialog, int id, std::uint32_t* colour) {
  QWidget* w = LayerWidget(GetDlgItem(dialog, id));
  if (!w) return false;
  const QVariant v = w->property("korvelSwatch");
  // A control that was given no swatch has no such property; the caller's value then stays
  // untouched.
  if (!v.isValid()) return false;
  *colour = v.value<std::uint32_t>();
  return true;
}

ScriptedColorDialogResponder::ScriptedColorDialogResponder()
    : previous_(gColorResponder.exchange(this)) {}

ScriptedColorDialogResponder::~ScriptedColorDialogResponder() {
  gColorResponder.store(previous_);
}

ScriptedColorDialogResponder* ScriptedColorDialogResponder::Current() {
  return gColorResponder.load();
}

void ScriptedColorDialogResponder::Queue(ColorDialogAnswer answer) {
  script_.Queue(std::move(answer));
}

std::vector<ColorDialogRequest> ScriptedColorDialogResponder::Requests() const {
  return script_.Requests();
}

std::size_t ScriptedColorDialogResponder::PendingAnswers() const {
  return script_.Pending();
}

ColorDialogAnswer ScriptedColorDialogResponder::Answer(const ColorDialogRequest& request) {
  ColorDialogAnswer a;
  const bool expected = script_.Take(request, &a);
  if (!expected && onUnexpected) onUnexpected(request);
  return a;
}

ColorDialogAnswer ShowColorDialog(WindowHandle owner, std::uint32_t initial,
                                  std::uint32_t customColors[16]) {
  ColorDialogRequest request;
  request.owner = owner;
  request.initial = initial;
  for (int i = 0; i < 16; ++i) request.customColors[i] = customColors[i];
  if (ScriptedColorDialogResponder* r = ScriptedColorDialogResponder::Current())
    return r->Answer(request);
  ColorDialogAnswer a;
  if (!WindowLayerStarted() || WindowLayerOffscreen()) return a;
  for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, ToQColor(customColors[i]));
  QColorDialog d(ToQColor(initial), LayerWidget(owner));
  const bool ok = d.exec() == QDialog::Accepted;
  // QColorDialog's custom colours are static, shared by its instances, so they are loaded before
  // the dialog and copied back even when the user cancels.
  for (int i = 0; i < 16; ++i) customColors[i] = FromQColor(QColorDialog::customColor(i));
  if (!ok) return a;
  a.accepted = true;
  a.colour = FromQColor(d.selectedColor());
  return a;
}

}  // namespace korvel
