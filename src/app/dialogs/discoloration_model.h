// The discoloration dialog: three nested height bands shown in their own
// colours.
#pragma once

#include "settings/services/view_services.h"

namespace korvel {

// Per band: its check box, upper and lower edits, and the buttons that fill
// them from the picked point.
struct BandControls {
  int check, upper, lower, fillUpper, fillLower;
};
inline constexpr BandControls kBandControls[3] = {
    {1017, 1019, 1018, 1169, 1170}, {1020, 1021, 1022, 1171, 1172}, {1023, 1024, 1025, 1173, 1174}};

struct DiscolorationModel {
  HeightColourBand bands[3];

  static DiscolorationModel FromSettings();
  bool On(int band) const { return bands[band].mode != 0; }
  // A band's box can change only while the bands around it allow: band 1
  // while band 2 is off, band 2 while band 1 is on and band 3 off, band 3
  // while band 2 is on.
  bool CheckEnabled(int band) const;
  // Its fields and buttons while the band is on.
  bool FieldsEnabled(int band) const { return On(band); }
  // A click on a box the nesting does not allow changes nothing.
  void Flip(int band);
  // The band count: the highest band that is on.
  int Count() const;
};

void CommitDiscoloration(const DiscolorationModel& model);

}  // namespace korvel
