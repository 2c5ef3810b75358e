#include "host/AudioFile.h"

#include <sndfile.h>

#include <algorithm>

namespace qmhost {

namespace {
// Frames moved per libsndfile call.
constexpr sf_count_t kChunkFrames = 4096;
} // namespace

void AudioBuffer::Resize(int channelCount, long long frames) {
  channels.assign(static_cast<std::size_t>(channelCount),
                  std::vector<float>(static_cast<std::size_t>(frames), 0.0f));
}

bool ReadAudioFile(const std::string& path, AudioBuffer& audio, std::string& error) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) {
    error = "cannot read " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  if (info.channels < 1 || info.samplerate < 1) {
    sf_close(file);
    error = path + " has no audio channels";
    return false;
  }
  audio.sampleRate = info.samplerate;
  audio.Resize(info.channels, info.frames);
  std::vector<float> interleaved(static_cast<std::size_t>(kChunkFrames * info.channels));
  sf_count_t done = 0;
  while (done < info.frames) {
    const sf_count_t got =
        sf_readf_float(file, interleaved.data(), std::min(kChunkFrames, info.frames - done));
    if (got <= 0) break;
    for (sf_count_t i = 0; i < got; ++i)
      for (int c = 0; c < info.channels; ++c)
        audio.channels[static_cast<std::size_t>(c)][static_cast<std::size_t>(done + i)] =
            interleaved[static_cast<std::size_t>(i * info.channels + c)];
    done += got;
  }
  sf_close(file);
  if (done != info.frames) {
    error = path + " ends early";
    return false;
  }
  return true;
}

bool WriteWavFile(const std::string& path, const AudioBuffer& audio, std::string& error) {
  if (audio.ChannelCount() < 1) {
    error = "no channels to write";
    return false;
  }
  SF_INFO info{};
  info.samplerate = static_cast<int>(audio.sampleRate + 0.5);
  info.channels = audio.ChannelCount();
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) {
    error = "cannot write " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  // Keep the float samples as they are: no clipping, no normalising.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_FALSE);
  sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
  const long long frames = audio.FrameCount();
  std::vector<float> interleaved(static_cast<std::size_t>(kChunkFrames * info.channels));
  bool ok = true;
  for (long long start = 0; start < frames && ok; start += kChunkFrames) {
    const long long count = std::min<long long>(kChunkFrames, frames - start);
    for (long long i = 0; i < count; ++i)
      for (int c = 0; c < info.channels; ++c)
        interleaved[static_cast<std::size_t>(i * info.channels + c)] =
            audio.channels[static_cast<std::size_t>(c)][static_cast<std::size_t>(start + i)];
    ok = sf_writef_float(file, interleaved.data(), count) == count;
  }
  if (sf_close(file) != 0) ok = false;
  if (!ok) error = "writing " + path + " failed";
  return ok;
}

} // namespace qmhost
