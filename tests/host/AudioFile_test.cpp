#include "host/AudioFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "tests/support/TempFolder.h"

using namespace qmhost;

namespace {
// In the run's scratch folder, which goes when the test ends, whatever failed.
std::string TempPath(const char* name) {
  return (qmtest::RunScratchFolder().Path() / name).string();
}
} // namespace

TEST(AudioFile, FloatWavKeepsEverySampleExactlyEvenAboveFullScale) {
  AudioBuffer audio;
  audio.sampleRate = 44100;
  audio.Resize(2, 5000);
  for (long long i = 0; i < audio.FrameCount(); ++i) {
    audio.channels[0][static_cast<std::size_t>(i)] = static_cast<float>(i) * 1e-3f - 2.0f;
    audio.channels[1][static_cast<std::size_t>(i)] = 1.0f / static_cast<float>(i + 1);
  }
  const std::string path = TempPath("roundtrip.wav");
  std::string error;
  ASSERT_TRUE(WriteWavFile(path, audio, error)) << error;
  AudioBuffer back;
  ASSERT_TRUE(ReadAudioFile(path, back, error)) << error;
  std::remove(path.c_str());
  EXPECT_EQ(back.sampleRate, 44100);
  ASSERT_EQ(back.ChannelCount(), 2);
  EXPECT_EQ(back.channels, audio.channels);
}

TEST(AudioFile, ReadsMonoAndReportsUnreadableFiles) {
  AudioBuffer mono;
  mono.Resize(1, 3);
  mono.channels[0] = {0.25f, -0.5f, 0.75f};
  const std::string path = TempPath("mono.wav");
  std::string error;
  ASSERT_TRUE(WriteWavFile(path, mono, error)) << error;
  AudioBuffer back;
  ASSERT_TRUE(ReadAudioFile(path, back, error)) << error;
  EXPECT_EQ(back.channels, mono.channels);

  // Not audio at all.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  std::fputs("not a wave file", file);
  std::fclose(file);
  EXPECT_FALSE(ReadAudioFile(path, back, error));
  EXPECT_NE(error.find(path), std::string::npos);
  std::remove(path.c_str());
  EXPECT_FALSE(ReadAudioFile(path, back, error));
}

TEST(AudioFile, RefusesToWriteNoChannels) {
  AudioBuffer empty;
  std::string error;
  EXPECT_FALSE(WriteWavFile(TempPath("none.wav"), empty, error));
  EXPECT_FALSE(error.empty());
}
