#include "engine/OctaveShaping.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/CrossoverKernels.h"
#include "engine/FdnSynthesis.h"
#include "engine/OctaveCrossovers.h"

namespace {

constexpr double kMinBandDecaySeconds = 0.001;
const double kLn1000 = std::log(1000.0); // 60 dB in amplitude

// Both channels go through the crossover bank together: lanes are (left low, left
// high, right low, right high). Each band is added to the output, in band order,
// during the next stage's forward pass, which then overwrites it with the next band:
// per channel one band array besides the rest (the raw channel itself) and the output.
class StereoShaper {
public:
  StereoShaper(StereoImpulse&& raw, size_t n, size_t offset,
               const std::array<BandWeight, kOctaveBandCount>& weights, StereoImpulse& out)
    : mN(n), mOffset(offset), mWeights(weights), mOut(out) {
    mRest[0] = std::move(raw.left);
    mRest[1] = std::move(raw.right);
    for (int c = 0; c < 2; ++c) {
      mRest[c].resize(n);
      mBand[c].resize(n);
    }
  }

  void Split(const OctaveCrossovers& crossovers, int usable) {
    const std::array<double*, 2> rest = {mRest[0].data(), mRest[1].data()};
    const std::array<double*, 2> band = {mBand[0].data(), mBand[1].data()};
    for (int k = 0; k < usable; ++k) {
      const FourLaneFilter filter = FourLaneFilter::ForCrossover(crossovers, k);
      if (k == 0) {
        CrossoverForwardPass(filter, rest, band, mN, nullptr);
      } else {
        BandAccumulation previous = StartAccumulating(k - 1, false);
        CrossoverForwardPass(filter, rest, band, mN, &previous);
      }
      CrossoverBackwardPass(filter, rest, band, mN);
    }
  }

  // Adds the last split band (if any) and the rest, then applies the early envelope
  // and normalises each channel.
  void Finish(int usable, const EarlyEnvelope& early, double outputLevelDb) {
    double* outL = mOut.left.data() + mOffset;
    double* outR = mOut.right.data() + mOffset;
    const bool hasLastBand = usable > 0;
    BandAccumulation last = StartAccumulating(usable - 1, false);
    BandAccumulation rest = StartAccumulating(usable, true);
    double e = early.deficit;
    double sumL = 0.0;
    double sumR = 0.0;
    const size_t start = early.start > 0 ? static_cast<size_t>(early.start) : 0;
    for (size_t m = 0; m < mN; ++m) {
      if (hasLastBand) Add(last, m);
      Add(rest, m);
      if (early.active) {
        outL[m] = (1.0 - e) * outL[m];
        outR[m] = (1.0 - e) * outR[m];
        if (m >= start) e = e * early.coefficient;
      }
      sumL += outL[m] * outL[m];
      sumR += outR[m] * outR[m];
    }
    const double level = std::pow(10.0, outputLevelDb / 20.0);
    Normalise(mOut.left, sumL, level);
    Normalise(mOut.right, sumR, level);
  }

private:
  static void Add(BandAccumulation& a, size_t m) {
    for (int c = 0; c < 2; ++c) {
      a.out[c][m] += a.gain[c] * a.band[c][m];
      a.gain[c] = a.gain[c] * a.decay;
    }
  }

  // Band j's weights over the band array, or over the rest.
  BandAccumulation StartAccumulating(int j, bool fromRest) {
    const BandWeight& w = mWeights[std::clamp(j, 0, kOctaveBandCount - 1)];
    BandAccumulation a{};
    for (int c = 0; c < 2; ++c) {
      a.band[c] = fromRest ? mRest[c].data() : mBand[c].data();
      a.gain[c] = w.amplitude;
    }
    a.out[0] = mOut.left.data() + mOffset;
    a.out[1] = mOut.right.data() + mOffset;
    a.decay = w.decay;
    return a;
  }

  static void Normalise(LargeVector<double>& channel, double sumOfSquares, double level) {
    if (!(sumOfSquares > 0.0)) return; // a silent channel stays silent
    const double scale = level / std::sqrt(sumOfSquares);
    for (double& v : channel) v *= scale;
  }

  size_t mN;
  size_t mOffset;
  const std::array<BandWeight, kOctaveBandCount>& mWeights;
  StereoImpulse& mOut;
  LargeVector<double> mRest[2];
  LargeVector<double> mBand[2];
};

} // namespace

std::array<BandWeight, kOctaveBandCount> ComputeBandWeights(const ModelRow& row, double multiplier,
                                                            double sampleRate) {
  std::array<BandWeight, kOctaveBandCount> weights{};
  for (int j = 0; j < kOctaveBandCount; ++j) {
    // Written so that an undefined decay time also falls back to 1 ms.
    const double t = std::max(kMinBandDecaySeconds, multiplier * row.rt60[j]);
    weights[j].amplitude = std::sqrt(std::pow(10.0, row.levelDb[j] / 10.0) / t);
    weights[j].decay = std::exp(-kLn1000 / (t * sampleRate));
  }
  return weights;
}

EarlyEnvelope ComputeEarlyEnvelope(const ModelRow& row, double sampleRate) {
  EarlyEnvelope early{};
  early.active = row.earlyMs > 0.0 && !(row.earlyGain == 1.0);
  early.start = ComputeFdnDelays(row.minDelayMs, row.maxDelayMs, sampleRate)[0];
  early.coefficient = std::exp(-1.0 / (row.earlyMs * 0.001 * sampleRate));
  // fmax: an undefined gain counts as 0, a fade-in from silence.
  early.deficit = 1.0 - std::fmax(row.earlyGain, 0.0);
  return early;
}

int32_t PreDelayOffset(const ModelRow& row, double sampleRate) {
  const double frames = std::round(row.preDelayMs * 0.001 * sampleRate);
  return frames > 0.0 ? static_cast<int32_t>(frames) : 0;
}

StereoImpulse ShapeImpulse(StereoImpulse raw, const ModelRow& row, double multiplier) {
  const double sampleRate = raw.sampleRate;
  const size_t n = std::min(raw.left.size(), raw.right.size());
  const size_t offset = static_cast<size_t>(PreDelayOffset(row, sampleRate));

  StereoImpulse out;
  out.sampleRate = sampleRate;
  out.left.assign(n + offset, 0.0);
  out.right.assign(n + offset, 0.0);

  const OctaveCrossovers crossovers = MakeOctaveCrossovers(sampleRate);
  const int usable = UsableCrossoverCount(crossovers);
  const std::array<BandWeight, kOctaveBandCount> weights =
      ComputeBandWeights(row, multiplier, sampleRate);
  StereoShaper shaper(std::move(raw), n, offset, weights, out);
  shaper.Split(crossovers, usable);
  shaper.Finish(usable, ComputeEarlyEnvelope(row, sampleRate), row.outputLevelDb);
  return out;
}
