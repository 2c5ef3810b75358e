#include "engine/FdnSynthesis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <span>
#include <string>
#include <vector>

#include "tests/engine/ReferenceImpulse.h"

namespace {

using Delays = std::array<int32_t, kFdnLineCount>;

struct DelayCase {
  const char* name;
  double minMs;
  double maxMs;
  double sampleRate;
  Delays expected;
};

void PrintTo(const DelayCase& c, std::ostream* os) { *os << c.name; }

class FdnDelayTable : public ::testing::TestWithParam<DelayCase> {};

TEST_P(FdnDelayTable, GivesThePrimes) {
  const DelayCase& c = GetParam();
  EXPECT_EQ(ComputeFdnDelays(c.minMs, c.maxMs, c.sampleRate), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FdnDelayTable,
    ::testing::Values(DelayCase{"Rows0167At48k",
                                10,
                                40,
                                48000,
                                {487, 541, 577, 641, 701, 769, 839, 919, 1009, 1103, 1213, 1327,
                                 1459, 1597, 1753, 1931}},
                      DelayCase{"Rows249At48k",
                                20,
                                60,
                                48000,
                                {967, 1033, 1117, 1201, 1289, 1399, 1493, 1607, 1733, 1861, 1997,
                                 2153, 2333, 2503, 2677, 2887}},
                      DelayCase{"Row3At48k",
                                15,
                                50,
                                48000,
                                {727, 787, 853, 919, 997, 1087, 1171, 1277, 1373, 1483, 1607, 1741,
                                 1889, 2053, 2221, 2411}},
                      DelayCase{"Row5At48k",
                                50,
                                160,
                                48000,
                                {2411, 2609, 2803, 3037, 3299, 3539, 3823, 4133, 4463, 4831, 5227,
                                 5639, 6089, 6577, 7109, 7681}},
                      DelayCase{"Row8At48k",
                                5,
                                20,
                                48000,
                                {241, 263, 293, 317, 347, 383, 419, 461, 503, 557, 607, 673, 733,
                                 809, 877, 967}},
                      DelayCase{"Rows0167At44k1",
                                10,
                                40,
                                44100,
                                {443, 487, 541, 587, 641, 701, 769, 853, 929, 1013, 1117, 1223,
                                 1361, 1471, 1609, 1777}},
                      DelayCase{"ZeroRangeGivesFirstPrimes",
                                0,
                                0,
                                48000,
                                {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53}},
                      DelayCase{"NegativeRangeGivesFirstPrimes",
                                -5,
                                -10,
                                48000,
                                {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53}}),
    [](const auto& info) { return std::string(info.param.name); });

bool IsPrimeSlow(int32_t v) {
  if (v < 2) return false;
  for (int32_t k = 2; k < v; ++k)
    if (v % k == 0) return false;
  return true;
}

TEST(FdnDelays, DistinctPrimesSpanningTheRangeAtEveryRate) {
  const double rates[] = {8000, 22050, 44100, 48000, 96000, 192000, 384000};
  for (double fs : rates) {
    for (const ModelRow& row : ModelTable) {
      const Delays d = ComputeFdnDelays(row.minDelayMs, row.maxDelayMs, fs);
      for (int j = 0; j < kFdnLineCount; ++j) {
        EXPECT_TRUE(IsPrimeSlow(d[j])) << fs << " Hz line " << j << ": " << d[j];
        if (j > 0) {
          EXPECT_GT(d[j], d[j - 1]) << fs << " Hz line " << j;
        }
      }
      EXPECT_GE(d[0], std::lround(row.minDelayMs * 0.001 * fs));
      EXPECT_GE(d[15] - d[0], 15);
    }
  }
}

// Every rate a host may set up, and arguments no caller should pass: always 16
// increasing primes, at once, and within reach of the bound.
TEST(FdnDelays, AnyRateGivesABoundedTableAtOnce) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double minMs, maxMs, sampleRate;
  };
  std::vector<Case> cases;
  for (const ModelRow& row : ModelTable)
    for (double fs : {1000.0, 1536000.0}) cases.push_back({row.minDelayMs, row.maxDelayMs, fs});
  for (double fs : {1e19, 1e20, inf, -inf, nan, -48000.0, 0.0}) cases.push_back({50.0, 160.0, fs});
  cases.push_back({nan, nan, 48000.0});
  cases.push_back({1e300, inf, 48000.0});
  for (const Case& c : cases) {
    const Delays d = ComputeFdnDelays(c.minMs, c.maxMs, c.sampleRate);
    for (int j = 0; j < kFdnLineCount; ++j) {
      ASSERT_TRUE(IsPrimeSlow(d[j])) << c.sampleRate << " Hz line " << j << ": " << d[j];
      if (j > 0) {
        ASSERT_GT(d[j], d[j - 1]) << c.sampleRate << " Hz line " << j;
      }
    }
    EXPECT_LT(d[15], (1 << 20) + 1000) << c.minMs << ".." << c.maxMs << " ms at " << c.sampleRate;
  }
  // The highest rate still follows the row: 50..160 ms at 1.536 MHz.
  const Delays top = ComputeFdnDelays(50.0, 160.0, 1536000.0);
  EXPECT_GE(top[0], 76800);
  EXPECT_GE(top[15], 245760);
  EXPECT_LT(top[15], 245760 + 100);
}

