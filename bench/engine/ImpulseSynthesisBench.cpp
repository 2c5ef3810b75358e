// Time to synthesise and shape the impulse response of every row, at its largest
// multiplier and at 1, at 48 and 96 kHz: what a user waits for when turning Decay.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>

#include "engine/DecayRules.h"
#include "engine/FdnSynthesis.h"
#include "engine/ModelTable.h"
#include "engine/OctaveShaping.h"
#include "tests/engine/ReferenceImpulse.h"

namespace {

using Clock = std::chrono::steady_clock;

double Millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Frames the builder synthesises: the response length less the built-in pre-delay.
int32_t RawFrames(const ModelRow& row, double multiplier, double fs) {
  const long total = std::max(std::lround(TailSeconds(row, multiplier) * fs), 1L);
  return static_cast<int32_t>(std::max(total - std::lround(row.preDelayMs * 0.001 * fs), 1L));
}

struct Timing {
  double synthesisMs;
  double shapingMs;
  size_t frames;
};

// Best of a few runs: the machine is shared.
Timing Measure(const ModelRow& row, double multiplier, double fs, int runs) {
  Timing best{1e30, 1e30, 0};
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    StereoImpulse raw = SynthesizeFdnImpulse(row, fs, RawFrames(row, multiplier, fs));
    const auto t1 = Clock::now();
    const StereoImpulse shaped = ShapeImpulse(std::move(raw), row, multiplier);
    const auto t2 = Clock::now();
    best.synthesisMs = std::min(best.synthesisMs, Millis(t1 - t0));
    best.shapingMs = std::min(best.shapingMs, Millis(t2 - t1));
    best.frames = shaped.left.size();
  }
  return best;
}

} // namespace

int main() {
  std::printf("%-4s %-8s %-7s %9s %10s %14s %14s %12s %16s\n", "row", "model", "rate", "mult",
              "frames", "synthesis ms", "shaping ms", "total ms", "ms per Mframe");
  for (double fs : {48000.0, 96000.0}) {
    for (int r = 0; r < kModelRowCount; ++r) {
      const ModelRow& row = ModelTable[r];
      const double upper = ClampDecay(r, 1e9).second;
      for (double multiplier : {upper, 1.0}) {
        const Timing t = Measure(row, multiplier, fs, 3);
        const double total = t.synthesisMs + t.shapingMs;
        std::printf("%-4d %-8s %-7.0f %9.4f %10zu %14.2f %14.2f %12.2f %16.2f\n", r, row.model, fs,
                    multiplier, t.frames, t.synthesisMs, t.shapingMs, total,
                    total / (t.frames / 1e6));
      }
    }
  }

  // The same longest response computed the straightforward way, for the ratio.
  const ModelRow& row = ModelTable[2];
  const double upper = ClampDecay(2, 1e9).second;
  const Timing fast = Measure(row, upper, 48000.0, 3);
  double referenceMs = 1e30;
  for (int i = 0; i < 2; ++i) {
    const auto t0 = Clock::now();
    const StereoImpulse raw = reference::Synthesize(row, 48000.0, RawFrames(row, upper, 48000.0));
    const StereoImpulse shaped = reference::Shape(raw, row, upper);
    referenceMs = std::min(referenceMs, Millis(Clock::now() - t0));
  }
  std::printf("\nrow 2 at 48000 Hz, multiplier %.4f: %.2f ms, straightforward %.2f ms (%.2fx)\n",
              upper, fast.synthesisMs + fast.shapingMs, referenceMs,
              referenceMs / (fast.synthesisMs + fast.shapingMs));
  return 0;
}
