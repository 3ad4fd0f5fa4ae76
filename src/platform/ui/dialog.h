// Dialogs through the layer: templates kept as data (controls with their
// ids, kinds, places and Japanese and English labels), one builder that
// makes a dialog from any template, the controls addressed by id with the
// vocabulary the dialog procedures are written in, and the scripted
// responder that answers modal dialogs in tests and unattended runs.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/window.h"

namespace korvel {

// --- Templates ------------------------------------------------------------------

enum class DialogControlKind {
  Group,    // a frame with a caption
  Radio,    // consecutive radio buttons form one exclusive group
  Check,    // a check box
  Toggle,   // a push button that stays in or out (checked like a check box)
  Edit,     // a one-line edit; format: the printf format of its number
  Label,    // fixed text
  Value,    // text the procedure sets
  Button,   // a push button
  DefPush,  // the default push button (Enter presses it)
  List,     // a list box
  Combo,    // a drop-down list
  Spin,     // up and down arrows: WM_VSCROLL with SB_LINEUP / SB_LINEDOWN
};

inline constexpr int kNoControlId = -1;

struct DialogControl {
  int id = kNoControlId;
  DialogControlKind kind = DialogControlKind::Label;
  Rect place;  // dialog client pixels
  std::string japanese;
  std::string english;
  std::string format;      // edits and values: one printf conversion, or empty
  bool newGroup = false;   // a radio that starts a group of its own
  bool disabled = false;   // at creation
  bool hidden = false;     // at creation
  bool multiLine = false;  // labels and values
};

struct DialogTemplate {
  int id = 0;
  std::string japanese;  // the title
  std::string english;
  int width = 200, height = 100;
  bool noTitle = false;  // a bare frame without a caption bar
  bool topmost = false;
  std::vector<DialogControl> controls;
  // The language the dialog is built in: the caller's choice of the moment.
  bool englishUi = false;

