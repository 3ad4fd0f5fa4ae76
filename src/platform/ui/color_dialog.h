// The colour chooser through the layer, with the sixteen custom colours the
// caller keeps, and the scripted responder that answers it in tests.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/handles.h"
#include "platform/ui/scripted_answers.h"

namespace korvel {

// Colours are 0x00BBGGRR.
struct ColorDialogRequest {
  WindowHandle owner = nullptr;
  std::uint32_t initial = 0;  // the chooser starts from it
  std::uint32_t customColors[16] = {};
};

struct ColorDialogAnswer {
  bool accepted = false;
  std::uint32_t colour = 0;
};

// Shows the chooser on the user-interface thread; customColors is read
// before and written back after it, as the user may have changed them.
// Answered by the responder when one is installed; cancelled when nobody
// can see the screen.
ColorDialogAnswer ShowColorDialog(WindowHandle owner, std::uint32_t initial,
                                  std::uint32_t customColors[16]);

// A control of a dialog shown as a swatch of the colour (a button stays
// clickable); false when the dialog has no such control.
bool SetDlgItemSwatch(WindowHandle dialog, int id, std::uint32_t colour);
bool GetDlgItemSwatch(WindowHandle dialog, int id, std::uint32_t* colour);

// Answers colour choosers from a queue; installs itself for its lifetime.
// A chooser without a queued answer is cancelled and onUnexpected called.
class ScriptedColorDialogResponder {
 public:
  ScriptedColorDialogResponder();
  ~ScriptedColorDialogResponder();
  ScriptedColorDialogResponder(const ScriptedColorDialogResponder&) = delete;
  ScriptedColorDialogResponder& operator=(const ScriptedColorDialogResponder&) = delete;

  static ScriptedColorDialogResponder* Current();

  void Queue(std::uint32_t colour) { Queue(ColorDialogAnswer{true, colour}); }
  void Queue(ColorDialogAnswer answer);
  void QueueCancel() { Queue(ColorDialogAnswer{}); }
  std::vector<ColorDialogRequest> Requests() const;
  std::size_t PendingAnswers() const;

  std::function<void(const ColorDialogRequest&)> onUnexpected;

  ColorDialogAnswer Answer(const ColorDialogRequest& request);

 private:
  ScriptedAnswers<ColorDialogRequest, ColorDialogAnswer> script_;
  ScriptedColorDialogResponder* previous_ = nullptr;
};

}  // namespace korvel
