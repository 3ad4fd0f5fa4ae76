#include "view/png_snapshot.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <vector>

#include "platform/ui/canvas.h"
#include "support/temp_dir.h"

namespace korvel::test {
namespace {

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

// Reads a PNG back with libpng as 8-bit RGB; false when it is not one.
bool ReadPng(const std::string& path, Image* out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  if (image.format != PNG_FORMAT_RGB) {
    png_image_free(&image);
    return false;
  }
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  out->rgb.resize(PNG_IMAGE_SIZE(image));
  const bool ok = png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

// A picture with every channel different, so that a swapped channel shows.
void Paint(Canvas& c) {
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) {
      c.FillRect({x, y, x + 1, y + 1}, static_cast<std::uint32_t>((x * 7) & 0xFF) |
                                           (static_cast<std::uint32_t>((y * 5) & 0xFF) << 8) |
                                           (static_cast<std::uint32_t>((x + y) & 0xFF) << 16));
    }
  }
}

bool NothingBesides(const std::string& folder, const std::string& name) {
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    if (e.path().filename() != name) return false;
  }
  return true;
}

TEST(PngSnapshot, TheFileHoldsTheRectangleOfTheSurface) {
  TempDir dir;
  Canvas c(900, 700);
  Paint(c);
  const std::string path = dir.File("view.png");
  ASSERT_EQ(SaveDcRectAsPng(path, c, 50, 40, 800, 600), 1);
  Image image;
  ASSERT_TRUE(ReadPng(path, &image));
  ASSERT_EQ(image.width, 800);
  ASSERT_EQ(image.height, 600);
  long wrong = 0;
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      const std::uint32_t colour = c.ColourAt(50 + x, 40 + y);  // 0x00BBGGRR
      const std::uint8_t* p = &image.rgb[(static_cast<std::size_t>(y) * 800 + x) * 3];
      wrong += p[0] != (colour & 0xFF) || p[1] != ((colour >> 8) & 0xFF) ||
               p[2] != ((colour >> 16) & 0xFF);
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_TRUE(NothingBesides(dir.path(), "view.png")) << "no temporary file is left";
}

TEST(PngSnapshot, PixelsBeyondTheSurfaceAreBlack) {
  TempDir dir;
  Canvas c(10, 10);
  c.FillRect(c.bounds(), 0xFFFFFF);
  const std::string path = dir.File("edge.png");
  ASSERT_EQ(SaveDcRectAsPng(path, c, 5, -2, 10, 6), 1);
  Image image;
  ASSERT_TRUE(ReadPng(path, &image));
  auto at = [&](int x, int y) { return image.rgb[(static_cast<std::size_t>(y) * 10 + x) * 3]; };
  EXPECT_EQ(at(0, 0), 0);  // above the surface
  EXPECT_EQ(at(0, 2), 255);
  EXPECT_EQ(at(4, 2), 255);
  EXPECT_EQ(at(5, 2), 0);  // right of it
}

TEST(PngSnapshot, AFileThatCannotBeCreatedGivesNothing) {
  TempDir dir;
  Canvas c(20, 20);
  EXPECT_EQ(SaveDcRectAsPng(dir.File("missing/folder/view.png"), c, 0, 0, 20, 20), 0);
  EXPECT_EQ(SaveDcRectAsPng(dir.path(), c, 0, 0, 20, 20), 0) << "a folder of that name";
  EXPECT_EQ(SaveDcRectAsPng(dir.File("empty.png"), c, 0, 0, 0, 20), 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// An error libpng raises while writing comes back as a failure, the
// process goes on and no file is left; an old file keeps its contents.
TEST(PngSnapshot, AnEncoderErrorReturnsAFailureAndKeepsTheOldFile) {
  TempDir dir;
  const std::string path = dir.Write("old.png", "old contents");
  std::vector<std::uint8_t> row(3 * 4, 0);
  const std::uint8_t* rows[1] = {row.data()};
  // Wider than libpng accepts: it reports an error from inside the write.
  EXPECT_EQ(WritePngRgb(path, rows, 2000000, 1), 0);
  EXPECT_EQ(ReadWholeFile(path), "old contents");
  EXPECT_TRUE(NothingBesides(dir.path(), "old.png"));
  EXPECT_EQ(WritePngRgb(path, rows, 4, 1), 1);
  Image image;
  EXPECT_TRUE(ReadPng(path, &image));
  EXPECT_EQ(image.width, 4);
}

// A disk that fills up while the image is written: the largest file the
// process may write is cut below the image's size.
TEST(PngSnapshot, AFullDiskReturnsAFailureWithNoFileLeft) {
  TempDir dir;
  Canvas c(400, 300);
  Paint(c);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int result = SaveDcRectAsPng(dir.File("full.png"), c, 0, 0, 400, 300);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace korvel::test
