/*
 * Each function tests its own pointer in the shared gViewHooks table and calls through it, so
 * hooks can be installed singly and in any order. A request that finds a null pointer is dropped,
 * not queued, so a hook installed later never learns of it. The two functions that answer through
 * pointers write zeros instead.
 */
#include "settings/view_services.h"

namespace korvel {

ViewHooks gViewHooks;

// The null tests on px and py belong to the fallback alone; an installed hook gets both pointers
// exactly as the caller passed them.
void ProjectToScreen(double x, double y, double z, std::int16_t* px, std::int16_t* py) {
  if (gViewHooks.projectToScreen) {
    gViewHooks.projectToScreen(x, y, z, px, py);
    return;
  }
  if (px) *px = 0;
  if (py) *py = 0;
}

void RedrawDamagedRegion() {
  if (gViewHooks.redrawDamagedRegion) gViewHooks.redrawDamagedRegion();
}

void AllocToolMesh() {
  if (gViewHooks.allocToolMesh) gViewHooks.allocToolMesh();
}

void BuildToolDisplayProfile(const ArborRecord& arbor) {
  if (gViewHooks.buildToolDisplayProfile) gViewHooks.buildToolDisplayProfile(arbor);
}

void RenewToolTopPen(std::uint32_t colour) {
  if (gViewHooks.renewToolTopPen) gViewHooks.renewToolTopPen(colour);
}

void RedrawToolOverlay(double x, double y, double z) {
  if (gViewHooks.redrawToolOverlay) gViewHooks.redrawToolOverlay(x, y, z);
}

void DrawInfoPanel() {
  if (gViewHooks.drawInfoPanel) gViewHooks.drawInfoPanel();
}

void ShowWorkSizeFields() {
  if (gViewHooks.showWorkSizeFields) gViewHooks.showWorkSizeFields();
}

void ShowStrokePointFields() {
  if (gViewHooks.showStrokePointFields) gViewHooks.showStrokePointFields();
}

void UpdateDisplayStep(int flag) {
  if (gViewHooks.updateDisplayStep) gViewHooks.updateDisplayStep(flag);
}

void CenterViewOnWork() {
  if (gViewHooks.centerViewOnWork) gViewHooks.centerViewOnWork();
}

void GetViewCentre(double* x, double* y, double* z) {
  if (gViewHooks.getViewCentre) {
    gViewHooks.getViewCentre(x, y, z);
    return;
  }
  if (x) *x = 0;
  if (y) *y = 0;
  if (z) *z = 0;
}

void SetEyeDistance(double distance) {
  if (gViewHooks.setEyeDistance) gViewHooks.setEyeDistance(distance);
}

void ResetHeightColourBands(float lower, float upper) {
  if (gViewHooks.resetHeightColourBands) gViewHooks.resetHeightColourBands(lower, upper);
}

void SetToolDisplayViewMode(int mode) {
  if (gViewHooks.setToolDisplayViewMode) gViewHooks.setToolDisplayViewMode(mode);
}

// A fresh ViewHooks has null in every member, so one assignment detaches the whole view.
void ResetViewServices() { gViewHooks = ViewHooks{}; }

}  // namespace korvel
