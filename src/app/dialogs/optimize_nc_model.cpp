/*
 * Holds the optimise dialog's choices and the rules between them. Click turns a control id into a
 * value by its place in the id tables, after Enabled has ruled out controls that cannot be used
 * now. The settings are written in CommitOptimizeNc alone, so the previews show names for choices
 * not yet stored.
 */
#include "app/dialogs/optimize_nc_model.h"

#include <algorithm>
#include <iterator>

#include "nc/cut_data_writer.h"
#include "nc/optimized_nc_writer.h"
#include "settings/ini/startup_settings.h"

namespace korvel {

namespace {

template <std::size_t N>
int IndexOf(const int (&ids)[N], int id) {
  // The place in the table is the setting's value: 1057 is third in kOptAirIds and gives 2.
  const auto* it = std::find(std::begin(ids), std::end(ids), id);
  return it == std::end(ids) ? -1 : static_cast<int>(it - std::begin(ids));
}

// What concerns only the optimised program.
bool OptNcOnly(int id) {
  return id == kIdEscapeHeight || id == kIdEscapeLabel || id == kIdOptNcName ||
         id == kIdOptNcAutoName || IndexOf(kOptCutIds, id) >= 0 || IndexOf(kOptAirIds, id) >= 0;
}

}  // namespace

OptimizeNcModel OptimizeNcModel::FromSettings() {
  const OptimizeSettings& s = gOptimizeSettings;
  return {s.optCut,          s.optAirCut, s.escapeHeight, s.cutData,
          s.cutDataNameMode, s.optNc,     s.optNcNameMode};
}

bool OptimizeNcModel::Enabled(int id) const {
  // With cutData at 0, button 1070 is refused, and with optNc at 0, button 1067 is; once one
  // output is off, a click cannot turn off the other.
  if (cutData == 0 && (id == kOptNcIds[0] || id == kIdCutDataName || id == kIdCutDataAutoName))
    return false;
  if (optNc == 0 && (id == kCutDataIds[0] || OptNcOnly(id))) return false;
  return true;
}

void OptimizeNcModel::Click(int id) {
  if (!Enabled(id)) return;
  // The id tables do not overlap, so at most one of these lines acts.
  if (int k = IndexOf(kOptCutIds, id); k >= 0) optCut = k;
  if (int k = IndexOf(kOptAirIds, id); k >= 0) optAirCut = k;
  if (int k = IndexOf(kCutDataIds, id); k >= 0) cutData = k;
  if (int k = IndexOf(kOptNcIds, id); k >= 0) optNc = k;
  if (id == kIdCutDataAutoName) cutDataNameMode = cutDataNameMode ? 0 : 1;
  if (id == kIdOptNcAutoName) optNcNameMode = optNcNameMode ? 0 : 1;
}

std::string OptimizeNcModel::CutDataNamePreview() const {
  return MakeCutDataFileName(cutDataNameMode, cutData);
}

std::string OptimizeNcModel::OptNcNamePreview() const {
  return MakeOptNcFileName(optNcNameMode);
}

void CommitOptimizeNc(const OptimizeNcModel& m) {
  OptimizeSettings& s = gOptimizeSettings;
  s.optCut = m.optCut;
  s.optAirCut = m.optAirCut;
  s.escapeHeight = m.escapeHeight;
  s.cutData = m.cutData;
  s.cutDataNameMode = m.cutDataNameMode;
  s.optNc = m.optNc;
  s.optNcNameMode = m.optNcNameMode;
}

}  // namespace korvel