TEST(FdnDelays, MaximumBelowMinimumStillSpansSixteenSamples) {
  const Delays d = ComputeFdnDelays(10.0, 1.0, 48000.0);
  EXPECT_EQ(d[0], 487); // 480 raised to a prime
  EXPECT_GE(d[15], 480 + 16);
  for (int j = 1; j < kFdnLineCount; ++j) EXPECT_GT(d[j], d[j - 1]);
}

TEST(FdnSigns, SeedTwo) {
  const FdnSigns s = ComputeFdnSigns(2);
  const std::string input = "---+----+-+-++-+";
  const std::string left = "+-+--++-++-+-+-+";
  const std::string right = "++++--+++-------";
  for (int j = 0; j < kFdnLineCount; ++j) {
    EXPECT_EQ(s.input[j], input[j] == '+' ? 1.0 : -1.0) << "input line " << j;
    EXPECT_EQ(s.left[j], left[j] == '+' ? 1.0 : -1.0) << "left line " << j;
    EXPECT_EQ(s.right[j], right[j] == '+' ? 1.0 : -1.0) << "right line " << j;
  }
}

TEST(FdnSigns, GeneratorStartsAtOneMinusGoldenRatioTimesSeed) {
  // Seed 2 starts at 1013904227; its first draw is the input sign of line 0.
  const uint32_t x0 = 1013904227u;
  const uint32_t x1 = 1664525u * x0 + 1013904223u;
  EXPECT_EQ(ComputeFdnSigns(2).input[0], static_cast<int32_t>(x1) < 0 ? 1.0 : -1.0);
  // Negative seeds wrap modulo 2^32 like positive ones.
  const FdnSigns a = ComputeFdnSigns(-7);
  uint32_t x = 1u - 1640531535u * static_cast<uint32_t>(-7);
  for (int j = 0; j < kFdnLineCount; ++j) {
    x = 1664525u * x + 1013904223u;
    EXPECT_EQ(a.input[j], static_cast<int32_t>(x) < 0 ? 1.0 : -1.0) << j;
  }
}

struct BlockCase {
  int32_t order;
  int expected;
};

TEST(MixingBlockSize, LargestPowerOfTwoOfTheClampedOrder) {
  const BlockCase cases[] = {{-4, 1}, {0, 1}, {1, 1},  {2, 2},  {3, 2},   {4, 4},
                             {7, 4},  {8, 8}, {12, 8}, {15, 8}, {16, 16}, {100, 16}};
  for (const BlockCase& c : cases) EXPECT_EQ(MixingBlockSize(c.order), c.expected) << c.order;
}

// Sylvester-order Hadamard entry of order B: (-1)^popcount(r & c).
double SylvesterEntry(int r, int c) { return __builtin_popcount(r & c) % 2 ? -1.0 : 1.0; }

TEST(HadamardMix, IsTheNormalisedSylvesterMatrixInBlocks) {
  for (int block : {1, 2, 4, 8, 16}) {
    for (int column = 0; column < kFdnLineCount; ++column) {
      std::array<double, kFdnLineCount> v{};
      v[column] = 1.0;
      HadamardMix(v, block);
      for (int r = 0; r < kFdnLineCount; ++r) {
        const bool sameGroup = r / block == column / block;
        const double expected =
            sameGroup ? SylvesterEntry(r % block, column % block) / std::sqrt(double(block)) : 0.0;
        EXPECT_DOUBLE_EQ(v[r], expected) << "B " << block << " row " << r << " col " << column;
      }
    }
  }
}

