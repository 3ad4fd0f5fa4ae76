/*
 * Checks the offset of a height grid by a ball or, in the horizontal direction, by a flat disc. A
 * start call builds the shared gOffsetKernel and sets workers going on bands of rows; the caller
 * then waits, or polls until 0, before it reads the output. Results are held against values worked
 * out by hand, against a slow search over the whole disc, and against a run with one worker. The
 * last tests drive the work offset command, where BeginWorkOffset starts the workers and
 * FinishWorkOffset completes the change once they have ended.
 */
#include "work/work_offset.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "edit_fixture.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "work/work_model.h"

namespace korvel::test {
namespace {

class OffsetTest : public CutTest {
 protected:
  // Runs the whole-grid offset of source into a new array with count workers.
  std::vector<float> Offset(const std::vector<float>& source, float radius, int count,
                            int direction = kOffsetNormal) {
    // The worker count is read from the settings, so it has to be set before the start.
    gDefineSettings.offsetWorkerCount = count;
    std::vector<float> out(source.size(), -1);
    EXPECT_EQ(StartOffsetWorkersWithDirection(source.data(), radius, out.data(), direction), 1);
    // The workers write straight into out, so they must have ended before it is read or returned.
    WaitForOffsetWorkers();
    EXPECT_EQ(PollOffsetWorkers(), 0);
    // The kernel is gone after this helper returns; a test that wants to look at it has to build
    // it again.
    FreeOffsetKernel();
    return out;
  }
};

// With R = 2 and pitch 1, a row at distance 1 reaches sqrt(4 - 1) = 1.73, so 1 whole column to
// each side. The table holds the ball's height over its centre at each row and column distance,
// three entries to a row here: one row and one column away it is sqrt(4 - 2), the same as 2 *
// sqrt(0.5).
TEST_F(OffsetTest, KernelHalfWidthsAndBands) {
  MakeWork(10, 10, 1.0, [](int, int) { return 0.0f; });
  ASSERT_EQ(BuildOffsetKernel(2.0f, kOffsetNormal), 1);
  const OffsetKernel& k = gOffsetKernel;
  EXPECT_EQ(k.reach, 2);
  EXPECT_EQ(k.m, 4);
  EXPECT_EQ(k.hi, (std::vector<std::int32_t>{2, 1, 0}));
  EXPECT_EQ(k.lo, (std::vector<std::int32_t>{-2, -1, 0}));
  EXPECT_FLOAT_EQ(k.table[0], 2.0f);
  EXPECT_FLOAT_EQ(k.table[1], static_cast<float>(std::sqrt(3.0)));
  EXPECT_FLOAT_EQ(k.table[3 * 1 + 1], static_cast<float>(2 * std::sqrt(0.5)));
  ASSERT_EQ(BuildOffsetKernel(-2.0f, kOffsetHorizontal), 1);
  // A horizontal offset adds no height, so only the highest or lowest node within the disc counts.
  for (float t : gOffsetKernel.table) EXPECT_EQ(t, 0.0f);
  EXPECT_EQ(BuildOffsetKernel(0.0f, kOffsetNormal), 0);

  struct Band {
    std::int32_t first, end;
  };
  // Bands are half open and join without gap or overlap. The borders are i * 10 / 4 rounded down:
  // 0, 2, 5, 7 and 10.
  const Band bands[] = {{0, 2}, {2, 5}, {5, 7}, {7, 10}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(OffsetBandOf(i, 4, 10).firstRow, bands[i].first);
    EXPECT_EQ(OffsetBandOf(i, 4, 10).endRow, bands[i].end);
  }
}

TEST_F(OffsetTest, AReachFarBeyondTheGridNeedsNoTableBeyondIt) {
  MakeWork(20, 10, 0.001, [](int, int) { return 0.0f; });
  // R = 10 at pitch 0.001 would ask for 1e8 table entries.
  ASSERT_EQ(BuildOffsetKernel(10.0f, kOffsetNormal), 1);
  // No two nodes of a 20 x 10 grid are more than 19 columns apart, so the reach stops there
  // instead of at 10000, and 20 * 20 entries are enough.
  EXPECT_EQ(gOffsetKernel.reach, 19);
  EXPECT_LE(gOffsetKernel.table.size(), 400u);
  for (std::int32_t h : gOffsetKernel.hi) EXPECT_LE(h, 19);
}

TEST_F(OffsetTest, ASpikeBecomesTheBallAroundIt) {
  // The small case by hand: pitch 1, R = 2.
  MakeWork(9, 9, 1.0, [](int ix, int iy) { return ix == 4 && iy == 4 ? 10.0f : 0.0f; });
  // Each node takes the highest of its candidates. At (4, 6) the spike is exactly R away and adds
  // nothing, leaving 10, while at (5, 6) only the plane at 0 is in reach and gives 0 + 2.
  std::vector<float> out = Offset(Heights(), 2.0f, 3);
  auto at = [&](int ix, int iy) { return out[NodeIndex(ix, iy)]; };
  EXPECT_FLOAT_EQ(at(4, 4), 12.0f);
  EXPECT_FLOAT_EQ(at(5, 4), 10.0f + std::sqrt(3.0f));
  EXPECT_FLOAT_EQ(at(4, 6), 10.0f);
  EXPECT_FLOAT_EQ(at(5, 5), 10.0f + 2 * std::sqrt(0.5f));
  EXPECT_FLOAT_EQ(at(5, 6), 2.0f);  // sqrt(5): outside the half-widths
  EXPECT_FLOAT_EQ(at(0, 0), 2.0f);

  // A finer grid against the sphere cap: R / pitch = 20.
  const double p = 0.25, R = 5.0;
  Restart();
  MakeWork(61, 61, p, [](int ix, int iy) { return ix == 30 && iy == 30 ? 10.0f : 0.0f; });
  out = Offset(Heights(), static_cast<float>(R), 4);
  for (int iy = 0; iy < 61; ++iy) {
    for (int ix = 0; ix < 61; ++ix) {
      // Pitch 0.25 and R = 5 are exact in binary, so nodes exactly 20 cells away, such as 12 by
      // 16, count as inside here. The surface drops from 10 to 5 at that rim, and a different
      // rounding of the rim would miss the tolerance by far.
      const double d2 = ((ix - 30) * (ix - 30) + (iy - 30) * (iy - 30)) * p * p;
      const double cap = d2 <= R * R ? 10.0 + std::sqrt(R * R - d2) : 0.0;
      EXPECT_NEAR(out[NodeIndex(ix, iy)], std::max(R, cap), 1e-4) << ix << "," << iy;
    }
  }
}

TEST_F(OffsetTest, OffsetThenInverseOffsetOfASmoothWorkStaysWithinThePitch) {
  const double p = 0.2;
  // Curvature radius well above R everywhere.
  MakeWork(101, 81, p, [p](int ix, int iy) {
    return static_cast<float>(3 * std::sin(ix * p * 0.15) + 2 * std::cos(iy * p * 0.2));
  });
  const std::vector<float> start = Heights();
  const std::vector<float> grown = Offset(start, 2.0f, 4);
  const std::vector<float> back = Offset(grown, -2.0f, 4);
  // The edges see half a ball only; compare the inside.
  const int margin = 12;
  // R = 2 at pitch 0.2 reaches 10 nodes, and the margin of 12 is wider than that.
  double worst = 0;
  for (int iy = margin; iy < 81 - margin; ++iy) {
    for (int ix = margin; ix < 101 - margin; ++ix) {
      worst = std::max(worst, std::fabs(static_cast<double>(back[NodeIndex(ix, iy)]) -
                                        start[NodeIndex(ix, iy)]));
    }
  }
  EXPECT_LE(worst, p);
  // This holds at the edges too: a node is its own candidate with the full radius added, and
  // taking the maximum can only raise that.
  for (std::size_t i = 0; i < start.size(); ++i) EXPECT_GE(grown[i], start[i] + 2.0f);
}

TEST_F(OffsetTest, EveryWorkerCountGivesTheSameBits) {
  // Ramps, a pit, a ridge and nodes without material.
  MakeWork(97, 53, 0.1, [](int ix, int iy) {
    // Holes are scattered over the whole grid, so they fall on both sides of band borders.
    if ((ix * 7 + iy * 13) % 47 == 0) return kNoMaterial;
    float z = static_cast<float>(std::sin(ix * 0.21) * 2 + std::cos(iy * 0.33));
    if (ix > 60 && ix < 66) z += 3;
    return z;
  });
  NumberNodes();
  const std::vector<float> source = Heights();
  const std::vector<std::uint8_t> attributes = Attributes();
  struct Case {
    float radius;
    int direction;
  };
  for (Case c : {Case{0.55f, kOffsetNormal}, Case{-0.55f, kOffsetNormal}, Case{2.3f, kOffsetNormal},
                 Case{-0.3f, kOffsetHorizontal}, Case{1.2f, kOffsetHorizontal}}) {
    SCOPED_TRACE(testing::Message() << c.radius << " direction " << c.direction);
    const std::vector<float> one = Offset(source, c.radius, 1, c.direction);
    // The counts run from few wide bands to more workers than the 53 rows. At pitch 0.1 the radius
    // 2.3 reaches 23 rows, so with 16 workers a node reads source rows from several other bands.
    // The bits must still agree, because where the rows are split may not influence a height.
    for (int count : {2, 3, 7, 16, 64}) {
      EXPECT_TRUE(SameFloatBits(Offset(source, c.radius, count, c.direction), one)) << count;
    }
    // The painted form as well.
    for (int beyond : {0, 1}) {
      gOffsetSettings.beyondBoundary = beyond;
      gOffsetSettings.direction = c.direction;
      std::vector<std::vector<float>> results;
      std::vector<std::vector<std::uint8_t>> marks;
      for (int count : {1, 4, 13}) {
        gDefineSettings.offsetWorkerCount = count;
        // Output starts as a copy of the input, so nodes the painted form leaves alone hold the
        // same values in every run.
        std::vector<float> out = source;
        std::vector<std::uint8_t> outA = attributes;
        ASSERT_EQ(StartPaintedOffsetWorkers(source.data(), attributes.data(), c.radius, out.data(),
                                            outA.data()),
                  1);
        WaitForOffsetWorkers();
        results.push_back(out);
        marks.push_back(outA);
      }
      for (std::size_t i = 1; i < results.size(); ++i) {
        EXPECT_TRUE(SameFloatBits(results[i], results[0]));
        EXPECT_EQ(marks[i], marks[0]);
      }
    }
  }
}

// The offset straight from its definition: every candidate of the disc.
std::vector<float> OffsetByDefinition(const std::vector<float>& h, int nx, int ny, bool grow) {
  // Uses the kernel as it stands, so it must have been built for the radius and direction being
  // checked, and grow must match the sign of the radius.
  const OffsetKernel& k = gOffsetKernel;
  std::vector<float> d(h.size());
  for (int i = 0; i < ny; ++i) {
    for (int j = 0; j < nx; ++j) {
      const float f = h[static_cast<std::size_t>(i) * nx + j];
      // A node without material is copied and never gains any. Written as a negation, the test
      // would also send a NaN this way.
      if (!(f > kNoMaterial)) {
        d[static_cast<std::size_t>(i) * nx + j] = f;
        continue;
      }
      // The node itself is the first candidate, at distance 0, where the table holds the whole
      // signed radius.
      float best = f + k.table[0];
      for (int r = std::max(0, i - k.reach); r <= std::min(ny - 1, i + k.reach); ++r) {
        const int dy = std::abs(r - i);
        for (int c = std::max(0, j + k.lo[dy]); c <= std::min(nx - 1, j + k.hi[dy]); ++c) {
          // Neighbours without material are not skipped. When growing they lose to the node's own
          // value; when shrinking they win the minimum and turn the node into a hole.
          const float v = h[static_cast<std::size_t>(r) * nx + c] +
                          k.table[static_cast<std::size_t>(dy) * k.size + std::abs(c - j)];
          best = grow ? std::max(best, v) : std::min(best, v);
        }
      }
      d[static_cast<std::size_t>(i) * nx + j] = best;
    }
  }
  return d;
}

TEST_F(OffsetTest, PassingOverRowsAndBlocksLosesNoCandidate) {
  // Slopes, steps, a dome, noise and holes: every kind of bound gets tested.
  MakeWork(150, 70, 0.05, [](int ix, int iy) {
    // Holes matter most when shrinking, where one of them decides the result of its whole
    // surroundings.
    if ((ix * 31 + iy * 17) % 211 == 0) return kNoMaterial;
    const double x = ix * 0.05, y = iy * 0.05;
    double z = 0.3 * x - 0.8 * y;
    if (ix > 100) z = 2 + ((ix * 7 + iy * 3) % 13) * 0.01;
    const double r = std::hypot(x - 2, y - 1.8);
    if (r < 1.2) z += std::sqrt(1.44 - r * r);
    if (iy == 35) z += 0.7;
    return static_cast<float>(z);
  });
  const std::vector<float> source = Heights();
  // At pitch 0.05 the reach goes from 4 nodes to 52, which is far more than the 14 rows each of 5
  // workers gets.
  for (float radius : {0.2f, -0.2f, 1.5f, -1.5f, 2.6f, -2.6f}) {
    for (int direction : {kOffsetNormal, kOffsetHorizontal}) {
      SCOPED_TRACE(testing::Message() << radius << " direction " << direction);
      const std::vector<float> fast = Offset(source, radius, 5, direction);
      // Offset has freed its kernel, so the slow form needs the same one built again.
      ASSERT_EQ(BuildOffsetKernel(radius, direction), 1);
      const std::vector<float> slow = OffsetByDefinition(source, 150, 70, radius > 0);
      FreeOffsetKernel();
      // Equal bits are demanded, not a tolerance: a candidate wrongly passed over may change the
      // result only slightly, as on the 0.01 steps.
      EXPECT_TRUE(SameFloatBits(fast, slow));
    }
  }
}

TEST_F(OffsetTest, SmallRadiusAndNoMaterial) {
  MakeWork(8, 8, 1.0, [](int ix, int iy) {
    return ix == 3 && iy == 3 ? kNoMaterial : static_cast<float>(ix);
  });
  const std::vector<float> source = Heights();
  // Below the pitch: the ball adds R to every node with material.
  std::vector<float> out = Offset(source, 0.5f, 2);
  // The disc holds just the node itself, so the result is its own height plus 0.5, which is exact
  // for these small whole numbers.
  for (std::size_t i = 0; i < source.size(); ++i) {
    if (source[i] > kNoMaterial) {
      EXPECT_EQ(out[i], source[i] + 0.5f);
    } else {
      EXPECT_EQ(out[i], kNoMaterial);
    }
  }
  EXPECT_EQ(Offset(source, 0.5f, 2, kOffsetHorizontal), source);
  // An erosion next to the hole makes every node within |R| of it a hole.
  out = Offset(source, -1.5f, 2);
  for (int iy = 0; iy < 8; ++iy) {
    for (int ix = 0; ix < 8; ++ix) {
      const int d2 = (ix - 3) * (ix - 3) + (iy - 3) * (iy - 3);
      const float h = out[NodeIndex(ix, iy)];
      // Squared distances are whole numbers here, so d2 <= 2 is the same as lying within 1.5 * 1.5
      // = 2.25. Heights next to the hole may come out below kNoMaterial, since a negative table
      // entry is added to it.
      if (d2 <= 2) {
        EXPECT_LE(h, kNoMaterial) << ix << "," << iy;
      } else {
        EXPECT_GT(h, kNoMaterial) << ix << "," << iy;
      }
    }
  }
}

TEST_F(OffsetTest, ThePaintedFormChangesOnlyPaintedNodesUnlessAskedToSpread) {
  MakeWork(9, 9, 1.0, [](int ix, int iy) { return ix == 4 && iy == 4 ? 5.0f : 0.0f; });
  NumberNodes();
  for (std::uint64_t i = 0; i < gWorkGrid.nodeCount; ++i)
    gWorkAttributes.current[i] = static_cast<std::uint8_t>(gWorkAttributes.current[i] & 0xFE);
  gWorkAttributes.current[NodeIndex(4, 4)] |= kAttrPaint;
  gWorkAttributes.current[NodeIndex(5, 4)] |= kAttrPaint;
  const std::vector<float> source = Heights();
  const std::vector<std::uint8_t> attributes = Attributes();
  for (int beyond : {0, 1}) {
    gOffsetSettings.beyondBoundary = beyond;
    std::vector<float> out = source;
    std::vector<std::uint8_t> outA = attributes;
    ASSERT_EQ(
        StartPaintedOffsetWorkers(source.data(), attributes.data(), 2.0f, out.data(), outA.data()),
        1);
    WaitForOffsetWorkers();
    // Node (4, 4) rises by the full radius, 5 + 2. Node (5, 4) is one column from the spike and
    // takes 5 + sqrt(3), which beats its own 0 + 2.
    EXPECT_FLOAT_EQ(out[NodeIndex(4, 4)], 7.0f);
    EXPECT_FLOAT_EQ(out[NodeIndex(5, 4)], 5.0f + std::sqrt(3.0f));
    EXPECT_EQ(outA[NodeIndex(4, 4)], 0);
    EXPECT_EQ(outA[NodeIndex(5, 4)], 0);
    if (beyond == 0) {
      // Without spreading, unpainted nodes keep height and attribute exactly, even right beside
      // the spike.
      for (std::uint64_t i = 0; i < source.size(); ++i) {
        if (attributes[i] & kAttrPaint) continue;
        EXPECT_EQ(out[i], source[i]);
        EXPECT_EQ(outA[i], attributes[i]);
      }
    } else {
      // With spreading, an unpainted node within reach of a painted one is offset and its
      // attribute is cleared. The corner is more than 5 away from (4, 4), beyond the radius of 2,
      // so it stays at 0 and is not raised with the plane.
      EXPECT_FLOAT_EQ(out[NodeIndex(3, 4)], 5.0f + std::sqrt(3.0f));
      EXPECT_EQ(outA[NodeIndex(3, 4)], 0);
      EXPECT_EQ(out[NodeIndex(0, 0)], 0.0f);  // out of every painted node's reach
      EXPECT_EQ(outA[NodeIndex(0, 0)], attributes[NodeIndex(0, 0)]);
    }
  }
  EXPECT_EQ(gWorkMarksState, 0);
}

TEST_F(OffsetTest, AStoppedOffsetLeavesNoThreadAndKeepsWhatWasWritten) {
  MakeWork(400, 400, 0.01, [](int ix, int iy) { return static_cast<float>((ix ^ iy) & 7); });
  const std::vector<float> source = Heights();
  std::vector<float> out(source.size(), -7.0f);
  gDefineSettings.offsetWorkerCount = 4;
  ASSERT_EQ(StartOffsetWorkers(source.data(), 0.6f, out.data()), 1);
  // A radius of 0.6 at pitch 0.01 spans 60 nodes to each side on 160000 nodes, which gives the
  // workers enough to do to be still busy here.
  EXPECT_EQ(OffsetWorkersRunning(), 1);
  // A second offset cannot start while one runs.
  std::vector<float> other(source.size());
  EXPECT_EQ(StartOffsetWorkers(source.data(), 0.6f, other.data()), 0);
  // Stopping also waits for the threads. Until then they may still read source and write out, so
  // both vectors have to outlive this call.
  StopOffsetWorkers();
  EXPECT_EQ(OffsetWorkersRunning(), 0);
  EXPECT_EQ(PollOffsetWorkers(), 0);
  for (int status : OffsetWorkerStatuses()) EXPECT_EQ(status, 0);
  FreeOffsetKernel();
  // A new offset starts once the last has ended.
  ASSERT_EQ(StartOffsetWorkers(source.data(), 0.01f, other.data()), 1);
  while (PollOffsetWorkers() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // As a float, 0.01 is a little less than the pitch of 0.01 held as a double, so the neighbours
  // fall just outside the ball. Otherwise the neighbour of height 1 would win over 0 + 0.01.
  EXPECT_EQ(other[0], source[0] + 0.01f);
}

TEST_F(OffsetTest, TheWorkOffsetCommandFromStartToEnd) {
  gDefineSettings.offsetWorkerCount = 3;
  gDefineSettings.progressBar = 1;
  MakeWork(30, 20, 0.5, [](int ix, int iy) { return ix == 10 && iy == 10 ? 4.0f : 1.0f; });
  NumberNodes();
  gWorkBox.lowestZ = 1;
  gDefineSettings.offsetValue = -1.0f;
  FillBackupFromCurrent();
  ASSERT_EQ(BeginWorkOffset(), 2);
  ASSERT_FALSE(recorder_->progress.empty());
  EXPECT_EQ(recorder_->progress[0].what, "begin");
  // One unit for each of the 30 * 20 nodes.
  EXPECT_EQ(recorder_->progress[0].value, 600);
  EXPECT_EQ(recorder_->progress[0].captionEn, "Offset");
  while (PollOffsetWorkers() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Finishing comes only after polling has returned 0, when no worker writes heights any more.
  FinishWorkOffset();
  EXPECT_FLOAT_EQ(HeightAt(0, 0), 0.0f);
  // The needle is thinner than the ball: the ball below it stops at the
  // neighbours half a pitch away.
  const float needle = 1.0f - static_cast<float>(std::sqrt(0.75));
  // The needle's own candidate is 4 - 1 = 3, but a neighbour at distance 0.5 gives 1 - sqrt(1 -
  // 0.25), about 0.134, and the lowest one counts.
  EXPECT_FLOAT_EQ(HeightAt(10, 10), needle);
  for (std::uint8_t a : Attributes()) EXPECT_EQ(a, 0);
  for (std::int32_t l : Lines()) EXPECT_EQ(l, 0);
  // Every other node ends at 0, so the needle's node is the new top. The lowest height moves with
  // the offset, from 1 to 0.
  EXPECT_FLOAT_EQ(static_cast<float>(gWorkBox.topZ), needle);
  EXPECT_DOUBLE_EQ(gWorkBox.lowestZ, 0.0);
  EXPECT_DOUBLE_EQ(gWorkBox.bottomZ, 0.0);
  std::int64_t added = 0;
  for (const ProgressCall& c : recorder_->progress)
    if (c.what == "add") added += c.value;
  // The workers' steps must add up to the announced total, neither short of it nor past it.
  EXPECT_EQ(added, 600);
  EXPECT_EQ(recorder_->progress.back().what, "hide");
}

// BeginWorkOffset answers 0 when there is nothing to do, -1 when it refuses with a message, 1 when
// the change is already complete, and 2 when workers are running and FinishWorkOffset has to
// follow.
TEST_F(OffsetTest, TheWorkOffsetCommandWithoutWorkersOrWithABadDistance) {
  MakeWork(10, 10, 1.0, [](int, int) { return 2.0f; });
  gDefineSettings.offsetValue = 0;
  EXPECT_EQ(BeginWorkOffset(), 0);
  // Larger than the work: refused, untouched.
  gDefineSettings.offsetValue = 50;
  const std::vector<float> before = Heights();
  EXPECT_EQ(BeginWorkOffset(), -1);
  EXPECT_EQ(recorder_->boxes.size(), 1u);
  EXPECT_EQ(Heights(), before);
  EXPECT_EQ(OffsetWorkersRunning(), 0);
  // Untouched stock: the Z shift at once; the horizontal offset nothing.
  gWorkState = 1;
  gDefineSettings.offsetValue = 1.5f;
  gOffsetSettings.direction = kOffsetHorizontal;
  EXPECT_EQ(BeginWorkOffset(), 0);
  gOffsetSettings.direction = kOffsetNormal;
  FillBackupFromCurrent();
  EXPECT_EQ(BeginWorkOffset(), 1);
  EXPECT_EQ(HeightAt(3, 3), 3.5f);
  // No workers configured: one worker does the offset.
  gWorkState = 2;
  gDmfSettings.workDataLevel.keepBackup = 0;
  gDefineSettings.offsetWorkerCount = 0;
  gDefineSettings.offsetValue = 1.0f;
  ASSERT_EQ(BeginWorkOffset(), 2);
  WaitForOffsetWorkers();
  FinishWorkOffset();
  // The Z shift left the stock at 2 + 1.5 = 3.5, and this offset adds 1.
  EXPECT_EQ(HeightAt(3, 3), 4.5f);
}

}  // namespace
}  // namespace korvel::test
