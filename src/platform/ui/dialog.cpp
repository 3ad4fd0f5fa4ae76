// Dialogs over Qt Widgets: one builder for every template.  A dialog and
// each control with an id are windows of the window layer, so handles,
// messages, timers, ShowWindow and DestroyWindow reach them as any window.
#include "platform/ui/dialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

namespace korvel {

// The window layer's side (window_registry.cpp, window_messages.cpp),
// declared here so that no header names a toolkit type.
WindowHandle RegisterLayerWidget(QWidget* widget, WindowHandle parent, WindowProc proc,
                                 bool dialog);
QWidget* LayerWidget(WindowHandle h);
QString DecodeLayerText(std::string_view s);
LResult CallOnUserInterfaceThread(const std::function<LResult()>& task);

namespace {

std::atomic<ScriptedDialogResponder*> gDialogResponder{nullptr};

struct Item {
  int id = kNoControlId;
  DialogControlKind kind = DialogControlKind::Label;
  WindowHandle handle = nullptr;
  // Goes null when Qt deletes the control, and ItemOf then treats the id as missing.
  QPointer<QWidget> widget;
  std::string format;
  QButtonGroup* group = nullptr;  // radios
};

class DialogWidget;

// State of one dialog, shared between gDialogs and the calls in progress. DialogBoxParam holds its
// own reference, so ended and result can still be read after the map entry is erased.
struct DialogState {
  WindowHandle handle = nullptr;
  int templateId = 0;
  DialogProc proc;
  LParam param = 0;
  bool modal = false;
  bool ended = false;
  LResult result = 0;
  int defaultId = kIdOk;
  // A counter rather than a flag, so quiet sections may nest. Only Notify looks at it: scroll and
  // mouse messages go straight to CallDialogProc.
  int quiet = 0;  // changes made by the procedure itself give no notice
  QPointer<DialogWidget> widget;
  std::map<int, Item> items;
};

// Touched on the user-interface thread only.
std::map<WindowHandle, std::shared_ptr<DialogState>> gDialogs;
// Control handle to its dialog and id, the reverse of DialogState::items.
std::map<WindowHandle, std::pair<WindowHandle, int>> gItemOwners;

std::shared_ptr<DialogState> StateOf(WindowHandle dialog) {
  auto it = gDialogs.find(dialog);
  return it == gDialogs.end() ? nullptr : it->second;
}

// The pointer leads into the dialog's own map, so don't keep it across a call that may run the
// procedure and destroy the dialog.
Item* ItemOf(WindowHandle dialog, int id) {
  auto it = gDialogs.find(dialog);
  if (it == gDialogs.end()) return nullptr;
  auto i = it->second->items.find(id);
  return i == it->second->items.end() || !i->second.widget ? nullptr : &i->second;
}

template <class T>
T* WidgetAs(WindowHandle dialog, int id) {
  Item* item = ItemOf(dialog, id);
  return item ? qobject_cast<T*>(item->widget.data()) : nullptr;
}

LResult CallDialogProc(const std::shared_ptr<DialogState>& s, unsigned message, WParam wParam,
                       LParam lParam) {
  if (!s || !s->proc) return 0;
  // The procedure may end or destroy its dialog; the copy keeps it alive.
  DialogProc proc = s->proc;
  return proc(s->handle, message, wParam, lParam);
}

// Sends kWmCommand with the id and notice code packed into wParam and the control's handle in
// lParam. The handle is 0 when the dialog has no such control, as when Escape sends kIdCancel to a
// dialog without a Cancel button.
void Notify(const std::shared_ptr<DialogState>& s, int id, int code) {
  if (!s || s->quiet) return;
  auto it = s->items.find(id);
  LParam control = it == s->items.end() ? 0 : reinterpret_cast<LParam>(it->second.handle);
  CallDialogProc(s, kWmCommand, MakeWParam(id, code), control);
}

// Signal handlers capture the handle and id, not the state, and look the dialog up here; a signal
// that arrives after kWmDestroy finds no state and is dropped.
void NotifyById(WindowHandle dialog, int id, int code) {
  Notify(StateOf(dialog), id, code);
}

// The window procedure the window layer calls for a dialog.
LResult DialogWindowProc(WindowHandle h, unsigned message, WParam wParam, LParam lParam) {
  std::shared_ptr<DialogState> s = StateOf(h);
  if (!s) return 0;
  LResult r = CallDialogProc(s, message, wParam, lParam);
  // A close the procedure leaves to the dialog is its Cancel, as the
  // system's dialogs take it.
  if (message == kWmClose && r == 0) Notify(s, kIdCancel, kBnClicked);
  // The entries go only after the procedure has seen kWmDestroy, so lookups by handle still find
  // the state during that call. The local s keeps it alive while they are erased.
  if (message == kWmDestroy) {
    for (auto& [id, item] : s->items) gItemOwners.erase(item.handle);
    gDialogs.erase(h);
  }
  return r;
}

class DialogWidget : public QDialog {
 public:
  DialogWidget(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}
  WindowHandle handle = nullptr;

