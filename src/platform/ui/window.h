// The window layer: the vocabulary the shell is written in (window
// procedures, messages, timers by id, PostMessage and SendMessage across
// threads, one message loop) over the platform's windowing.  Nothing here
// names the toolkit underneath.
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/handles.h"

namespace korvel {

struct MenuTag;
using MenuHandle = MenuTag*;
struct AcceleratorTable;
struct PixelView;

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;
using WindowProc = LResult (*)(WindowHandle window, unsigned message, WParam wParam, LParam lParam);

enum WindowMessage : unsigned {
  kWmCreate = 0x0001,
  kWmDestroy = 0x0002,
  kWmMove = 0x0003,
  kWmSize = 0x0005,
  kWmActivate = 0x0006,
  kWmSetFocus = 0x0007,
  kWmKillFocus = 0x0008,
  kWmPaint = 0x000F,
  kWmClose = 0x0010,
  kWmQuit = 0x0012,
  kWmWindowPosChanged = 0x0047,
  kWmNcLButtonDblClk = 0x00A3,
  kWmKeyDown = 0x0100,
  kWmKeyUp = 0x0101,
  kWmChar = 0x0102,
  kWmSysKeyDown = 0x0104,
  kWmSysKeyUp = 0x0105,
  kWmSysChar = 0x0106,
  kWmCommand = 0x0111,
  kWmMenuSelect = 0x011F,
  kWmSysCommand = 0x0112,
  kWmTimer = 0x0113,
  kWmMouseMove = 0x0200,
  kWmLButtonDown = 0x0201,
  kWmLButtonUp = 0x0202,
  kWmLButtonDblClk = 0x0203,
  kWmRButtonDown = 0x0204,
  kWmRButtonUp = 0x0205,
  kWmRButtonDblClk = 0x0206,
  kWmMButtonDown = 0x0207,
  kWmMButtonUp = 0x0208,
  kWmMouseWheel = 0x020A,
  kWmCaptureChanged = 0x0215,
  kWmDropFiles = 0x0233,
  kWmUser = 0x0400,
};

// Hit-test codes of the non-client messages.
enum : unsigned { kHtCaption = 2 };

// WM_SIZE kinds, WM_ACTIVATE states, the key and button flags of mouse
// messages, SC_ system commands.
enum : unsigned { kSizeRestored = 0, kSizeMinimized = 1, kSizeMaximized = 2 };
enum : unsigned { kWaInactive = 0, kWaActive = 1, kWaClickActive = 2 };
enum : unsigned {
  kMkLButton = 0x01,
  kMkRButton = 0x02,
  kMkShift = 0x04,
  kMkControl = 0x08,
  kMkMButton = 0x10
};
enum : unsigned {
  kScMinimize = 0xF020,
  kScMaximize = 0xF030,
  kScClose = 0xF060,
  kScRestore = 0xF120
};

// Virtual-key codes the shell uses.
enum VirtualKey : int {
  kVkLButton = 0x01,
  kVkRButton = 0x02,
  kVkMButton = 0x04,
  kVkBack = 0x08,
  kVkTab = 0x09,
  kVkReturn = 0x0D,
  kVkShift = 0x10,
  kVkControl = 0x11,
  kVkMenu = 0x12,  // Alt
  kVkPause = 0x13,
  kVkEscape = 0x1B,
  kVkSpace = 0x20,
  kVkPrior = 0x21,
  kVkNext = 0x22,
  kVkEnd = 0x23,
  kVkHome = 0x24,
  kVkLeft = 0x25,
  kVkUp = 0x26,
  kVkRight = 0x27,
  kVkDown = 0x28,
  kVkInsert = 0x2D,
  kVkDelete = 0x2E,
  kVkNumpad0 = 0x60,
  kVkMultiply = 0x6A,
  kVkAdd = 0x6B,
  kVkSubtract = 0x6D,
  kVkDecimal = 0x6E,
  kVkDivide = 0x6F,
  kVkF1 = 0x70,
  kVkF12 = 0x7B,
  kVkOemPlus = 0xBB,
  kVkOemComma = 0xBC,
  kVkOemMinus = 0xBD,
  kVkOemPeriod = 0xBE,
  kVkOem3 = 0xC0,  // the "@" key of Japanese keyboards
};

// ShowWindow commands.
enum ShowCommand : int {
  kSwHide = 0,
  kSwShowNormal = 1,
  kSwShowMinimized = 2,
  kSwMaximize = 3,
  kSwShowNoActivate = 4,
  kSwShow = 5,
  kSwMinimize = 6,
  kSwShowMinNoActive = 7,
  kSwShowNa = 8,
  kSwRestore = 9,
};

// SetWindowPos flags.
enum : unsigned {
  kSwpNoSize = 0x0001,
  kSwpNoMove = 0x0002,
  kSwpShowWindow = 0x0040,
  kSwpHideWindow = 0x0080,
};

// A position or size the system chooses.
inline constexpr int kUseDefault = INT_MIN;

struct Point {
  int x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

inline constexpr LParam MakeLParam(int low, int high) {
  return static_cast<LParam>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(low)) |
                             (static_cast<std::uint32_t>(static_cast<std::uint16_t>(high)) << 16));
}
inline constexpr WParam MakeWParam(int low, int high) {
  return static_cast<WParam>(MakeLParam(low, high)) & 0xFFFFFFFFu;
}
inline constexpr int LoWord(std::uintptr_t v) {
  return static_cast<int>(v & 0xFFFF);
}
inline constexpr int HiWord(std::uintptr_t v) {
  return static_cast<int>((v >> 16) & 0xFFFF);
}
// The signed coordinates of a mouse message's lParam.
inline constexpr int XFromLParam(LParam l) {
  return static_cast<std::int16_t>(l & 0xFFFF);
}
inline constexpr int YFromLParam(LParam l) {
  return static_cast<std::int16_t>((l >> 16) & 0xFFFF);
}

