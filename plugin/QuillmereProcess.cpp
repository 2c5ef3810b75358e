// The audio path: the per-block chain, the reset that prepares it and the
// parameter changes that ask for a new impulse response.
#include <algorithm>
#include <cmath>

#include "engine/DecayRules.h"
#include "engine/Denormals.h"
#include "engine/ModelTable.h"
#include "plugin/Quillmere.h"

using namespace iplug;

namespace {

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kMinusThreeDb = 0.7071067811865476; // folds the wet pair into one output
constexpr double kMixGlideHz = 150.0;                // corner of the mix gains' one-pole glide
constexpr double kTempoWatchSeconds = 0.25; // at most one tempo-driven rebuild per quarter second
constexpr double kMinFrequency = 20.0, kMaxFrequency = 20000.0;
constexpr double kMinEqGainDb = -12.0, kMaxEqGainDb = 12.0;
constexpr double kMinQ = 0.1, kMaxQ = 10.0;
constexpr double kMaxDuckDb = 24.0;
constexpr double kMaxOutputDb = 24.0;

bool IsOn(const IParam* param) { return param->Value() >= 0.5; }

double MixAngle(double mixPercent) { return mixPercent / 100.0 * kHalfPi; }

} // namespace

void Quillmere::ProcessBlock(sample** inputs, sample** outputs, int nFrames) {
  const ScopedDenormalFlush denormals; // the host's word comes back on every way out
  nFrames = std::max(nFrames, 0);
  const int nIn = NChannelsConnected(kInput);
  const int nOut = NChannelsConnected(kOutput);
  GuardNoteInput(mOutputGuard, inputs, nIn, outputs, nOut, nFrames);

  bool processed = false;
  bool wetBroken = false;
  // Values through GetParamValue: side by side, a few cache lines for them all.
  if (GetParamValue(kParamBypass) >= 0.5 || mMonoInput.empty() || nOut < 1) {
    CopyInputToOutput(inputs, nIn, outputs, nOut, nFrames);
  } else {
    // Targets, once per block.
    const double mix = GetParamValue(kParamMix);
    if (!(mix == mTargetsMix)) {
      const double angle = MixAngle(mix);
      mTargetDry = std::cos(angle);
      mTargetWet = std::sin(angle);
      mTargetsMix = mix;
    }
    const double targetDry = mTargetDry;
    const double targetWet = mTargetWet;
    mOutputGain.targetDb = std::clamp(GetParamValue(kParamOutput), -kMaxOutputDb, kMaxOutputDb);
    if (mGainsJumpAtFirstBlock && nFrames > 0) {
      mDryGain = targetDry;
      mWetGain = targetWet;
      mOutputGain.currentDb = mOutputGain.targetDb;
      mGainsJumpAtFirstBlock = false;
    }

    const double tempo = GetTempo();
    const int numerator = GetTimeSigNum();
    const int denominator = GetTimeSigDenom();
    const bool sync = GetParamValue(kParamSync) >= 0.5;
    if (TempoWatchStep(mTempoWatch, nFrames, tempo, numerator, denominator) && sync)
      RequestImpulseRebuild(tempo, numerator, denominator);

    const double preDelayMs =
        sync ? PreDelayNoteMs(static_cast<int>(GetParamValue(kParamPreDelayNote)), tempo)
             : GetParamValue(kParamPreDelay);
    if (!mPreDelayLine.buffer.empty()) {
      const double ms =
          std::isfinite(preDelayMs) ? std::clamp(preDelayMs, 0.0, kMaxPreDelayMs) : 0.0;
      if (!(ms == mPreDelayTargetMs)) {
        const uint64_t delay =
            static_cast<uint64_t>(std::lround(ms * 0.001 * mPreDelayLine.sampleRate));
        mPreDelayTargetSamples = std::min<uint64_t>(delay, mPreDelayLine.buffer.size() - 2);
        mPreDelayTargetMs = ms;
      }
      mPreDelayLine.targetDelay = mPreDelayTargetSamples;
    }

    EqSettings& eq = mEq.target;
    eq.lowFreq = std::clamp(GetParamValue(kParamLowFreq), kMinFrequency, kMaxFrequency);
    eq.midFreq = std::clamp(GetParamValue(kParamMidFreq), kMinFrequency, kMaxFrequency);
    eq.highFreq = std::clamp(GetParamValue(kParamHighFreq), kMinFrequency, kMaxFrequency);
    eq.lowGain = std::clamp(GetParamValue(kParamLowGain), kMinEqGainDb, kMaxEqGainDb);
    eq.midGain = std::clamp(GetParamValue(kParamMidGain), kMinEqGainDb, kMaxEqGainDb);
    eq.highGain = std::clamp(GetParamValue(kParamHighGain), kMinEqGainDb, kMaxEqGainDb);
    eq.midQ = std::clamp(GetParamValue(kParamMidQ), kMinQ, kMaxQ);

    float width = static_cast<float>(GetParamValue(kParamWidth) / 100.0);
    if (!std::isfinite(width)) width = 0.0f;
    mWidthStage.amount = std::clamp(width, -1.0f, 1.0f);

    mDuck.amountDb = std::clamp(GetParamValue(kParamDuck), 0.0, kMaxDuckDb);
    SetDuckRelease(mDuck, GetParamValue(kParamDuckRelease));

    // Longer blocks than prepared go through in pieces: nothing is lost.
    const int subBlock = static_cast<int>(mMonoInput.size());
    for (int offset = 0; offset < nFrames; offset += subBlock)
      ProcessSubBlock(inputs, nIn, outputs, nOut, offset, std::min(nFrames - offset, subBlock),
                      targetDry, targetWet, wetBroken);

    mOutputGain.Process(outputs, nOut, nFrames);
    processed = true;
  }

  if (mOutputGuard.enabled && !OutputIsFinite(outputs, nOut, nFrames)) {
    GuardRestoreOutput(mOutputGuard, outputs, nOut, nFrames);
    mEq.Prepare(GetSampleRate());
    mWidthStage.Reset();
    ClearDuckState(mDuck);
    // Broken input alone is the input's fault: the engine zeroes it before convolving.
    if (wetBroken) mReverbEngine.DiscardSlots();
  }

  mDuckMeterDb.store(processed && mDuck.gainDb < 0.0 ? static_cast<float>(-mDuck.gainDb) : 0.0f,
                     std::memory_order_relaxed);
  mDuckMeterCounter.fetch_add(1, std::memory_order_release);
}