  const DialogControl* Control(int controlId) const;
};

// Reads a template from its text; false (with the line and reason in
// error) when the text is not a well-formed template.
//
//   DIALOG 139
//   TITLE "ピッチの設定" "Setting of Pitch"
//   SIZE 320 200
//   STYLE notitle topmost
//   # kind id|- x y w h [options] "japanese" ["english"]
//   EDIT 140 150 10 80 22 format="%5.3f"
//   RADIO 1379 20 30 80 20 group "左端" "Left"
//
// Options: format="…", group (a radio starting a new group), disabled,
// hidden, multiline.  One text serves both languages.
bool ParseDialogTemplate(std::string_view text, DialogTemplate* out, std::string* error);
// The conversion letter of a control's number format ('d' an int, any of
// "fFeEgG" a double): the format is one printf conversion with flags, width
// and precision and nothing else, no NUL either.  0 for any other text; the
// template reader refuses such a format.
char NumberFormatConversion(std::string_view format);

// --- Dialogs -----------------------------------------------------------------------

// Dialog-only messages beside those of window.h, and the notifications
// WM_COMMAND carries in its high word.
enum : unsigned {
  kWmInitDialog = 0x0110,
  kWmHScroll = 0x0114,
  kWmVScroll = 0x0115,
};
enum : int {
  kBnClicked = 0,
  kEnSetFocus = 0x0100,
  kEnKillFocus = 0x0200,
  kEnChange = 0x0300,
  kLbnSelChange = 1,
  kLbnDblClk = 2,
  kCbnSelChange = 1,
};
enum : int { kSbLineUp = 0, kSbLineDown = 1 };
enum : unsigned { kBstUnchecked = 0, kBstChecked = 1 };

// List and combo messages of SendDlgItemMessage.  Texts go in lParam as a
// const char*; answers are indexes (-1 for none) or counts.
enum : unsigned {
  kLbAddString = 0x0180,
  kLbResetContent = 0x0184,
  kLbSetCurSel = 0x0186,
  kLbGetCurSel = 0x0188,
  kLbGetCount = 0x018B,
  kCbAddString = 0x0143,
  kCbGetCount = 0x0146,
  kCbGetCurSel = 0x0147,
  kCbResetContent = 0x014B,
  kCbSetCurSel = 0x014E,
  kBmGetCheck = 0x00F0,
  kBmSetCheck = 0x00F1,
};

// The dialog procedure: kWmInitDialog (lParam the creation parameter),
// kWmCommand (LoWord the control id, HiWord the notification, lParam the
// control), kWmTimer, kWmVScroll from spins, kWmDestroy.  Nonzero when it
// handled the message.  Enter gives IDOK (or the default button's id),
// Escape and the close box give IDCANCEL; the procedure ends the dialog.
using DialogProc =
    std::function<LResult(WindowHandle dialog, unsigned message, WParam wParam, LParam lParam)>;

// Makes the dialog, sends kWmInitDialog and runs it until EndDialog; the
// EndDialog value, or -1 when the layer is not running.  Nobody can see
// it (no display, no responder): it is not shown, but cancelled as Escape
// cancels it, and its title goes to the error stream.  Under a scripted
// responder the dialog is handed to the script queued for its template.
LResult DialogBoxParam(const DialogTemplate& dialogTemplate, WindowHandle owner, DialogProc proc,
                       LParam param);
// Makes the dialog hidden and sends kWmInitDialog; DestroyWindow ends it.
// None when the layer is not running.
WindowHandle CreateDialogParam(const DialogTemplate& dialogTemplate, WindowHandle owner,
                               DialogProc proc, LParam param);
// Ends a modal dialog with the value once the procedure returns; hides a
// modeless one.
bool EndDialog(WindowHandle dialog, LResult result);
// True when the window is a dialog of this layer that EndDialog has ended.
bool DialogEnded(WindowHandle dialog);
// Controls.  Each control with an id is a window of its own.
WindowHandle GetDlgItem(WindowHandle dialog, int id);
int GetDlgCtrlID(WindowHandle item);
std::string GetDlgItemText(WindowHandle dialog, int id);
bool SetDlgItemText(WindowHandle dialog, int id, const char* text);
// Whole decimal numbers only (blanks around allowed); translated false and
// 0 for anything else or beyond range.
unsigned GetDlgItemInt(WindowHandle dialog, int id, bool* translated, bool isSigned);
bool SetDlgItemInt(WindowHandle dialog, int id, unsigned value, bool isSigned);
// A number in the control's own format (its template's "%8.3f"; "%g"
// without one).  Read: a whole, finite decimal number or false.
bool SetDlgItemDouble(WindowHandle dialog, int id, double value);
// The text SetDlgItemDouble gives a control of that format: the value as the
// format's conversion takes it, an int (rounded, held to its range) for "d".
std::string FormatDialogNumber(const std::string& format, double value);
bool GetDlgItemDouble(WindowHandle dialog, int id, double* value);
bool CheckDlgButton(WindowHandle dialog, int id, unsigned check);
unsigned IsDlgButtonChecked(WindowHandle dialog, int id);
// Checks check and clears every other radio or check with an id in
// [first, last].
bool CheckRadioButton(WindowHandle dialog, int first, int last, int check);
LResult SendDlgItemMessage(WindowHandle dialog, int id, unsigned message, WParam wParam,
                           LParam lParam);
// The text of a list or combo entry ("" outside the list).
std::string GetDlgItemListText(WindowHandle dialog, int id, int index);

// Any window or control.
bool EnableWindow(WindowHandle window, bool enable);
bool IsWindowEnabled(WindowHandle window);

// --- Input as a user gives it -----------------------------------------------------------

// Clicks a button, radio, check or toggle as the mouse does: nothing when it
// is disabled or hidden, else its state changes and the procedure gets
// BN_CLICKED.  OK and Cancel go the same way.
bool ClickDlgButton(WindowHandle dialog, int id);
// Types into an edit as a user does: the text replaces the old (EN_CHANGE),
// and the focus leaves it (EN_KILLFOCUS).  False when the edit is disabled.
bool TypeDlgItemText(WindowHandle dialog, int id, const char* text);
// Picks an entry of a list or combo as a user does (the selection notice).
bool SelectDlgItem(WindowHandle dialog, int id, int index);
// Presses the arrows of a spin as a user does.
bool ClickDlgSpin(WindowHandle dialog, int id, bool up);
// A key pressed on the dialog: "Return" or "Escape".
bool PressDlgKey(WindowHandle dialog, const char* key);

// --- The scripted responder -------------------------------------------------------------

// What a test does with a modal dialog once it is initialised: sets its
// controls by id and presses OK or Cancel.
using DialogScript = std::function<void(WindowHandle dialog)>;

struct DialogRecord {
  int templateId = 0;
  WindowHandle owner = nullptr;
  LResult result = 0;
  bool scripted = false;
};

// Hands modal dialogs to the scripts queued for their templates; installs
// itself for its lifetime.  A modal dialog without a queued script is
// unexpected: it is cancelled as Escape cancels it and onUnexpected is
// called.  A script that leaves its dialog open calls onLeftOpen, and the
// dialog is then cancelled.
class ScriptedDialogResponder {
 public:
  ScriptedDialogResponder();
  ~ScriptedDialogResponder();
  ScriptedDialogResponder(const ScriptedDialogResponder&) = delete;
  ScriptedDialogResponder& operator=(const ScriptedDialogResponder&) = delete;

  static ScriptedDialogResponder* Current();

  void Queue(int templateId, DialogScript script);
  // Scripts that press OK or Cancel and nothing else.
  void QueueOk(int templateId);
  void QueueCancel(int templateId);
  std::vector<DialogRecord> Dialogs() const;
  std::size_t PendingScripts() const;

  std::function<void(int templateId)> onUnexpected;
  std::function<void(int templateId)> onLeftOpen;

  // Called by the layer.
  bool Take(int templateId, DialogScript* script);
  void Record(const DialogRecord& record);

 private:
  mutable std::mutex mutex_;
  std::map<int, std::deque<DialogScript>> scripts_;
  std::vector<DialogRecord> dialogs_;
  ScriptedDialogResponder* previous_ = nullptr;
};

}  // namespace korvel
