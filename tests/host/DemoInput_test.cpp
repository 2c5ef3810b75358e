#include "host/DemoInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace qmhost;

namespace {
float Peak(const std::vector<float>& samples, std::size_t from, std::size_t to) {
  float peak = 0.0f;
  for (std::size_t i = from; i < to && i < samples.size(); ++i)
    peak = std::max(peak, std::fabs(samples[i]));
  return peak;
}
} // namespace

TEST(DemoInput, IsAStereoPhraseAt48kHzWithSilenceAfterItForTheTail) {
  const AudioBuffer audio = MakeDemoInput();
  EXPECT_EQ(audio.sampleRate, 48000.0);
  ASSERT_EQ(audio.ChannelCount(), 2);
  const auto frames = static_cast<std::size_t>(audio.FrameCount());
  EXPECT_GE(frames, 4u * 48000u);
  const float peak =
      std::max(Peak(audio.channels[0], 0, frames), Peak(audio.channels[1], 0, frames));
  EXPECT_NEAR(peak, 0.5f, 1e-6f) << "-6 dBFS peak";
  // Something sounds in each of the first four fifths of a second.
  for (std::size_t q = 0; q < 4; ++q)
    EXPECT_GT(Peak(audio.channels[0], q * 9600, (q + 1) * 9600), 0.01f) << q;
  EXPECT_EQ(Peak(audio.channels[0], 2 * 48000, frames), 0.0f);
  EXPECT_EQ(Peak(audio.channels[1], 2 * 48000, frames), 0.0f);
  EXPECT_NE(audio.channels[0], audio.channels[1]) << "the phrase moves between the sides";
}

TEST(DemoInput, IsTheSameEveryTime) {
  EXPECT_EQ(MakeDemoInput().channels, MakeDemoInput().channels);
}
