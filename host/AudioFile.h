#pragma once
#include <string>
#include <vector>

namespace qmhost {

// Audio in planar float channels.
struct AudioBuffer {
  double sampleRate = 48000.0;
  std::vector<std::vector<float>> channels;

  int ChannelCount() const { return static_cast<int>(channels.size()); }
  long long FrameCount() const {
    return channels.empty() ? 0 : static_cast<long long>(channels[0].size());
  }
  void Resize(int channelCount, long long frames);
};

// Any file libsndfile reads, as floats. False with an error text on failure.
bool ReadAudioFile(const std::string& path, AudioBuffer& audio, std::string& error);
// A 32-bit float WAV file.
bool WriteWavFile(const std::string& path, const AudioBuffer& audio, std::string& error);

} // namespace qmhost