  void Command(int id) { NotifyById(handle, id, kBnClicked); }

  // Escape.
  void reject() override { Command(kIdCancel); }

 protected:
  // The close box and the window manager's close ask the procedure first.
  void closeEvent(QCloseEvent* e) override {
    // Ignoring the event keeps Qt from hiding the window; whether it goes away is up to the
    // procedure's answer to kWmClose or to the Cancel that may follow.
    e->ignore();
    DialogWindowProc(handle, kWmClose, 0, 0);
  }

 protected:
  // Presses and releases on the dialog itself (not on a control).
  void mousePressEvent(QMouseEvent* e) override { Mouse(e, true); }
  void mouseReleaseEvent(QMouseEvent* e) override { Mouse(e, false); }
  void Mouse(QMouseEvent* e, bool down) {
    unsigned message = 0;
    if (e->button() == Qt::LeftButton) message = down ? kWmLButtonDown : kWmLButtonUp;
    if (e->button() == Qt::RightButton) message = down ? kWmRButtonDown : kWmRButtonUp;
    if (!message) return QDialog::mousePressEvent(e);
    QPoint p = e->position().toPoint();
    CallDialogProc(StateOf(handle), message, 0, MakeLParam(p.x(), p.y()));
  }

  // Return clicks an enabled push button that has the focus, otherwise the button with the default
  // id. If that button exists but is disabled or hidden, the key is swallowed; if there is no such
  // button, the procedure still gets the command. Other keys go to QDialog, which turns Escape
  // into reject() and so into Cancel.
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      e->accept();
      auto* focused = qobject_cast<QPushButton*>(focusWidget());
      if (focused && focused->isEnabled()) {
        focused->click();
        return;
      }
      std::shared_ptr<DialogState> s = StateOf(handle);
      int id = s ? s->defaultId : kIdOk;
      auto* button = WidgetAs<QAbstractButton>(handle, id);
      if (button) {
        if (button->isEnabled() && !button->isHidden()) button->click();
        return;
      }
      Command(id);
      return;
    }
    QDialog::keyPressEvent(e);
  }
};

// Focus notices of edits.
class EditWatcher : public QObject {
 public:
  EditWatcher(QObject* parent, WindowHandle dialog, int id)
      : QObject(parent), dialog_(dialog), id_(id) {}

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::FocusIn) NotifyById(dialog_, id_, kEnSetFocus);
    if (e->type() == QEvent::FocusOut) NotifyById(dialog_, id_, kEnKillFocus);
    return QObject::eventFilter(o, e);
  }

 private:
  WindowHandle dialog_;
  int id_;
};

QString Label(const DialogTemplate& t, const DialogControl& c) {
  return DecodeLayerText(t.englishUi ? c.english : c.japanese);
}

