#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "work/run_shared.h"

namespace korvel::test {
namespace {

using std::chrono::milliseconds;

TEST(RunEndSignal, AWaiterIsWokenByTheEndOfTheRun) {
  const std::uint64_t before = RunEndCount();
  bool woken = false;
  // The waiter's bound is far beyond any scheduling delay: it returns true
  // only because the end was signalled.
  std::thread waiter([&] { woken = WaitForRunEndAfter(before, milliseconds(600000)); });
  SignalRunEnded();
  waiter.join();
  EXPECT_TRUE(woken);
  EXPECT_EQ(RunEndCount(), before + 1);
}

TEST(RunEndSignal, AnEndBeforeTheWaitIsNotMissed) {
  const std::uint64_t before = RunEndCount();
  SignalRunEnded();
  EXPECT_TRUE(WaitForRunEndAfter(before, milliseconds(600000)));
}

TEST(RunEndSignal, WithoutAnEndTheWaitGivesUp) {
  EXPECT_FALSE(WaitForRunEndAfter(RunEndCount(), milliseconds(1)));
}

}  // namespace
}  // namespace korvel::test
