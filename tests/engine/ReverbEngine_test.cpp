#include "engine/ReverbEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/DecayRules.h"
#include "engine/ImpulseResponse.h"
#include "engine/ModelTable.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/DirectConvolution.h"
#include "tests/support/WhiteNoise.h"

namespace {

// A low rate keeps the impulses short enough for a direct-convolution oracle while
// still longer than the head, so the tail worker takes part.
constexpr double kRate = 8000.0;
constexpr int32_t kBlock = 64;
constexpr int32_t kRoomRow = 8; // shortest model
constexpr int32_t kPlateRow = 0;

struct Stereo {
  std::vector<double> left, right;
};

// Direct convolution of x with both channels of h; y has x's length.
Stereo Convolve(const std::vector<double>& x, const ImpulseBuffer& h) {
  const int taps = h.GetLength();
  return {qmtest::DirectConvolution(x, h.GetSamples(0), 0, taps),
          qmtest::DirectConvolution(x, h.GetSamples(1), 0, taps)};
}

std::vector<double> Noise(size_t n, unsigned seed) { return qmtest::WhiteNoise(n, seed, 0.5); }

double Rms(const std::vector<double>& v, size_t from, size_t to) {
  double sum = 0.0;
  for (size_t i = from; i < to; ++i) sum += v[i] * v[i];
  return std::sqrt(sum / static_cast<double>(std::max<size_t>(to - from, 1)));
}

// Records what the builder builds and can hold it inside a build.
class BuildLog {
public:
  struct Build {
    int32_t row;
    float decay;
    bool continuation;
  };

