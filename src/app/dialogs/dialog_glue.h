// What the settings dialogs' procedures share: the modal dialog over a
// copy of its model, radio marks redrawn from a value, and fields read back
// only where the user changed them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/dialogs/dialog_templates.h"
#include "platform/ui/dialog.h"

namespace korvel {

// 1 for OK, 0 for Cancel or a dialog that could not be shown.
int ModalResult(LResult result);

// A settings dialog over a copy of its model, so that Cancel loses nothing:
// fill(dialog, copy) shows the copy when the dialog opens; OK calls
// read(dialog, copy), which answers false to keep the dialog open (it has
// said why), and ends the dialog; Cancel ends it.  Every other message goes
// to other(dialog, message, wParam, lParam, copy), which answers 0 for one
// it leaves alone.  When the dialog is over, keep(model, copy) takes what
// acted at once (a choice that is stored by its click), whatever the
// answer; the model takes the whole copy only on OK.  1 for OK, else 0.
template <class Model, class Fill, class Read, class Other, class Keep>
int RunModelDialog(int templateId, WindowHandle owner, Model& model, Fill fill, Read read,
                   Other other, Keep keep) {
  Model copy = model;
  auto proc = [&](WindowHandle d, unsigned message, WParam wParam, LParam lParam) -> LResult {
    if (message == kWmInitDialog) {
      fill(d, copy);
      return 1;
    }
    if (message == kWmCommand && LoWord(wParam) == kIdOk) {
      if (read(d, copy)) EndDialog(d, 1);
      return 1;
    }
    if (message == kWmCommand && LoWord(wParam) == kIdCancel) {
      EndDialog(d, 0);
      return 1;
    }
    return other(d, message, wParam, lParam, copy);
  };
  const int result = ModalResult(AppDialogBox(templateId, owner, proc));
  keep(model, static_cast<const Model&>(copy));
  if (result == 1) model = copy;
  return result;
}

// The same for a dialog of which nothing acts before OK.
template <class Model, class Fill, class Read, class Other>
int RunModelDialog(int templateId, WindowHandle owner, Model& model, Fill fill, Read read,
                   Other other) {
  return RunModelDialog(templateId, owner, model, fill, read, other,
                        [](Model&, const Model&) {});
}

// The same for a dialog whose procedure is a class over the copy: a
// Dialog(copy) is made when the dialog opens, and its Fill(dialog),
// Accept(dialog) and Other(dialog, message, wParam, lParam) are the steps.
template <class Dialog, class Model, class Keep>
int RunModelDialogOf(int templateId, WindowHandle owner, Model& model, Keep keep) {
  std::optional<Dialog> dialog;
  auto fill = [&](WindowHandle d, Model& m) {
    dialog.emplace(m);
    dialog->Fill(d);
  };
  auto read = [&](WindowHandle d, Model&) { return dialog && dialog->Accept(d); };
  auto other = [&](WindowHandle d, unsigned message, WParam w, LParam l, Model&) -> LResult {
    return dialog ? dialog->Other(d, message, w, l) : 0;
  };
  return RunModelDialog(templateId, owner, model, fill, read, other, keep);
}

// For a dialog whose controls change the copy as they are clicked.
inline constexpr auto kNothingToRead = [](WindowHandle, auto&) { return true; };
// For a dialog with no controls but its fields, OK and Cancel.
inline constexpr auto kNoOtherMessages = [](WindowHandle, unsigned, WParam, LParam,
                                            auto&) -> LResult { return 0; };
// The other messages of a dialog that answers button clicks only.
// onClick(dialog, id, copy) answers 0 for a button it leaves alone.
template <class OnClick>
auto OnButtonClick(OnClick onClick) {
  return [onClick](WindowHandle d, unsigned message, WParam wParam, LParam, auto& m) -> LResult {
    if (message != kWmCommand || HiWord(wParam) != kBnClicked) return 0;
    return onClick(d, LoWord(wParam), m);
  };
}

// Checks the radio of the value and clears the others of the group.
void MarkRadio(WindowHandle dialog, const int* ids, int count, int value);
void MarkCheck(WindowHandle dialog, int id, bool on);
void EnableItem(WindowHandle dialog, int id, bool enable);

// A field still showing what it was given keeps the exact value it stands
// for; a changed one is read as the dialogs read numbers.  False (the value
// kept) for a number beyond the value's range, which the dialog refuses.
bool ReadChangedField(WindowHandle dialog, int id, const std::string& shown, double* value);
bool ReadChangedField(WindowHandle dialog, int id, const std::string& shown, float* value);
bool ReadChangedField(WindowHandle dialog, int id, const std::string& shown, int* value);

// The colour chooser on a colour, with the run's custom colours; true and
// the colour when it was confirmed.
bool ChooseColourFrom(WindowHandle dialog, std::uint32_t* colour);

}  // namespace korvel
