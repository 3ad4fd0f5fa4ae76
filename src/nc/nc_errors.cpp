/*
 * Holds the single error of a run or check pass and turns its code into a message. Once a code is
 * set, later ones are dropped until ResetNcErrors clears it. The formatter takes the code as an
 * argument but reads the column and character of codes 4 and 5 from the shared variables, so those
 * messages must be built before the reset.
 */
#include "nc/nc_errors.h"

#include <cstdio>

#include "settings/services/shell_services.h"

namespace korvel {

std::atomic<int> gNcErrorCode = 0;
int gBadCharacterColumn = 0;
char gBadCharacter = 0;

void RaiseNcError(int code) {
  // With 4 already set, raising 9 leaves 4 in place.
  if (gNcErrorCode == 0) gNcErrorCode = code;
}

int FormatNcErrorMessage(int code, char* buf, int size, const char* text, int line) {
  if (!buf || size <= 0) return 0;
  // Terminated first, so a code without a text leaves an empty string behind the returned 0.
  buf[0] = '\0';
  // A null pointer passed for %s would be undefined behaviour.
  if (!text) text = "";
  int n = 0;
  switch (code) {
    case kNcErrorArcRadius:
      n = std::snprintf(buf, size, "%s",
                        UiText("G02/G03 IJK エラー - IJK の値が正しくありません。",
                               "G02/G03 IJK Error - Invalid IJK Value."));
      break;
    case kNcErrorZeroFeed:
      n = std::snprintf(buf, size, "%s", UiText("送り速度が 0 です!", "Zero Feedrate!"));
      break;
    case kNcErrorNoStartCode:
      // The translated text is itself the format, so both languages must keep the same conversions
      // in the same order.
      n = std::snprintf(
          buf, size, UiText("スタートコード(%s)が見つかりません!", "Start Code(%s) is Not Found !"),
          text);
      break;
    case kNcErrorBadCharacter:
      // The temporary string lives until the whole call ends, which keeps its c_str() valid here.
      n = std::snprintf(buf, size,
                        UiText("%d\"%s\" - 不正な文字です!", "%d\"%s\" - Invalid Character!"),
                        gBadCharacterColumn, BadCharacterText(gBadCharacter).c_str());
      break;
    case kNcErrorDoublePoint:
      n = std::snprintf(buf, size,
                        UiText("%d桁目 - 小数点が二重です!", "%dth - Double decimal points!"),
                        gBadCharacterColumn);
      break;
    case kNcErrorOverOffset:
      n = std::snprintf(buf, size,
                        UiText("オーバーオフセット - 円弧が反転します!(%d行)",
                               "Over Offset - Reverse Arc!(%dLine)"),
                        line);
      break;
    case kNcErrorSubprogramName:
      n = std::snprintf(
          buf, size, UiText("%s - サブプログラム名が不正です!", "%s - Invalid Sub-program Name!"),
          text);
      break;
    case kNcErrorLineTooLong:
      n = std::snprintf(buf, size, UiText("ブロックが長すぎます!(%d行)", "Block Too Long!(%dLine)"),
                        line);
      break;
    case kNcErrorNumberRange:
      n = std::snprintf(buf, size,
                        UiText("数値が範囲を超えています!(%d行)", "Number Out of Range!(%dLine)"),
                        line);
      break;
    case kNcErrorCycleSteps:
      n = std::snprintf(
          buf, size, "%s",
          UiText("固定サイクルのステップが多すぎます!", "Too Many Canned Cycle Steps!"));
      break;
    case kNcErrorNurbs:
      n = std::snprintf(buf, size, "%s",
                        UiText("NURBS データが正しくありません!", "Invalid NURBS Data!"));
      break;
    default:
      return 0;
  }
  if (n < 0) {
    buf[0] = '\0';
    return 0;
  }
  // snprintf returns the length of the uncut text. "Zero Feedrate!" needs 14 characters; with size
  // 10 the buffer holds "Zero Feed" and 9 is returned.
  return n < size ? n : size - 1;
}

std::string BadCharacterText(char c) {
  return c == '\0' ? std::string("NUL") : std::string(1, c);
}

void ResetNcErrors() {
  gNcErrorCode = 0;
  gBadCharacterColumn = 0;
  gBadCharacter = 0;
}

}  // namespace korvel
