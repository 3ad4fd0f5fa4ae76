/*
 * Times three pieces of motion geometry on inputs prepared before the timed loops: a drilling
 * cycle expanded into steps, the length of a weighted cubic curve and the meeting of two arcs.
 */
#include <benchmark/benchmark.h>

#include <cmath>

#include "nc/canned_cycle.h"
#include "nc/compensation.h"
#include "nc/nurbs.h"

namespace {

// A deep peck-drilling cycle: the counting and the filling pass.
void BM_ExpandPeckCycle(benchmark::State& state) {
  korvel::CannedCycleInput in;
  in.cycle = 83;
  in.blockStart[2] = 50;
  in.blockEnd[2] = 50;
  in.initialLevel = 50;
  in.rLevel = 2;
  in.bottom = -200;
  in.peck = 0.5;
  korvel::CannedCycleSteps steps;
  int status = 0;
  // A first argument of 0 with no buffers only counts the steps and 1 fills them in, so the arrays
  // are sized from the count, with 10 to spare.
  const int count = korvel::ExpandCannedCycle(0, in, nullptr, &status);
  steps.flags.resize(count + 10);
  steps.values.resize(count + 10);
  steps.points.resize(count + 10);
  steps.capacity = count + 10;
  for (auto _ : state) {
    korvel::ExpandCannedCycle(0, in, nullptr, &status);
    benchmark::DoNotOptimize(korvel::ExpandCannedCycle(1, in, &steps, &status));
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ExpandPeckCycle);

// The length of a long cubic curve, span by span.
void BM_NurbsTotalLength(benchmark::State& state) {
  korvel::NurbsCurve& c = korvel::gNurbsCurve;
  korvel::AllocNurbsBuffers();
  const int n = static_cast<int>(state.range(0));
  c.order = 4;
  c.pointCount = n;
  c.knotCount = n + 4;
  for (int i = 0; i < n; ++i) {
    c.x[i] = i;
    c.y[i] = std::sin(i * 0.1) * 10;
    c.z[i] = 0;
    c.weights[i] = 1 + (i % 3) * 0.25;
  }
  // Clamped knots: four equal ones at each end and steps of 1 between, which gives n - 3 spans.
  // For n = 100 they run 0, 0, 0, 0, 1, 2 and so on to 96, then 97 four times.
  for (int j = 0; j < n + 4; ++j) c.knots[j] = j < 4 ? 0 : (j >= n ? n - 3 : j - 3);
  for (auto _ : state) benchmark::DoNotOptimize(korvel::NurbsTotalLength());
  state.SetItemsProcessed(state.iterations() * (n - 3));
  korvel::FreeNurbsBuffers();
}
BENCHMARK(BM_NurbsTotalLength)->Arg(100)->Arg(1000);

// Meeting points of offset arcs at inside corners.
void BM_IntersectArcs(benchmark::State& state) {
  korvel::PlaneSegment a, b;
  a.kind = 3;
  a.start[0] = 10;
  a.radius = 10;
  a.angle = 1.5707963267948966;
  // b keeps a's kind and radius. With the coordinates not set here at 0, the two circles of radius
  // 10 have centres 10 apart and the arcs meet at (5, 8.66).
  b = a;
  b.centre[0] = 10;
  b.start[0] = 10;
  b.start[1] = 10;
  b.angle = 3.141592653589793;
  int count = 0, status = 0;
  double t = 0, s = 0, p[3], q[3];
  for (auto _ : state) {
    korvel::IntersectSegments(a, b, 0, 1, &count, &t, &s, p, q, &status);
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_IntersectArcs);

}  // namespace