// Makes the Qt widget for one template control and wires its signals to the procedure. The dialog
// is the context object of the connections, so they end with it.
QWidget* MakeControl(const DialogTemplate& t, const DialogControl& c, DialogWidget* d,
                     const std::shared_ptr<DialogState>& s) {
  QString text = Label(t, c);
  WindowHandle dialog = s->handle;
  int id = c.id;
  switch (c.kind) {
    case DialogControlKind::Group: {
      auto* w = new QGroupBox(text, d);
      return w;
    }
    case DialogControlKind::Radio:
    case DialogControlKind::Check:
    case DialogControlKind::Toggle:
    case DialogControlKind::Button:
    case DialogControlKind::DefPush: {
      QAbstractButton* b;
      if (c.kind == DialogControlKind::Radio) {
        auto* r = new QRadioButton(text, d);
        // Exclusion comes from the QButtonGroup that Build picks for each run of radios, not from
        // their sharing the dialog as parent.
        r->setAutoExclusive(false);
        b = r;
      } else if (c.kind == DialogControlKind::Check) {
        b = new QCheckBox(text, d);
      } else {
        auto* p = new QPushButton(text, d);
        // Push buttons in a QDialog start out auto-default and would take over the default mark on
        // focus; here only DefPush carries it.
        p->setAutoDefault(false);
        if (c.kind == DialogControlKind::DefPush) p->setDefault(true);
        if (c.kind == DialogControlKind::Toggle) p->setCheckable(true);
        b = p;
      }
      // clicked comes from a user's press or from click(), not from setChecked, so CheckDlgButton
      // changes a button without a notice.
      QObject::connect(b, &QAbstractButton::clicked, d,
                       [dialog, id] { NotifyById(dialog, id, kBnClicked); });
      return b;
    }
    case DialogControlKind::Edit: {
      auto* e = new QLineEdit(d);
      // textChanged also fires for setText, so a kEnChange handler that sets its own edit to a
      // different text is entered again.
      QObject::connect(e, &QLineEdit::textChanged, d,
                       [dialog, id] { NotifyById(dialog, id, kEnChange); });
      if (id != kNoControlId) e->installEventFilter(new EditWatcher(e, dialog, id));
      return e;
    }
    case DialogControlKind::Label:
    case DialogControlKind::Value: {
      auto* l = new QLabel(text, d);
      l->setTextFormat(Qt::PlainText);
      l->setWordWrap(c.multiLine);
      return l;
    }
    case DialogControlKind::List: {
      auto* l = new QListWidget(d);
      // Fires for changes from code as well as from the user, hence the quiet sections in
      // SendDlgItemMessage and SelectDlgItem.
      QObject::connect(l, &QListWidget::currentRowChanged, d,
                       [dialog, id] { NotifyById(dialog, id, kLbnSelChange); });
      QObject::connect(l, &QListWidget::itemDoubleClicked, d,
                       [dialog, id] { NotifyById(dialog, id, kLbnDblClk); });
      return l;
    }
    case DialogControlKind::Combo: {
      auto* cb = new QComboBox(d);
      // activated is sent for a user's choice, not for setCurrentIndex; so the combo paths need no
      // quiet section, and SelectDlgItem has to send the notice itself.
      QObject::connect(cb, &QComboBox::activated, d,
                       [dialog, id] { NotifyById(dialog, id, kCbnSelChange); });
      return cb;
    }
    // A pair of arrow buttons without a value of its own: a click sends kWmVScroll with kSbLineUp
    // or kSbLineDown, and the procedure decides what changes.
    case DialogControlKind::Spin: {
      auto* box = new QWidget(d);
      auto* layout = new QVBoxLayout(box);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->setSpacing(0);
      auto* up = new QToolButton(box);
      up->setArrowType(Qt::UpArrow);
      // ClickDlgSpin finds the arrows by these object names.
      up->setObjectName("up");
      auto* down = new QToolButton(box);
      down->setArrowType(Qt::DownArrow);
      down->setObjectName("down");
      layout->addWidget(up);
      layout->addWidget(down);
      auto scroll = [dialog, id](int code) {
        std::shared_ptr<DialogState> st = StateOf(dialog);
        if (!st) return;
        auto it = st->items.find(id);
        LParam control = it == st->items.end() ? 0 : reinterpret_cast<LParam>(it->second.handle);
        CallDialogProc(st, kWmVScroll, MakeWParam(code, 0), control);
      };
      QObject::connect(up, &QToolButton::clicked, d, [scroll] { scroll(kSbLineUp); });
      QObject::connect(down, &QToolButton::clicked, d, [scroll] { scroll(kSbLineDown); });
      return box;
    }
  }
  return nullptr;
}

