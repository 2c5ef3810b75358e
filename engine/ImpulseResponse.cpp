#include "engine/ImpulseResponse.h"

#include <algorithm>
#include <cmath>

#include "engine/DecayRules.h"
#include "engine/FdnSynthesis.h"
#include "engine/ModelTable.h"
#include "engine/OctaveShaping.h"

namespace {

// TailSeconds shortened the response when one and a half decay times past the
// pre-delay would have run longer; same arithmetic, so an uncapped one never matches.
bool IsCappedTail(const ModelRow& row, double decay, double tailSeconds) {
  double longest = 0.0;
  for (double t : row.rt60) longest = std::max(longest, decay * t);
  return 1.5 * longest + row.preDelayMs / 1000.0 > tailSeconds;
}

} // namespace

ImpulseBuffer MakeImpulseResponse(int32_t row, double decay, double sampleRate) {
  const ModelRow& model = ModelTable[static_cast<size_t>(std::clamp(row, 0, kModelRowCount - 1))];
  const double tail = TailSeconds(model, decay);
  const long total = std::max<long>(std::lround(tail * sampleRate), 1);
  const long preDelay = std::lround(model.preDelayMs * 0.001 * sampleRate);
  const auto rawLength = static_cast<int32_t>(std::max<long>(total - preDelay, 1));

  StereoImpulse shaped =
      ShapeImpulse(SynthesizeFdnImpulse(model, sampleRate, rawLength), model, decay);
  const auto length = static_cast<int32_t>(shaped.left.size());

  // A capped response would stop abruptly: end its last second in a half raised-cosine.
  if (IsCappedTail(model, decay, tail)) {
    const int32_t fade = std::min<int32_t>(static_cast<int32_t>(std::lround(sampleRate)), length);
    for (int32_t i = 1; i <= fade; ++i) {
      const double gain = 0.5 - 0.5 * std::cos(M_PI * i / (fade + 1.0));
      shaped.left[static_cast<size_t>(length - i)] *= gain;
      shaped.right[static_cast<size_t>(length - i)] *= gain;
    }
  }

  ImpulseBuffer buffer;
  buffer.mSampleRate = sampleRate;
  buffer.SetNumChannels(2);
  buffer.SetLength(length);
  std::transform(shaped.left.begin(), shaped.left.end(), buffer.GetSamples(0),
                 [](double v) { return static_cast<float>(v); });
  std::transform(shaped.right.begin(), shaped.right.end(), buffer.GetSamples(1),
                 [](double v) { return static_cast<float>(v); });
  return buffer;
}
