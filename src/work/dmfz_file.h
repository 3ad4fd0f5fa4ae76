// Compressed work files (DMFZ): a whole DMF file passed through the
// compression service.  The work is never compressed in memory: a save
// writes a DMF into a private temporary file and compresses that into the
// target; a load decompresses into the temporary file and reads it as a DMF.
#pragma once

#include <string_view>

namespace korvel {

// The DMF save of the save command: a name ending in ".DMFZ" (any case) is
// compressed, any other is written as a plain DMF.  Gives WriteDmfFile's
// result (1, 0, -9), or -2 when the compression failed; failures are shown
// ("Write Error" / "Disk Over?", "Please close some applications and try
// again!" / "Resource Over!") and the old file stays.
int SaveDmfOrDmfzWork(std::string_view path);

// The load of a name ending in ".DMF" or ".DMFZ": a file that starts with
// 0x0A is decompressed and read, whatever its name; a plain file named
// ".DMFZ" is refused with "Broken Data?".  1 when the work was loaded; 0 or
// -9 (memory) otherwise, with the reason shown and, where the file was
// refused before the grid was known, the work as it was.
int LoadDmfOrDmfzWork(std::string_view path);

}  // namespace korvel
