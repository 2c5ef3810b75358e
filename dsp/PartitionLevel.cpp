#include "dsp/PartitionLevel.h"

#include <algorithm>
#include <cstring>

#include "dsp/SpectralKernels.h"

void PartitionLevel::Prepare(const float* const* impulse, int channels, int length, int start,
                             int partition, int count) {
  mChannels = std::clamp(channels, 0, kMaxChannels);
  mPartition = partition;
  mCount = std::max(count, 1);
  mStart = start;
  // A spectrum is `partition` packed bins; the spare floats keep every stored
  // array aligned like the plans' arrays and give the unpacked Nyquist bin room.
  mImOffset = partition + kSpectralTile;
  mSpectrumStride = 2 * mImOffset;
  mFft.Plan(2 * partition);
  mTime.Allocate(2L * partition);
  mImpulseSpectra.Allocate(mSpectrumStride * mCount * std::max(mChannels, 1));
  mInputSpectra.Allocate(mSpectrumStride * mCount);
  mAccumulators.Allocate(mSpectrumStride * std::max(mChannels, 1));
  mOrder.assign(static_cast<size_t>(mCount), nullptr);
  mShifted.assign(static_cast<size_t>(mCount), nullptr);
  mSilent.assign(static_cast<size_t>(mCount), 1);
  mNewest = 0;
  mHeard = mHeardEnd = 0;

  // The inverse FFT's 1 / N is folded into the impulse spectra.
  const float scale = 1.0f / static_cast<float>(2 * partition);
  for (int c = 0; c < mChannels; ++c) {
    for (int k = 0; k < mCount; ++k) {
      float* time = mTime.Data();
      std::memset(time, 0, sizeof(float) * 2 * partition);
      const int from = start + k * partition;
      const int taken = std::clamp(length - from, 0, partition);
      for (int i = 0; i < taken; ++i) time[i] = impulse[c][from + i] * scale;
      float* re = mImpulseSpectra.Data() + (static_cast<long>(c) * mCount + k) * mSpectrumStride;
      float* im = re + mImOffset;
      mFft.Forward(time, re, im);
      im[0] = re[partition];
      re[partition] = 0.0f;
    }
  }
  mTime.Clear();
}

void PartitionLevel::Reset() noexcept {
  mInputSpectra.Clear();
  std::fill(mSilent.begin(), mSilent.end(), 1);
  mNewest = 0;
  mHeard = mHeardEnd = 0;
}

void PartitionLevel::Process(const float* window, bool silent, float* const* out) noexcept {
  Begin(window, silent);
  Accumulate(0, mPartition);
  Finish(out);
}

void PartitionLevel::Begin(const float* window, bool silent) noexcept {
  const int p = mPartition;
  mNewest = mNewest + 1 == mCount ? 0 : mNewest + 1;
  float* re = mInputSpectra.Data() + mNewest * mSpectrumStride;
  float* im = re + mImOffset;
  const bool wasSilent = mSilent[static_cast<size_t>(mNewest)] != 0;
  mSilent[static_cast<size_t>(mNewest)] = silent ? 1 : 0;
  if (silent) {
    // A silent spectrum inside the heard range is still read, so it must be 0.
    if (!wasSilent) std::memset(re, 0, sizeof(float) * static_cast<size_t>(mSpectrumStride));
  } else {
    float* time = mTime.Data();
    std::memcpy(time, window, sizeof(float) * 2 * p);
    mFft.Forward(time, re, im);
    im[0] = re[p];
    re[p] = 0.0f;
  }

  int slot = mNewest;
  mHeard = mCount;
  mHeardEnd = 0;
  for (int k = 0; k < mCount; ++k) {
    mOrder[static_cast<size_t>(k)] = mInputSpectra.Data() + slot * mSpectrumStride;
    if (!mSilent[static_cast<size_t>(slot)]) {
      mHeard = std::min(mHeard, k);
      mHeardEnd = k + 1;
    }
    slot = slot == 0 ? mCount - 1 : slot - 1;
  }
  if (mHeardEnd == 0) mHeard = 0;
}

void PartitionLevel::BinPointers(int from, const float** impulse, float** acc) noexcept {
  for (int c = 0; c < mChannels; ++c) {
    impulse[c] = mImpulseSpectra.Data() + static_cast<long>(c) * mCount * mSpectrumStride + from;
    acc[c] = mAccumulators.Data() + c * mSpectrumStride + from;
  }
}

void PartitionLevel::Accumulate(int from, int to) noexcept {
  if (mChannels == 0 || to <= from) return;
  const float* impulse[kMaxChannels] = {};
  float* acc[kMaxChannels] = {};
  if (mHeardEnd == 0) return; // nothing heard: TransformBack writes silence
  BinPointers(from, impulse, acc);
  for (int c = 0; c < mChannels; ++c) impulse[c] += mHeard * mSpectrumStride;
  for (int k = mHeard; k < mHeardEnd; ++k)
    mShifted[static_cast<size_t>(k)] = mOrder[static_cast<size_t>(k)] + from;
  AccumulateSpectra(mShifted.data() + mHeard, impulse, mSpectrumStride, mHeardEnd - mHeard,
                    mChannels, to - from, mImOffset, acc);
}

void PartitionLevel::Finish(float* const* out) noexcept {
  if (mChannels == 0) {
    for (int c = 0; c < kMaxChannels; ++c) std::memset(out[c], 0, sizeof(float) * mPartition);
    return;
  }
  SumBinZero();
  for (int c = 0; c < mChannels; ++c) TransformBack(c, out[c]);
}

void PartitionLevel::SumBinZero() noexcept {
  if (mChannels == 0 || mHeardEnd == 0) return;
  const float* impulse[kMaxChannels] = {};
  float* acc[kMaxChannels] = {};
  BinPointers(0, impulse, acc);
  for (int c = 0; c < mChannels; ++c) impulse[c] += mHeard * mSpectrumStride;
  AccumulatePackedBinZero(mOrder.data() + mHeard, impulse, mSpectrumStride, mHeardEnd - mHeard,
                          mChannels, mImOffset, acc);
}

void PartitionLevel::TransformBack(int channel, float* out) noexcept {
  const int p = mPartition;
  if (mHeardEnd == 0) {
    std::memset(out, 0, sizeof(float) * static_cast<size_t>(p));
    return;
  }
  float* accRe = mAccumulators.Data() + channel * mSpectrumStride;
  float* accIm = accRe + mImOffset;
  accRe[p] = accIm[0];
  accIm[0] = 0.0f;
  accIm[p] = 0.0f;
  float* time = mTime.Data();
  mFft.Inverse(accRe, accIm, time);
  // Overlap-save: only the second half of the circular result is linear.
  std::memcpy(out, time + p, sizeof(float) * p);
}
