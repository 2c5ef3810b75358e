// What the reverb engine makes of input that is no audio.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/ReverbEngine.h"
#include "tests/support/WhiteNoise.h"

namespace {

constexpr double kRate = 8000.0;
constexpr int32_t kBlock = 64;
constexpr int32_t kRoomRow = 8; // shortest model

struct Wet {
  std::vector<double> left, right;
  bool operator==(const Wet&) const = default;
};

Wet Render(const std::vector<double>& input) {
  ReverbEngine engine;
  engine.Prepare(kRate, kBlock, kRoomRow, 1.0, false);
  engine.mRenderingOffline = true; // the tail waits for its worker: the same every run
  Wet wet{std::vector<double>(input.size()), std::vector<double>(input.size())};
  for (size_t at = 0; at < input.size(); at += kBlock)
    engine.Process(input.data() + at, wet.left.data() + at, wet.right.data() + at, kBlock);
  return wet;
}

// A non-number or a sample beyond +60 dBFS is recorded and convolved as 0;
// +-60 dBFS itself is still audio.
TEST(ReverbEngineInput, BrokenSamplesAreConvolvedAsSilence) {
  struct Case {
    double sample;
    bool broken;
  };
  const Case cases[] = {{std::numeric_limits<double>::quiet_NaN(), true},
                        {-std::numeric_limits<double>::infinity(), true},
                        {1e30, true},
                        {-1000.5, true},
                        {1000.0, false},
                        {-1000.0, false}};
  std::vector<double> input = qmtest::WhiteNoise(kBlock * 40, 3, 0.5);
  input[kBlock * 3 + 5] = 0.0;
  const Wet silenced = Render(input);
  for (const Case& c : cases) {
    input[kBlock * 3 + 5] = c.sample;
    EXPECT_EQ(Render(input) == silenced, c.broken) << c.sample;
  }
}

} // namespace
