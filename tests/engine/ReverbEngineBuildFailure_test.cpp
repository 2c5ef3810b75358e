#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "engine/DecayRules.h"
#include "engine/ReverbEngine.h"
#include "tests/support/WhiteNoise.h"

namespace {

constexpr double kRate = 8000.0;
constexpr int32_t kBlock = 64;
constexpr int32_t kRoomRow = 8;
constexpr int32_t kPlateRow = 0;

using Clock = std::chrono::steady_clock;

// Makes the next `failures` builds throw std::bad_alloc, as an allocation that
// fails inside the build would, and notes when each build was tried.
class FailingBuilds {
public:
  void Attach(ReverbEngine& engine) {
    engine.mBuildObserver = [this](int32_t row, float, bool) {
      std::lock_guard lock(mMutex);
      mTries.push_back({row, Clock::now()});
      if (mFailures > 0) {
        --mFailures;
        throw std::bad_alloc();
      }
    };
  }
  void FailNext(int failures) {
    std::lock_guard lock(mMutex);
    mFailures = failures;
  }
  std::vector<std::pair<int32_t, Clock::time_point>> Tries() {
    std::lock_guard lock(mMutex);
    return mTries;
  }

private:
  std::mutex mMutex;
  int mFailures = 0;
  std::vector<std::pair<int32_t, Clock::time_point>> mTries;
};

// Feeds noise block by block until done() holds (bounded: a wait for the builder);
// `step` runs before each block.
bool ProcessUntil(
    ReverbEngine& engine, const std::function<bool()>& done, double* energy,
    const std::function<void()>& step = [] {}) {
  const std::vector<double> in = qmtest::WhiteNoise(kBlock, 3, 0.5);
  std::vector<double> l(kBlock), r(kBlock);
  for (int i = 0; i < 20000; ++i) {
    if (done()) return true;
    step();
    engine.Process(in.data(), l.data(), r.data(), kBlock);
    for (int k = 0; k < kBlock; ++k)
      *energy += l[static_cast<size_t>(k)] * l[static_cast<size_t>(k)];
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return done();
}

} // namespace

TEST(ReverbEngineBuildFailure, AFailedBuildKeepsTheOldSlotSoundingAndIsRetriedAfterAWakeInterval) {
  ReverbEngine engine;
  FailingBuilds builds;
  builds.Attach(engine);
  engine.Prepare(kRate, kBlock, kRoomRow, 0.5, false);

  builds.FailNext(2);
  const float plateDecay = ClampDecay(kPlateRow, 0.5).second;

  // Both failures are counted while the room slot keeps sounding; the same request
  // posted before every block wakes the builder far more often than it retries.
  double energy = 0.0;
  ASSERT_TRUE(ProcessUntil(
      engine, [&] { return engine.GetFailedBuildCount() >= 2; }, &energy,
      [&] { engine.Request(kPlateRow, plateDecay); }));
  ASSERT_NE(engine.GetCurrentSlot(), nullptr);
  EXPECT_EQ(engine.GetCurrentSlot()->row, kRoomRow);
  EXPECT_GT(energy, 0.0) << "the engine fell silent while its builds failed";

  // Without another request the third try builds the plate.
  ASSERT_TRUE(ProcessUntil(
      engine, [&] { return engine.GetCurrentSlot() && engine.GetCurrentSlot()->row == kPlateRow; },
      &energy));
  EXPECT_EQ(engine.GetFailedBuildCount(), 2u);

  // Retries wait a wake interval each, however often the builder is woken meanwhile.
  const auto tries = builds.Tries();
  ASSERT_EQ(tries.size(), 4u); // Prepare's build, two failures, the success
  for (size_t i = 2; i < tries.size(); ++i) {
    EXPECT_GE(tries[i].second - tries[i - 1].second, std::chrono::milliseconds(90))
        << "try " << i << " came too soon after a failure";
  }
}

TEST(ReverbEngineBuildFailure, AFailedForcedRebuildStaysForcedUntilItSucceeds) {
  ReverbEngine engine;
  FailingBuilds builds;
  builds.Attach(engine);
  engine.Prepare(kRate, kBlock, kRoomRow, 0.5, false);

  // The output guard's discard asks for the same row and decay again.
  builds.FailNext(1);
  engine.DiscardSlots();
  double energy = 0.0;
  ASSERT_TRUE(ProcessUntil(
      engine, [&] { return engine.GetCurrentSlot() != nullptr; }, &energy));
  EXPECT_EQ(engine.GetFailedBuildCount(), 1u);
  EXPECT_EQ(engine.GetCurrentSlot()->row, kRoomRow);
}

TEST(ReverbEngineBuildFailure, WithoutASlotEveryBlockIsWrittenSilent) {
  FailingBuilds builds; // outlives the engine, whose builder goes on trying to the end
  ReverbEngine engine;
  builds.Attach(engine);
  engine.Prepare(kRate, kBlock, kRoomRow, 0.5, false);
  builds.FailNext(1 << 20);
  engine.DiscardSlots();

  const std::vector<double> in = qmtest::WhiteNoise(kBlock, 5, 0.5);
  for (int block = 0; block < 40; ++block) {
    // The host's buffers still hold an earlier block.
    std::vector<double> l(kBlock, 0.25), r(kBlock, -0.25);
    engine.Process(in.data(), l.data(), r.data(), kBlock);
    ASSERT_EQ(engine.GetCurrentSlot(), nullptr);
    for (int k = 0; k < kBlock; ++k) {
      ASSERT_EQ(l[static_cast<size_t>(k)], 0.0) << "block " << block << " frame " << k;
      ASSERT_EQ(r[static_cast<size_t>(k)], 0.0) << "block " << block << " frame " << k;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}
