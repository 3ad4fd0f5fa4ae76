// How far from the tool point a cutting step can reach the material.
#pragma once

namespace korvel {

// Radius of the part of the assembly that can reach the material at tool
// point height z0: the attachment square or holder step reaching below the
// work top when the holder is checked, else the shank (the cleared cutter
// under the clearance test when the cutter is as wide as the shank).
// uncheckedRadius is the tool's own reach when the holder is not checked.
double AssemblyFootprintRadius(double z0, bool clearance, double uncheckedRadius);

}  // namespace korvel