void Quillmere::ProcessSubBlock(sample** inputs, int nIn, sample** outputs, int nOut, int offset,
                                int n, double targetDry, double targetWet,
                                bool& wetBroken) noexcept {
  double* const mono = mMonoInput.data();
  double* const wetLeft = mWetLeft.data();
  double* const wetRight = mWetRight.data();
  const double* const in0 = nIn >= 1 ? inputs[0] + offset : nullptr;
  const double* const in1 = nIn >= 2 ? inputs[1] + offset : nullptr;

  if (in1) {
    for (int k = 0; k < n; ++k) mono[k] = (in0[k] + in1[k]) / 2.0;
  } else if (in0) {
    std::copy(in0, in0 + n, mono);
  } else {
    std::fill(mono, mono + n, 0.0);
  }

  // In place: one buffer fewer for the block to pull through the caches.
  mPreDelayLine.Process(mono, mono, n);

  mReverbEngine.mRenderingOffline = GetRenderingOffline();
  for (int done = 0; done < n; done += mPreparedBlockSize) {
    const int chunk = std::min(n - done, mPreparedBlockSize);
    mReverbEngine.Process(mono + done, wetLeft + done, wetRight + done, chunk);
  }

  if (mOutputGuard.enabled && !wetBroken) {
    const double* const wet[2] = {wetLeft, wetRight};
    wetBroken = !OutputIsFinite(wet, 2, n);
  }

  mEq.Process(wetLeft, wetRight, n);
  double* const wet[2] = {wetLeft, wetRight};
  mWidthStage.Process(wet, wet, n);

  double* const out0 = outputs[0] + offset;
  double* const out1 = nOut >= 2 ? outputs[1] + offset : nullptr;
  // Ducking off and fully recovered: the gain is exactly 1 for the whole sub-block.
  const bool duckIdle = mDuck.amountDb <= 0.0 && mDuck.gainDb == 0.0;
  if (duckIdle && n > 0) DuckGain(mDuck, 0.0); // clears the followers, as every sample would
  // Settled gains (a glide step no longer moves them) with ducking idle: the
  // same sums as below with gains that stay put, in loops that run on vectors.
  const bool gainsSettled = mDryGain + (targetDry - mDryGain) * mMixCoefficient == mDryGain &&
                            mWetGain + (targetWet - mWetGain) * mMixCoefficient == mWetGain;
  if (gainsSettled && duckIdle && in0) {
    MixSettled(in0, in1 ? in1 : in0, out0, out1, n);
  } else {
    MixGliding(in0, in1, out0, out1, n, targetDry, targetWet, duckIdle);
  }

  if (mDisplayFeedEnabled.load(std::memory_order_relaxed))
    WriteDisplayFifo(mDisplayFifo, wetLeft, wetRight, n);
}

void Quillmere::MixSettled(const double* in0, const double* in1, double* out0, double* out1,
                           int n) noexcept {
  const double* const wetLeft = mWetLeft.data();
  const double* const wetRight = mWetRight.data();
  const double dry = mDryGain;
  const double wet = mWetGain;
  if (out1) {
    for (int k = 0; k < n; ++k) out0[k] = wetLeft[k] * wet + in0[k] * dry;
    for (int k = 0; k < n; ++k) out1[k] = wetRight[k] * wet + in1[k] * dry;
  } else {
    for (int k = 0; k < n; ++k)
      out0[k] = (wetLeft[k] + wetRight[k]) * wet * kMinusThreeDb + in0[k] * dry;
  }
}

