// Opaque handles and the small message-box vocabulary that core code may
// name without depending on the windowing half of the layer.
#pragma once

namespace korvel {

struct WindowTag;
using WindowHandle = WindowTag*;
// A pen of the view's drawing context.
struct PenTag;
using PenHandle = PenTag*;

// Message-box styles and answers, with the values the rest of the system uses.
enum MessageBoxStyle : unsigned {
  kMbOk = 0x0,
  kMbOkCancel = 0x1,
  kMbYesNo = 0x4,
  kMbIconError = 0x10,
  kMbIconQuestion = 0x20,
  kMbIconWarning = 0x30,
  kMbIconInformation = 0x40,
  kMbTopmost = 0x40000,
};

enum MessageBoxAnswer : int {
  kIdOk = 1,
  kIdCancel = 2,
  kIdYes = 6,
  kIdNo = 7,
};

}  // namespace korvel