TEST(HadamardMix, PreservesEnergyAndTreatsOddSizesAsTheNextLowerPowerOfTwo) {
  std::array<double, kFdnLineCount> v;
  for (int j = 0; j < kFdnLineCount; ++j) v[j] = std::sin(1.0 + 3.7 * j);
  const double before = std::inner_product(v.begin(), v.end(), v.begin(), 0.0);
  for (int block : {16, 8, 2}) {
    std::array<double, kFdnLineCount> w = v;
    HadamardMix(w, block);
    EXPECT_NEAR(std::inner_product(w.begin(), w.end(), w.begin(), 0.0), before, 1e-12 * before);
  }
  std::array<double, kFdnLineCount> twelve = v, eight = v, many = v, sixteen = v;
  HadamardMix(twelve, 12);
  HadamardMix(eight, 8);
  HadamardMix(many, 100);
  HadamardMix(sixteen, 16);
  EXPECT_EQ(twelve, eight);
  EXPECT_EQ(many, sixteen);
}

TEST(FdnSynthesis, RowZeroFirstEchoes) {
  const StereoImpulse raw = SynthesizeFdnImpulse(ModelTable[0], 48000.0, 600);
  ASSERT_EQ(raw.left.size(), 600u);
  ASSERT_EQ(raw.right.size(), 600u);
  EXPECT_EQ(raw.sampleRate, 48000.0);
  for (int i = 0; i < 487; ++i) {
    ASSERT_EQ(raw.left[i], 0.0) << i;
    ASSERT_EQ(raw.right[i], 0.0) << i;
  }
  EXPECT_NEAR(raw.left[487], -0.02941225, 1e-8);
  EXPECT_DOUBLE_EQ(raw.left[487], -0.25 * std::pow(0.7, 6));
  EXPECT_EQ(raw.right[487], raw.left[487]);
  // Next: line 1 at 541, and at 550 the first diffuser's 63-sample echo through line 0.
  std::vector<int> nonZero;
  for (int i = 488; i < 600; ++i)
    if (raw.left[i] != 0.0) nonZero.push_back(i);
  ASSERT_GE(nonZero.size(), 2u);
  EXPECT_EQ(nonZero[0], 541);
  EXPECT_EQ(nonZero[1], 550);
}

TEST(FdnSynthesis, FirstEchoOfEveryRowComesFromLineZero) {
  for (double fs : {44100.0, 48000.0, 96000.0}) {
    for (int r = 0; r < kModelRowCount; ++r) {
      const ModelRow& row = ModelTable[r];
      const Delays d = ComputeFdnDelays(row.minDelayMs, row.maxDelayMs, fs);
      const FdnSigns s = ComputeFdnSigns(row.seed);
      const StereoImpulse raw = SynthesizeFdnImpulse(row, fs, d[0] + 1);
      for (int i = 0; i < d[0]; ++i) ASSERT_EQ(raw.left[i], 0.0) << "row " << r << " frame " << i;
      const int n = std::clamp(row.diffuserCount, 0, 6);
      const double expected = s.left[0] * 0.25 * s.input[0] * std::pow(-row.diffuserGain, n);
      EXPECT_DOUBLE_EQ(raw.left[d[0]], expected) << "row " << r << " at " << fs;
      EXPECT_EQ(raw.right[d[0]], raw.left[d[0]]) << "row " << r << " at " << fs;
    }
  }
}

TEST(FdnSynthesis, ShortLengthsAreSilent) {
  for (int32_t length : {1, 2, 100, 486, 487}) {
    const StereoImpulse raw = SynthesizeFdnImpulse(ModelTable[0], 48000.0, length);
    ASSERT_EQ(raw.left.size(), static_cast<size_t>(length));
    ASSERT_EQ(raw.right.size(), static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) {
      EXPECT_EQ(raw.left[i], 0.0);
      EXPECT_EQ(raw.right[i], 0.0);
    }
  }
  EXPECT_TRUE(SynthesizeFdnImpulse(ModelTable[0], 48000.0, 0).left.empty());
  EXPECT_TRUE(SynthesizeFdnImpulse(ModelTable[0], 48000.0, -3).right.empty());
}

