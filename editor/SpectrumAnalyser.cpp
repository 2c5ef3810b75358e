/*
 * Turns a stream of samples into smoothed dB rows for drawing. InitAnalyser builds the tables and
 * must run first; until then writes and analysis return at once. WriteSamples and WriteSilence
 * fill the ring, and each AnalyseSpectrum call windows and transforms it, gathers the power into
 * display bins, smooths over time and then across neighbours, and at intervals stores the result
 * in the history. Smoothing starts from its own previous output, so levels carry over between
 * calls until ResetAnalyser.
 */
#include "editor/SpectrumAnalyser.h"

#include <algorithm>
#include <cmath>

namespace quillmere::editor {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDefaultRate = 48000.0;
// Display bins run from 30 Hz with a constant ratio up to 600 x 30 Hz = 18 kHz.
constexpr double kLowestBinHz = 30.0;
constexpr double kBinSpan = 600.0;
// Attack and release time constants of the smoothing, seconds.
constexpr double kRiseSeconds = 0.12;
constexpr double kFallSeconds = 0.4;
constexpr double kMaxStepSeconds = 0.25;
// Keeps the logarithm finite for zero power.
constexpr double kTinyPower = 1e-30;

// A negative power, which the extension above half the rate can give, has no logarithm; it becomes
// the floor, as does an infinite one. The result is therefore finite, which keeps mSmoothedDb, fed
// by its own last value, from sticking at NaN.
float PowerToDb(double p) noexcept {
  const double db = 10.0 * std::log10(p + kTinyPower);
  if (!std::isfinite(db)) return SpectrumAnalyser::kFloorDb;
  return static_cast<float>(std::max(db, static_cast<double>(SpectrumAnalyser::kFloorDb)));
}

} // namespace

double SpectrumAnalyser::BinCentreHz(int k) noexcept {
  return kLowestBinHz * std::pow(kBinSpan, k / (kBins - 1.0));
}

void SpectrumAnalyser::InitAnalyser(double sampleRate) {
  mSampleRate = sampleRate > 0.0 ? sampleRate : kDefaultRate;
  mRing.assign(kFftSize, 0.f);
  mRingWrite = 0;
  mWindow.resize(kFftSize);
  double sum = 0.0;
  for (int i = 0; i < kFftSize; ++i) {
    mWindow[static_cast<size_t>(i)] =
        static_cast<float>(0.5 - 0.5 * std::cos(2.0 * kPi * i / kFftSize));
    sum += mWindow[static_cast<size_t>(i)];
  }
  // A sine of amplitude 1 centred on a transform bin has magnitude S / 2 there, so this factor
  // brings its power to 1, or 0 dB. S is about 4096 here.
  mPowerScale = 4.0 / (sum * sum);
  mFftBuffer.assign(kFftSize, {});
  mTwiddles.resize(kFftSize / 2);
  for (int k = 0; k < kFftSize / 2; ++k) {
    const double a = -2.0 * kPi * k / kFftSize;
    mTwiddles[static_cast<size_t>(k)] = {std::cos(a), std::sin(a)};
  }
  mBitReverse.resize(kFftSize);
  int bits = 0;
  while ((1 << bits) < kFftSize) ++bits;
  // With 13 bits for 8192 points, index 1 maps to 4096 and index 3 to 6144.
  for (uint32_t i = 0; i < static_cast<uint32_t>(kFftSize); ++i) {
    uint32_t r = 0;
    for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1u) << (bits - 1 - b);
    mBitReverse[i] = r;
  }
  mPower.assign(kPowerBins, 0.0);
  for (int k = 0; k < kBins; ++k) mBinFreq[static_cast<size_t>(k)] = BinCentreHz(k);
  ResetAnalyser();
}

