// The turn-over dialog's model: the direction and which marks the turned
// work keeps.
#pragma once

#include "app/dialogs/dialog_support.h"

namespace korvel {

struct ReverseSettingModel {
  int direction = 1;  // 1 X, 2 Y
  int keepPaint = 0;
  int keepPenColour = 0;
  int keepCutDirection = 0;
  int fileKind = kWorkFileDmf;  // of the file about to be loaded

  static ReverseSettingModel FromSettings(int fileKind);
  // A model made of facets carries no marks to keep.
  bool KeepsEnabled() const { return fileKind != kWorkFileStl; }
  void Store() const;
};

}  // namespace korvel