// Makes the window, its state and its controls, but neither shows it nor sends kWmInitDialog; both
// callers send that next.
std::shared_ptr<DialogState> Build(const DialogTemplate& t, WindowHandle owner, DialogProc proc,
                                   LParam param, bool modal) {
  if (WindowLayerWindowless()) return nullptr;
  Qt::WindowFlags flags = Qt::Dialog;
  if (t.noTitle) flags = Qt::Tool | Qt::FramelessWindowHint;
  if (t.topmost) flags |= Qt::WindowStaysOnTopHint;
  auto* d = new DialogWidget(LayerWidget(owner), flags);
  d->setModal(modal);
  d->setWindowTitle(DecodeLayerText(t.englishUi ? t.english : t.japanese));
  d->setFixedSize(t.width, t.height);
  auto s = std::make_shared<DialogState>();
  s->templateId = t.id;
  s->proc = std::move(proc);
  s->param = param;
  s->modal = modal;
  s->widget = d;
  s->handle = RegisterLayerWidget(d, owner, &DialogWindowProc, true);
  if (!s->handle) {
    delete d;
    return nullptr;
  }
  d->handle = s->handle;
  gDialogs[s->handle] = s;

  // Signals raised while controls are set up would otherwise reach the procedure before
  // kWmInitDialog.
  ++s->quiet;
  QButtonGroup* group = nullptr;
  const DialogControl* previous = nullptr;
  std::vector<std::pair<QLabel*, std::size_t>> labels;
  std::vector<QWidget*> made;
  for (std::size_t k = 0; k < t.controls.size(); ++k) {
    const DialogControl& c = t.controls[k];
    QWidget* w = MakeControl(t, c, d, s);
    // Pushed even when null, so that indexes in made match those in t.controls for the buddy step
    // below.
    made.push_back(w);
    if (!w) continue;
    w->setGeometry(c.place.left, c.place.top, c.place.Width(), c.place.Height());
    // Controls are siblings, and later ones stack above earlier ones. Lowering the group box keeps
    // it from covering controls the template lists before it.
    if (c.kind == DialogControlKind::Group) w->lower();
    if (c.disabled) w->setEnabled(false);
    if (c.hidden) w->hide();
    if (c.kind == DialogControlKind::Radio) {
      // A new group starts at the first radio, at a newGroup mark, or when the control before was
      // not a radio. Radio, Radio, Label, Radio therefore makes two groups, of two and one.
      if (!group || c.newGroup || !previous || previous->kind != DialogControlKind::Radio) {
        group = new QButtonGroup(d);
        group->setExclusive(true);
      }
      group->addButton(static_cast<QAbstractButton*>(w));
    }
    if (c.kind == DialogControlKind::Label) labels.push_back({static_cast<QLabel*>(w), k});
    if (c.kind == DialogControlKind::DefPush && c.id != kNoControlId) s->defaultId = c.id;
    if (c.id != kNoControlId) {
      Item item;
      item.id = c.id;
      item.kind = c.kind;
      item.widget = w;
      item.format = c.format;
      if (c.kind == DialogControlKind::Radio) item.group = group;
      item.handle = RegisterLayerWidget(w, s->handle, nullptr, false);
      gItemOwners[item.handle] = {s->handle, c.id};
      s->items[c.id] = item;
    }
    previous = &c;
  }
  // A label's mnemonic moves to the control after it, as on the system the
  // templates come from.
  for (auto [label, k] : labels)
    if (k + 1 < made.size() && made[k + 1] && made[k + 1]->focusPolicy() != Qt::NoFocus)
      label->setBuddy(made[k + 1]);
  --s->quiet;
  return s;
}

// reject() sends the Cancel command, so the procedure can call EndDialog with its own result.
// Nothing happens once the dialog has ended, so DialogBoxParam can call this unconditionally.
void CancelAsEscape(const std::shared_ptr<DialogState>& s) {
  if (s->ended) return;
  if (s->widget) s->widget->reject();
  if (!s->ended) {
    // A procedure that does not end on Cancel is ended here: nobody is
    // there to answer it.
    s->ended = true;
    s->result = 0;
    if (s->widget) s->widget->done(0);
  }
}

// A text of nothing but spaces and tabs gives an empty string and still returns true; false means
// that the control is missing.
bool TrimmedText(WindowHandle dialog, int id, std::string* out) {
  if (!ItemOf(dialog, id)) return false;
  std::string text = GetDlgItemText(dialog, id);
  std::size_t a = text.find_first_not_of(" \t");
  std::size_t b = text.find_last_not_of(" \t");
  *out = a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
  return true;
}

}  // namespace

// Without a conversion in the format %g is used; for 'd' the value is rounded to an int, and
// otherwise it goes in as a double. So 2.5 under %d prints 3.
std::string FormatDialogNumber(const std::string& format, double value) {
  const char conversion = NumberFormatConversion(format);
  // Sized by what the conversion writes: a wide format or a number of
  // hundreds of digits cut short would read back as another number.
  auto print = [](const char* f, auto v) {
    // The size plus one counts the terminator std::string keeps after its characters. snprintf
    // returns the full length even when it cuts, so 1e100 under %.0f, 101 digits, is printed again
    // into a string of 101.
    std::string out(64, '\0');
    int n = std::snprintf(out.data(), out.size() + 1, f, v);
    if (n < 0) return std::string();
    if (static_cast<std::size_t>(n) > out.size()) {
      out.assign(static_cast<std::size_t>(n), '\0');
      std::snprintf(out.data(), out.size() + 1, f, v);
    }
    out.resize(static_cast<std::size_t>(n));
    return out;
  };
  if (!conversion) return print("%g", value);
  if (conversion == 'd') {
    // The clamp must come before the cast, as converting a double outside int's range is
    // undefined. 3e9 becomes 2147483647 and NaN becomes 0.
    const double clamped =
        std::isnan(value) ? 0.0 : std::clamp(std::round(value), -2147483648.0, 2147483647.0);
    return print(format.c_str(), static_cast<int>(clamped));
  }
  return print(format.c_str(), value);
}