// --- The layer's lifetime -------------------------------------------------

// Starts the windowing system once per process; offscreen asks for a display
// of its own in memory (tests, batch runs, machines without a display).
// Returns 1 when the layer is running.
// Windowless is for a run that nobody sees, ever: only the toolkit's core is
// started (no display, no fonts, no widgets); a main frame keeps its place
// and state as a record, and tool windows, panels, bars and dialogs are not
// made (their makers give none).
int StartWindowLayer(int argc, char** argv, bool offscreen, bool windowless = false);
bool WindowLayerWindowless();
// Destroys every window still open and stops the windowing system.  With
// keepApplication the toolkit's application is left to the end of the
// process (a program about to end need not tear it down).
void StopWindowLayer(bool keepApplication = false);
bool WindowLayerStarted();
// True when nobody can see or answer a window (offscreen platform).
bool WindowLayerOffscreen();
// True on the thread that runs the message loop.
bool IsUserInterfaceThread();

// --- Windows ----------------------------------------------------------------

struct MainWindowOptions {
  WindowProc proc = nullptr;
  std::string className;
  std::string title;
  int x = kUseDefault, y = kUseDefault, width = kUseDefault, height = kUseDefault;
  MenuHandle menu = nullptr;  // the window owns it from here on
  bool acceptFiles = false;
  // The window icon as an encoded image (PNG), none for the system's.
  const unsigned char* iconData = nullptr;
  std::size_t iconSize = 0;
};

// Creates a top-level window with a menu bar and a client area; its
// procedure receives WM_CREATE before this returns.  The window is hidden
// until ShowWindow.  Gives none when the layer is not running.
WindowHandle CreateMainFrame(const MainWindowOptions& options);
// A small modeless window owned by another (the side panels until they get
// their contents), hidden until shown.
WindowHandle CreateToolWindow(WindowHandle owner, const char* title, int width, int height);

// A modeless window owned by another, with its own procedure and a client
// area of the given size that shows the pixels presented to it (the tool
// display).  Its close box asks as WM_CLOSE does; a double click on its title
// bar, which the desktop turns into a maximise request, arrives as
// WM_NCLBUTTONDBLCLK with kHtCaption.  The procedure receives WM_CREATE
// before this returns; hidden until shown.
WindowHandle CreatePanelWindow(WindowHandle owner, WindowProc proc, const char* title,
                               int clientWidth, int clientHeight);

bool IsWindow(WindowHandle window);
// Sends WM_DESTROY, then the window and its children are gone.
void DestroyWindow(WindowHandle window);
// Returns whether the window was visible before.
bool ShowWindow(WindowHandle window, int command);
// Delivers a pending paint at once.
void UpdateWindow(WindowHandle window);
void InvalidateRect(WindowHandle window, const Rect* rect, bool erase);
void SetWindowText(WindowHandle window, const char* text);
std::string GetWindowText(WindowHandle window);
std::string GetWindowClassName(WindowHandle window);
// The client area (0, 0, width, height) below the menu bar.
bool GetClientRect(WindowHandle window, Rect* out);
// The window's frame in screen coordinates.
bool GetWindowRect(WindowHandle window, Rect* out);
// The restored place of a minimised or maximised window (its area inside
// the frame, the same measure CreateMainFrame takes), and its state
// (kSwShowNormal, kSwShowMinimized, kSwMaximize).
bool GetNormalPlacement(WindowHandle window, Rect* frame, int* showState);
bool IsIconic(WindowHandle window);
bool IsWindowVisible(WindowHandle window);
void SetWindowPos(WindowHandle window, int x, int y, int width, int height, unsigned flags);
// Sizes the client area of a top-level window.
void ResizeClient(WindowHandle window, int width, int height);
// Brings the window forward and gives it the focus while korvel holds the
// foreground; otherwise only asks for the user's attention, as a program in
// the background may not take the desktop.
void SetForegroundWindow(WindowHandle window);
// True while one of korvel's windows is the one the user works in.
bool KorvelHoldsForeground();
// For tests: another program's window comes to the front and takes the
// focus from korvel's.
void GiveForegroundToAnotherProgram();
void SetFocus(WindowHandle window);

