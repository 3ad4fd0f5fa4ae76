/*
 * Holds the numbers behind the XYZ-cut dialog. FromWork fills a model from the global work box and
 * grid, Spin and Snap then move one limit at a time against its partner on the same axis, and
 * Store writes the result to gXyzCutSettings. The two check boxes do not wait for Store but write
 * their settings when they are set.
 */
#include "app/dialogs/xyz_cut_model.h"

#include <cmath>

#include "platform/ui/message_box.h"
#include "settings/services/shell_services.h"
#include "work/work_edits.h"
#include "work/work_model.h"

namespace korvel {

namespace {
bool IsX(int which) {
  return which == kLimitXMax || which == kLimitXMin;
}
bool IsMax(int which) {
  return which == kLimitXMax || which == kLimitYMax;
}
int Partner(int which) {
  switch (which) {
    case kLimitXMax:
      return kLimitXMin;
    case kLimitXMin:
      return kLimitXMax;
    case kLimitYMax:
      return kLimitYMin;
    default:
      return kLimitYMax;
  }
}
}  // namespace

XyzCutModel XyzCutModel::FromWork() {
  XyzCutModel m;
  m.zCut = static_cast<float>(gWorkBox.topZ);
  m.zMinimum = static_cast<float>(gWorkBox.bottomZ);
  m.originX = gWorkBox.originX;
  m.originY = gWorkBox.originY;
  m.maxX = gWorkBox.maxX;
  m.maxY = gWorkBox.maxY;
  m.pitch = gWorkGrid.gridPitch;
  // Extent reads the origin and maximum fields filled just above, so this loop has to follow them.
  for (int i = 0; i < 4; ++i) m.limit[i] = m.Extent(i);
  return m;
}

double XyzCutModel::Extent(int which) const {
  switch (which) {
    case kLimitXMax:
      return maxX;
    case kLimitYMax:
      return maxY;
    case kLimitXMin:
      return originX;
    default:
      return originY;
  }
}

void XyzCutModel::SetCutToBottom(bool on) {
  cutToBottom = on ? 1 : 0;
  gXyzCutSettings.cutToBottom = cutToBottom;
}

void XyzCutModel::SetBottomToMinimum(bool on) {
  bottomToMinimum = on ? 1 : 0;
  gXyzCutSettings.bottomToMinimum = bottomToMinimum;
}

void XyzCutModel::SetLimitOn(int which, bool on) {
  limitOn[which] = on ? 1 : 0;
  if (!on) limit[which] = Extent(which);
}

int XyzCutModel::Spin(int which, bool up) {
  if (!limitOn[which]) return kSpinStopped;
  double& v = limit[which];
  const double other = limit[Partner(which)];
  if (IsMax(which)) {
    const double outer = Extent(which);
    if (up) {
      // At the work's edge the step is refused; closer than a pitch it is cut short: at 99.5 with
      // pitch 1 and edge 100 the limit goes to 100, not 100.5.
      if (!(v < outer)) return kSpinCannotEnlarge;
      v = std::min(v + pitch, outer);
    } else {
      // One pitch stays free to the partner: with that at 40 and pitch 1, a limit of 41.5 goes to
      // 41, and at 41 it stops.
      if (!(v > other + pitch)) return kSpinStopped;
      v = std::max(v - pitch, other + pitch);
    }
  } else {
    const double outer = Extent(which);
    if (up) {
      if (!(v < other - pitch)) return kSpinStopped;
      v = std::min(v + pitch, other - pitch);
    } else {
      if (!(v > outer)) return kSpinCannotEnlarge;
      v = std::max(v - pitch, outer);
    }
  }
  return kSpinMoved;
}

bool XyzCutModel::Snap(int which) {
  // A limit that is off stays at the extent, and a pitch of zero must not reach the division
  // below.
  if (!limitOn[which] || !(pitch > 0)) return false;
  const double before = limit[which];
  const double origin = IsX(which) ? originX : originY;
  const double outer = Extent(which);
  const double other = limit[Partner(which)];
  double v = before;
  if (IsMax(which)) {
    // Within bounds the value rounds to the nearest grid line counted from the work's origin, not
    // from zero: origin 10, pitch 0.5 and 12.3 give floor(4.6 + 0.5) = 5 steps, so 12.5.
    if (v > outer)
      v = outer;
    else if (v < other + pitch)
      v = other + pitch;
    else
      v = origin + std::floor((v - origin) / pitch + 0.5) * pitch;
  } else {
    if (v < outer)
      v = outer;
    else if (v > other - pitch)
      v = other - pitch;
    else
      v = origin + std::floor((v - origin) / pitch + 0.5) * pitch;
  }
  limit[which] = v;
  return v != before;
}

void XyzCutModel::Store() const {
  XyzCutSettings& s = gXyzCutSettings;
  s.zCut = zCut;
  s.zMinimum = zMinimum;
  s.cutToBottom = cutToBottom;
  s.bottomToMinimum = bottomToMinimum;
  // XyzLimit puts the maxima first and the stored box the minima, so the entries are mapped one by
  // one.
  s.crop[0] = limit[kLimitXMin];
  s.crop[1] = limit[kLimitYMin];
  s.crop[2] = limit[kLimitXMax];
  s.crop[3] = limit[kLimitYMax];
}

void ShowCannotEnlarge(WindowHandle owner) {
  MessageBox(owner, UiText("大きくすることは出来ません", "It cannot enlarge."), "KORVELMK2",
             kMbOk | kMbTopmost);
}

}  // namespace korvel