// --- Dialogs ---------------------------------------------------------------------------

LResult DialogBoxParam(const DialogTemplate& t, WindowHandle owner, DialogProc proc, LParam param) {
  if (!WindowLayerStarted()) return -1;
  if (!IsUserInterfaceThread())
    return CallOnUserInterfaceThread([&] { return DialogBoxParam(t, owner, proc, param); });
  ScriptedDialogResponder* responder = ScriptedDialogResponder::Current();
  DialogScript script;
  bool scripted = responder && responder->Take(t.id, &script);
  // Without a script, a dialog is seen only if no responder is installed and the layer is on
  // screen. With a responder but no script it is cancelled and reported through onUnexpected.
  bool seen = scripted || (!responder && !WindowLayerOffscreen());
  std::shared_ptr<DialogState> s = Build(t, owner, std::move(proc), param, true);
  if (!s) return -1;
  WindowHandle h = s->handle;
  WindowHandle first = nullptr;
  for (const DialogControl& c : t.controls)
    if (c.id != kNoControlId && c.kind != DialogControlKind::Label &&
        c.kind != DialogControlKind::Group && c.kind != DialogControlKind::Value) {
      first = s->items[c.id].handle;
      break;
    }
  CallDialogProc(s, kWmInitDialog, reinterpret_cast<WParam>(first), param);
  // A procedure may call EndDialog while handling kWmInitDialog; the dialog is then not shown, and
  // a script already taken for it does not run.
  if (!s->ended && s->widget) {
    if (scripted) {
      // The script runs here, with the dialog shown and modal, and no loop
      // of its own: nothing of it can run later, after the caller's data
      // is gone (a loop may also end at once while a quit is pending).
      s->widget->setWindowModality(Qt::ApplicationModal);
      s->widget->show();
      script(s->handle);
      if (!s->ended && responder->onLeftOpen) responder->onLeftOpen(t.id);
    } else if (seen) {
      // EndDialog stops this loop by calling done(). The return value is ignored, since the result
      // is kept in the state.
      s->widget->exec();
    } else {
      if (!responder)
        std::fprintf(stderr, "korvel: dialog \"%s\" (%d) not shown: nobody can see it\n",
                     (t.englishUi ? t.english : t.japanese).c_str(), t.id);
      CancelAsEscape(s);
    }
  }
  CancelAsEscape(s);  // a dialog whose window went away with its owner
  LResult result = s->result;
  if (responder) {
    responder->Record({t.id, owner, result, scripted});
    if (!scripted && responder->onUnexpected) responder->onUnexpected(t.id);
  }
  // EndDialog leaves the window in place until here, so a procedure or script can still read
  // controls after ending the dialog.
  DestroyWindow(h);
  return result;
}

// Refuses other threads instead of switching as DialogBoxParam does, and leaves showing the window
// to the caller or the procedure.
WindowHandle CreateDialogParam(const DialogTemplate& t, WindowHandle owner, DialogProc proc,
                               LParam param) {
  if (!WindowLayerStarted() || !IsUserInterfaceThread()) return nullptr;
  std::shared_ptr<DialogState> s = Build(t, owner, std::move(proc), param, false);
  if (!s) return nullptr;
  CallDialogProc(s, kWmInitDialog, 0, param);
  // The procedure may have destroyed the dialog during kWmInitDialog; s keeps the handle value
  // readable for this check.
  return IsWindow(s->handle) ? s->handle : nullptr;
}

// Records the result and takes the dialog off the screen, but does not destroy it. A repeated call
// replaces the earlier result.
bool EndDialog(WindowHandle dialog, LResult result) {
  std::shared_ptr<DialogState> s = StateOf(dialog);
  if (!s) return false;
  s->ended = true;
  s->result = result;
  if (s->widget) {
    if (s->modal)
      s->widget->done(0);
    else
      s->widget->hide();
  }
  return true;
}

// Also false for an unknown or already destroyed dialog, so false does not prove that it is open.
bool DialogEnded(WindowHandle dialog) {
  std::shared_ptr<DialogState> s = StateOf(dialog);
  return s && s->ended;
}

// --- Controls -------------------------------------------------------------------------

WindowHandle GetDlgItem(WindowHandle dialog, int id) {
  Item* item = ItemOf(dialog, id);
  return item ? item->handle : nullptr;
}

int GetDlgCtrlID(WindowHandle item) {
  auto it = gItemOwners.find(item);
  return it == gItemOwners.end() ? 0 : it->second.second;
}

