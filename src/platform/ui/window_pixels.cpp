// Pixels: what the program draws is presented into a window's client image
// and read back from it, and goes to and from the clipboard.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>

#include "platform/ui/window.h"
#include "platform/ui/window_internal.h"

namespace korvel {

using namespace window_detail;

// --- Pixels -------------------------------------------------------------------------

void PresentPixels(WindowHandle h, const PixelView& buffer, int destX, int destY,
                   const Rect* part) {
  WindowObject* w = FindAlive(h);
  if (!w || !w->client || !buffer.pixels || buffer.width <= 0 || buffer.height <= 0) return;
  // The part is in buffer coordinates and keeps its offset: buffer pixel (x, y) lands at (destX +
  // x, destY + y), so a part starting at column 5 with destX 20 is drawn from column 25.
  Rect src = part ? *part : Rect{0, 0, buffer.width, buffer.height};
  src.left = std::max(src.left, 0);
  src.top = std::max(src.top, 0);
  src.right = std::min(src.right, buffer.width);
  src.bottom = std::min(src.bottom, buffer.height);
  QImage& img = w->presented;
  // Clip to the client image.
  if (destX + src.left < 0) src.left = -destX;
  if (destY + src.top < 0) src.top = -destY;
  // With destX -10, a buffer 100 wide and an image 80 wide, left becomes 10 and right min(100, 80
  // + 10) = 90: 80 pixels, filling columns 0 to 79.
  src.right = std::min(src.right, img.width() - destX);
  src.bottom = std::min(src.bottom, img.height() - destY);
  if (src.right <= src.left || src.bottom <= src.top) return;
  // The stride counts pixels, not bytes; zero or less means rows packed at the buffer's width.
  int stride = buffer.stride > 0 ? buffer.stride : buffer.width;
  for (int y = src.top; y < src.bottom; ++y) {
    const std::uint32_t* from = buffer.pixels + static_cast<std::ptrdiff_t>(y) * stride + src.left;
    auto* to = reinterpret_cast<std::uint32_t*>(img.scanLine(y + destY)) + destX + src.left;
    std::copy(from, from + (src.right - src.left), to);
  }
  // During a paint no update is requested, since that would schedule another paint.
  if (!w->inPaint) {
    w->presentedOnly = true;
    w->client->update(destX + src.left, destY + src.top, src.Width(), src.Height());
  }
}

std::uint32_t PresentedPixel(WindowHandle h, int x, int y) {
  WindowObject* w = FindAlive(h);
  // An image not yet allocated has width 0, so it fails this test too; the 0 returned can't be
  // told from a pixel whose value is 0.
  if (!w || x < 0 || y < 0 || x >= w->presented.width() || y >= w->presented.height()) return 0;
  return reinterpret_cast<const std::uint32_t*>(w->presented.constScanLine(y))[x];
}

// --- The clipboard -----------------------------------------------------------------

bool SetClipboardImage(const PixelView& buffer, const Rect& part) {
  // A windowless layer has only the core application, and the clipboard needs the GUI one.
  if (!gStarted.load() || gWindowless || !buffer.pixels) return false;
  Rect r{std::max(part.left, 0), std::max(part.top, 0), std::min(part.right, buffer.width),
         std::min(part.bottom, buffer.height)};
  // A part wholly outside the buffer comes out of the clipping with a zero or negative size.
  if (r.Width() <= 0 || r.Height() <= 0) return false;
  const int stride = buffer.stride > 0 ? buffer.stride : buffer.width;
  QImage image(r.Width(), r.Height(), QImage::Format_RGB32);
  for (int y = 0; y < r.Height(); ++y) {
    const std::uint32_t* from =
        buffer.pixels + static_cast<std::ptrdiff_t>(r.top + y) * stride + r.left;
    // Rows are copied into the image's own memory, so the caller's buffer need not outlive the
    // call.
    std::copy(from, from + r.Width(), reinterpret_cast<std::uint32_t*>(image.scanLine(y)));
  }
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  clipboard->setImage(image);
  return true;
}

bool GetClipboardImage(std::vector<std::uint32_t>* pixels, int* width, int* height) {
  if (!gStarted.load() || gWindowless) return false;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  QImage image = clipboard->image();
  if (image.isNull()) return false;
  // Clipboard images come in any format; converting gives the 32 bits per pixel that the row copy
  // below relies on.
  image = image.convertToFormat(QImage::Format_RGB32);
  if (width) *width = image.width();
  if (height) *height = image.height();
  if (pixels) {
    // The result is packed: row y starts at y * width, with no padding. Failures return earlier
    // and leave the outputs untouched.
    pixels->resize(static_cast<std::size_t>(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
      std::copy(row, row + image.width(),
                pixels->begin() + static_cast<std::ptrdiff_t>(y) * image.width());
    }
  }
  return true;
}

}  // namespace korvel
