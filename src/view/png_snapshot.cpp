/*
 * Packs a rectangle of 32-bit canvas pixels into 3-byte RGB rows and has libpng encode them into a
 * ReplacingFileWriter. SaveDcRectAsPng builds the rows and passes them to WritePngRgb, which opens
 * the writer, runs Encode and then commits on success or discards on failure. One PngSink on the
 * stack carries the writer and the jump target into the libpng callbacks, so it must outlive the
 * encoding.
 */
#include "view/png_snapshot.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <new>
#include <vector>

#include "platform/replacing_file.h"

namespace korvel {
namespace {

// libpng reports a failed write by jumping back here; nothing of ours with a
// destructor lives between the jump and its target.
struct PngSink {
  ReplacingFileWriter* writer;
  std::jmp_buf jump;
};

void OnPngError(png_structp png, png_const_charp) {
  auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
  // libpng requires that an error handler does not return; this jump ends in the setjmp branch of
  // Encode.
  std::longjmp(sink->jump, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void OnPngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  // png_error does not come back here, so the first failed write ends the encoding.
  if (!sink->writer->Write(data, length)) png_error(png, "write failed");
}

void OnPngFlush(png_structp) {}

// 1 when libpng encoded the whole image into the writer.
int Encode(PngSink* sink, const std::uint8_t* const* rows, int width, int height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, OnPngError, OnPngWarning);
  if (!png) return 0;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return 0;
  }
  // A jump from OnPngError arrives here with 1. png and info are not changed between setjmp and
  // the writing calls, so their values are still defined and both can be freed.
  if (setjmp(sink->jump)) {
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  png_set_write_fn(png, sink, OnPngWrite, OnPngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, const_cast<png_bytepp>(rows));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return 1;
}

}  // namespace

int WritePngRgb(const std::string& path, const std::uint8_t* const* rows, int width, int height) {
  if (!rows || width <= 0 || height <= 0) return 0;
  ReplacingFileWriter writer;
  if (!writer.Open(path)) return 0;
  PngSink sink{&writer, {}};
  if (!Encode(&sink, rows, width, height)) {
    writer.Discard();
    return 0;
  }
  return writer.Commit();
}

int SaveDcRectAsPng(const std::string& path, const Canvas& c, int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  std::vector<std::uint8_t> pixels;
  std::vector<const std::uint8_t*> rows;
  try {
    // The cast makes the whole product size_t: 40000 x 30000 x 3 bytes would overflow an int.
    pixels.assign(static_cast<std::size_t>(width) * height * 3, 0);
    rows.resize(height);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // Pixels of the rectangle outside the surface stay black.
  const long long x0 = std::max<long long>(x, 0);
  const long long x1 = std::min<long long>(static_cast<long long>(x) + width, c.width());
  const std::uint32_t* src = c.pixels();
  for (int row = 0; row < height; ++row) {
    std::uint8_t* out = pixels.data() + static_cast<std::size_t>(row) * width * 3;
    // Set before the row may be skipped, so a row outside the surface still has a valid pointer to
    // zeroed pixels.
    rows[row] = out;
    const long long sy = static_cast<long long>(y) + row;
    if (sy < 0 || sy >= c.height()) continue;
    const std::uint32_t* in = src + static_cast<std::size_t>(sy) * c.stride();
    for (long long sx = x0; sx < x1; ++sx) {
      const std::uint32_t p = in[sx];  // 0xFFRRGGBB
      // Offsets count from x, not x0: with x = -5 the first copied pixel is surface column 0 and
      // lands at byte 15, after five black pixels.
      std::uint8_t* o = out + 3 * (sx - x);
      o[0] = static_cast<std::uint8_t>(p >> 16);
      o[1] = static_cast<std::uint8_t>(p >> 8);
      o[2] = static_cast<std::uint8_t>(p);
    }
  }
  return WritePngRgb(path, rows.data(), width, height);
}

}  // namespace korvel
