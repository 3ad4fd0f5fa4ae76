/*
 * Recomputes the pixel geometry of the axis triad from the sines and cosines in gViewState. Each
 * axis is 30 pixels long before foreshortening, and its letter is laid out around a point just
 * past its end. UpdateViewRotation calls this after deriving those values, an order that has to
 * stay.
 */
#include "view/screen_axis_triad.h"

#include <cmath>

#include "settings/services/view_services.h"

namespace korvel {

ScreenAxisTriad gScreenAxisTriad;

namespace {

int Trunc(double v) {
  // The negated test also catches NaN, so the cast below stays within the int range.
  if (!(v > -1e9 && v < 1e9)) return 0;
  return static_cast<int>(v);
}

// The letter's place, 6 pixels beyond the end along the axis.  An axis seen
// end-on has no direction on the screen; its letter goes straight up.
TriadPoint LetterPlace(TriadPoint origin, TriadPoint end) {
  const double dx = end.x - origin.x, dy = end.y - origin.y;
  const double length = std::sqrt(dx * dx + dy * dy);
  if (length == 0) return {end.x, end.y - 6};
  return {Trunc(end.x + 6 * dx / length), Trunc(end.y + 6 * dy / length)};
}

}  // namespace

void UpdateScreenAxisTriad() {
  ScreenAxisTriad& t = gScreenAxisTriad;
  const ViewState& v = gViewState;
  const TriadPoint o = t.origin[0];
  t.end[0] = {o.x + Trunc(30 * v.cosAzimuth), o.y - Trunc(30 * v.sinAzimuth * v.cosElevation)};
  t.end[1] = {o.x - Trunc(30 * v.sinAzimuth), o.y - Trunc(30 * v.cosAzimuth * v.cosElevation)};
  // At elevation 90 negSinElevation is -1 and Z rises 30 pixels; at 0 it has no length, the end-on
  // case of LetterPlace.
  t.end[2] = {o.x, o.y - Trunc(-30 * v.negSinElevation)};
  TriadPoint p = LetterPlace(t.origin[0], t.end[0]);
  t.letterX[0][0] = {p.x - 3, p.y - 3};
  t.letterX[0][1] = {p.x + 4, p.y + 4};
  t.letterX[1][0] = {p.x + 3, p.y - 3};
  t.letterX[1][1] = {p.x - 4, p.y + 4};
  p = LetterPlace(t.origin[1], t.end[1]);
  t.letterY3[0] = {p.x - 3, p.y - 3};
  t.letterY3[1] = {p.x, p.y};
  t.letterY3[2] = {p.x, p.y + 4};
  t.letterY2[0] = {p.x, p.y};
  t.letterY2[1] = {p.x + 4, p.y - 4};
  p = LetterPlace(t.origin[2], t.end[2]);
  t.letterZ[0] = {p.x - 3, p.y - 3};
  t.letterZ[1] = {p.x + 3, p.y - 3};
  t.letterZ[2] = {p.x - 3, p.y + 3};
  t.letterZ[3] = {p.x + 4, p.y + 3};
}

}  // namespace korvel
