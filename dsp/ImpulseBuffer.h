#pragma once
#include <cstddef>
#include <vector>

#include "dsp/LargeBlocks.h"

// An impulse response handed to the convolution engines: a sample rate and
// channels of 32-bit samples, all of one length. Filled by the thread that
// builds an impulse; the engines copy what they need from it.
class ImpulseBuffer {
public:
  double mSampleRate = 48000.0;

  // New channels are silent. Returns the channel count. [building thread] allocates
  int SetNumChannels(int channels);
  int GetNumChannels() const noexcept { return static_cast<int>(mChannels.size()); }

  // Every channel gets length samples; new ones are 0. Returns the length.
  // [building thread] allocates
  int SetLength(int length);
  int GetLength() const noexcept { return mLength; }

  float* GetSamples(int channel) noexcept {
    return mChannels[static_cast<std::size_t>(channel)].data();
  }
  const float* GetSamples(int channel) const noexcept {
    return mChannels[static_cast<std::size_t>(channel)].data();
  }

private:
  using Channel = LargeVector<float>;
  std::vector<Channel> mChannels;
  int mLength = 0;
};
