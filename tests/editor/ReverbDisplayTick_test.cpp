// The analyser tick inside the display's frame poll: the rate limit, the first
// tick's preparation, the reset after a pause, the drain and the silence fill,
// and when the display asks to be redrawn.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "tests/editor/DisplayRig.h"

using namespace qmtest;

namespace {

constexpr int64_t kMs = 1'000'000;

struct Tick {
  FakeFeed feed;
  ReverbDisplayControl::Now now;
  int64_t clock = 5'000 * kMs;
  std::unique_ptr<ReverbDisplayControl> display;

  Tick() {
    display = std::make_unique<ReverbDisplayControl>(
        kDisplayRect, TestDisplayStyle(), [this] { return now; }, ReverbDisplayControl::Callbacks{},
        feed.MakeFeed());
    display->SetClock([this] { return clock; });
  }
  bool After(int64_t ms) {
    clock += ms * kMs;
    return display->PullDisplaySamples();
  }
  const quillmere::editor::SpectrumAnalyser& A() const { return display->Analyser(); }
  // Loud enough to show, for about as long as one frame.
  void Loud(int n = 800) {
    std::vector<float> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = 0.5f * std::sin(0.3f * i);
    feed.Push(x);
  }
};

} // namespace

TEST(ReverbDisplayTick, FirstTickPreparesAndResetsWhateverTheRate) {
  for (double rate : {0.0, -5.0, 44100.0}) {
    Tick t;
    t.feed.rate = rate;
    EXPECT_FALSE(t.A().IsPrepared());
    t.After(0);
    EXPECT_TRUE(t.A().IsPrepared()) << rate;
    EXPECT_EQ(t.A().SampleRate(), rate > 0 ? rate : 48000.0);
    // The reset tick counts as 0.25 s: it takes one row, of silence.
    EXPECT_EQ(t.A().HistoryCount(), 1);
    EXPECT_FALSE(t.A().HistoryAbove(-119.f));
  }
}

TEST(ReverbDisplayTick, TicksAtMostOneHundredTwentyTimesASecond) {
  Tick t;
  t.After(0);
  const int pulls = t.feed.pulls;
  t.Loud();
  EXPECT_FALSE(t.After(8)) << "8 ms is under 1/120 s";
  EXPECT_EQ(t.feed.pulls, pulls) << "and changes nothing";
  t.After(1);
  EXPECT_GT(t.feed.pulls, pulls);
}

TEST(ReverbDisplayTick, PauseOverHalfASecondClearsThePicture) {
  for (int64_t gap : {600, 400}) {
    Tick t;
    t.After(0);
    for (int i = 0; i < 30; ++i) {
      t.Loud();
      t.After(17);
    }
    ASSERT_GT(t.A().HistoryCount(), 3);
    const int before = t.A().HistoryCount();
    t.Loud();
    t.After(gap);
    if (gap > 500) {
      // Reset, then the tick's own row: nothing older is left.
      EXPECT_EQ(t.A().HistoryCount(), 1) << "a gap of 0.6 s resets";
      for (float v : t.A().HistoryDb(1)) ASSERT_EQ(v, -120.f);
    } else {
      // Counted as 0.25 s: one more row, nothing cleared.
      EXPECT_EQ(t.A().HistoryCount(), std::min(before + 1, 14));
      EXPECT_GT(t.A().DisplayDb()[100], -100.f);
    }
  }
}

TEST(ReverbDisplayTick, SilenceFillsTheElapsedTimeUpToTheRing) {
  Tick t;
  t.After(0);
  const int64_t start = t.A().RingWrite();
  t.After(20);
  EXPECT_EQ((t.A().RingWrite() - start + 8192) % 8192, 960) << "20 ms at 48 kHz";
  const int64_t next = t.A().RingWrite();
  t.After(300);
  EXPECT_EQ(t.A().RingWrite(), next) << "0.3 s fills the whole ring: 8192, capped";
}

TEST(ReverbDisplayTick, DrainPullsUntilAPullReturnsNothingAndKeepsTheNewest) {
  Tick t;
  t.After(0);
  t.feed.maxPerPull = 1000;
  std::vector<float> x(20000);
  for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(i);
  t.feed.Push(x);
  const int pulls = t.feed.pulls;
  t.After(17);
  EXPECT_EQ(t.feed.pulls - pulls, 21) << "20 full pulls and the empty one";
  EXPECT_TRUE(t.feed.pending.empty());
  // Only the newest 8192 samples stay, oldest at the write position.
  const auto& ring = t.A().Ring();
  EXPECT_EQ(ring[static_cast<size_t>(t.A().RingWrite())], 20000.f - 8192.f);
  EXPECT_EQ(ring[static_cast<size_t>((t.A().RingWrite() + 8191) % 8192)], 19999.f);
}

TEST(ReverbDisplayTick, RateChangeReprepares) {
  Tick t;
  t.After(0);
  for (int i = 0; i < 10; ++i) {
    t.Loud();
    t.After(17);
  }
  ASSERT_GT(t.A().HistoryCount(), 0);
  t.feed.rate = 96000.0;
  t.After(17);
  EXPECT_EQ(t.A().SampleRate(), 96000.0);
  EXPECT_EQ(t.A().HistoryCount(), 0);
  EXPECT_FALSE(t.A().HistoryAbove(-119.f));
}

TEST(ReverbDisplayTick, RedrawsWhileTheSpectrumShowsAndStopsOnceItDecayed) {
  Tick t;
  t.display->IsDirty();
  t.display->ClearDirty();
  for (int i = 0; i < 20; ++i) {
    t.Loud();
    t.clock += 17 * kMs;
    t.display->IsDirty();
  }
  t.Loud();
  t.clock += 17 * kMs;
  EXPECT_TRUE(t.display->IsDirty());
  int frames = 0;
  bool dirty = true;
  // The snapshot never moves, so only the spectrum keeps the display dirty.
  t.display->ClearDirty();
  while (dirty && frames < 1000) {
    t.clock += 17 * kMs;
    dirty = t.display->IsDirty();
    ++frames;
  }
  EXPECT_LT(frames, 1000) << "silence decays to the floor and the redraws stop";
  EXPECT_GT(frames, 10) << "with the 0.4 s release, not at once";
}

TEST(ReverbDisplayTick, SnapshotChangeInAnyFieldMakesItDirty) {
  Tick t;
  t.feed.rate = 48000.0;
  t.display->IsDirty();
  t.display->ClearDirty();
  // Nothing drawn yet: mLastNow is the initial snapshot, as is t.now.
  t.clock += 17 * kMs;
  EXPECT_FALSE(t.display->IsDirty());
  t.now.selectedBand = 0;
  t.clock += 17 * kMs;
  EXPECT_TRUE(t.display->IsDirty());
  t.now.selectedBand = 1;
  t.now.midQ = std::nan("");
  for (int i = 0; i < 3; ++i) {
    t.clock += 17 * kMs;
    EXPECT_TRUE(t.display->IsDirty()) << "a NaN keeps it dirty";
  }
}