// What a procedure does with a message it does not handle.
LResult DefWindowProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam);

// Every top-level window the layer has open, in creation order.
std::vector<WindowHandle> TopLevelWindows();

// --- The desktop --------------------------------------------------------------

// The screens' rectangles, the primary first; one 800 x 600 screen when the
// system tells nothing.
std::vector<Rect> ScreenRects();
int ScreenCount();
// The primary screen's area less the system's own bars.
Rect DesktopWorkArea();
// The rectangle of the screen that holds the window (most of it); the
// primary screen for none.
Rect ScreenRectOfWindow(WindowHandle window);
// Moves the mouse cursor to a point of the screen.
void SetCursorScreenPos(int x, int y);

// --- Messages -----------------------------------------------------------------

struct Message {
  WindowHandle window = nullptr;
  unsigned message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
};

// Queues a message for the window and returns at once; safe from any
// thread.  False when the window does not exist.
bool PostMessage(WindowHandle window, unsigned message, WParam wParam, LParam lParam);
// Calls the window's procedure and returns its result.  From another thread
// the call is carried out on the user-interface thread and this waits until
// the handler has returned; a window destroyed meanwhile answers 0.
LResult SendMessage(WindowHandle window, unsigned message, WParam wParam, LParam lParam);
// Ends the message loop with the code once the current message is handled.
void PostQuitMessage(int code);
bool QuitPosted();
// Forgets a quit posted earlier (a new start of the program in tests).
void ClearQuitMessage();
int QuitCode();
// Runs the loop until PostQuitMessage; key presses go through the table
// first (a match becomes WM_COMMAND with 1 in the high word).  Returns the
// quit code.
int RunMessageLoop(const AcceleratorTable* accelerators);
// Takes out the first waiting message (posted, input or timer) for which
// mayTake answers true, leaving the others queued in order; messages sent
// from other threads are handled on the way.  False when none waits.
using MessageFilter = bool (*)(const Message& message);
bool PeekMessage(Message* out, MessageFilter mayTake);
LResult DispatchMessage(const Message& message);
// Lets the system deliver what is pending (paints, posted messages, input)
// without waiting; for tests and long operations.
void ProcessPendingEvents();

// --- Timers -------------------------------------------------------------------

// Starts or restarts the window's timer id; WM_TIMER with the id in wParam
// arrives every ms milliseconds (at most one waits at a time).
bool SetTimer(WindowHandle window, unsigned id, unsigned ms);
bool KillTimer(WindowHandle window, unsigned id);
bool TimerActive(WindowHandle window, unsigned id);

// --- Keys ---------------------------------------------------------------------

// Negative while the key is held (Shift, Control, Alt), else 0.
int GetKeyState(int virtualKey);
// The same for any key and for the mouse buttons (kVkLButton, kVkRButton,
// kVkMButton), as the layer last saw them pressed and released.
int GetAsyncKeyState(int virtualKey);
// The unshifted character a virtual key gives (upper-case letters, digits,
// the keypad's digits and operators, "+", "-", "@"), 0 for none.
int MapVirtualKeyToChar(int virtualKey);

// --- The mouse ----------------------------------------------------------------

// The cursor in screen coordinates as the layer last saw or placed it.
bool GetCursorPos(Point* out);
// Places the cursor (within the clip rectangle when one is set).
bool SetCursorPos(int x, int y);
bool ClientToScreen(WindowHandle window, Point* point);
bool ScreenToClient(WindowHandle window, Point* point);
// Mouse messages go to the window while it holds the capture; the window
// that loses it (ReleaseCapture, another window capturing, the frame losing
// activation) receives WM_CAPTURECHANGED.
WindowHandle SetCapture(WindowHandle window);
bool ReleaseCapture();
WindowHandle GetCapture();
// Confines the cursor to a screen rectangle; none frees it.  The system
// here cannot hold the real pointer, so the rectangle bounds the positions
// the layer reports.
void ClipCursor(const Rect* screenRect);
bool GetClipCursor(Rect* out);
// The window's cursor: a picture of 0xAARRGGBB pixels with its hot spot, or
// one of the system's (kCursorShapeArrow, kCursorShapeWait).
enum : int { kCursorShapeArrow = 0, kCursorShapeWait = 1 };
void SetWindowCursorImage(WindowHandle window, const std::uint32_t* pixels, int width, int height,
                          int hotX, int hotY);