// Reads the text by widget class: an edit's content, a caption, or the current row of a combo or
// list. A missing control, a list with no current row and a spin give an empty string; the bytes
// are UTF-8.
std::string GetDlgItemText(WindowHandle dialog, int id) {
  Item* item = ItemOf(dialog, id);
  if (!item) return {};
  QWidget* w = item->widget;
  QString text;
  if (auto* e = qobject_cast<QLineEdit*>(w))
    text = e->text();
  else if (auto* b = qobject_cast<QAbstractButton*>(w))
    text = b->text();
  else if (auto* l = qobject_cast<QLabel*>(w))
    text = l->text();
  else if (auto* g = qobject_cast<QGroupBox*>(w))
    text = g->title();
  else if (auto* c = qobject_cast<QComboBox*>(w))
    text = c->currentText();
  else if (auto* l = qobject_cast<QListWidget*>(w))
    text = l->currentItem() ? l->currentItem()->text() : QString();
  return text.toStdString();
}

// False also for lists, spins and combos that are not editable. Null counts as an empty text.
bool SetDlgItemText(WindowHandle dialog, int id, const char* text) {
  Item* item = ItemOf(dialog, id);
  if (!item) return false;
  QWidget* w = item->widget;
  QString t = DecodeLayerText(text ? text : "");
  if (auto* e = qobject_cast<QLineEdit*>(w))
    e->setText(t);  // EN_CHANGE, as the system sends it
  else if (auto* b = qobject_cast<QAbstractButton*>(w))
    b->setText(t);
  else if (auto* l = qobject_cast<QLabel*>(w))
    l->setText(t);
  else if (auto* g = qobject_cast<QGroupBox*>(w))
    g->setTitle(t);
  else if (auto* c = qobject_cast<QComboBox*>(w); c && c->isEditable())
    c->setEditText(t);
  else
    return false;
  return true;
}