void SpectrumAnalyser::ResetAnalyser() noexcept {
  std::fill(mRing.begin(), mRing.end(), 0.f);
  mSmoothedDb.fill(kFloorDb);
  mDisplayDb.fill(kFloorDb);
  for (Row& row : mHistoryDb) row.fill(kFloorDb);
  mRowTimer = 0.0;
  mHistoryCount = 0;
  // Advanced here as well, so a drawing that compares generations notices the cleared rows.
  ++mHistoryGeneration;
}

void SpectrumAnalyser::WriteSamples(const float* samples, int64_t count) noexcept {
  if (mRing.empty() || samples == nullptr) return;
  // Only the newest kFftSize samples can stay.
  if (count > kFftSize) {
    // Of 10000 samples the first 1808 are skipped; the write position then goes round once and
    // ends where it began.
    samples += count - kFftSize;
    count = kFftSize;
  }
  for (int64_t i = 0; i < count; ++i) {
    mRing[static_cast<size_t>(mRingWrite)] = samples[i];
    mRingWrite = (mRingWrite + 1) % kFftSize;
  }
}

void SpectrumAnalyser::WriteSilence(int64_t count) noexcept {
  if (mRing.empty()) return;
  count = std::min<int64_t>(count, kFftSize);
  for (int64_t i = 0; i < count; ++i) {
    mRing[static_cast<size_t>(mRingWrite)] = 0.f;
    mRingWrite = (mRingWrite + 1) % kFftSize;
  }
}

void SpectrumAnalyser::Fft() noexcept {
  if (mFftBuffer.size() != static_cast<size_t>(kFftSize)) return;
  std::complex<double>* x = mFftBuffer.data();
  for (uint32_t i = 0; i < static_cast<uint32_t>(kFftSize); ++i) {
    const uint32_t j = mBitReverse[i];
    // The test swaps each pair once; without it the second visit would undo the first.
    if (i < j) std::swap(x[i], x[j]);
  }
  for (int d = 2; d <= kFftSize; d <<= 1) {
    const int half = d / 2;
    // One table serves every stage: size d needs the angles -2 pi j / d, which lie kFftSize / d
    // entries apart.
    const int stride = kFftSize / d;
    for (int group = 0; group < kFftSize; group += d) {
      for (int j = 0; j < half; ++j) {
        const std::complex<double> w = mTwiddles[static_cast<size_t>(j * stride)];
        std::complex<double>& lower = x[group + j];
        std::complex<double>& upper = x[group + j + half];
        // Written out: std::complex's operator* checks for infinities and is slow.
        const double tr = w.real() * upper.real() - w.imag() * upper.imag();
        const double ti = w.real() * upper.imag() + w.imag() * upper.real();
        upper = {lower.real() - tr, lower.imag() - ti};
        lower = {lower.real() + tr, lower.imag() + ti};
      }
    }
  }
}

void SpectrumAnalyser::ComputeSpectrum() noexcept {
  if (mRing.empty()) return;
  // Starting at mRingWrite puts the oldest sample first, so the window tapers the two ends of the
  // recording and not some point in its middle.
  for (int k = 0; k < kFftSize; ++k) {
    const float v =
        mRing[static_cast<size_t>((mRingWrite + k) % kFftSize)] * mWindow[static_cast<size_t>(k)];
    mFftBuffer[static_cast<size_t>(k)] = {static_cast<double>(v), 0.0};
  }
  Fft();
  for (int k = 0; k < kPowerBins; ++k) {
    const std::complex<double>& c = mFftBuffer[static_cast<size_t>(k)];
    mPower[static_cast<size_t>(k)] = (c.real() * c.real() + c.imag() * c.imag()) * mPowerScale;
  }
  const double ratio = mBinFreq[1] / mBinFreq[0];
  const double df = mSampleRate / kFftSize;
  for (int i = 0; i < kBins; ++i) {
    const double c = mBinFreq[static_cast<size_t>(i)];
    // Band edges are geometric means with the neighbouring centres. At 48000 Hz bin 0 spans about
    // 29.6 to 30.4 Hz, or 5.05 to 5.19 transform bins, so kLo is 6 and kHi 5: the band holds none,
    // and the level becomes 0.88 of bin 5 plus 0.12 of bin 6.
    const double lower = i == 0 ? c / std::sqrt(ratio) : std::sqrt(mBinFreq[i - 1] * c);
    const double upper = i == kBins - 1 ? c * std::sqrt(ratio) : std::sqrt(c * mBinFreq[i + 1]);
    const auto kLo = static_cast<uint64_t>(std::ceil(lower / df));
    const auto kHi = static_cast<uint64_t>(std::floor(upper / df));
    double p = 0.0;
    if (kHi < kLo || kHi >= static_cast<uint64_t>(kPowerBins)) {
      // No transform bin inside, or past half the rate: the level at the centre,
      // extended along the last two bins above half the rate.
      const double u = c / df;
      const double m = std::min(static_cast<double>(kPowerBins - 2), std::trunc(u));
      const size_t mi = static_cast<size_t>(m);
      p = (u - m) * mPower[mi + 1] + (1.0 - (u - m)) * mPower[mi];
    } else {
      for (uint64_t k = kLo; k <= kHi; ++k) p += mPower[static_cast<size_t>(k)];
    }
    mRawDb[static_cast<size_t>(i)] = PowerToDb(p);
  }
}