void SetWindowCursorShape(WindowHandle window, int shape);
// The frame the user works in, none when another program has the focus.
WindowHandle GetForegroundWindow();

// Shows a popup menu at a screen point; its command arrives as WM_COMMAND
// at the owner.  Under the scripted responder or without a display the menu
// is not shown but counted.
bool TrackPopupMenu(MenuHandle menu, int x, int y, WindowHandle owner);
int TrackedPopupMenuCount();

// --- The clipboard ------------------------------------------------------------

// Puts a part of a pixel buffer on the clipboard as an image.
bool SetClipboardImage(const PixelView& buffer, const Rect& part);
// The clipboard's image (0xAARRGGBB), false when it holds none.
bool GetClipboardImage(std::vector<std::uint32_t>* pixels, int* width, int* height);

// --- Dropped files --------------------------------------------------------------

// The files of a WM_DROPFILES message (its wParam), valid while it is handled.
int DroppedFileCount(WParam drop);
std::string DroppedFilePath(WParam drop, int index);
// The keys held when the files were let go (kMkShift, kMkControl).
unsigned DroppedKeyState(WParam drop);

// --- Input as a user gives it -------------------------------------------------

// A key pressed and released on the window as the keyboard gives it, named
// as a key sequence is written ("F5", "Alt+?", "Shift+F1", "Escape", "a").
// The press goes the way of every key: the accelerators, then WM_KEYDOWN
// and the character.  False for a name that is no key.
bool SimulateKeyPress(WindowHandle window, const char* key);
// A key pressed or released alone (Control held across other input).
bool SimulateKeyEvent(WindowHandle window, const char* key, bool down);
// A mouse message as the pointer gives it at a client point: kWmMouseMove,
// the button presses and releases, or kWmMouseWheel with wheelDelta; the
// layer's cursor position and button states follow.
bool SimulateMouse(WindowHandle window, unsigned message, int x, int y, int wheelDelta = 0);
// Files dropped on the window at a client point, with keys held
// (kMkShift, kMkControl).
bool SimulateFileDrop(WindowHandle window, const std::vector<std::string>& paths, int x, int y,
                      unsigned keys = 0);
// The accelerators applied to key presses outside RunMessageLoop (which
// sets its own).
void SetActiveAccelerators(const AcceleratorTable* table);

// --- Showing pixels -----------------------------------------------------------

// A 32-bit pixel buffer: 0xAARRGGBB per pixel, rows stride pixels apart.
struct PixelView {
  const std::uint32_t* pixels = nullptr;
  int width = 0, height = 0;
  int stride = 0;  // pixels per row
};

// Shows a part of the buffer (all of it when part is none) in the window's
// client area with the buffer's (0, 0) at (destX, destY).  Pixels outside
// both the buffer and the client area are skipped.
void PresentPixels(WindowHandle window, const PixelView& buffer, int destX, int destY,
                   const Rect* part);
// The client area as it was last presented, for tests: 0xAARRGGBB.
std::uint32_t PresentedPixel(WindowHandle window, int x, int y);

// --- Fonts ------------------------------------------------------------------

// The internal leading (the cell height less the character height) of the
// interface font made with a cell of cellHeight pixels.
int FontInternalLeading(int cellHeight);

// --- The shell ----------------------------------------------------------------

// Opens a file or address with the desktop's default program; false when
// that fails.  A name that is no address ("scheme://") is a local file,
// made absolute against the current folder; a missing file fails.  Under a
// scripted responder (tests) the request is recorded (with the absolute
// path) instead and answers true unless FailNextShellOpens asked otherwise.
bool ShellOpen(const std::string& target);
// Opens a text file (a program, a definition file) in a text editor: the
// desktop's program for its type when that type is text, else $VISUAL or
// $EDITOR, else the desktop's program for plain text.  False when nothing
// could be started.
bool ShellOpenText(const std::string& path);
// For tests: the next count shell opens fail as a desktop without a
// program for them fails.
void FailNextShellOpens(int count);
// Starts a program with its arguments (no shell reads them) in a folder;
// false when it cannot be started.  Under a scripted responder the start is
// recorded instead and answers true.
bool StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& folder);
struct ProgramStart {
  std::string program;
  std::vector<std::string> arguments;
  std::string folder;
};
std::vector<ProgramStart> RecordedProgramStarts();

}  // namespace korvel
