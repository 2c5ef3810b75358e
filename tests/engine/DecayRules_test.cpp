#include "engine/DecayRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tests/support/AllocationCounter.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(NoteTables, TextsInParameterOrder) {
  const char* decayTexts[kDecayNoteCount] = {"1/8T",  "1/8",    "1/8.",   "1/4T",  "1/4",
                                             "1/4.",  "1/2T",   "1/2",    "1/2.",  "1 bar T",
                                             "1 bar", "1 bar.", "2 bars", "4 bars"};
  for (int i = 0; i < kDecayNoteCount; ++i) EXPECT_STREQ(DecayNoteTable[i].text, decayTexts[i]);
  const char* preDelayTexts[kPreDelayNoteCount] = {"0 ms",  "1/64", "1/32T", "1/32",
                                                   "1/16T", "1/16", "1/16.", "1/8T",
                                                   "1/8",   "1/8.", "1/4T",  "1/4"};
  for (int i = 0; i < kPreDelayNoteCount; ++i)
    EXPECT_STREQ(PreDelayNoteTable[i].text, preDelayTexts[i]);
}

// A note 1/n counts 4/n beats, a triplet two thirds of it, a dotted one three halves.
double NoteBeats(const std::string& text) {
  if (text == "0 ms") return 0.0;
  double beats;
  std::string rest;
  if (text.rfind("1 bar", 0) == 0 || text.find("bars") != std::string::npos) {
    const double bars = text[0] - '0';
    beats = 4.0 * bars; // in 4/4
    rest = text.substr(text.find("bar") + (text.find("bars") != std::string::npos ? 4 : 3));
  } else {
    const size_t end = text.find_first_not_of("0123456789", 2);
    beats = 4.0 / std::stod(text.substr(2, end - 2));
    rest = end == std::string::npos ? "" : text.substr(end);
  }
  if (rest.find('T') != std::string::npos) beats *= 2.0 / 3.0;
  if (rest.find('.') != std::string::npos) beats *= 1.5;
  return beats;
}

TEST(NoteTables, LengthsFollowTheirNoteValues) {
  for (const DecayNote& n : DecayNoteTable)
    EXPECT_DOUBLE_EQ(4.0 * n.bars + n.beats, NoteBeats(n.text)) << n.text;
  for (const PreDelayNote& n : PreDelayNoteTable)
    EXPECT_DOUBLE_EQ(n.beats, NoteBeats(n.text)) << n.text;
  EXPECT_EQ(DecayNoteTable[0].beats, 1.0 / 3.0);
  EXPECT_EQ(DecayNoteTable[9].bars, 2.0 / 3.0);
  EXPECT_EQ(PreDelayNoteTable[2].beats, 1.0 / 12.0);
}

struct DecayCase {
  const char* name;
  int row;
  double decay;
  bool sync;
  int note;
  double tempo;
  int numerator;
  int denominator;
  double expected; // multiplier
};

void PrintTo(const DecayCase& c, std::ostream* os) { *os << c.name; }

class EffectiveDecayCase : public ::testing::TestWithParam<DecayCase> {};

TEST_P(EffectiveDecayCase, GivesTheMultiplier) {
  const DecayCase& c = GetParam();
  EXPECT_NEAR(EffectiveDecay(ModelTable[c.row], c.decay, c.sync, c.note, c.tempo, c.numerator,
                             c.denominator),
              c.expected, 1e-12 * std::abs(c.expected));
}

const double k0 = 1.7322; // row 0's 1 kHz decay time
const double k8 = 0.6551;

