// The tool display panel: the current tool as a scaled side view with its
// dimensions, and a strip of eleven magazine slots centred on the prepared
// tool, each with a small picture of its tool.  Drawn into a pixel surface of
// its own that stands for the tool display window's client area; the shell
// shows it in the window and sets the caption through hooks.
#pragma once

#include <array>
#include <string>

#include "platform/ui/canvas.h"

namespace korvel {

struct ToolRecord;
struct ToolLengthRecord;
struct ArborRecord;

inline constexpr int kToolDisplaySlots = 11;
inline constexpr int kToolFieldLabelCount = 19;

// ToolDisplayLayout: the picture, the slots in the order the strip numbers
// them (slot j shows magazine number prepared + j - 5), the arrow buttons.
struct ToolDisplayLayout {
  int width = 0, height = 0;  // the client area the layout was made from
  int slotPitch = 1;          // d
  int bandHalf = 0;           // b
  CanvasRect picture;
  CanvasRect slots[kToolDisplaySlots];
  CanvasRect forwardArrow;  // "\t>>\t", under slot 3
  CanvasRect backArrow;     // "\t<<\t", under slot 4
};

// What the painter reads of the window and keeps for it.
struct ToolDisplayState {
  Canvas canvas;  // the client area
  ToolDisplayLayout layout;
  int rowHeight = 15;      // field row height
  int fieldWidth = 80;     // field width
  double textScale = 1.0;  // the enlarge scale
  int alternateFont = 0;   // the enlarged label font
  int alternateFontHeight = 12;
  int pictureHeightMode = 0;  // ToolPictureHeightMode, 0-2
  // The magazine number slot 5 shows, and what each slot showed at the last
  // paint (0: nothing).
  int shownMagazine = 0;
  int slotNumbers[kToolDisplaySlots] = {};
  std::string caption;
};
extern ToolDisplayState gToolDisplay;

// The labels of the fields, four characters each; the message file puts
// English ones in place of some.
struct ToolFieldLabels {
  std::array<std::string, kToolFieldLabelCount> slots;
};
extern const ToolFieldLabels kDefaultToolFieldLabels;
extern ToolFieldLabels gToolFieldLabels;

// What the panel asks of the shell: show a part of the surface in the
// window, and set the window's caption.  Empty: nothing shown.
struct ToolDisplayHooks {
  void (*present)(const Canvas& surface, const CanvasRect& part) = nullptr;
  void (*setCaption)(const std::string& text) = nullptr;
};
extern ToolDisplayHooks gToolDisplayHooks;

// The layout of a client area of width x height; bandHalf below 0 takes
// height / 12 (the band of the creation is kept over an enlargement).
ToolDisplayLayout MakeToolDisplayLayout(int width, int height, int bandHalf = -1);
// Sizes the surface and lays it out.  0 when the memory is not there.
int ResizeToolDisplay(int width, int height, int bandHalf = -1);

// A magazine number wrapped into 1 .. highest; 0 when the table has none.
int WrapMagazineNumber(int number, int highest);

// Mode 1 or 3 also repaints the large picture and the fields.
void PaintToolDisplay(int mode);
void DrawToolSilhouette(Canvas& c, const CanvasRect& rect, int magazine, const ToolRecord& tool,
                        const ToolLengthRecord& length, const ArborRecord& arbor, float shift,
                        int pen);
void SetToolDisplayCaption(Canvas& c, const CanvasRect& rect, const ToolRecord& tool,
                           const ToolLengthRecord& length, const ArborRecord& arbor);
// Moves the field down one row and draws label and value in it.
void DrawToolDiameterField(Canvas& c, int label, CanvasRect& field, double value);

// Integer profile points (x right, y up, pixels) of the active tool's
// corner shapes; a point equal to its predecessor is dropped.  The count.
int BuildToolArcProfile(int type, int* count, CanvasPoint* points, double scale);
int BuildConcaveCornerProfile(double cornerRadius, int* count, CanvasPoint* points, double scale);
int BuildCornerArcProfile(double diameter, double radius, double height, int* count,
                          CanvasPoint* points, double scale);
int BuildConvexCornerProfile(double cornerRadius, int* count, CanvasPoint* points, double scale);
// Draws a profile mirrored left of the base point (last point first) or as
// it is right of it, joined from the pen's place.
void DrawProfileLeftHalf(Canvas& c, CanvasPoint base, int count, const CanvasPoint* points);
void DrawProfileRightHalf(Canvas& c, CanvasPoint base, int count, const CanvasPoint* points);

// The whole surface shown in the window.
void PresentToolDisplay(const CanvasRect* part = nullptr);

// The panel's text and fields at their normal size (not enlarged).
void SetToolDisplayNormalScale();
void ResetToolDisplay();

}  // namespace korvel
