#include "framework/IPlugVST3ProcessorBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "pluginterfaces/vst/vstspeaker.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace iplug {

namespace {

// Blocks the host may send before it sets up processing still pass.
constexpr int kDefaultScratchFrames = 512;
// Sample rates beyond what any host uses (8 x 192 kHz at the top) are refused: the
// plug-in's tables are sized by the rate, and an absurd one would take hours or never end.
constexpr double kMinSampleRate = 1000.0;
constexpr double kMaxSampleRate = 1536000.0;

// Prefetch calls are computed ahead of playback, not against its clock: like an
// export, they can wait for the work they need.
bool IsOfflineMode(int32 processMode) {
  return processMode == kOffline || processMode == kPrefetch;
}

SpeakerArrangement ArrangementFor(int channels) {
  return channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
}

int ChannelsOf(SpeakerArrangement arrangement) {
  if (arrangement == SpeakerArr::kMono) return 1;
  if (arrangement == SpeakerArr::kStereo) return 2;
  return -1;
}

// Channels of a host bus that carry usable pointers, at most `limit`.
template <class T>
int UsableChannels(const AudioBusBuffers* buses, int32 numBuses, T** AudioBusBuffers::*member,
                   int limit) {
  if (!buses || numBuses < 1) return 0;
  const AudioBusBuffers& bus = buses[0];
  T** channels = bus.*member;
  if (!channels) return 0;
  int n = std::min<int>(std::max<int32>(bus.numChannels, 0), limit);
  for (int c = 0; c < n; ++c)
    if (!channels[c]) return c;
  return n;
}

// Writes silence to the usable channels of a host bus; returns how many it wrote.
template <class T>
int SilenceChannels(AudioBusBuffers* buses, int32 numBuses, T** AudioBusBuffers::*member, int limit,
                    int frames) {
  const int n = UsableChannels(buses, numBuses, member, limit);
  for (int c = 0; c < n; ++c) std::fill_n((buses[0].*member)[c], frames, T(0));
  return n;
}

} // namespace

IPlugVST3ProcessorBase::IPlugVST3ProcessorBase(const Config& config, IPluginBase& plug)
  : IPlugProcessor(config), mPlug(plug) {
  mArrangement[kInput] = ArrangementFor(MaxNChannels(kInput));
  mArrangement[kOutput] = ArrangementFor(MaxNChannels(kOutput));
  AllocateScratch(kDefaultScratchFrames);
}

IPlugVST3ProcessorBase::~IPlugVST3ProcessorBase() = default;

bool IPlugVST3ProcessorBase::SetBusArrangements(const SpeakerArrangement* inputs, int numIns,
                                                const SpeakerArrangement* outputs, int numOuts) {
  if (numIns != 1 || numOuts != 1 || !inputs || !outputs) return false;
  const int nIn = ChannelsOf(inputs[0]);
  const int nOut = ChannelsOf(outputs[0]);
  if (nIn < 0 || nOut < 0 || !LegalIO(nIn, nOut)) return false;
  mArrangement[kInput] = inputs[0];
  mArrangement[kOutput] = outputs[0];
  SetBusChannels(kInput, nIn);
  SetBusChannels(kOutput, nOut);
  return true;
}

SpeakerArrangement IPlugVST3ProcessorBase::GetBusArrangement(ERoute direction) const {
  return mArrangement[direction];
}

