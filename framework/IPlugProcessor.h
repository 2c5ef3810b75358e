#pragma once
// The audio side of the plug-in base: processing settings from the host, the
// channel configurations and connections, the transport, latency and tail.

#include <atomic>
#include <vector>

#include "framework/IPlugConfig.h"

namespace iplug {

using sample = double;
enum ERoute { kInput = 0, kOutput = 1 };

struct IOConfig {
  int nIn = 0;
  int nOut = 0;
};

// The host's transport as the last process call gave it. Tempo and time signature
// are written by the audio thread and read by any thread without a lock.
struct ITimeInfo {
  std::atomic<double> mTempo{120.0};
  std::atomic<int> mNumerator{4};
  std::atomic<int> mDenominator{4};
  double mSamplePos = 0.0;
  double mPPQPos = 0.0;
  double mLastBar = 0.0;
  bool mTransportIsRunning = false;
  bool mTransportLoopEnabled = false;
  static_assert(std::atomic<double>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
};

class IPlugProcessor {
public:
  static constexpr int kMaxChannels = 2;

  explicit IPlugProcessor(const Config& config);
  virtual ~IPlugProcessor();
  IPlugProcessor(const IPlugProcessor&) = delete;
  IPlugProcessor& operator=(const IPlugProcessor&) = delete;

  // [audio thread] inputs and outputs hold kMaxChannels channel pointers each;
  // NChannelsConnected says how many carry signal. The default copies input to
  // output.
  virtual void ProcessBlock(sample** inputs, sample** outputs, int nFrames);
  // [host's thread, processing stopped] The sample rate or block size may have changed.
  virtual void OnReset() {}
  virtual void OnActivate(bool active) { (void)active; }

  double GetSampleRate() const { return mSampleRate; }
  int GetBlockSize() const { return mBlockSize; }
  int GetLatency() const { return mLatency; }
  void SetLatency(int latency) { mLatency = latency; }
  // [any thread] Samples the output keeps sounding after the input stops; reported
  // to the host as the tail.
  int GetTailSize() const { return mTailSize.load(std::memory_order_relaxed); }
  void SetTailSize(int tailSize) { mTailSize.store(tailSize, std::memory_order_relaxed); }
  // [any thread] True while the host renders offline (faster or slower than real
  // time): set by the set-up and again by every process call, from its own mode.
  bool GetRenderingOffline() const { return mRenderingOffline.load(std::memory_order_relaxed); }

  // [audio thread] Channels of the current block that carry signal.
  int NChannelsConnected(ERoute direction) const { return mConnected[direction]; }
  bool IsChannelConnected(ERoute direction, int channel) const {
    return channel >= 0 && channel < mConnected[direction];
  }
  // [any thread] Channels of the host's current bus arrangement.
  int MaxNChannels(ERoute direction) const {
    return mBusChannels[direction].load(std::memory_order_relaxed);
  }

  int NIOConfigs() const { return static_cast<int>(mIOConfigs.size()); }
  const IOConfig& GetIOConfig(int idx) const { return mIOConfigs[static_cast<size_t>(idx)]; }
  bool LegalIO(int nIn, int nOut) const;

  // [any thread] The host's tempo in BPM and time signature, as last reported.
  double GetTempo() const { return mTimeInfo.mTempo.load(std::memory_order_relaxed); }
  int GetTimeSigNum() const { return mTimeInfo.mNumerator.load(std::memory_order_relaxed); }
  int GetTimeSigDenom() const { return mTimeInfo.mDenominator.load(std::memory_order_relaxed); }
  // [audio thread]
  double GetSamplePos() const { return mTimeInfo.mSamplePos; }
  double GetPPQPos() const { return mTimeInfo.mPPQPos; }
  bool GetTransportIsRunning() const { return mTimeInfo.mTransportIsRunning; }

protected:
  void SetSampleRate(double sampleRate) { mSampleRate = sampleRate; }
  void SetBlockSize(int blockSize) { mBlockSize = blockSize; }
  void SetRenderingOffline(bool offline) {
    mRenderingOffline.store(offline, std::memory_order_relaxed);
  }
  void SetChannelsConnected(ERoute direction, int n) { mConnected[direction] = n; }
  void SetBusChannels(ERoute direction, int n) {
    mBusChannels[direction].store(n, std::memory_order_relaxed);
  }
  ITimeInfo mTimeInfo;

private:
  std::vector<IOConfig> mIOConfigs;
  double mSampleRate = 44100.0;
  int mBlockSize = 0;
  int mLatency = 0;
  std::atomic<int> mTailSize{0};
  std::atomic<bool> mRenderingOffline{false};
  int mConnected[2] = {0, 0};
  std::atomic<int> mBusChannels[2];
  static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
};

} // namespace iplug
