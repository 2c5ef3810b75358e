// What becomes of impulse slots after a Model change and when the engine goes.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "dsp/LargeBlocks.h"
#include "engine/DecayRules.h"
#include "engine/ImpulseResponse.h"
#include "engine/ReverbEngine.h"
#include "tests/support/DirectConvolution.h"
#include "tests/support/WhiteNoise.h"

namespace {

constexpr int32_t kBlock = 64;
constexpr int32_t kPlateRow = 0;
constexpr int32_t kRoomRow = 8; // shortest model
constexpr auto kBuildBound = std::chrono::seconds(20);

float Bounded(int32_t row, double decay) { return ClampDecay(row, decay).second; }

// Processes blocks of input from `at` until the current slot is another one than
// `before` (or the bound passes, sleeping a little between blocks); returns where
// the block that took it over started, or the input's length.
size_t ProcessUntilSwapped(ReverbEngine& engine, const std::vector<double>& input, size_t at,
                           std::vector<double>& left, std::vector<double>& right) {
  const ImpulseSlot* before = engine.GetCurrentSlot();
  const auto deadline = std::chrono::steady_clock::now() + kBuildBound;
  for (; at + kBlock <= input.size(); at += kBlock) {
    engine.Process(input.data() + at, left.data() + at, right.data() + at, kBlock);
    if (engine.GetCurrentSlot() != before) return at;
    if (std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return input.size();
}

// Noise into the plate, then the room takes over at block start s: every frame,
// on both channels, is the plate's response to the input before s (ringing out on
// silence at full gain) plus the room's response to the input from s on.
TEST(ReverbEngineSlots, ModelChangeRingsTheOldModelOutExactly) {
  constexpr double kRate = 8000.0;
  ReverbEngine engine;
  engine.Prepare(kRate, kBlock, kPlateRow, 1.0, false);
  engine.mRenderingOffline = true; // every tail frame waited for: the same on every run
  const std::vector<double> input = qmtest::WhiteNoise(320 * kBlock, 11, 0.5);
  std::vector<double> left(input.size()), right(input.size());

  const size_t changeAt = 20 * kBlock;
  for (size_t at = 0; at < changeAt; at += kBlock)
    engine.Process(input.data() + at, left.data() + at, right.data() + at, kBlock);
  engine.Request(kRoomRow, Bounded(kRoomRow, 1.0));
  const size_t s = ProcessUntilSwapped(engine, input, changeAt, left, right);
  ASSERT_LT(s, input.size() / 2);
  ASSERT_EQ(engine.GetCurrentSlot()->row, kRoomRow);
  for (size_t at = s + kBlock; at < input.size(); at += kBlock)
    engine.Process(input.data() + at, left.data() + at, right.data() + at, kBlock);

  const ImpulseBuffer plate = MakeImpulseResponse(kPlateRow, Bounded(kPlateRow, 1.0), kRate);
  const ImpulseBuffer room = MakeImpulseResponse(kRoomRow, Bounded(kRoomRow, 1.0), kRate);
  ASSERT_GT(static_cast<size_t>(plate.GetLength()), input.size() - s); // rings through the end
  std::vector<double> before(input.size(), 0.0), after(input.size(), 0.0);
  std::copy(input.begin(), input.begin() + static_cast<long>(s), before.begin());
  std::copy(input.begin() + static_cast<long>(s), input.end(),
            after.begin() + static_cast<long>(s));
  std::vector<double> expected[2];
  for (int c = 0; c < 2; ++c) {
    expected[c] = qmtest::DirectConvolution(before, plate.GetSamples(c), 0, plate.GetLength());
    const std::vector<double> fromRoom =
        qmtest::DirectConvolution(after, room.GetSamples(c), 0, room.GetLength());
    for (size_t t = 0; t < input.size(); ++t) expected[c][t] += fromRoom[t];
  }
  EXPECT_LT(qmtest::RelativeError(left, right, expected[0], expected[1]), 1e-5)
      << "room from " << s;
}

// Every mapped block an engine's slots held (spectra, rings, impulses, carries)
// is given back when it stops (its input history and the carry's transform
// stay) or goes, after a Decay change and a Model change.
TEST(ReverbEngineSlots, ReleasedEngineGivesBackEverySlot) {
  constexpr double kRate = 48000.0;
  for (const bool stopFirst : {true, false}) {
    SCOPED_TRACE(stopFirst ? "stopped, then destroyed" : "destroyed");
    const size_t before = MappedLargeBlockBytes();
    // What a stopped engine keeps whatever it went through: its history and the
    // carry's transform.
    size_t kept = 0;
    {
      ReverbEngine fresh;
      fresh.Prepare(kRate, 512, kPlateRow, 1.0, false);
      fresh.StopImpulseBuilder();
      kept = MappedLargeBlockBytes() - before;
      EXPECT_GE(kept, fresh.GetHistorySize() * sizeof(float));
    }
    ASSERT_EQ(MappedLargeBlockBytes(), before);
    auto engine = std::make_unique<ReverbEngine>();
    engine->Prepare(kRate, 512, kPlateRow, 1.0, false);
    EXPECT_GT(MappedLargeBlockBytes(), before);
    const std::vector<double> input = qmtest::WhiteNoise(15000 * kBlock, 5, 0.5);
    std::vector<double> left(input.size()), right(input.size());
    // A Decay change (a continuation, with its carry), then a Model change.
    engine->Request(kPlateRow, Bounded(kPlateRow, 1.5));
    const size_t at = ProcessUntilSwapped(*engine, input, 0, left, right);
    ASSERT_LT(at, input.size());
    engine->Request(kRoomRow, Bounded(kRoomRow, 1.0));
    ASSERT_LT(ProcessUntilSwapped(*engine, input, at + kBlock, left, right), input.size());
    if (stopFirst) {
      engine->StopImpulseBuilder();
      EXPECT_EQ(MappedLargeBlockBytes(), before + kept);
    }
    engine.reset();
    EXPECT_EQ(MappedLargeBlockBytes(), before);
  }
}

// A Decay change's carry is freed once all of it has been added, while its slot
// sounds on: the engine then holds what one prepared for the new decay holds.
TEST(ReverbEngineSlots, UsedUpCarryIsFreedWhileItsSlotSounds) {
  constexpr double kRate = 48000.0;
  const size_t before = MappedLargeBlockBytes();
  size_t prepared = 0;
  {
    ReverbEngine fresh;
    fresh.Prepare(kRate, 512, kPlateRow, Bounded(kPlateRow, 1.5), false);
    prepared = MappedLargeBlockBytes() - before;
  }
  ReverbEngine engine;
  engine.Prepare(kRate, 512, kPlateRow, 1.0, false);
  const std::vector<double> input = qmtest::WhiteNoise(8000 * kBlock, 3, 0.5);
  std::vector<double> left(input.size()), right(input.size());
  for (size_t at = 0; at < 100 * kBlock; at += kBlock)
    engine.Process(input.data() + at, left.data() + at, right.data() + at, kBlock);
  engine.Request(kPlateRow, Bounded(kPlateRow, 1.5));
  size_t at = ProcessUntilSwapped(engine, input, 100 * kBlock, left, right);
  ASSERT_LT(at, input.size());
  const ImpulseSlot* slot = engine.GetCurrentSlot();
  ASSERT_NE(slot->carry, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + kBuildBound;
  for (at += kBlock; at + kBlock <= input.size(); at += kBlock) {
    engine.Process(input.data() + at, left.data() + at, right.data() + at, kBlock);
    if (MappedLargeBlockBytes() - before == prepared || std::chrono::steady_clock::now() > deadline)
      break;
    if (!slot->carry) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(engine.GetCurrentSlot(), slot);
  EXPECT_EQ(slot->carry, nullptr);
  EXPECT_EQ(MappedLargeBlockBytes() - before, prepared);
}

} // namespace
