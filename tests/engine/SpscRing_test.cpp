#include "engine/SpscRing.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(SpscRing, RefusesWritesBeyondItsRoomAndKeepsOrderAcrossTheWrap) {
  SpscRing ring;
  ring.Reset(8);
  const float a[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(ring.Write(a, 6));
  EXPECT_FALSE(ring.Write(a, 3)) << "only 2 free";
  EXPECT_EQ(ring.Held(), 6u);
  float out[6] = {};
  ring.Read(out, 4);
  EXPECT_EQ(out[3], 4.0f);
  ASSERT_TRUE(ring.Write(a, 6)); // wraps
  EXPECT_EQ(ring.FreeRoom(), 0u);
  ring.Read(out, 2);
  EXPECT_EQ(out[0], 5.0f);
  EXPECT_EQ(out[1], 6.0f);
  ring.Read(out, 6);
  EXPECT_EQ(std::vector<float>(out, out + 6), std::vector<float>(a, a + 6));
  EXPECT_EQ(ring.Held(), 0u);
}

TEST(SpscRing, NullSourceWritesSilenceAndMixAddsInterleavedFrames) {
  SpscRing ring;
  ring.Reset(16);
  const float junk[4] = {9, 9, 9, 9};
  ring.Write(junk, 4);
  ring.Discard(4);
  ASSERT_TRUE(ring.Write(nullptr, 4));
  const float frames[4] = {1, -1, 2, -2};
  ring.Write(frames, 4);
  float left[4] = {10, 10, 10, 10}, right[4] = {20, 20, 20, 20};
  ring.MixStereoInto(left, right, 4);
  EXPECT_EQ(std::vector<float>(left, left + 4), (std::vector<float>{10, 10, 11, 12}));
  EXPECT_EQ(std::vector<float>(right, right + 4), (std::vector<float>{20, 20, 19, 18}));
  EXPECT_EQ(ring.Held(), 0u);
}

TEST(SpscRing, CarriesASequenceIntactBetweenTwoThreads) {
  SpscRing ring;
  ring.Reset(64);
  constexpr int kTotal = 200000;
  std::thread producer([&] {
    float value = 0;
    while (value < kTotal) {
      float chunk[7];
      for (float& v : chunk) v = value++;
      while (!ring.Write(chunk, 7)) std::this_thread::yield();
    }
  });
  int expected = 0, wrong = 0;
  while (expected < kTotal) {
    if (ring.Held() < 5) {
      std::this_thread::yield();
      continue;
    }
    float chunk[5];
    ring.Read(chunk, 5);
    for (float v : chunk) wrong += v != static_cast<float>(expected++);
  }
  producer.join();
  EXPECT_EQ(wrong, 0);
}

} // namespace
