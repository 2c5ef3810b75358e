#pragma once
// The running spectrum behind the reverb display: an 8192-sample ring of the
// wet output, a periodic Hann window, an 8192-point radix-2 transform with a
// precomputed twiddle table, 240 logarithmic display bins from 30 Hz to 18 kHz,
// attack/release smoothing and 14 history rows. Levels are dB of power relative
// to a full-scale sine, floored at -120 dB.
// [user-interface thread] only. InitAnalyser allocates; nothing else does.

#include <array>
#include <complex>
#include <cstdint>
#include <vector>

namespace quillmere::editor {

class SpectrumAnalyser {
public:
  static constexpr int kFftSize = 8192;
  static constexpr int kPowerBins = kFftSize / 2 + 1;
  static constexpr int kBins = 240;
  static constexpr int kHistoryRows = 14;
  static constexpr float kFloorDb = -120.f;
  // A history row is taken every this many seconds of ticks.
  static constexpr double kRowSeconds = 0.07;

  using Row = std::array<float, kBins>;

  // Centre of display bin k: 30 Hz x 600^(k / 239), up to 18 kHz.
  static double BinCentreHz(int k) noexcept;

  // Prepares every array for the sample rate (48000 when not positive), then
  // resets. Allocates.
  void InitAnalyser(double sampleRate);
  // Silence in the ring and the floor in every smoothed, display and history row.
  void ResetAnalyser() noexcept;
  // One transform of the ring into the raw levels.
  void ComputeSpectrum() noexcept;
  // ComputeSpectrum, then smoothing over dt seconds (clamped to 0 ... 0.25), the
  // display row and the history.
  void AnalyseSpectrum(double dt) noexcept;
  // In-place forward transform of the transform buffer, no scaling.
  void Fft() noexcept;
  // Whether any value of the display row or of all 14 history rows lies strictly
  // above the threshold.
  bool HistoryAbove(float thresholdDb) const noexcept;

  // The ring, oldest samples overwritten first. Nothing happens before InitAnalyser.
  void WriteSamples(const float* samples, int64_t count) noexcept;
  void WriteSilence(int64_t count) noexcept;

  bool IsPrepared() const noexcept { return !mRing.empty(); }
  double SampleRate() const noexcept { return mSampleRate; }
  int64_t RingWrite() const noexcept { return mRingWrite; }
  const std::vector<float>& Ring() const noexcept { return mRing; }
  const std::vector<std::complex<double>>& FftBuffer() const noexcept { return mFftBuffer; }
  std::vector<std::complex<double>>& FftBuffer() noexcept { return mFftBuffer; }
  const std::vector<double>& Power() const noexcept { return mPower; }
  const std::array<double, kBins>& BinFreq() const noexcept { return mBinFreq; }
  const Row& RawDb() const noexcept { return mRawDb; }
  const Row& SmoothedDb() const noexcept { return mSmoothedDb; }
  const Row& DisplayDb() const noexcept { return mDisplayDb; }
  // Row 0 is the newest.
  const Row& HistoryDb(int row) const noexcept { return mHistoryDb[static_cast<size_t>(row)]; }
  int HistoryCount() const noexcept { return mHistoryCount; }
  // Counts the history rows ever taken, so a drawing knows when one entered.
  uint64_t HistoryGeneration() const noexcept { return mHistoryGeneration; }

private:
  double mSampleRate = 48000.0;
  double mPowerScale = 0.0; // 4 / S^2, S the sum of the window
  double mRowTimer = 0.0;
  std::vector<float> mRing;
  std::vector<float> mWindow;
  int64_t mRingWrite = 0; // next write, also the oldest sample
  std::vector<std::complex<double>> mFftBuffer;
  std::vector<std::complex<double>> mTwiddles;
  std::vector<uint32_t> mBitReverse; // partner of each index in the permutation
  std::vector<double> mPower;
  std::array<double, kBins> mBinFreq{};
  Row mRawDb{};
  Row mSmoothedDb{};
  Row mDisplayDb{};
  std::array<Row, kHistoryRows> mHistoryDb{};
  int32_t mHistoryCount = 0;
  uint64_t mHistoryGeneration = 0;
};

} // namespace quillmere::editor