void SpectrumAnalyser::AnalyseSpectrum(double dt) noexcept {
  if (mRing.empty()) return;
  ComputeSpectrum();
  const double dtc = std::clamp(std::isfinite(dt) ? dt : 0.0, 0.0, kMaxStepSeconds);
  // The exponential makes the smoothing independent of the tick rate: two steps of 0.03 s equal
  // one of 0.06 s. In 0.06 s a rise covers 39% of the distance and a fall 14%, so a jump from -120
  // to 0 dB first reaches about -72.8.
  const double rise = 1.0 - std::exp(-dtc / kRiseSeconds);
  const double fall = 1.0 - std::exp(-dtc / kFallSeconds);
  for (int i = 0; i < kBins; ++i) {
    float& s = mSmoothedDb[static_cast<size_t>(i)];
    const float raw = mRawDb[static_cast<size_t>(i)];
    const float diff = raw - s;
    s = static_cast<float>(s + diff * (raw > s ? rise : fall));
  }
  // Neighbours weigh 0.25, the bin itself 0.5; the average is of powers.
  for (int i = 0; i < kBins; ++i) {
    double sum = 0.0, weights = 0.0;
    for (int j = i - 1; j <= i + 1; ++j) {
      if (j < 0 || j >= kBins) continue;
      const double w = j == i ? 0.5 : 0.25;
      sum += w * std::pow(10.0, mSmoothedDb[static_cast<size_t>(j)] / 10.0);
      // The end bins have one neighbour, so their weights add up to 0.75; dividing by the sum
      // keeps them from reading low.
      weights += w;
    }
    mDisplayDb[static_cast<size_t>(i)] = PowerToDb(sum / weights);
  }
  mRowTimer += dtc;
  if (mRowTimer >= kRowSeconds) {
    // The overshoot is dropped and one call adds at most one row: at 60 ticks a second a row comes
    // every fifth tick, after about 0.083 s.
    mRowTimer = 0.0;
    // Runs from the oldest row down, so each row is copied before it is overwritten.
    for (int r = kHistoryRows - 1; r > 0; --r) mHistoryDb[r] = mHistoryDb[r - 1];
    mHistoryDb[0] = mDisplayDb;
    mHistoryCount = std::min(mHistoryCount + 1, kHistoryRows);
    ++mHistoryGeneration;
  }
}

bool SpectrumAnalyser::HistoryAbove(float thresholdDb) const noexcept {
  auto above = [thresholdDb](const Row& row) {
    return std::any_of(row.begin(), row.end(), [thresholdDb](float v) { return v > thresholdDb; });
  };
  if (above(mDisplayDb)) return true;
  return std::any_of(mHistoryDb.begin(), mHistoryDb.end(), above);
}

} // namespace quillmere::editor