bool IPlugVST3ProcessorBase::AllocateScratch(int frames) {
  try {
    std::vector<sample> scratch(static_cast<size_t>(frames) * 2 * kMaxChannels, 0.0);
    mScratch.swap(scratch);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  mScratchFrames = frames;
  for (int c = 0; c < kMaxChannels; ++c) {
    mInputs[c] = mScratch.data() + static_cast<size_t>(c) * frames;
    mOutputs[c] = mScratch.data() + static_cast<size_t>(kMaxChannels + c) * frames;
  }
  return true;
}

tresult IPlugVST3ProcessorBase::SetupProcessing(const ProcessSetup& setup) {
  // Written so that a non-number fails too.
  if (!(setup.sampleRate >= kMinSampleRate && setup.sampleRate <= kMaxSampleRate))
    return kInvalidArgument;
  if (setup.symbolicSampleSize != kSample32 && setup.symbolicSampleSize != kSample64)
    return kResultFalse;
  const int frames = std::max<int32>(setup.maxSamplesPerBlock, 1);
  if (frames != mScratchFrames && !AllocateScratch(frames)) return kOutOfMemory;
  SetSampleRate(setup.sampleRate);
  SetBlockSize(frames);
  SetRenderingOffline(IsOfflineMode(setup.processMode));
  try {
    OnReset();
  } catch (...) {
    return kInternalError;
  }
  return kResultOk;
}

void IPlugVST3ProcessorBase::ApplyParameterChanges(IParameterChanges& changes) {
  const int32 count = changes.getParameterCount();
  for (int32 i = 0; i < count; ++i) {
    IParamValueQueue* queue = changes.getParameterData(i);
    if (!queue) continue;
    const int32 points = queue->getPointCount();
    if (points <= 0) continue;
    int32 offset = 0;
    ParamValue value = 0.0;
    // The block is processed with the last value of each queue.
    if (queue->getPoint(points - 1, offset, value) != kResultOk) continue;
    const ParamID id = queue->getParameterId();
    if (id == kBypassParamId) {
      SetHostBypass(value >= 0.5);
    } else if (IParam* param = mPlug.GetParam(static_cast<int>(id)); param && id < 0x80000000u) {
      param->SetNormalized(value);
      mPlug.OnParamChange(static_cast<int>(id), kHost, offset);
    }
  }
}

void IPlugVST3ProcessorBase::ApplyProcessContext(const ProcessContext& context) {
  if (context.state & ProcessContext::kTempoValid)
    mTimeInfo.mTempo.store(context.tempo, std::memory_order_relaxed);
  if (context.state & ProcessContext::kTimeSigValid) {
    mTimeInfo.mNumerator.store(context.timeSigNumerator, std::memory_order_relaxed);
    mTimeInfo.mDenominator.store(context.timeSigDenominator, std::memory_order_relaxed);
  }
  mTimeInfo.mSamplePos = static_cast<double>(context.projectTimeSamples);
  if (context.state & ProcessContext::kProjectTimeMusicValid)
    mTimeInfo.mPPQPos = context.projectTimeMusic;
  if (context.state & ProcessContext::kBarPositionValid)
    mTimeInfo.mLastBar = context.barPositionMusic;
  mTimeInfo.mTransportIsRunning = (context.state & ProcessContext::kPlaying) != 0;
  mTimeInfo.mTransportLoopEnabled = (context.state & ProcessContext::kCycleActive) != 0;
}

tresult IPlugVST3ProcessorBase::Process(ProcessData& data) {
  // Hosts say offline per call (an export faster than real time) even when they set
  // processing up for real time; this call's word holds until the next one.
  SetRenderingOffline(IsOfflineMode(data.processMode));
  if (data.inputParameterChanges) ApplyParameterChanges(*data.inputParameterChanges);
  if (data.processContext) ApplyProcessContext(*data.processContext);

  const bool is64 = data.symbolicSampleSize == kSample64;
  if (!is64 && data.symbolicSampleSize != kSample32) return kResultFalse;
  const int nFrames = std::max<int32>(data.numSamples, 0);

  const int inLimit = GetBusActive(kInput) ? MaxNChannels(kInput) : 0;
  const int outLimit = GetBusActive(kOutput) ? MaxNChannels(kOutput) : 0;
  const int nIn = is64 ? UsableChannels(data.inputs, data.numInputs,
                                        &AudioBusBuffers::channelBuffers64, inLimit)
                       : UsableChannels(data.inputs, data.numInputs,
                                        &AudioBusBuffers::channelBuffers32, inLimit);
  const int nOut = is64 ? UsableChannels(data.outputs, data.numOutputs,
                                         &AudioBusBuffers::channelBuffers64, outLimit)
                        : UsableChannels(data.outputs, data.numOutputs,
                                         &AudioBusBuffers::channelBuffers32, outLimit);
  SetChannelsConnected(kInput, nIn);
  SetChannelsConnected(kOutput, nOut);

  const bool bypass = GetHostBypass();
  int offset = 0;
  do {
    const int n = std::min(nFrames - offset, mScratchFrames);
    for (int c = 0; c < kMaxChannels; ++c) {
      sample* in = mScratch.data() + static_cast<size_t>(c) * mScratchFrames;
      if (c < nIn) {
        if (is64) {
          std::memcpy(in, data.inputs[0].channelBuffers64[c] + offset,
                      sizeof(sample) * static_cast<size_t>(n));
        } else {
          const float* src = data.inputs[0].channelBuffers32[c] + offset;
          for (int k = 0; k < n; ++k) in[k] = src[k];
        }
      } else {
        std::memset(in, 0, sizeof(sample) * static_cast<size_t>(n));
      }
      mInputs[c] = in;
      sample* scratchOut = mScratch.data() + static_cast<size_t>(kMaxChannels + c) * mScratchFrames;
      // 64-bit hosts get written directly; the input has been copied aside, so
      // in-place buffers are fine.
      mOutputs[c] = (is64 && c < nOut) ? data.outputs[0].channelBuffers64[c] + offset : scratchOut;
    }
    if (bypass)
      IPlugProcessor::ProcessBlock(mInputs, mOutputs, n);
    else
      ProcessBlock(mInputs, mOutputs, n);
    if (!is64) {
      for (int c = 0; c < nOut; ++c) {
        float* dst = data.outputs[0].channelBuffers32[c] + offset;
        for (int k = 0; k < n; ++k) dst[k] = static_cast<float>(mOutputs[c][k]);
      }
    }
    offset += n;
  } while (offset < nFrames && mScratchFrames > 0);

  if (!GetBusActive(kOutput)) {
    // The VST3 rules let a host pass buffers for an inactive bus: they carry silence.
    const int limit = MaxNChannels(kOutput);
    const int silenced = is64 ? SilenceChannels(data.outputs, data.numOutputs,
                                                &AudioBusBuffers::channelBuffers64, limit, nFrames)
                              : SilenceChannels(data.outputs, data.numOutputs,
                                                &AudioBusBuffers::channelBuffers32, limit, nFrames);
    if (silenced > 0) data.outputs[0].silenceFlags = (uint64{1} << silenced) - 1;
  } else if (data.outputs && data.numOutputs > 0) {
    data.outputs[0].silenceFlags = 0;
  }
  return kResultOk;
}

} // namespace iplug
