// A mode-2 frame of facets: 200,000 small quadrilaterals and triangles about
// 3 pixels across on a 1920 x 1080 buffer, in the painter's far-to-near
// order, one colour per run of 75 quadrilaterals.  The canvas fills each run
// with one batch call; the baseline is the toolkit's painter with one call
// per facet.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/canvas_reference.h"

namespace {

using namespace korvel;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFacets = 200000;

struct Batch {
  int firstPolygon;
  int polygonCount;
  int firstPoint;
  std::uint32_t colour;
};

struct Frame {
  std::vector<CanvasPoint> points;
  std::vector<int> counts;
  std::vector<Batch> batches;
};

// A projected height field: a grid of nodes about 3 pixels apart with
// random height jitter, walked row by row from the back; most cells are one
// quadrilateral, some split into two triangles.  Neighbouring facets share
// their corners, as the painter's do.  With loose facets each cell's corners
// are drawn anew, so neighbours overlap and cancel as a batch.
Frame MakeFrame(bool loose) {
  Frame f;
  std::mt19937 random(12345);
  std::uniform_real_distribution<double> jitter(-0.8, 0.8);
  std::uniform_int_distribution<int> split(0, 4);
  std::uniform_int_distribution<std::uint32_t> colour(0, 0xFFFFFF);
  const int columns = 520, rows = 420;
  std::vector<CanvasPoint> nodes;
  auto place = [&](int cx, int cy) {
    return CanvasPoint{static_cast<std::int32_t>(80 + 3.0 * cx + 0.9 * cy + jitter(random)),
                       static_cast<std::int32_t>(1060 - 2.2 * cy - 0.35 * cx + jitter(random))};
  };
  for (int cy = 0; cy <= rows; ++cy) {
    for (int cx = 0; cx <= columns; ++cx) nodes.push_back(place(cx, cy));
  }
  auto node = [&](int cx, int cy) {
    return loose ? place(cx, cy) : nodes[static_cast<std::size_t>(cy) * (columns + 1) + cx];
  };
  int facets = 0, quadsInBatch = 75;
  for (int cy = 0; cy < rows && facets < kFacets; ++cy) {
    for (int cx = 0; cx < columns && facets < kFacets; ++cx) {
      if (quadsInBatch >= 75) {
        f.batches.push_back({static_cast<int>(f.counts.size()), 0,
                             static_cast<int>(f.points.size()), colour(random)});
        quadsInBatch = 0;
      }
      Batch& b = f.batches.back();
      const CanvasPoint p00 = node(cx, cy), p10 = node(cx + 1, cy);
      const CanvasPoint p11 = node(cx + 1, cy + 1), p01 = node(cx, cy + 1);
      if (split(random) == 0 && facets + 2 <= kFacets) {
        for (CanvasPoint p : {p00, p10, p01, p11, p01, p10}) f.points.push_back(p);
        f.counts.push_back(3);
        f.counts.push_back(3);
        b.polygonCount += 2;
        facets += 2;
      } else {
        for (CanvasPoint p : {p00, p10, p11, p01}) f.points.push_back(p);
        f.counts.push_back(4);
        b.polygonCount += 1;
        facets += 1;
      }
      ++quadsInBatch;
    }
  }
  return f;
}

const Frame& TestFrame(bool loose = false) {
  static const Frame mesh = MakeFrame(false);
  static const Frame scattered = MakeFrame(true);
  return loose ? scattered : mesh;
}

void CanvasBatchedFrame(benchmark::State& state) {
  const Frame& f = TestFrame();
  Canvas canvas(kWidth, kHeight);
  for (auto _ : state) {
    for (const Batch& b : f.batches) {
      canvas.FillPolyPolygon(f.points.data() + b.firstPoint, f.counts.data() + b.firstPolygon,
                             b.polygonCount, b.colour);
    }
    benchmark::DoNotOptimize(canvas.pixels());
    benchmark::ClobberMemory();
  }
  state.counters["facets"] = static_cast<double>(f.counts.size());
  state.counters["facets/s"] = benchmark::Counter(static_cast<double>(f.counts.size()),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(CanvasBatchedFrame)->Unit(benchmark::kMillisecond);

// The same number of facets whose neighbours overlap everywhere: every batch
// takes the exact even-odd combination.
void CanvasBatchedLooseFacets(benchmark::State& state) {
  const Frame& f = TestFrame(true);
  Canvas canvas(kWidth, kHeight);
  for (auto _ : state) {
    for (const Batch& b : f.batches) {
      canvas.FillPolyPolygon(f.points.data() + b.firstPoint, f.counts.data() + b.firstPolygon,
                             b.polygonCount, b.colour);
    }
    benchmark::DoNotOptimize(canvas.pixels());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(CanvasBatchedLooseFacets)->Unit(benchmark::kMillisecond);

void CanvasOnePolygonPerFacet(benchmark::State& state) {
  const Frame& f = TestFrame();
  Canvas canvas(kWidth, kHeight);
  for (auto _ : state) {
    for (const Batch& b : f.batches) {
      const CanvasPoint* p = f.points.data() + b.firstPoint;
      for (int i = 0; i < b.polygonCount; ++i) {
        const int n = f.counts[b.firstPolygon + i];
        canvas.FillPolygon(p, n, b.colour);
        p += n;
      }
    }
    benchmark::DoNotOptimize(canvas.pixels());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(CanvasOnePolygonPerFacet)->Unit(benchmark::kMillisecond);

void ToolkitPainterOneCallPerFacet(benchmark::State& state) {
  const Frame& f = TestFrame();
  ToolkitPolygonPainter painter(kWidth, kHeight);
  for (auto _ : state) {
    painter.Begin();
    for (const Batch& b : f.batches) {
      painter.SetColour(b.colour);
      const CanvasPoint* p = f.points.data() + b.firstPoint;
      for (int i = 0; i < b.polygonCount; ++i) {
        const int n = f.counts[b.firstPolygon + i];
        painter.FillPolygon(p, n);
        p += n;
      }
    }
    painter.End();
  }
}
BENCHMARK(ToolkitPainterOneCallPerFacet)->Unit(benchmark::kMillisecond);

}  // namespace
