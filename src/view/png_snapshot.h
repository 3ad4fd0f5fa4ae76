// A rectangle of a drawing surface saved as an 8-bit RGB PNG file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/canvas.h"

namespace korvel {

// Copies the rectangle (clipped to the surface) and writes it.  1 when the
// file holds the whole image; 0 when it cannot be created or written (the
// old file, if any, is left as it was).
int SaveDcRectAsPng(const std::string& path, const Canvas& context, int x, int y, int width,
                    int height);
// Writes height rows of width RGB pixels (3 bytes each, red first).  Goes
// through a temporary file in the target's folder renamed over the target
// when complete; a failed write (a full disk) gives 0 and leaves no file
// behind.
int WritePngRgb(const std::string& path, const std::uint8_t* const* rows, int width, int height);

}  // namespace korvel
