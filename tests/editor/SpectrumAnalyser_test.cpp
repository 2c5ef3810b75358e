// The analyser against known signals: a direct transform as the oracle, sines
// centred on transform bins, the display bins' sums and interpolation, the
// smoothing's time constants and the history rows.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#include "editor/SpectrumAnalyser.h"
#include "tests/support/WhiteNoise.h"

using quillmere::editor::SpectrumAnalyser;

namespace {

constexpr double kPi = 3.14159265358979323846;
// The transform length is also the ring's length, so writing kN samples replaces everything the
// analyser holds.
constexpr int kN = SpectrumAnalyser::kFftSize;

// Starts at phase zero, and by default fills one whole ring.
std::vector<float> Sine(double hz, double amplitude, double rate, int n = kN) {
  std::vector<float> x(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    x[static_cast<size_t>(i)] = static_cast<float>(amplitude * std::sin(2.0 * kPi * hz * i / rate));
  return x;
}

// The small offset keeps the logarithm finite: a power of 0 gives -300 dB, which the caller then
// lifts to the -120 floor.
double Db(double p) { return 10.0 * std::log10(p + 1e-30); }

} // namespace

TEST(SpectrumAnalyser, TransformMatchesADirectTransform) {
  SpectrumAnalyser a;
  a.InitAnalyser(48000.0);
  const std::vector<double> noise = qmtest::WhiteNoise(kN, 3);
  // The imaginary part is filled too, with the noise reversed and halved, so that the transform is
  // tested as a complex one and not only on real input.
  for (int i = 0; i < kN; ++i)
    a.FftBuffer()[static_cast<size_t>(i)] = {noise[i], 0.5 * noise[kN - 1 - i]};
  // Fft works in place, so the input has to be copied before the call.
  const std::vector<std::complex<double>> input = a.FftBuffer();
  a.Fft();
  // A direct sum costs kN steps for each bin, so only a few are checked: both ends, the middle and
  // some between.
  for (int k : {0, 1, 17, 1000, 4096, 8191}) {
    std::complex<double> direct = 0.0;
    for (int i = 0; i < kN; ++i)
      direct += input[static_cast<size_t>(i)] * std::polar(1.0, -2.0 * kPi * k * i / kN);
    EXPECT_NEAR(std::abs(a.FftBuffer()[static_cast<size_t>(k)] - direct), 0.0, 1e-8) << k;
  }
}

TEST(SpectrumAnalyser, SineCentredOnABinPutsItsPowerIntoThatBin) {
  for (double amplitude : {1.0, 0.5}) {
    SpectrumAnalyser a;
    a.InitAnalyser(48000.0);
    const int k = 700;
    // Bin 700 is 4101.5625 Hz, which makes exactly 700 cycles in the ring. With a fraction of a
    // cycle the power would leak into other bins and the figures below would not hold.
    const std::vector<float> x = Sine(k * 48000.0 / kN, amplitude, 48000.0);
    a.WriteSamples(x.data(), kN);
    a.ComputeSpectrum();
    EXPECT_NEAR(a.Power()[k], amplitude * amplitude, 1e-4) << "A squared, 0 dB at full scale";
    // A Hann window gives each neighbour half the amplitude, so a quarter of the power, and leaves
    // next to nothing five bins away.
    EXPECT_NEAR(a.Power()[k + 1], 0.25 * amplitude * amplitude, 1e-4) << "the window's side bin";
    EXPECT_LT(a.Power()[k + 5], 1e-6);
  }
}

TEST(SpectrumAnalyser, DisplayBinsSumTheirTransformBinsOrInterpolateAtTheirCentre) {
  for (double rate : {44100.0, 48000.0, 96000.0}) {
    SpectrumAnalyser a;
    a.InitAnalyser(rate);
    const std::vector<float> noise = qmtest::WhiteNoise<float>(kN, 11, 0.5f);
    a.WriteSamples(noise.data(), kN);
    a.ComputeSpectrum();
    const auto& c = a.BinFreq();
    // 240 bins run from 30 Hz to 18 kHz, a factor of 600 in 239 equal steps of about 2.7 percent.
    const double ratio = std::pow(600.0, 1.0 / 239.0);
    const double df = rate / kN;
    int sums = 0, interpolations = 0;
    for (int i = 0; i < SpectrumAnalyser::kBins; ++i) {
      // Neighbouring bins meet at the geometric mean of their centres. The first and last have no
      // neighbour on one side and reach half a step outwards instead.
      const double lower = i == 0 ? c[0] / std::sqrt(ratio) : std::sqrt(c[i - 1] * c[i]);
      const double upper = i == 239 ? c[239] * std::sqrt(ratio) : std::sqrt(c[i] * c[i + 1]);
      const int kLo = static_cast<int>(std::ceil(lower / df));
      const int kHi = static_cast<int>(std::floor(upper / df));
      double p = 0.0;
      // Low bins are narrower than the transform's spacing and may contain no transform bin. At 48
      // kHz the spacing is 5.86 Hz and bin 0 spans 29.6 to 30.4 Hz, or 5.05 to 5.19 in transform
      // bins: kLo is 6 and kHi is 5. Its centre is at u = 5.12, so the result is 0.12 of bin 6
      // plus 0.88 of bin 5.
      if (kHi < kLo || kHi >= SpectrumAnalyser::kPowerBins) {
        const double u = c[i] / df;
        // The cap keeps m + 1 at 4096 or below.
        const int m = std::min(4095, static_cast<int>(u));
        p = (u - m) * a.Power()[m + 1] + (1.0 - (u - m)) * a.Power()[m];
        ++interpolations;
      } else {
        for (int k = kLo; k <= kHi; ++k) p += a.Power()[k];
        ++sums;
      }
      EXPECT_NEAR(a.RawDb()[i], std::max(Db(p), -120.0), 1e-4) << rate << " bin " << i;
    }
    // Both branches must have run at each rate, or the comparison above would prove only one of
    // them.
    EXPECT_GT(sums, 100) << rate;
    EXPECT_GT(interpolations, 10) << rate << ": the narrow low bins";
  }
  EXPECT_NEAR(SpectrumAnalyser::BinCentreHz(0), 30.0, 1e-9);
  EXPECT_NEAR(SpectrumAnalyser::BinCentreHz(239), 18000.0, 1e-6);
}

TEST(SpectrumAnalyser, SilenceFallsToTheFloorWithTheRelease) {
  SpectrumAnalyser a;
  a.InitAnalyser(0.0);
  EXPECT_EQ(a.SampleRate(), 48000.0) << "a rate of 0 counts as 48 kHz";
  a.ComputeSpectrum();
  for (float v : a.RawDb()) EXPECT_EQ(v, -120.f);
  const std::vector<float> x = Sine(1000.0, 1.0, 48000.0);
  a.WriteSamples(x.data(), kN);
  a.AnalyseSpectrum(0.1);
  const int bin = 131; // 998 Hz
  const float raw = a.RawDb()[bin];
  // Rise: 0.12 s time constant from the floor.
  EXPECT_NEAR(a.SmoothedDb()[bin], -120.0 + (raw + 120.0) * (1.0 - std::exp(-0.1 / 0.12)), 1e-3);
  // Silence replaces the whole ring, so the raw level is at the floor at once and only the
  // smoothing still holds the tone.
  a.WriteSilence(kN);
  const float before = a.SmoothedDb()[bin];
  a.AnalyseSpectrum(0.2);
  EXPECT_NEAR(a.SmoothedDb()[bin], before + (-120.0 - before) * (1.0 - std::exp(-0.2 / 0.4)), 1e-3)
      << "release: 0.4 s";
  // 15 s is 37.5 release time constants, which leaves nothing measurable of the tone. It also
  // brings in far more than 14 rows, so the history has forgotten it as well.
  for (int i = 0; i < 60; ++i) a.AnalyseSpectrum(0.25);
  for (float v : a.DisplayDb()) EXPECT_NEAR(v, -120.f, 1e-3f);
  EXPECT_FALSE(a.HistoryAbove(-119.f));
}

TEST(SpectrumAnalyser, HistoryTakesARowEverySeventyMillisecondsAndKeepsFourteen) {
  SpectrumAnalyser a;
  a.InitAnalyser(48000.0);
  const std::vector<float> x = Sine(3000.0, 0.5, 48000.0);
  a.WriteSamples(x.data(), kN);
  for (int i = 0; i < 4; ++i) a.AnalyseSpectrum(1.0 / 60.0);
  EXPECT_EQ(a.HistoryCount(), 0) << "four frames are 0.067 s";
  a.AnalyseSpectrum(1.0 / 60.0);
  EXPECT_EQ(a.HistoryCount(), 1);
  EXPECT_EQ(a.HistoryDb(0), a.DisplayDb());
  SpectrumAnalyser::Row previous = a.HistoryDb(0);
  a.AnalyseSpectrum(1.0); // clamped to 0.25 s: one row, the excess dropped
  EXPECT_EQ(a.HistoryCount(), 2);
  EXPECT_EQ(a.HistoryDb(1), previous);
  // More rows than the history can hold, so the count has to stop at 14.
  for (int i = 0; i < 30; ++i) a.AnalyseSpectrum(0.07);
  EXPECT_EQ(a.HistoryCount(), 14);
  // Rows are numbered from the newest, so one more row moves this one from 12 to 13.
  previous = a.HistoryDb(12);
  a.AnalyseSpectrum(0.07);
  EXPECT_EQ(a.HistoryCount(), 14);
  EXPECT_EQ(a.HistoryDb(13), previous) << "the oldest row is replaced by the one before it";
  EXPECT_TRUE(a.HistoryAbove(-84.f));
  a.ResetAnalyser();
  EXPECT_EQ(a.HistoryCount(), 0);
  EXPECT_FALSE(a.HistoryAbove(-119.9f));
}

TEST(SpectrumAnalyser, NonFiniteSamplesGiveTheFloorAndGoodSamplesRecover) {
  SpectrumAnalyser a;
  a.InitAnalyser(48000.0);
  // Each transform bin sums all the samples, so a single NaN would spoil the whole spectrum. That
  // is why every display bin is checked below.
  std::vector<float> bad(kN, 0.1f);
  bad[100] = std::numeric_limits<float>::quiet_NaN();
  bad[200] = std::numeric_limits<float>::infinity();
  bad[300] = -std::numeric_limits<float>::infinity();
  a.WriteSamples(bad.data(), kN);
  a.AnalyseSpectrum(0.1);
  for (int i = 0; i < SpectrumAnalyser::kBins; ++i) {
    EXPECT_TRUE(std::isfinite(a.RawDb()[i]) && a.RawDb()[i] >= -120.f) << i;
    EXPECT_TRUE(std::isfinite(a.DisplayDb()[i]) && a.DisplayDb()[i] >= -120.f) << i;
  }
  const std::vector<float> good = Sine(1000.0, 0.5, 48000.0);
  a.WriteSamples(good.data(), kN);
  a.AnalyseSpectrum(0.25);
  // Amplitude 0.5 is about -6 dB, so -20 leaves ample room for the tone's place within its bin.
  EXPECT_GT(a.RawDb()[131], -20.f) << "the next good ring reads normally";
}

TEST(SpectrumAnalyser, RingKeepsOnlyTheNewestSamples) {
  SpectrumAnalyser a;
  a.InitAnalyser(48000.0);
  // Each sample's value is its own index, small enough to be exact in a float, so a ring slot
  // tells which sample it holds.
  std::vector<float> x(kN + 100);
  for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(i);
  a.WriteSamples(x.data(), static_cast<int64_t>(x.size()));
  EXPECT_EQ(a.RingWrite(), 0);
  EXPECT_EQ(a.Ring()[0], 100.f) << "the oldest kept sample is the 101st";
  EXPECT_EQ(a.Ring()[kN - 1], static_cast<float>(kN + 99));
  // 128 times the ring's length: the fill must stop at one full ring and leave the write position
  // where it was.
  a.WriteSilence(1 << 20);
  EXPECT_EQ(a.RingWrite(), 0);
  for (float v : a.Ring()) ASSERT_EQ(v, 0.f);
}