TEST(FdnSynthesis, WithoutMixingEachLineRecirculatesAlone) {
  ModelRow row = ModelTable[8]; // no diffusers
  row.mixingOrder = 1;
  const double fs = 48000.0;
  const int length = 20000;
  const Delays d = ComputeFdnDelays(row.minDelayMs, row.maxDelayMs, fs);
  const FdnSigns s = ComputeFdnSigns(row.seed);
  const StereoImpulse raw = SynthesizeFdnImpulse(row, fs, length);
  for (int i = 0; i < length; ++i) {
    double left = 0.0, right = 0.0;
    for (int j = 0; j < kFdnLineCount; ++j) {
      if (i > 0 && i % d[j] == 0) {
        left += s.left[j] * 0.25 * s.input[j];
        right += s.right[j] * 0.25 * s.input[j];
      }
    }
    ASSERT_DOUBLE_EQ(raw.left[i], left) << "frame " << i;
    ASSERT_DOUBLE_EQ(raw.right[i], right) << "frame " << i;
  }
}

TEST(FdnSynthesis, MixingOrderTwelveMixesInBlocksOfEight) {
  ModelRow twelve = ModelTable[5];
  twelve.mixingOrder = 12;
  ModelRow eight = ModelTable[5];
  eight.mixingOrder = 8;
  const StereoImpulse a = SynthesizeFdnImpulse(twelve, 48000.0, 30000);
  const StereoImpulse b = SynthesizeFdnImpulse(eight, 48000.0, 30000);
  EXPECT_EQ(a.left, b.left);
  EXPECT_EQ(a.right, b.right);
}

double Energy(std::span<const double> v, size_t from, size_t to) {
  double s = 0.0;
  for (size_t i = from; i < to; ++i) s += v[i] * v[i];
  return s;
}

TEST(FdnSynthesis, TheLosslessNetworkDoesNotDecay) {
  // Rows with full or block mixing: the energy of late windows matches early ones.
  const double fs = 48000.0;
  for (int r = 0; r < kModelRowCount; ++r) {
    const StereoImpulse raw = SynthesizeFdnImpulse(ModelTable[r], fs, 3 * 48000);
    const double early = Energy(raw.left, 24000, 48000);
    const double late = Energy(raw.left, 120000, 144000);
    EXPECT_GT(early, 0.0) << "row " << r;
    EXPECT_NEAR(10.0 * std::log10(late / early), 0.0, 1.0) << "row " << r;
  }
}

struct OutOfRangeCase {
  const char* name;
  int baseRow;
  int32_t mixingOrder;
  int32_t diffuserCount;
  double diffuserGain;
  double sampleRate;
  int32_t frames;
};

TEST(FdnSynthesis, ClampedFieldsAndOddRatesMatchTheFrameByFrameNetwork) {
  const OutOfRangeCase cases[] = {
      {"OrderZero", 0, 0, 6, 0.7, 48000, 5000},
      {"OrderNegative", 0, -3, 6, 0.7, 48000, 5000},
      {"OrderHundred", 3, 100, 1, 0.3, 48000, 5000},
      {"OrderTwelve", 5, 12, 2, 0.3, 44100, 9000},
      {"NineDiffusers", 2, 4, 9, 0.5, 48000, 5000},
      {"NegativeDiffusers", 2, 4, -1, 0.5, 48000, 5000},
      {"DiffuserGainTooLarge", 6, 4, 2, 2.0, 48000, 5000},
      {"DiffuserGainNegative", 6, 4, 2, -1.0, 48000, 5000},
      {"EightKilohertz", 0, 16, 6, 0.7, 8000, 4000},
      {"TinyRateShortLines", 0, 16, 6, 0.7, 100, 3000}, // 2-sample delays, 1-sample diffusers
      {"HighRate", 5, 8, 2, 0.3, 384000, 70000},
      {"OneFrame", 0, 16, 6, 0.7, 48000, 1},
  };
  for (const OutOfRangeCase& c : cases) {
    ModelRow row = ModelTable[c.baseRow];
    row.mixingOrder = c.mixingOrder;
    row.diffuserCount = c.diffuserCount;
    row.diffuserGain = c.diffuserGain;
    const StereoImpulse raw = SynthesizeFdnImpulse(row, c.sampleRate, c.frames);
    const StereoImpulse expected = reference::Synthesize(row, c.sampleRate, c.frames);
    EXPECT_EQ(raw.left, expected.left) << c.name;
    EXPECT_EQ(raw.right, expected.right) << c.name;
  }
}

} // namespace
