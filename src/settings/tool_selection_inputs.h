// What the tool selection and the tool table reader read of the machine
// definition, the [Define] and colour settings and the run state.
//
// Stand-in while those readers are built elsewhere: the machine part repeats
// the machine reader's declarations word for word (drop it for
// settings/machine_reader.h when both are joined), and so do the polynomial
// solvers (for settings/geometry.h); the settings part is a small group of
// its own whose fields map one to one onto the [Define] and colour settings
// named in each comment.
#pragma once

#include <cstdint>
#include <string>

namespace korvel {

// ---- machine definition (same names and layout as the machine reader) ----
inline constexpr int kMaxMachineNameLength = 255;
inline constexpr int kAttachmentRecordCount = 11;  // attachment numbers 0..10
inline constexpr int kMaxAttachmentLines = 10;
inline constexpr int kMaxAttachmentSquares = 5;

enum : int { kAtcDirect = 1, kAtcWait = 2, kAtcWait2 = 3 };

struct MachineSettings {
  std::string machineName;
  std::int32_t atcType = kAtcDirect;
  std::int32_t tWordSplit = 0;
  std::int32_t tWordSplitDigits = 0;
  float toolChangeTime = 1.0f;
  float axisRapidRates[3] = {10000.0f, 10000.0f, 10000.0f};
  float axisRapidAccelerations[3] = {0.1f, 0.1f, 0.1f};
  float axisMaxFeedrates[3] = {10000.0f, 10000.0f, 10000.0f};
  float axisAccelerations[3] = {0.3f, 0.3f, 0.3f};
  std::int32_t initialAttachment = 0;
  std::int32_t syncGetPutEnabled = 0;
};
extern MachineSettings gMachineSettings;

struct AttachmentRecord {
  std::int64_t defined = 0;
  std::int32_t squareCount = 0;
  float widths[kMaxAttachmentSquares] = {};
  float heights[kMaxAttachmentSquares] = {};
};

struct AttachmentTable {
  AttachmentRecord records[kAttachmentRecordCount];
  std::int32_t attachmentCount = 0;
};
extern AttachmentTable gAttachmentTable;

// The attachment mounted on the current tool (ActiveAttachment).
extern AttachmentRecord gActiveAttachment;

// The record of the selected attachment, or none when initialAttachment lies
// outside the table.
const AttachmentRecord* SelectedAttachment();

// ---- settings read by the selection and the tool table reader ----
enum ClearanceMode : int { kClearanceNo = 0, kClearanceYes = 1, kClearanceFixed = 2 };

enum ToolBasePoint : int {
  kBaseBottom = 0,
  kBaseBallCenter = 1,
  kBaseFCenter = 2,
  kBaseRHeight = 3,
  kBaseLengthTop = 4,
  kBaseArborTop = 5,
};

struct ToolSelectionSettings {
  int toolDisplay = 1;                     // [Define] TOOL DISPLAY
  int toolClearanceMode = kClearanceNo;    // [Define] TOOL CLEARANCE
  double toolClearance = 0;                //   its number in fixed mode
  int arborClearanceMode = kClearanceNo;   // [Define] ARBOR CLEARANCE
  double arborClearance = 0;               //   its number in fixed mode
  int lengthType = 1;                      // [Define] LENGTH TYPE: 1 .. 4
  int arborCheckMode = 3;                  // ArborCheckMode (INTERFERENCE and ARBOR CHECK)
  int toolBasePoint = kBaseBottom;         // [Define] TOOL BASE POINT
  int toolTopColorMode = 1;                // TOOL-TOP COLOR MODE: 0 PEN, 1 SPECIFIED
  std::uint32_t penColours[16] = {};       // ActiveColors slots 0 .. 15 (work, pens 1 .. 15)
  std::uint32_t toolTopColour = 0x8000FF;  // ActiveColors TOOL-TOP, (255,0,128)
  // Written by the selection: ActiveColors' slot of the current tool's pen.
  std::uint32_t activePenColour = 0;
  double gridPitch = 0;  // GridPitch of the work grid
};
extern ToolSelectionSettings gToolSelectionSettings;

// ---- polynomial solvers (same names and contracts as the geometry helpers) ----
// Complex numbers are (real, imaginary) pairs; roots are written as
// consecutive pairs.  A zero leading coefficient hands the work to the next
// lower degree, which writes only its own leading entries.
void ComplexSqrt(const double z[2], double out[2]);
void SolveQuadratic(double a, double b, double c, double roots[4]);
void SolveCubic(double a, double b, double c, double d, double roots[6]);
void SolveQuartic(double a, double b, double c, double d, double e, double roots[8]);

// Program start values of both groups.
void ResetToolSelectionInputs();

}  // namespace korvel
