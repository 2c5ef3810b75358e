#include "dsp/ImpulseBuffer.h"

#include <algorithm>

int ImpulseBuffer::SetNumChannels(int channels) {
  mChannels.resize(static_cast<size_t>(std::max(channels, 0)),
                   Channel(static_cast<size_t>(mLength), 0.0f));
  return GetNumChannels();
}

int ImpulseBuffer::SetLength(int length) {
  mLength = std::max(length, 0);
  for (Channel& channel : mChannels) channel.resize(static_cast<size_t>(mLength), 0.0f);
  return mLength;
}