void Quillmere::MixGliding(const double* in0, const double* in1, double* out0, double* out1, int n,
                           double targetDry, double targetWet, bool duckIdle) noexcept {
  double* const wetLeft = mWetLeft.data();
  double* const wetRight = mWetRight.data();
  for (int k = 0; k < n; ++k) {
    const double x0 = in0 ? in0[k] : 0.0;
    const double x1 = in1 ? in1[k] : x0;
    mDryGain += (targetDry - mDryGain) * mMixCoefficient;
    mWetGain += (targetWet - mWetGain) * mMixCoefficient;
    if (!duckIdle) {
      const double key = in1 ? std::max(std::fabs(x0), std::fabs(x1)) : std::fabs(x0);
      const double g = DuckGain(mDuck, key);
      wetLeft[k] *= g;
      wetRight[k] *= g;
    }
    if (out1) {
      out0[k] = wetLeft[k] * mWetGain + x0 * mDryGain;
      out1[k] = wetRight[k] * mWetGain + x1 * mDryGain;
    } else {
      out0[k] = (wetLeft[k] + wetRight[k]) * mWetGain * kMinusThreeDb + x0 * mDryGain;
    }
  }
}

void Quillmere::OnReset() {
  const int32_t blockSize = std::max(GetBlockSize(), 1);
  const double fs = GetSampleRate();
  // Same set-up: keep everything, the sounding impulse responses included.
  if (!mMonoInput.empty() && blockSize == mPreparedBlockSize && fs == mPreparedSampleRate) return;

  try {
    mPreparedBlockSize = blockSize;
    mPreparedSampleRate = fs;
    for (std::vector<double>* buffer : {&mMonoInput, &mWetLeft, &mWetRight})
      buffer->assign(static_cast<size_t>(blockSize), 0.0);

    GuardSizeCapture(mOutputGuard, blockSize, IPlugProcessor::kMaxChannels);

    const int row = GetCurrentModelRow();
    const double decay =
        GetUnboundedDecayMultiplier(row, GetTempo(), GetTimeSigNum(), GetTimeSigDenom());
    mReverbEngine.Prepare(fs, blockSize, row, decay, false);

    const int32_t interval =
        static_cast<int32_t>(std::max(std::lround(kTempoWatchSeconds * fs), 1L));
    mTempoWatch.interval = interval;
    mTempoWatch.counter = interval;
    mTempoWatch.lastTempo = GetTempo();
    mTempoWatch.lastNumerator = GetTimeSigNum();
    mTempoWatch.lastDenominator = GetTimeSigDenom();

    mPreDelayLine.Prepare(fs);
    mPreDelayTargetMs = std::numeric_limits<double>::quiet_NaN(); // its samples follow the rate
    mEq.Prepare(fs);
    mWidthStage.Prepare(fs);
    PrepareDuckState(mDuck, fs);
    mOutputGain.Prepare(fs, GetParam(kParamOutput)->Value());

    SetTailSize(MaxTailSamples(fs) + ReverbEngine::kHeadLength + static_cast<int>(std::ceil(fs)));

    const double angle = MixAngle(GetParam(kParamMix)->Value());
    mDryGain = std::cos(angle);
    mWetGain = std::sin(angle);
    mMixCoefficient = 1.0 - std::exp(-1.0 / (fs / kMixGlideHz));
    mGainsJumpAtFirstBlock = true;
  } catch (...) {
    // A half-prepared chain must not run: blocks pass through until the next reset.
    mMonoInput.clear();
    mPreparedBlockSize = 0;
    mPreparedSampleRate = 0.0;
    throw;
  }
}

void Quillmere::OnParamChange(int paramIdx) {
  switch (paramIdx) {
    case kParamModel:
    case kParamVariant:
    case kParamDecay:
    case kParamSync:
    case kParamDecayNote:
      RequestImpulseRebuild(GetTempo(), GetTimeSigNum(), GetTimeSigDenom());
      break;
    default:
      break; // read afresh by the next block
  }
}

double Quillmere::GetUnboundedDecayMultiplier(int row, double tempo, int numerator,
                                              int denominator) const noexcept {
  return EffectiveDecay(ModelTable[static_cast<size_t>(row)], GetParam(kParamDecay)->Value(),
                        IsOn(GetParam(kParamSync)), GetParam(kParamDecayNote)->Int(), tempo,
                        numerator, denominator);
}

void Quillmere::RequestImpulseRebuild(double tempo, int numerator, int denominator) noexcept {
  const int row = GetCurrentModelRow();
  const double multiplier = GetUnboundedDecayMultiplier(row, tempo, numerator, denominator);
  const auto [clampedRow, decay] = ClampDecay(row, multiplier);
  mReverbEngine.Request(clampedRow, decay);
}
