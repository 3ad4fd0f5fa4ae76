/*
 * Ties the dialog's controls to slots of the edit colour table and carries colours and modes
 * between the settings and the model. Opening copies the active table through gEditColors into the
 * model, and committing goes back through gEditColors and ApplyColorChanges. One table of entries
 * serves both the display and the lookup of a clicked control.
 */
#include "app/dialogs/color_setting_model.h"

namespace korvel {

// Rows are found by id and name their own slot, so their order is free. Pen n uses kEditPen1 + n -
// 1: pen 4 is kEditPen1 + 3 with button 1047 and swatch 1040. If there were fewer rows than
// kColorEntryCount, the rest would be zeroed, with slot 0 and null labels.
const ColorEntryControl kColorEntryControls[kColorEntryCount] = {
    {kEditWork, 1023, 1027, "← 被切削材(&W)", "<- Work(&W)"},
    {kEditPen1 + 0, 1020, 1030, "← ペン1(&1)", "<- Pen1(&1)"},
    {kEditPen1 + 1, 1021, 1031, "← ペン2(&2)", "<- Pen2(&2)"},
    {kEditPen1 + 2, 1022, 1032, "← ペン3(&3)", "<- Pen3(&3)"},
    {kEditPen1 + 3, 1047, 1040, "← ペン4(&4)", "<- Pen4(&4)"},
    {kEditPen1 + 4, 1044, 1041, "← ペン5(&5)", "<- Pen5(&5)"},
    {kEditPen1 + 5, 1045, 1042, "← ペン6(&6)", "<- Pen6(&6)"},
    {kEditPen1 + 6, 1046, 1043, "← ペン7(&7)", "<- Pen7(&7)"},
    {kEditPen1 + 7, 1068, 1069, "← ペン8(&8)", "<- Pen8(&8)"},
    {kEditPen1 + 8, 1070, 1071, "← ペン9(&9)", "<- Pen9(&9)"},
    {kEditPen1 + 9, 1072, 1073, "← ペン10", "<- Pen10"},
    {kEditPen1 + 10, 1074, 1075, "← ペン11", "<- Pen11"},
    {kEditPen1 + 11, 1076, 1077, "← ペン12", "<- Pen12"},
    {kEditPen1 + 12, 1078, 1079, "← ペン13", "<- Pen13"},
    {kEditPen1 + 13, 1080, 1081, "← ペン14", "<- Pen14"},
    {kEditPen1 + 14, 1084, 1085, "← ペン15", "<- Pen15"},
    {kEditUpCut, 1038, 1035, "← ｱｯﾌﾟｶｯﾄ部(&U)", "<- Up-Cut(&U)"},
    {kEditDownCut, 1039, 1036, "← ﾀﾞｳﾝｶｯﾄ部(&D)", "<- Down-Cut(&D)"},
    {kEditVerticalCut, 1037, 1034, "← 垂直加工部(&V)", "<- Vertical-Cut(&V)"},
    {kEditUser, 1082, 1083, "← ユーザー指定", "<- User-Color"},
    {kEditPenki, 1025, 1029, "← ペンキ(&P)", "<- Penki(&P)"},
    {kEditChange1, 1024, 1028, "← 変色域1(&Q)", "<- Changing1"},
    {kEditChange2, 1086, 1087, "← 変色域2", "<- Changing2"},
    {kEditChange3, 1088, 1089, "← 変色域3", "<- Changing3"},
    {kEditToolTop, 1049, 1048, "← 工具有効刃(&T)", "<- Tool-Top(&T)"},
    {kEditToolSide, 1053, 1052, "← 工具無効部(&S)", "<- Tool-Side(&S)"},
    {kEditArbor, 1051, 1050, "← 工具保持具(&H)", "<- Arbor(&H)"},
    {kEditAttachment, 1055, 1054, "← アタッチメント(&A)", "<- Attachment(&A)"},
    {kEditTopPath, 1061, 1059, "← 先端パス(&I)", "<- Top Path(&I)"},
    {kEditControlPath, 1063, 1062, "← 制御点パス(&J)", "<- Control Path(&J)"},
    {kEditCutPath, 1065, 1064, "← 加工時パス(&K)", "<- Cut Path(&K)"},
    {kEditConstruction, 1067, 1066, "← パス構成点(&C)", "<- Construction(&C)"},
    {kEditPlus, 1058, 1056, "← 差分+側(&+)", "<- PLUS(&+)"},
    {kEditMinus, 1060, 1057, "← 差分-側(&-)", "<- MINUS(&-)"},
    {kEditBackground, 1026, 1033, "← 背景(&B)", "<- Background(&B)"},
};

ColorSettingModel ColorSettingModel::FromActive() {
  // Refreshes the shared edit table first; without this the model would copy whatever gEditColors
  // last held.
  CopyActiveColorsToEdit();
  ColorSettingModel m;
  m.colors = gEditColors;
  m.topPathColorMode = gColorModes.topPathColorMode;
  m.toolTopColorMode = gColorModes.toolTopColorMode;
  return m;
}

bool ColorSettingModel::EntryEnabled(int editSlot) const {
  if (editSlot == kEditTopPath) return topPathColorMode == 1;
  if (editSlot == kEditToolTop) return toolTopColorMode == 1;
  return true;
}

// Button and swatch lead to the same slot: 1023 and 1027 both give kEditWork. Slot numbers index
// the table, so a miss is -1 and not 0.
int ColorEntryOfControl(int controlId) {
  for (const auto& e : kColorEntryControls)
    if (e.buttonId == controlId || e.swatchId == controlId) return e.editSlot;
  return -1;
}

void CommitColorSettings(const ColorSettingModel& model, ColorRebuildLog* log) {
  // ApplyColorChanges is not passed the colours, so they must be in gEditColors before the call.
  gEditColors = model.colors;
  ApplyColorChanges(log);
  gColorModes.topPathColorMode = model.topPathColorMode;
  // The pen is renewed only when the mode really changes. The new mode is stored before the call
  // because RenewToolTopPenInForce is not passed it.
  if (gColorModes.toolTopColorMode != model.toolTopColorMode) {
    gColorModes.toolTopColorMode = model.toolTopColorMode;
    RenewToolTopPenInForce(log);
  }
}

}  // namespace korvel
