// The emphasis dialog: the pen or the paint whose marks are widened.
#pragma once

namespace korvel {

inline constexpr int kIdEmphasisPaint = 1025;
inline constexpr int kIdEmphasisPaintSwatch = 1029;
inline constexpr int kIdEmphasisWidth = 1363;
inline constexpr int kEmphasisPaintValue = 99;

struct EmphasisPenModel {
  int pen = kEmphasisPaintValue;  // 1-15, or 99 the paint
  double width = 3.0;
};

}  // namespace korvel
