// The words of a block that change the coordinate system or write controller
// memory, as the parser meets them: work coordinate selection, G10 offset
// writes, G52 local shifts, G53 machine coordinates, mirror words and the OSP
// work selection.  What happens after the last word of such a block belongs
// to the block end.
#pragma once

namespace korvel {

// G54-G59 (index 1-6) and G54.1 P (7 and up): selects the entry and
// re-expresses the resting tool in the new system.  Entries outside the
// table are ignored.
void SelectWorkCoordinate(int index);

// G10 L2: one axis of work offset entry number (0 the external offset).
void WriteWorkOffsetWord(int number, int axis, double value);
// G10 R: the tool offset tables chosen by TOOL OFFSET MEMORY and L.
void WriteToolOffsetWord(int number, int l, double value);

// G52: the local shift of the current work coordinate entry on one axis.
void WriteLocalShiftWord(int axis, double value);

// G51.1 (set) and G50.1 (clear): one mirrored axis and its centre.
void WriteMirrorWord(int axis, double value, bool set);

// OSP G15 H: the entry alone becomes the origin, the tool stays put.
void SelectOspWorkEntry(int entry);

}  // namespace korvel