// Reads the whole trimmed text as a number or fails with 0; since 0 is also a valid number,
// translated tells them apart. " 42 " gives 42, while "42x" fails because parsing stops before the
// end.
unsigned GetDlgItemInt(WindowHandle dialog, int id, bool* translated, bool isSigned) {
  if (translated) *translated = false;
  std::string text;
  if (!TrimmedText(dialog, id, &text) || text.empty()) return 0;
  long long v = 0;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  if (!isSigned && *begin == '-') return 0;
  auto [p, ec] = std::from_chars(begin, end, v);
  if (ec != std::errc() || p != end) return 0;
  // Parsing in 64 bits lets the range be checked afterwards: 3000000000 passes as unsigned and
  // fails as signed. A signed -3 is returned as 4294967293, which the caller casts back to int.
  if (isSigned ? (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
               : (v < 0 || v > std::numeric_limits<unsigned>::max()))
    return 0;
  if (translated) *translated = true;
  return isSigned ? static_cast<unsigned>(static_cast<int>(v)) : static_cast<unsigned>(v);
}

// With isSigned the bits are read as an int, so 4294967295 is written as -1.
bool SetDlgItemInt(WindowHandle dialog, int id, unsigned value, bool isSigned) {
  std::string text = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
  return SetDlgItemText(dialog, id, text.c_str());
}

bool SetDlgItemDouble(WindowHandle dialog, int id, double value) {
  Item* item = ItemOf(dialog, id);
  if (!item) return false;
  return SetDlgItemText(dialog, id, FormatDialogNumber(item->format, value).c_str());
}

bool GetDlgItemDouble(WindowHandle dialog, int id, double* value) {
  std::string text;
  if (!TrimmedText(dialog, id, &text) || text.empty()) return false;
  // from_chars takes no leading plus, so it is skipped here; a lone plus fails.
  std::size_t from = text[0] == '+' ? 1 : 0;
  if (from == text.size()) return false;
  double v = 0;
  auto [p, ec] = std::from_chars(text.data() + from, text.data() + text.size(), v);
  // The isfinite check is needed because from_chars accepts inf and nan. It also ignores the
  // locale, so "1,5" stops at the comma and fails.
  if (ec != std::errc() || p != text.data() + text.size() || !std::isfinite(v)) return false;
  if (value) *value = v;
  return true;
}

bool CheckDlgButton(WindowHandle dialog, int id, unsigned check) {
  Item* item = ItemOf(dialog, id);
  auto* b = item ? qobject_cast<QAbstractButton*>(item->widget.data()) : nullptr;
  if (!b || !b->isCheckable()) return false;
  bool on = check == kBstChecked;
  if (!on && item->group && item->group->exclusive()) {
    // An exclusive group lets no button go off by itself.
    item->group->setExclusive(false);
    b->setChecked(false);
    item->group->setExclusive(true);
  } else {
    b->setChecked(on);
  }
  return true;
}

unsigned IsDlgButtonChecked(WindowHandle dialog, int id) {
  auto* b = WidgetAs<QAbstractButton>(dialog, id);
  return b && b->isCheckable() && b->isChecked() ? kBstChecked : kBstUnchecked;
}

// Buttons with ids from first to last, both included, are cleared, then check is set even if it
// lies outside that range. Clearing goes by id, not by button group.
bool CheckRadioButton(WindowHandle dialog, int first, int last, int check) {
  std::shared_ptr<DialogState> s = StateOf(dialog);
  if (!s) return false;
  for (auto& [id, item] : s->items)
    if (id >= first && id <= last && id != check) CheckDlgButton(dialog, id, kBstUnchecked);
  return CheckDlgButton(dialog, check, kBstChecked);
}

// Serves list, combo and check-state messages on Qt widgets. Only the add messages read lParam as
// a string. An unknown message or a missing control gives 0.
LResult SendDlgItemMessage(WindowHandle dialog, int id, unsigned message, WParam wParam,
                           LParam lParam) {
  std::shared_ptr<DialogState> s = StateOf(dialog);
  Item* item = ItemOf(dialog, id);
  if (!s || !item) return 0;
  QWidget* w = item->widget;
  const char* text = reinterpret_cast<const char*>(lParam);
  // Goes through the signed type so that a wParam of -1 comes back as index -1, which clears the
  // selection.
  int index = static_cast<int>(static_cast<LParam>(wParam));
  if (auto* l = qobject_cast<QListWidget*>(w)) {
    ++s->quiet;
    LResult r = 0;
    switch (message) {
      case kLbAddString:
        l->addItem(DecodeLayerText(text ? text : ""));
        r = l->count() - 1;
        break;
      case kLbResetContent:
        l->clear();
        break;
      case kLbSetCurSel:
        l->setCurrentRow(index >= 0 && index < l->count() ? index : -1);
        r = index >= 0 && index < l->count() ? index : -1;
        break;
      case kLbGetCurSel:
        r = l->currentRow();
        break;
      case kLbGetCount:
        r = l->count();
        break;
      default:
        break;
    }
    --s->quiet;
    return r;
  }
  if (auto* c = qobject_cast<QComboBox*>(w)) {
    switch (message) {
      case kCbAddString:
        c->addItem(DecodeLayerText(text ? text : ""));
        return c->count() - 1;
      case kCbResetContent:
        c->clear();
        return 0;
      case kCbSetCurSel:
        c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
        return index >= 0 && index < c->count() ? index : -1;
      case kCbGetCurSel:
        return c->currentIndex();
      case kCbGetCount:
        return c->count();
      default:
        return 0;
    }
  }
  if (message == kBmGetCheck) return IsDlgButtonChecked(dialog, id);
  if (message == kBmSetCheck) return CheckDlgButton(dialog, id, static_cast<unsigned>(wParam));
  return 0;
}

// An empty string may mean an empty row, a bad index or a control that is neither list nor combo.
std::string GetDlgItemListText(WindowHandle dialog, int id, int index) {
  if (auto* l = WidgetAs<QListWidget>(dialog, id))
    return index >= 0 && index < l->count() ? l->item(index)->text().toStdString() : std::string();
  if (auto* c = WidgetAs<QComboBox>(dialog, id))
    return index >= 0 && index < c->count() ? c->itemText(index).toStdString() : std::string();
  return {};
}

bool EnableWindow(WindowHandle window, bool enable) {
  QWidget* w = LayerWidget(window);
  if (!w) return false;
  // Asks for the widget's own flag: a control inside a disabled dialog still counts as enabled if
  // it was not disabled itself. The state before the call is returned, not success.
  bool wasDisabled = !w->isEnabledTo(w->parentWidget());
  w->setEnabled(enable);
  return wasDisabled;
}

bool IsWindowEnabled(WindowHandle window) {
  QWidget* w = LayerWidget(window);
  return w && w->isEnabledTo(w->parentWidget());
}

// --- Input as a user gives it -----------------------------------------------------------

bool ClickDlgButton(WindowHandle dialog, int id) {
  auto* b = WidgetAs<QAbstractButton>(dialog, id);
  // Refuses what a user could not press. isHidden looks at the control's own hiding, so controls
  // of a dialog not yet shown can still be clicked.
  if (!b || !b->isEnabled() || b->isHidden()) return false;
  b->click();
  return true;
}

bool TypeDlgItemText(WindowHandle dialog, int id, const char* text) {
  auto* e = WidgetAs<QLineEdit>(dialog, id);
  if (!e || !e->isEnabled() || e->isHidden() || e->isReadOnly()) return false;
  // Replaces the whole text, and a change sends kEnChange; the notice below stands for leaving the
  // field. The procedure may destroy the dialog in between, so e is not used again and the notice
  // goes by handle.
  e->setText(DecodeLayerText(text ? text : ""));
  NotifyById(dialog, id, kEnKillFocus);
  return true;
}

bool SelectDlgItem(WindowHandle dialog, int id, int index) {
  std::shared_ptr<DialogState> s = StateOf(dialog);
  if (auto* l = WidgetAs<QListWidget>(dialog, id)) {
    if (!l->isEnabled() || index < 0 || index >= l->count()) return false;
    // The row change is silenced and one notice sent by hand, so the procedure hears of it once,
    // even when the row was already current and Qt would send nothing.
    ++s->quiet;
    l->setCurrentRow(index);
    --s->quiet;
    Notify(s, id, kLbnSelChange);
    return true;
  }
  if (auto* c = WidgetAs<QComboBox>(dialog, id)) {
    if (!c->isEnabled() || index < 0 || index >= c->count()) return false;
    c->setCurrentIndex(index);
    Notify(s, id, kCbnSelChange);
    return true;
  }
  return false;
}

bool ClickDlgSpin(WindowHandle dialog, int id, bool up) {
  Item* item = ItemOf(dialog, id);
  if (!item || item->kind != DialogControlKind::Spin || !item->widget->isEnabled()) return false;
  auto* arrow = item->widget->findChild<QToolButton*>(up ? "up" : "down");
  if (!arrow) return false;
  arrow->click();
  return true;
}

// Accepts "Return" and "Escape" only. The key goes to the focused control, and Qt passes it up to
// the dialog's keyPressEvent if the control ignores it.
bool PressDlgKey(WindowHandle dialog, const char* key) {
  std::shared_ptr<DialogState> s = StateOf(dialog);
  if (!s || !s->widget || !key) return false;
  int code = std::string_view(key) == "Return"   ? Qt::Key_Return
             : std::string_view(key) == "Escape" ? Qt::Key_Escape
                                                 : 0;
  if (!code) return false;
  QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
  QWidget* target = s->widget->focusWidget() ? s->widget->focusWidget() : s->widget.data();
  QCoreApplication::sendEvent(target, &press);
  return true;
}

// --- The scripted responder -------------------------------------------------------------

ScriptedDialogResponder::ScriptedDialogResponder() : previous_(gDialogResponder.exchange(this)) {}

// Puts back the responder found at construction, so nested responders must be destroyed in reverse
// order.
ScriptedDialogResponder::~ScriptedDialogResponder() {
  gDialogResponder.store(previous_);
}

ScriptedDialogResponder* ScriptedDialogResponder::Current() {
  return gDialogResponder.load();
}

void ScriptedDialogResponder::Queue(int templateId, DialogScript script) {
  std::lock_guard lock(mutex_);
  scripts_[templateId].push_back(std::move(script));
}

// If the button is missing, disabled or hidden the click does nothing, and DialogBoxParam reports
// a dialog still open through onLeftOpen.
void ScriptedDialogResponder::QueueOk(int templateId) {
  Queue(templateId, [](WindowHandle d) { ClickDlgButton(d, kIdOk); });
}

void ScriptedDialogResponder::QueueCancel(int templateId) {
  Queue(templateId, [](WindowHandle d) { ClickDlgButton(d, kIdCancel); });
}

std::vector<DialogRecord> ScriptedDialogResponder::Dialogs() const {
  std::lock_guard lock(mutex_);
  return dialogs_;
}

// Counts scripts no dialog has taken yet; a remainder after a test means an expected dialog did
// not open.
std::size_t ScriptedDialogResponder::PendingScripts() const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const auto& [id, q] : scripts_) n += q.size();
  return n;
}

// Hands out scripts for one template in the order they were queued. The lock is released before
// DialogBoxParam runs the script, which may therefore open another dialog and come back here.
bool ScriptedDialogResponder::Take(int templateId, DialogScript* script) {
  std::lock_guard lock(mutex_);
  auto it = scripts_.find(templateId);
  if (it == scripts_.end() || it->second.empty()) return false;
  *script = std::move(it->second.front());
  it->second.pop_front();
  return true;
}

// Called once a dialog has ended, so one opened from within another is recorded before it.
void ScriptedDialogResponder::Record(const DialogRecord& record) {
  std::lock_guard lock(mutex_);
  dialogs_.push_back(record);
}

}  // namespace korvel
