#include "work/rotated_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/compression.h"
#include "platform/termination.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/shell_services.h"
#include "settings/tools/active_tool.h"
#include "settings/tools/tool_table.h"
#include "work/dmf_file.h"
#include "work/model_rotation.h"
#include "work/work_file_common.h"
#include "work/work_model.h"

namespace korvel {

RotatedSourceGrid gRotatedSourceGrid;

namespace {

float Decode(const std::uint8_t* p, const RotatedSourceGrid& s) {
  return s.scaled ? DecodeDmfHeight(GetLeInt32(p), s.scale) : GetLeFloat(p);
}

// The one height of a flat file, a node without material standing at the
// lowest Z.
bool ReadFlatHeight(std::FILE* stream, const RotatedSourceGrid& s, float* h) {
  std::uint8_t v[4];
  if (std::fread(v, 1, 4, stream) != 4) return false;
  *h = Decode(v, s);
  if (!(*h > kNoMaterial)) *h = s.lowestZ;
  return true;
}

// Reads one row of a file that is not flat, with nodes without material
// standing at the lowest Z.
bool ReadRow(std::FILE* stream, const RotatedSourceGrid& s, std::vector<std::uint8_t>& bytes,
             std::vector<float>& row) {
  const std::size_t nx = static_cast<std::size_t>(s.nx);
  row.resize(nx);
  bytes.resize(nx * 4);
  if (std::fread(bytes.data(), 1, bytes.size(), stream) != bytes.size()) return false;
  for (std::size_t i = 0; i < nx; ++i) {
    float h = Decode(bytes.data() + 4 * i, s);
    row[i] = h > kNoMaterial ? h : s.lowestZ;
  }
  return true;
}

struct Box {
  double lo[3] = {9999999, 9999999, 9999999};
  double hi[3] = {-9999999, -9999999, -9999999};
  // Adds the point turned, and gives it turned.
  void Add(double x, double y, double z, double* turned = nullptr) {
    double p[3] = {x, y, z};
    RotatePointAboutAxis(p);
    for (int i = 0; i < 3; ++i) {
      lo[i] = std::min(lo[i], p[i]);
      hi[i] = std::max(hi[i], p[i]);
    }
    if (turned) std::copy(p, p + 3, turned);
  }
};

// The grid lines the body pass may cross for each node of the work it
// makes, beyond a floor that no real file comes near: a surface that folds
// back and forth under the turn crosses the same lines again and again, at a
// cost that the work it makes does not bound.
constexpr double kCrossingsPerNode = 64;
constexpr double kCrossingsFloor = 1 << 24;

// Rasterises the step from (uA, zA) to (uB, zB) into the line of heights at
// the pitch, keeping the higher value.
void RasteriseStep(double uA, double zA, double uB, double zB, double p, float* line,
                   std::int32_t count, std::int64_t stride) {
  if (!(uB > uA)) return;
  const double kFirst = std::max(0.0, std::floor(uA / p));
  const double kLast = std::min(static_cast<double>(count - 1), std::floor(uB / p));
  for (double kd = kFirst; kd <= kLast; kd += 1) {
    const double x = kd * p;
    if (x < uA || x > uB) continue;
    const float z = static_cast<float>(zA + (zB - zA) * (x - uA) / (uB - uA));
    float& h = line[static_cast<std::int64_t>(kd) * stride];
    if (z > h) h = z;
  }
}

bool InsideSourcePlan(const RotatedSourceGrid& s, double x, double y) {
  const double fx = (x - s.origin[0]) / s.pitch, fy = (y - s.origin[1]) / s.pitch;
  return fx >= 0 && fy >= 0 && fx <= s.nx - 1 && fy <= s.ny - 1;
}

// The height of the file's surface at (x, y) of the file's grid, by two
// triangles per cell; false outside it.
bool SampleSurface(const std::vector<float>& m, const RotatedSourceGrid& s, double x, double y,
                   float* out) {
  const double p = s.pitch;
  if (!InsideSourcePlan(s, x, y)) return false;
  const double fx = (x - s.origin[0]) / p, fy = (y - s.origin[1]) / p;
  const std::int32_t c = std::min(static_cast<std::int32_t>(fx), s.nx - 2);
  const std::int32_t r = std::min(static_cast<std::int32_t>(fy), s.ny - 2);
  const double dx = fx - c, dy = fy - r;
  const std::size_t nx = static_cast<std::size_t>(s.nx);
  const float m00 = m[r * nx + c], m10 = m[r * nx + c + 1];
  const float m01 = m[(r + 1) * nx + c], m11 = m[(r + 1) * nx + c + 1];
  if (dx + dy <= 1) {
    *out = static_cast<float>(m00 + (m10 - m00) * dx + (m01 - m00) * dy);
  } else {
    *out = static_cast<float>(m11 + (m11 - m01) * (dx - 1) + (m11 - m10) * (dy - 1));
  }
  return true;
}

// A load asked to end gives up at its next row.
bool Stopped(DmfFile& f) {
  if (!TerminationRequested()) return false;
  f.problem = kLoadStoppedProblem;
  return true;
}

}  // namespace

int ReadRotatedDmfHeader(DmfFile& f) {
  double origin[3];
  std::int32_t nx = 0, ny = 0;
  if (!ReadDmfHeader(f, origin, &nx, &ny)) return 0;
  const DmfLayout& l = f.layout;
  RotatedSourceGrid s;
  s.nx = nx;
  s.ny = ny;
  s.flat = l.flatFlag == 1 ? 1 : 0;
  s.origin[0] = origin[0];
  s.origin[1] = origin[1];
  s.pitch = l.pitch;
  s.scaled = l.scale != 0 ? 1 : 0;
  s.scale = s.scaled ? static_cast<float>(l.scale) : gDmfFileState.heightScale;
  std::FILE* stream = f.stream.get();
  std::uint8_t trailer[kDmfTrailerSize];
  if (fseeko(stream, static_cast<off_t>(l.fileSize - kDmfTrailerSize), SEEK_SET) != 0 ||
      std::fread(trailer, 1, sizeof trailer, stream) != sizeof trailer ||
      fseeko(stream, static_cast<off_t>(kDmfHeaderSize), SEEK_SET) != 0) {
    f.problem = "The work file cannot be read.";
    return 0;
  }
  s.lowestZ = Decode(trailer + 8, s);

  const double p = s.pitch;
  const double x0 = origin[0], y0 = origin[1];
  const double x1 = x0 + (nx - 1) * p, y1 = y0 + (ny - 1) * p;
  Box box;
  double crossings = 0;
  std::vector<std::uint8_t> bytes;
  std::vector<float> row;
  if (s.flat) {
    // A flat file's counts are not bounded by its length: no row of them
    // before the turned grid is known to fit.
    float flatHeight;
    if (!ReadFlatHeight(stream, s, &flatHeight)) {
      f.problem = "The DMF file could not be read to its end.";
      return 0;
    }
    const double h = flatHeight;
    box.Add(x0, y0, h);
    box.Add(x0, y1, h);
    box.Add(x1, y0, h);
    box.Add(x1, y1, h);
  } else {
    // Sections run along the rows about Y and down the columns about X.
    const int axis = gModelRotation.axis;
    std::vector<double> above(axis == 0 ? static_cast<std::size_t>(nx) : 0);
    for (std::int32_t iy = 0; iy < ny; ++iy) {
      if (Stopped(f)) return 0;
      if (!ReadRow(stream, s, bytes, row)) {
        f.problem = "The DMF file could not be read to its end.";
        return 0;
      }
      const double y = y0 + iy * p;
      double before = 0;
      for (std::int32_t ix = 0; ix < nx; ++ix) {
        double q[3];
        box.Add(x0 + ix * p, y, row[ix], q);
        if (axis == 1) {
          if (ix > 0) crossings += std::fabs(q[0] - before) / p;
          before = q[0];
        } else if (axis == 0) {
          double& u = above[static_cast<std::size_t>(ix)];
          if (iy > 0) crossings += std::fabs(q[1] - u) / p;
          u = q[1];
        }
      }
    }
  }
  const double zl = s.lowestZ;
  box.Add(x0, y0, zl);
  box.Add(x0, y1, zl);
  box.Add(x1, y0, zl);
  box.Add(x1, y1, zl);
  const double spanX = (box.hi[0] - box.lo[0]) / p + 1.5;
  const double spanY = (box.hi[1] - box.lo[1]) / p + 1.5;
  if (!std::isfinite(spanX) || !std::isfinite(spanY) || spanX > INT32_MAX || spanY > INT32_MAX) {
    f.problem = "The turned work does not fit in memory.";
    return -9;
  }
  s.columns = std::max<std::int32_t>(2, static_cast<std::int32_t>(spanX));
  s.rows = std::max<std::int32_t>(2, static_cast<std::int32_t>(spanY));
  if (!WorkGridFitsInMemory(s.columns, s.rows)) {
    f.problem = "The turned work does not fit in memory.";
    return -9;
  }
  const double nodes = static_cast<double>(s.columns) * static_cast<double>(s.rows);
  if (!(crossings <= kCrossingsPerNode * nodes + kCrossingsFloor)) {
    f.problem = "The turned work folds over itself too often to be re-gridded.";
    return -9;
  }
  for (int i = 0; i < 3; ++i) {
    s.boxMin[i] = box.lo[i];
    s.boxMax[i] = box.hi[i];
  }
  s.boxMax[0] = s.boxMin[0] + (s.columns - 1) * p;
  s.boxMax[1] = s.boxMin[1] + (s.rows - 1) * p;

  // Everything read: the work takes the new grid.
  gRotatedSourceGrid = s;
  gDmfFileState.headerBlock = l.block;
  gDmfFileState.heightsScaled = s.scaled;
  if (s.scaled) gDmfFileState.heightScale = s.scale;
  gWorkState = kChangedWork;
  SetWorkGrid(s.columns, s.rows, p);
  gPitchSettings.gridPitch = p;
  SelectCurrentTool(gCurrentToolNumber, 0, p);
  gWorkDefinitionBox.minX = s.boxMin[0];
  gWorkDefinitionBox.minY = s.boxMin[1];
  gWorkDefinitionBox.minZ = s.boxMin[2];
  gWorkDefinitionBox.maxX = s.boxMax[0];
  gWorkDefinitionBox.maxY = s.boxMax[1];
  gWorkDefinitionBox.maxZ = s.boxMax[2];
  gWorkBox.originX = s.boxMin[0];
  gWorkBox.originY = s.boxMin[1];
  gWorkBox.bottomZ = s.lowestZ;
  gWorkBox.lowestZ = s.boxMin[2];
  return 1;
}

int ReadRotatedDmfBody(DmfFile& f) {
  const RotatedSourceGrid& s = gRotatedSourceGrid;
  const std::uint64_t n = gWorkGrid.nodeCount;
  if (!f.stream || gWorkGrid.nx != s.columns || gWorkGrid.ny != s.rows ||
      gWorkHeights.bufferA.count() < n || gWorkAttributes.bufferA.count() < n) {
    f.problem = "The work is not allocated for the turned DMF file.";
    return 0;
  }
  std::FILE* stream = f.stream.get();
  if (fseeko(stream, static_cast<off_t>(kDmfHeaderSize), SEEK_SET) != 0) {
    f.problem = "The work file cannot be read.";
    return 0;
  }
  gWorkHeights.current = gWorkHeights.bufferA.data();
  gWorkAttributes.current = gWorkAttributes.bufferA.data();
  float* H = gWorkHeights.current;
  const float start = static_cast<float>(gWorkBox.lowestZ);
  std::fill(H, H + n, start);
  GrowArray<double>& table = gWorkViewArrays.nodeCoordinates;
  const double p = s.pitch;
  const std::uint64_t m = std::min<std::uint64_t>(std::max(s.columns, s.rows), table.count);
  for (std::uint64_t i = 0; i < m; ++i) table.data[i] = static_cast<double>(i) * p;
  gWorkState = kChangedWork;

  const double mx = s.boxMin[0], my = s.boxMin[1];
  const double x0 = s.origin[0], y0 = s.origin[1];
  const double zl = s.lowestZ;
  const std::int32_t columns = s.columns, rows = s.rows;
  const char* readError = "The DMF file could not be read to its end.";
  std::vector<std::uint8_t> bytes;
  std::vector<float> row, previous;
  // A flat file's counts are not bounded by its length, so its one height
  // stands for every node and nothing is sized by the counts.
  float flatHeight = 0;
  if (s.flat && !ReadFlatHeight(stream, s, &flatHeight)) {
    f.problem = readError;
    return 0;
  }
  auto readRow = [&](std::int32_t) { return s.flat || ReadRow(stream, s, bytes, row); };

  if (gModelRotation.axis == 1) {
    // Each row's section, down to the lowest Z at its ends; a flat file's
    // is its rectangle.
    const std::size_t points = s.flat ? 4 : static_cast<std::size_t>(s.nx) + 2;
    std::vector<double> us(points), zs(points);
    const double x1 = x0 + (s.nx - 1) * p;
    for (std::int32_t r = 0; r < s.ny && r < rows; ++r) {
      if (Stopped(f)) return 0;
      if (!readRow(r)) {
        f.problem = readError;
        return 0;
      }
      const double y = y0 + r * p;
      auto turn = [&](std::size_t at, double x, double z) {
        double q[3] = {x, y, z};
        RotatePointAboutAxis(q);
        us[at] = q[0] - mx;
        zs[at] = q[2];
      };
      turn(0, x0, zl);
      if (s.flat) {
        turn(1, x0, flatHeight);
        turn(2, x1, flatHeight);
      } else {
        for (std::int32_t c = 0; c < s.nx; ++c)
          turn(static_cast<std::size_t>(c) + 1, x0 + c * p, row[c]);
      }
      turn(points - 1, x1, zl);
      float* line = H + static_cast<std::uint64_t>(r) * columns;
      for (std::size_t k = 1; k < points; ++k)
        RasteriseStep(us[k - 1], zs[k - 1], us[k], zs[k], p, line, columns, 1);
    }
  } else if (gModelRotation.axis == 0 && s.flat) {
    // Every column's section is the file's rectangle, turned once and copied
    // to each column: the rows of a flat file are counts without data, and
    // at a pitch that vanishes beside the origin billions of them make a
    // turned grid of a few nodes.
    std::vector<float> section(static_cast<std::size_t>(rows), start);
    const double y1 = y0 + (s.ny - 1) * p;
    const double ys[4] = {y0, y0, y1, y1};
    const double zs[4] = {zl, flatHeight, flatHeight, zl};
    double us[4], ws[4];
    for (int k = 0; k < 4; ++k) {
      double q[3] = {0, ys[k], zs[k]};
      RotatePointAboutAxis(q);
      us[k] = q[1] - my;
      ws[k] = q[2];
    }
    for (int k = 1; k < 4; ++k)
      RasteriseStep(us[k - 1], ws[k - 1], us[k], ws[k], p, section.data(), rows, 1);
    for (std::int32_t r = 0; r < rows; ++r) {
      if (Stopped(f)) return 0;
      float* line = H + static_cast<std::uint64_t>(r) * columns;
      std::fill(line, line + std::min(s.nx, columns), section[static_cast<std::size_t>(r)]);
    }
  } else if (gModelRotation.axis == 0) {
    for (std::int32_t r = 0; r <= s.ny; ++r) {
      if (Stopped(f)) return 0;
      previous = row;
      if (r < s.ny && !readRow(r)) {
        f.problem = readError;
        return 0;
      }
      for (std::int32_t c = 0; c < s.nx && c < columns; ++c) {
        double ya, za, yb, zb;
        if (r == 0) {
          ya = y0;
          za = zl;
          yb = y0;
          zb = row[static_cast<std::size_t>(c)];
        } else if (r < s.ny) {
          ya = y0 + (r - 1) * p;
          za = previous[static_cast<std::size_t>(c)];
          yb = y0 + r * p;
          zb = row[static_cast<std::size_t>(c)];
        } else {
          ya = yb = y0 + (s.ny - 1) * p;
          za = previous[static_cast<std::size_t>(c)];
          zb = zl;
        }
        double a[3] = {0, ya, za}, b[3] = {0, yb, zb};
        RotatePointAboutAxis(a);
        RotatePointAboutAxis(b);
        RasteriseStep(a[1] - my, a[2], b[1] - my, b[2], p, H + c, rows, columns);
      }
    }
  } else {
    // About Z: the plan turns, the heights stay; each new node takes the
    // file's surface where it came from.
    std::vector<float> model;
    if (!s.flat) {
      if (!WorkGridFitsInMemory(s.nx, s.ny)) {
        f.problem = "Memory over! Try again!";
        return 0;
      }
      try {
        model.resize(static_cast<std::size_t>(s.nx) * static_cast<std::size_t>(s.ny));
      } catch (const std::bad_alloc&) {
        f.problem = "Memory over! Try again!";
        return 0;
      }
      for (std::int32_t r = 0; r < s.ny; ++r) {
        if (Stopped(f)) return 0;
        if (!readRow(r)) {
          f.problem = readError;
          return 0;
        }
        std::copy(row.begin(), row.end(), model.begin() + static_cast<std::ptrdiff_t>(r) * s.nx);
      }
    }
    const ModelRotation& rot = gModelRotation;
    for (std::int32_t j = 0; j < rows; ++j) {
      if (Stopped(f)) return 0;
      for (std::int32_t i = 0; i < columns; ++i) {
        const double X = mx + i * p - rot.pivot[0], Y = my + j * p - rot.pivot[1];
        const double x = rot.pivot[0] + X * rot.cosine + Y * rot.sine;
        const double y = rot.pivot[1] - X * rot.sine + Y * rot.cosine;
        float h = flatHeight;
        if (s.flat ? InsideSourcePlan(s, x, y) : SampleSurface(model, s, x, y, &h))
          H[static_cast<std::uint64_t>(j) * columns + i] = h;
      }
    }
  }
  gWorkBox.maxX = gWorkDefinitionBox.maxX;
  gWorkBox.maxY = gWorkDefinitionBox.maxY;
  gWorkBox.topZ = gWorkDefinitionBox.maxZ;
  gWorkBox.originX = gWorkDefinitionBox.minX;
  gWorkBox.originY = gWorkDefinitionBox.minY;
  gWorkBox.bottomZ = gWorkDefinitionBox.minZ;
  return 1;
}

int LoadRotatedDmfWork(std::string_view path) {
  const std::string shown(path);
  PrivateTempDmf temp;
  std::string readPath(path);
  if (IsCompressedWorkFile(path)) {
    if (IsCompressionApiAvailable() != 1) {
      ShowMessageBox(gShellShared.mainWindow, "Please run on Windows 8 or later.",
                     "Compressed DMF?", kMbOk);
      return 0;
    }
    if (!temp.ok() || DecompressWorkFile(path, temp.path()) != 1) {
      ReportWorkFileProblem("The compressed work file cannot be decompressed.", shown,
                            "Compressed DMF?");
      return 0;
    }
    readPath = temp.path();
  }
  DmfFile f;
  if (!OpenDmfForRead(f, readPath)) {
    ReportWorkFileProblem("The work file cannot be opened.", shown, "Data error");
    return 0;
  }
  const int header = ReadRotatedDmfHeader(f);
  if (header == -9) {
    ShowMessageBox(gShellShared.mainWindow, "Memory over! Try again!", "Work Size", kMbOk);
    return -9;
  }
  if (header != 1) {
    ReportWorkFileProblem(f.problem, shown, "Data error");
    return 0;
  }
  if (!AllocateWorkArrays(1)) {
    ShowMessageBox(gShellShared.mainWindow, "Memory over! Try again!", "Work Size", kMbOk);
    return -9;
  }
  gWorkArraysAllocated = 1;
  if (!ReadRotatedDmfBody(f)) {
    // Half a work must not pass for the file's.
    FreeWorkArrays();
    ReportWorkFileProblem(f.problem, shown, "Data error");
    return 0;
  }
  CloseDmfFile(f);
  ResetWorkHeights();
  ClearCutLineNumbers();
  ClearWorkAttributes();
  gModelRotation.on = 0;
  return 1;
}

int RotateWorkThroughTempDmf() {
  PrivateTempDmf temp;
  if (!temp.ok() || WriteDmfFile(temp.path()) != 1) {
    ShowMessageBox(gShellShared.mainWindow, "Write Error", "Disk Over?", kMbOk);
    return 0;
  }
  return LoadRotatedDmfWork(temp.path());
}

void ResetRotatedModel() {
  gRotatedSourceGrid = RotatedSourceGrid{};
}

}  // namespace korvel