INSTANTIATE_TEST_SUITE_P(
    Cases, EffectiveDecayCase,
    ::testing::Values(
        // Sync off passes the value through, even outside the row's bounds.
        DecayCase{"SyncOffUnchanged", 0, 1.3, false, 7, 120, 4, 4, 1.3},
        DecayCase{"SyncOffOutOfBounds", 8, 100.0, false, 7, 120, 4, 4, 100.0},
        DecayCase{"HalfNoteAt120", 0, 1.0, true, 7, 120, 4, 4, 1.0 / k0},
        DecayCase{"FourBarsIn6_8At90", 0, 1.0, true, 13, 90, 6, 8, 8.0 / k0},
        DecayCase{"TempoZeroCountsAs120", 0, 1.0, true, 7, 0, 4, 4, 1.0 / k0},
        DecayCase{"TempoOneCountsAs120", 0, 1.0, true, 7, 1, 4, 4, 1.0 / k0},
        DecayCase{"TempoNaNCountsAs120", 0, 1.0, true, 7, kNaN, 4, 4, 1.0 / k0},
        DecayCase{"NoSignatureIsFourBeats", 0, 1.0, true, 10, 120, 0, 0, 2.0 / k0},
        DecayCase{"NegativeDenominatorIsFourBeats", 0, 1.0, true, 10, 60, 3, -4, 4.0 / k0},
        DecayCase{"NoteBelowRangeIsFirst", 8, 1.0, true, -5, 120, 4, 4, (1.0 / 3.0) * 0.5 / k8},
        DecayCase{"NoteAboveRangeIsLast", 8, 1.0, true, 40, 120, 4, 4, 8.0 / k8},
        DecayCase{"BarTripletIn3_4", 0, 1.0, true, 9, 60, 3, 4, 2.0 / k0},
        DecayCase{"DottedBarIn7_8At140", 0, 1.0, true, 11, 140, 7, 8,
                  3.5 * 1.5 * 60.0 / 140.0 / k0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EffectiveDecay, SyncOffNaNIsPassedThrough) {
  EXPECT_TRUE(std::isnan(EffectiveDecay(ModelTable[0], kNaN, false, 0, 120, 4, 4)));
  EXPECT_NEAR(EffectiveDecay(ModelTable[0], 5.0, true, 7, 120, 4, 4), 0.5773005426, 1e-9);
}

struct ClampCase {
  const char* name;
  int row;
  double multiplier;
  int expectedRow;
  double expected;
};

void PrintTo(const ClampCase& c, std::ostream* os) { *os << c.name; }

class ClampDecayCase : public ::testing::TestWithParam<ClampCase> {};

TEST_P(ClampDecayCase, BoundsRowAndMultiplier) {
  const ClampCase& c = GetParam();
  const auto [row, multiplier] = ClampDecay(c.row, c.multiplier);
  EXPECT_EQ(row, c.expectedRow);
  EXPECT_EQ(multiplier, static_cast<float>(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, ClampDecayCase,
                         ::testing::Values(ClampCase{"InsideBounds", 4, 1.25, 4, 1.25},
                                           ClampCase{"Row0Low", 0, 0.0, 0, 0.1 / k0},
                                           ClampCase{"Row0High", 0, 100.0, 0, 16.0 / k0},
                                           ClampCase{"Row8Low", 8, 0.01, 8, 0.1 / k8},
                                           ClampCase{"Row8High", 8, 25.0, 8, 16.0 / k8},
                                           ClampCase{"NegativeRowIsRow0", -3, 100.0, 0, 16.0 / k0},
                                           ClampCase{"LargeRowIsRow9", 12, 0.0, 9, 0.1 / 1.9837},
                                           ClampCase{"NaNIsOne", 0, kNaN, 0, 1.0},
                                           ClampCase{"InfinityIsOne", 2, kInf, 2, 1.0},
                                           ClampCase{"MinusInfinityIsOne", 8, -kInf, 8, 1.0},
                                           ClampCase{"NaNOnRow8BoundedToOne", 8, kNaN, 8, 1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClampDecay, BoundsOfEveryRowKeepShownDecayWithin0_1To16Seconds) {
  for (int i = 0; i < kModelRowCount; ++i) {
    const double k = ModelTable[i].rt60[4];
    const double lo = ClampDecay(i, 0.0).second;
    const double hi = ClampDecay(i, 1e9).second;
    // The multiplier is a float: the shown decay is within float rounding of the limits.
    EXPECT_NEAR(k * lo, 0.1, 0.1 * 1e-7) << "row " << i;
    EXPECT_NEAR(k * hi, 16.0, 16.0 * 1e-7) << "row " << i;
    EXPECT_GE(lo, 0.04);
    EXPECT_LE(hi, 25.0);
  }
  EXPECT_NEAR(ClampDecay(0, 0.0).second, 0.05773, 1e-5);
  EXPECT_NEAR(ClampDecay(0, 1e9).second, 9.2368, 1e-4);
  EXPECT_NEAR(ClampDecay(8, 0.0).second, 0.15265, 1e-5);
  EXPECT_NEAR(ClampDecay(8, 1e9).second, 24.4238, 1e-4);
}

TEST(TailSeconds, UncappedIsOneAndAHalfDecaysPlusPreDelay) {
  EXPECT_NEAR(TailSeconds(ModelTable[3], 1.0), 1.857449, 1e-12);
  EXPECT_NEAR(TailSeconds(ModelTable[0], 1.0), 1.5 * 1.9831, 1e-12);
}

TEST(TailSeconds, CappedIsOneDecayPastThePreDelay) {
  EXPECT_NEAR(TailSeconds(ModelTable[2], 10.0), 21.201204, 1e-12);
}

TEST(TailSeconds, CappedNeverShorterThanTwelveSeconds) {
  ModelRow row = ModelTable[0];
  row.preDelayMs = 100.0;
  row.rt60.fill(8.6); // 1.5 a + b = 13 s, a + b = 8.7 s
  EXPECT_DOUBLE_EQ(TailSeconds(row, 1.0), 12.0);
  row.rt60.fill(11.9 / 1.5); // exactly 12 s with the pre-delay: still uncapped
  row.preDelayMs = 0.0;
  EXPECT_NEAR(TailSeconds(row, 1.0), 11.9, 1e-12);
}

TEST(TailSeconds, NoNegativeDecay) {
  EXPECT_NEAR(TailSeconds(ModelTable[3], -1.0), 0.021599, 1e-15);
  EXPECT_EQ(TailSeconds(ModelTable[0], 0.0), 0.0);
}

TEST(MaxTailSamples, LongestRowAtItsUpperBound) {
  EXPECT_EQ(MaxTailSamples(48000.0), 1020080);
  EXPECT_EQ(MaxTailSamples(44100.0), 937199);
  // Row 2 at its upper bound is the longest response.
  const double k2 = ModelTable[2].rt60[4];
  EXPECT_NEAR(TailSeconds(ModelTable[2], 16.0 / k2), 21.2517, 1e-4);
  for (int i = 0; i < kModelRowCount; ++i) {
    const double hi = 16.0 / ModelTable[i].rt60[4];
    EXPECT_LE(std::lround(48000.0 * TailSeconds(ModelTable[i], hi)), 1020080) << "row " << i;
  }
}

TEST(MaxTailSamples, NeverBelowOneNorOverflowing) {
  EXPECT_EQ(MaxTailSamples(0.0), 1);
  EXPECT_EQ(MaxTailSamples(-48000.0), 1);
  EXPECT_EQ(MaxTailSamples(kNaN), 1);
  EXPECT_EQ(MaxTailSamples(1e12), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(MaxTailSamples(384000.0), std::lround(384000.0 * (2.1201 * 16.0 / 1.5962 + 0.000204)));
}

struct PreDelayCase {
  const char* name;
  int note;
  double tempo;
  double expectedMs;
};

void PrintTo(const PreDelayCase& c, std::ostream* os) { *os << c.name; }

class PreDelayNoteCase : public ::testing::TestWithParam<PreDelayCase> {};

TEST_P(PreDelayNoteCase, GivesMilliseconds) {
  const PreDelayCase& c = GetParam();
  EXPECT_NEAR(PreDelayNoteMs(c.note, c.tempo), c.expectedMs, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, PreDelayNoteCase,
                         ::testing::Values(PreDelayCase{"QuarterAt30IsCapped", 11, 30, 1000.0},
                                           PreDelayCase{"QuarterAt120", 11, 120, 500.0},
                                           PreDelayCase{"ZeroAt120", 0, 120, 0.0},
                                           PreDelayCase{"ZeroAtTempoZero", 0, 0, 0.0},
                                           PreDelayCase{"ZeroAt300", 0, 300, 0.0},
                                           PreDelayCase{"SixtyFourthAt120", 1, 120, 31.25},
                                           PreDelayCase{"ThirtySecondTripletAt100", 2, 100, 50.0},
                                           PreDelayCase{"TempoOneCountsAs120", 8, 1, 250.0},
                                           PreDelayCase{"TempoNaNCountsAs120", 8, kNaN, 250.0},
                                           PreDelayCase{"NoteBelowRangeIsZero", -4, 120, 0.0},
                                           PreDelayCase{"NoteAboveRangeIsQuarter", 99, 120, 500.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DecayRules, NothingAllocates) {
  double sink = 0.0;
  std::size_t allocations;
  {
    qmtest::AllocationScope scope;
    sink += EffectiveDecay(ModelTable[1], 1.0, true, 3, 97.0, 5, 4);
    sink += ClampDecay(5, 3.0).second;
    sink += TailSeconds(ModelTable[5], 2.0);
    sink += MaxTailSamples(96000.0);
    sink += PreDelayNoteMs(6, 133.0);
    allocations = scope.Allocations();
  }
  EXPECT_EQ(allocations, 0u);
  EXPECT_GT(sink, 0.0);
}

} // namespace
