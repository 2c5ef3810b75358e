/*
 * Steps a hand-moved clock past the 250 ms hold of DuckMeterLevel and checks the scale, where 24
 * dB is 1.0, so 6 dB gives 0.25.
 */
#include "editor/DuckMeterLevel.h"

#include <gtest/gtest.h>

using quillmere::editor::DuckMeterLevel;
using namespace std::chrono_literals;

namespace {

// The meter as the audio thread leaves it, and a clock the test moves.
struct Meter {
  std::int32_t counter = 0;
  float db = 0.f;
  DuckMeterLevel::Clock::time_point now{};
  // The callbacks hold this Meter's address, so it must outlive the returned level and stay where
  // it is.
  DuckMeterLevel Level() {
    return DuckMeterLevel([this] { return counter; }, [this] { return db; },
                          [this] { return now; });
  }
};

TEST(DuckMeterLevel, FollowsTheMeterWhileBlocksComeAndFallsToZeroAfter250ms) {
  Meter m;
  DuckMeterLevel level = m.Level();
  m.db = 6.f;
  EXPECT_DOUBLE_EQ(level(), 0.25) << "within 250 ms of the layout the meter shows as it is";
  m.now += 300ms;
  EXPECT_DOUBLE_EQ(level(), 0.0) << "no block since the layout";
  // Only a changed counter counts as a new block and restarts the hold.
  m.counter = 1;
  m.db = 12.f;
  EXPECT_DOUBLE_EQ(level(), 0.5);
  m.now += 250ms;
  EXPECT_DOUBLE_EQ(level(), 0.5) << "exactly 250 ms still holds";
  m.now += 1ms;
  EXPECT_DOUBLE_EQ(level(), 0.0) << "whatever the last value was";
  m.counter = 2;
  m.db = 30.f;
  EXPECT_DOUBLE_EQ(level(), 1.25) << "not limited";
}

} // namespace