  void Attach(ReverbEngine& engine) {
    engine.mBuildObserver = [this](int32_t row, float decay, bool continuation) {
      std::unique_lock lock(mMutex);
      mBuilds.push_back({row, decay, continuation});
      mChanged.notify_all();
      mChanged.wait(lock, [this] { return !mHold; });
    };
  }
  void Hold() {
    std::lock_guard lock(mMutex);
    mHold = true;
  }
  void Release() {
    std::lock_guard lock(mMutex);
    mHold = false;
    mChanged.notify_all();
  }
  bool WaitForBuilds(size_t count) {
    std::unique_lock lock(mMutex);
    return mChanged.wait_for(lock, std::chrono::seconds(20),
                             [&] { return mBuilds.size() >= count; });
  }
  std::vector<Build> Builds() {
    std::lock_guard lock(mMutex);
    return mBuilds;
  }

private:
  std::mutex mMutex;
  std::condition_variable mChanged;
  std::vector<Build> mBuilds;
  bool mHold = false;
};

// Feeds input through the engine block by block; `step` runs before each block.
template <typename Step>
Stereo RunBlocks(ReverbEngine& engine, std::vector<double>& input, Step step) {
  Stereo out{std::vector<double>(input.size()), std::vector<double>(input.size())};
  for (size_t at = 0; at < input.size(); at += kBlock) {
    const auto n = static_cast<int32_t>(std::min<size_t>(kBlock, input.size() - at));
    step(at);
    engine.Process(input.data() + at, out.left.data() + at, out.right.data() + at, n);
  }
  return out;
}

// Pumps silent blocks until the engine has taken a slot from the builder.
bool PumpUntil(ReverbEngine& engine, const std::function<bool()>& done, int maxBlocks = 20000) {
  std::vector<double> in(kBlock, 0.0), l(kBlock), r(kBlock);
  for (int i = 0; i < maxBlocks; ++i) {
    if (done()) return true;
    engine.Process(in.data(), l.data(), r.data(), kBlock);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return done();
}

float Bounded(int32_t row, double decay) { return ClampDecay(row, decay).second; }

} // namespace

// Reaches the audio side's hand-back directly.
class ReverbEngineTestAccess {
public:
  static void Retire(ReverbEngine& engine, ImpulseSlot* slot) { engine.Retire(slot); }
  static uint64_t Queued(const ReverbEngine& engine) {
    return engine.mRetiredWrite.load() - engine.mRetiredRead.load();
  }
  static bool Overflowed(const ReverbEngine& engine) { return engine.mOverflow.load() != nullptr; }
};

TEST(ReverbEngine, OnlyTheLastOfSeveralRequestsIsBuiltAndAnEqualOneBuildsNothing) {
  ReverbEngine engine;
  BuildLog log;
  log.Attach(engine);
  engine.Prepare(kRate, kBlock, kRoomRow, 0.5, false);
  ASSERT_EQ(log.Builds().size(), 1u);

  // Hold the builder inside the next build, post two more requests meanwhile.
  log.Hold();
  engine.Request(kPlateRow, Bounded(kPlateRow, 0.2));
  ASSERT_TRUE(log.WaitForBuilds(2));
  engine.Request(kRoomRow, Bounded(kRoomRow, 0.3));
  engine.Request(kRoomRow, Bounded(kRoomRow, 0.4));
  log.Release();
  ASSERT_TRUE(PumpUntil(engine, [&] { return log.Builds().size() >= 3; }));
  ASSERT_TRUE(PumpUntil(engine, [&] {
    return engine.GetCurrentSlot() && engine.GetCurrentSlot()->row == kRoomRow &&
           !engine.HasPrimingSlot();
  }));

  // The same request again: four builder cycles pass without a build.
  engine.Request(kRoomRow, Bounded(kRoomRow, 0.4));
  PumpUntil(
      engine, [] { return false; }, 2000);

  const auto builds = log.Builds();
  ASSERT_EQ(builds.size(), 3u);
  EXPECT_EQ(builds[1].row, kPlateRow);
  EXPECT_FALSE(builds[1].continuation); // another row: no carry
  EXPECT_EQ(builds[2].row, kRoomRow);
  EXPECT_EQ(builds[2].decay, Bounded(kRoomRow, 0.4));
  EXPECT_FALSE(builds[2].continuation); // row changed since the plate
}

TEST(ReverbEngine, SlotsRetiredWhileTheRingIsFullAreFreedByTheBuilderLater) {
  ReverbEngine engine;
  BuildLog log;
  log.Attach(engine);
  engine.Prepare(kRate, kBlock, kRoomRow, 0.5, false);

  // Keep the builder busy inside a build, so it drains nothing meanwhile.
  log.Hold();
  engine.Request(kPlateRow, Bounded(kPlateRow, 0.5));
  ASSERT_TRUE(log.WaitForBuilds(2));
  for (int i = 0; i < 12; ++i) ReverbEngineTestAccess::Retire(engine, new ImpulseSlot);
  EXPECT_EQ(ReverbEngineTestAccess::Queued(engine), 8u);
  EXPECT_TRUE(ReverbEngineTestAccess::Overflowed(engine));

  log.Release();
  EXPECT_TRUE(PumpUntil(engine, [&] {
    return ReverbEngineTestAccess::Queued(engine) == 0 &&
           !ReverbEngineTestAccess::Overflowed(engine);
  }));
}

TEST(ReverbEngine, DiscardSlotsSilencesUntilTheForcedRebuildStartsWithoutFadeIn) {
  ReverbEngine engine;
  BuildLog log;
  log.Attach(engine);
  engine.Prepare(kRate, kBlock, kRoomRow, 0.5, false);
  engine.mRenderingOffline = true;

  const std::vector<double> noise = Noise(kBlock * 40, 7);
  std::vector<double> l(kBlock), r(kBlock);
  engine.Process(noise.data(), l.data(), r.data(), kBlock);
  engine.DiscardSlots();

  // Until the rebuild arrives the output is exactly silent; the first block after it
  // is the new impulse at full gain on the input from that block on. The outputs
  // start out non-zero, so silence is what the engine writes.
  size_t arrival = 0;
  Stereo out{std::vector<double>(noise.size(), 1.0), std::vector<double>(noise.size(), 1.0)};
  for (size_t at = kBlock; at < noise.size(); at += kBlock) {
    if (!arrival) {
      ASSERT_TRUE(log.WaitForBuilds(2));
      // Give the builder time to publish before the block, most of the time.
      std::this_thread::sleep_for(std::chrono::milliseconds(at == kBlock ? 50 : 0));
    }
    engine.Process(noise.data() + at, out.left.data() + at, out.right.data() + at, kBlock);
    if (!arrival && engine.GetCurrentSlot()) arrival = at;
    if (!arrival) {
      for (int k = 0; k < kBlock; ++k) ASSERT_EQ(out.left[at + static_cast<size_t>(k)], 0.0);
    }
  }
  ASSERT_GT(arrival, 0u);
  const auto builds = log.Builds();
  EXPECT_EQ(builds[1].row, kRoomRow);
  EXPECT_FALSE(builds[1].continuation); // forced: no carry even for the same row

  std::vector<double> fromArrival(noise.size(), 0.0);
  std::copy(noise.begin() + static_cast<long>(arrival), noise.end(),
            fromArrival.begin() + static_cast<long>(arrival));
  const Stereo expected =
      Convolve(fromArrival, MakeImpulseResponse(kRoomRow, Bounded(kRoomRow, 0.5), kRate));
  const double scale = Rms(expected.left, arrival, noise.size());
  for (size_t t = arrival; t < noise.size(); ++t) {
    ASSERT_NEAR(out.left[t], expected.left[t], 1e-4 * scale) << "frame " << t;
    ASSERT_NEAR(out.right[t], expected.right[t], 1e-4 * scale) << "frame " << t;
  }
}

TEST(ReverbEngine, DecayChangeCrossfadesToTheFullNewResponseWithoutAGap) {
  ReverbEngine engine;
  BuildLog log;
  log.Attach(engine);
  const double before = 1.0, after = 1.1;
  engine.Prepare(kRate, kBlock, kRoomRow, before, false);
  engine.mRenderingOffline = true; // no dropouts: the comparison is exact

  const std::vector<double> noise = Noise(static_cast<size_t>(kRate * 3.0), 11);
  const size_t changeAt = static_cast<size_t>(kRate * 1.2);
  size_t promotedAt = 0;
  bool sawPriming = false;
  Stereo out{std::vector<double>(noise.size()), std::vector<double>(noise.size())};
  for (size_t at = 0; at < noise.size(); at += kBlock) {
    if (at == changeAt) {
      engine.Request(kRoomRow, Bounded(kRoomRow, after));
      ASSERT_TRUE(log.WaitForBuilds(2));
    }
    const bool priming = engine.HasPrimingSlot();
    engine.Process(noise.data() + at, out.left.data() + at, out.right.data() + at, kBlock);
    sawPriming = sawPriming || engine.HasPrimingSlot();
    if (!promotedAt && priming && !engine.HasPrimingSlot() && engine.CountSoundingSlots() == 2) {
      promotedAt = at;
    }
    if (at >= changeAt && !promotedAt) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(sawPriming);
  ASSERT_GT(promotedAt, changeAt);
  ASSERT_TRUE(log.Builds()[1].continuation);

  // The oracle: the old response until the promotion, then a 0.1 s crossfade, linear
  // within each block, to the new response of the whole input (its carry makes it
  // complete at once).
  const Stereo y1 =
      Convolve(noise, MakeImpulseResponse(kRoomRow, Bounded(kRoomRow, before), kRate));
  const Stereo y2 = Convolve(noise, MakeImpulseResponse(kRoomRow, Bounded(kRoomRow, after), kRate));
  const auto fade = static_cast<size_t>(engine.GetCrossfadeLength());
  const double scale = Rms(y1.left, 0, noise.size());
  for (size_t t = kBlock; t < noise.size(); ++t) {
    double g = 0.0;
    if (t >= promotedAt) {
      const size_t sinceBlock = (t - promotedAt) % kBlock;
      const double remaining =
          static_cast<double>(fade) - static_cast<double>(t - promotedAt - sinceBlock);
      const double step = std::clamp(remaining, 0.0, static_cast<double>(kBlock)) / fade / kBlock;
      g = remaining <= 0.0 ? 1.0
                           : 1.0 - remaining / fade + static_cast<double>(sinceBlock + 1) * step;
    }
    const double left = (1.0 - g) * y1.left[t] + g * y2.left[t];
    const double right = (1.0 - g) * y1.right[t] + g * y2.right[t];
    ASSERT_NEAR(out.left[t], left, 2e-4 * scale) << "frame " << t << ", promoted at " << promotedAt;
    ASSERT_NEAR(out.right[t], right, 2e-4 * scale) << "frame " << t;
  }
}

TEST(ReverbEngine, ModelChangeLetsTheOldTailRingOutWhileTheNewModelSoundsAtOnce) {
  ReverbEngine engine;
  BuildLog log;
  log.Attach(engine);
  engine.Prepare(kRate, kBlock, kPlateRow, 1.0, false);
  engine.mRenderingOffline = true;

  // An impulse into the plate, the switch to the room, then an impulse into the room
  // in the first block after it took over.
  std::vector<double> input(static_cast<size_t>(kRate * 4.0), 0.0);
  input[0] = 1.0;
  const size_t changeAt = kBlock * 20;
  size_t second = 0;
  Stereo out = RunBlocks(engine, input, [&](size_t at) {
    if (at == changeAt) {
      engine.Request(kRoomRow, Bounded(kRoomRow, 1.0));
      log.WaitForBuilds(2);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!second && engine.GetCurrentSlot() && engine.GetCurrentSlot()->row == kRoomRow) {
      second = at;
      input[at] = 1.0;
    }
  });
  ASSERT_GT(second, changeAt);

  const ImpulseBuffer plate = MakeImpulseResponse(kPlateRow, Bounded(kPlateRow, 1.0), kRate);
  const ImpulseBuffer room = MakeImpulseResponse(kRoomRow, Bounded(kRoomRow, 1.0), kRate);
  ASSERT_GT(static_cast<size_t>(plate.GetLength()), input.size() / 2);
  for (size_t t = 0; t < out.left.size(); ++t) {
    // The plate keeps decaying at full gain although the room took over.
    double expected = t < static_cast<size_t>(plate.GetLength()) ? plate.GetSamples(0)[t] : 0.0;
    if (t >= second && t - second < static_cast<size_t>(room.GetLength())) {
      expected += room.GetSamples(0)[t - second];
    }
    ASSERT_NEAR(out.left[t], expected, 1e-5) << "frame " << t << ", room from " << second;
  }
}

TEST(ReverbEngine, ThreeQuickModelChangesNeverSoundMoreThanTwoSlots) {
  ReverbEngine engine;
  BuildLog log;
  log.Attach(engine);
  engine.Prepare(kRate, kBlock, kPlateRow, 1.0, false);
  engine.mRenderingOffline = true;
  const std::vector<double> noise = Noise(kBlock, 3);
  std::vector<double> l(kBlock), r(kBlock);
  const int32_t rows[] = {kRoomRow, 3, 6};
  size_t next = 0;
  int most = 0;
  bool overlapped = false;
  // Each change as soon as the previous one has taken over, well inside its ring-out;
  // bounded, since the builder's pace depends on the machine.
  for (int block = 0; block < 40000; ++block) {
    const int32_t row = engine.GetCurrentSlot()->row;
    if (next == 3 && row == rows[2]) break;
    if (next < 3 && (next == 0 || row == rows[next - 1])) {
      engine.Request(rows[next], Bounded(rows[next], 1.0));
      ++next;
    }
    engine.Process(noise.data(), l.data(), r.data(), kBlock);
    most = std::max(most, engine.CountSoundingSlots());
    overlapped = overlapped || engine.CountSoundingSlots() == 2;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  EXPECT_EQ(next, 3u);
  EXPECT_TRUE(overlapped);
  EXPECT_LE(most, 2);
  EXPECT_EQ(engine.GetCurrentSlot()->row, rows[2]);
  EXPECT_EQ(log.Builds().size(), 4u);
}

TEST(ReverbEngine, OfflineRenderIsTheSameOnEveryRunAndEqualsPacedRealTime) {
  auto render = [](bool offline) {
    ReverbEngine engine;
    engine.Prepare(kRate, kBlock, kRoomRow, 1.0, false);
    engine.mRenderingOffline = offline;
    std::vector<double> noise = Noise(static_cast<size_t>(kRate * 2), 5);
    return RunBlocks(engine, noise, [&](size_t) {
      // Real time at four times the speed of the audio: the worker keeps up.
      if (!offline) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
  };
  const Stereo a = render(true);
  const Stereo b = render(true);
  const Stereo c = render(false);
  EXPECT_EQ(a.left, b.left);
  EXPECT_EQ(a.right, b.right);
  EXPECT_EQ(a.left, c.left);
  EXPECT_EQ(a.right, c.right);
}

TEST(ReverbEngine, ProcessAllocatesNothingWhileRequestsArriveFromAnotherThread) {
  ReverbEngine engine;
  engine.Prepare(kRate, kBlock, kRoomRow, 1.0, false);
  std::atomic<bool> stop{false};
  std::thread requester([&] {
    int i = 0;
    while (!stop.load()) {
      const int32_t row = (i % 3 == 0) ? kPlateRow : kRoomRow;
      engine.Request(row, Bounded(row, 0.5 + 0.1 * (i % 5)));
      ++i;
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
  });
  const std::vector<double> noise = Noise(kBlock, 9);
  std::vector<double> l(kBlock), r(kBlock);
  size_t allocations = 0, frees = 0;
  for (int i = 0; i < 4000; ++i) {
    qmtest::AllocationScope scope;
    engine.Process(noise.data(), l.data(), r.data(), (i % kBlock) + 1);
    if (i % 8 == 0) engine.DiscardSlots();
    allocations += scope.Allocations();
    frees += scope.Frees();
    if (i % 16 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  stop = true;
  requester.join();
  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(frees, 0u);
}

// Offline, the block that follows a request waits for its build: a model change
// takes over in that very block and a decay change primes from it, so a slow
// builder changes nothing in the output.
TEST(ReverbEngine, OfflineTheOutputIsTheSameWhateverTheBuildersPace) {
  const std::vector<double> noise = Noise(static_cast<size_t>(kRate * 2), 13);
  const size_t modelAt = kBlock * 40, decayAt = kBlock * 130;
  auto render = [&](std::chrono::milliseconds buildDelay) {
    ReverbEngine engine;
    engine.Prepare(kRate, kBlock, kPlateRow, 1.0, false);
    engine.mBuildObserver = [buildDelay](int32_t, float, bool) {
      std::this_thread::sleep_for(buildDelay); // stands in for a slow machine
    };
    engine.mRenderingOffline = true;
    std::vector<double> input = noise;
    Stereo out = RunBlocks(engine, input, [&](size_t at) {
      if (at == modelAt) engine.Request(kRoomRow, Bounded(kRoomRow, 1.0));
      if (at == decayAt) engine.Request(kRoomRow, Bounded(kRoomRow, 0.6));
      if (at == modelAt + kBlock) {
        EXPECT_EQ(engine.GetCurrentSlot()->row, kRoomRow);
      }
      if (at == decayAt + 2 * kBlock) {
        EXPECT_EQ(engine.GetCurrentSlot()->decay, Bounded(kRoomRow, 0.6)) << "promoted";
      }
    });
    return out;
  };
  const Stereo quick = render(std::chrono::milliseconds(0));
  const Stereo slow = render(std::chrono::milliseconds(150));
  EXPECT_EQ(quick.left, slow.left);
  EXPECT_EQ(quick.right, slow.right);
}

// A request that arrives after Prepare but before any input (a state restored
// into a prepared instance) simply replaces the first slot: no crossfade from a
// slot that never sounded, the same output as Prepare with the new settings.
TEST(ReverbEngine, ARequestBeforeTheFirstBlockReplacesTheFirstSlot) {
  struct Case {
    const char* name;
    int32_t row;
    double decay;
  };
  for (const Case& c :
       {Case{"another row", kPlateRow, 1.0}, Case{"another decay", kRoomRow, 0.6}}) {
    const std::vector<double> noise = Noise(kBlock * 60, 17);
    std::vector<double> input = noise;
    ReverbEngine direct;
    direct.Prepare(kRate, kBlock, c.row, c.decay, false);
    direct.mRenderingOffline = true;
    const Stereo expected = RunBlocks(direct, input, [](size_t) {});

    ReverbEngine restored;
    restored.Prepare(kRate, kBlock, kRoomRow, 1.0, false);
    restored.Request(c.row, Bounded(c.row, c.decay));
    restored.mRenderingOffline = true;
    const Stereo out = RunBlocks(restored, input, [&](size_t at) {
      if (at == kBlock) {
        EXPECT_EQ(restored.CountSoundingSlots(), 1) << c.name;
        EXPECT_FALSE(restored.HasPrimingSlot()) << c.name;
      }
    });
    EXPECT_EQ(out.left, expected.left) << c.name;
    EXPECT_EQ(out.right, expected.right) << c.name;
  }
}

// Real time at host blocks twice the head: every priming chunk owes tail frames
// that arrive only later, yet the primed slot takes over once they are in.
TEST(ReverbEngine, ADecayChangeTakesOverInRealTimeAtLargeBlocks) {
  constexpr int32_t kLargeBlock = 8192;
  ReverbEngine engine;
  engine.Prepare(kRate, kLargeBlock, kPlateRow, 1.0, false);
  ASSERT_TRUE(engine.GetCurrentSlot()->convolver.HasTail());
  const std::vector<double> noise = Noise(kLargeBlock, 19);
  std::vector<double> l(kLargeBlock), r(kLargeBlock);
  engine.Process(noise.data(), l.data(), r.data(), kLargeBlock);
  const float after = Bounded(kPlateRow, 1.3);
  engine.Request(kPlateRow, after);
  bool primed = false;
  for (int block = 0; block < 400 && engine.GetCurrentSlot()->decay != after; ++block) {
    engine.Process(noise.data(), l.data(), r.data(), kLargeBlock);
    primed = primed || engine.HasPrimingSlot();
    std::this_thread::sleep_for(
        std::chrono::milliseconds(5)); // the workers' turn, as between host calls
  }
  EXPECT_TRUE(primed);
  EXPECT_EQ(engine.GetCurrentSlot()->decay, after);
}
