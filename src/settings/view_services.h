// What settings and work ask of the work view: the projection of model points
// to view pixels, the partial redraw after cuts, the tool drawing and panel
// refreshes.  The view fills gViewHooks at start-up; tests fill it with
// recorders.  An empty hook draws nothing.
#pragma once

#include <cstdint>

#include "settings/tool_table.h"

namespace korvel {

struct ViewHooks {
  // A point relative to the WorkBox origin to its view pixel.  Called per
  // node by the cutting kernels: keep it cheap.
  void (*projectToScreen)(double x, double y, double z, std::int16_t* px,
                          std::int16_t* py) = nullptr;
  void (*redrawDamagedRegion)() = nullptr;
  void (*allocToolMesh)() = nullptr;
  void (*buildToolDisplayProfile)(const ArborRecord& arbor) = nullptr;
  // Renews the tool-top pen when its colour differs (only when one exists).
  void (*renewToolTopPen)(std::uint32_t colour) = nullptr;
  void (*redrawToolOverlay)(double x, double y, double z) = nullptr;
  void (*drawInfoPanel)() = nullptr;
  void (*showWorkSizeFields)() = nullptr;
  void (*showStrokePointFields)() = nullptr;
  void (*updateDisplayStep)(int flag) = nullptr;
  void (*centerViewOnWork)() = nullptr;
  // The view centre of ViewState (X, Y relative to the work origin, Z).
  void (*getViewCentre)(double* x, double* y, double* z) = nullptr;
  // The perspective eye distance of ViewState.
  void (*setEyeDistance)(double distance) = nullptr;
  // Gives every height colour band of mode 0 these limits.
  void (*resetHeightColourBands)(float lower, float upper) = nullptr;
  // Sets the tool display's view mode (0 after every tool table read).
  void (*setToolDisplayViewMode)(int mode) = nullptr;
};

extern ViewHooks gViewHooks;

void ProjectToScreen(double x, double y, double z, std::int16_t* px, std::int16_t* py);
void RedrawDamagedRegion();
void AllocToolMesh();
void BuildToolDisplayProfile(const ArborRecord& arbor);
void RenewToolTopPen(std::uint32_t colour);
void RedrawToolOverlay(double x, double y, double z);
void DrawInfoPanel();
void ShowWorkSizeFields();
void ShowStrokePointFields();
void UpdateDisplayStep(int flag);
void CenterViewOnWork();
void GetViewCentre(double* x, double* y, double* z);
void SetEyeDistance(double distance);
void ResetHeightColourBands(float lower, float upper);
void SetToolDisplayViewMode(int mode);

void ResetViewServices();

}  // namespace korvel
