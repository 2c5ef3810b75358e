#include "engine/FdnSynthesis.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "dsp/PowerOfTwo.h"

// A fused multiply-add would round differently from the plain computation.
#if defined(__clang__)
#pragma clang fp contract(off)
#define QM_NO_FP_CONTRACT
#else
#define QM_NO_FP_CONTRACT __attribute__((optimize("fp-contract=off")))
#endif

namespace {

constexpr double kMinDelaySamples = 2.0;
constexpr double kMinDelaySpan = 16.0; // keeps 16 distinct primes possible
// Far beyond the longest line of any row at any rate a host uses (160 ms at 1.536 MHz is
// 245760 samples); bounds the rounding and the prime search for any arguments at all.
constexpr double kMaxDelayTarget = 1 << 20;
constexpr double kInputGain = 0.25; // 1 / sqrt(16): unit energy into the lines
constexpr double kMaxDiffuserGain = 0.95;

// Sign generator: a 32-bit linear congruential generator (Numerical Recipes constants),
// seeded through the golden-ratio multiplier so neighbouring seeds start far apart.
constexpr uint32_t kSeedMultiplier = 2654435761u;
constexpr uint32_t kLcgMultiplier = 1664525u;
constexpr uint32_t kLcgIncrement = 1013904223u;

bool IsPrime(int64_t value) {
  if (value < 2) return false;
  if (value < 4) return true;
  for (int64_t k = 2; k * k <= value; ++k)
    if (value % k == 0) return false;
  return true;
}

} // namespace

std::array<int32_t, kFdnLineCount> ComputeFdnDelays(double minDelayMs, double maxDelayMs,
                                                    double sampleRate) {
  // Written so that a non-number takes the bound it would have crossed.
  double d = minDelayMs * 0.001 * sampleRate;
  d = d >= kMinDelaySamples ? std::min(d, kMaxDelayTarget - kMinDelaySpan) : kMinDelaySamples;
  double top = maxDelayMs * 0.001 * sampleRate;
  top = top >= d + kMinDelaySpan ? std::min(top, kMaxDelayTarget) : d + kMinDelaySpan;
  const double ratio = top / d;
  std::array<int32_t, kFdnLineCount> delays{};
  int64_t previous = 1;
  for (int j = 0; j < kFdnLineCount; ++j) {
    const int64_t target = std::llround(d * std::pow(ratio, j / 15.0));
    int64_t c = std::max(previous + 1, target);
    while (!IsPrime(c)) ++c;
    delays[j] = static_cast<int32_t>(c);
    previous = c;
  }
  return delays;
}

FdnSigns ComputeFdnSigns(int32_t seed) {
  uint32_t x = 1u + kSeedMultiplier * static_cast<uint32_t>(seed);
  auto draw = [&x] {
    x = kLcgMultiplier * x + kLcgIncrement;
    return static_cast<int32_t>(x) < 0 ? 1.0 : -1.0;
  };
  FdnSigns signs{};
  for (double& s : signs.input) s = draw();
  for (double& s : signs.left) s = draw();
  for (int j = 0; j < kFdnLineCount; ++j)
    signs.right[j] = (j % 2 == 0) ? signs.left[j] : -signs.left[j];
  return signs;
}

int MixingBlockSize(int32_t mixingOrder) {
  return PowerOfTwoAtMost(std::clamp(mixingOrder, 1, kFdnLineCount));
}

void HadamardMix(std::array<double, kFdnLineCount>& values, int blockSize) {
  const int block = MixingBlockSize(blockSize);
  for (int h = 1; h < block; h *= 2) {
    for (int s = 0; s < kFdnLineCount; s += 2 * h) {
      for (int k = s; k < s + h; ++k) {
        const double a = values[k];
        const double b = values[k + h];
        values[k] = a + b;
        values[k + h] = a - b;
      }
    }
  }
  const double scale = 1.0 / std::sqrt(static_cast<double>(block));
  for (double& v : values) v *= scale;
}

namespace {

// Frames are processed in runs that are no longer than the shortest line and in
// which no line wraps: within a run no value written to a line is read back, so the
// frames of a run are read, mixed and written in place side by side (four or eight
// per vector), each with the same arithmetic as a frame-by-frame loop.
constexpr size_t kRunFrames = 256;

typedef double Frames4 __attribute__((vector_size(4 * sizeof(double))));
typedef double Frames8 __attribute__((vector_size(8 * sizeof(double))));
typedef uint64_t Bits4 __attribute__((vector_size(4 * sizeof(uint64_t))));
typedef uint64_t Bits8 __attribute__((vector_size(8 * sizeof(uint64_t))));

struct NetworkGains {
  double left[kFdnLineCount];
  double right[kFdnLineCount];
  double input[kFdnLineCount];
};

struct NetworkRun {
  double* line[kFdnLineCount]; // where each line's run starts
  const double* y;             // diffused input
  double* left;
  double* right;
  size_t frames;
};

// One frame, or several side by side when T is a vector: taps, mixing, write-back.
template <int B, class T>
[[gnu::always_inline]] inline void MixFrames(T* o, const T& y, T& left, T& right,
                                             const NetworkGains& gains, double scale) {
  left = T{};
  right = T{};
#pragma GCC unroll 16
  for (int j = 0; j < kFdnLineCount; ++j) {
    left = left + gains.left[j] * o[j];
    right = right + gains.right[j] * o[j];
  }
#pragma GCC unroll 4
  for (int h = 1; h < B; h *= 2) {
#pragma GCC unroll 16
    for (int s = 0; s < kFdnLineCount; s += 2 * h) {
#pragma GCC unroll 16
      for (int k = s; k < s + h; ++k) {
        const T a = o[k];
        const T b = o[k + h];
        o[k] = a + b;
        o[k + h] = a - b;
      }
    }
  }
#pragma GCC unroll 16
  for (int j = 0; j < kFdnLineCount; ++j) o[j] = gains.input[j] * y + o[j] * scale;
}

template <int B, class V>
[[gnu::always_inline]] inline void MixRunBody(const NetworkRun& run, const NetworkGains& gains) {
  constexpr size_t kWidth = sizeof(V) / sizeof(double);
  const double scale = 1.0 / std::sqrt(static_cast<double>(B));
  size_t i = 0;
  for (; i + kWidth <= run.frames; i += kWidth) {
    // memcpy: unaligned vector moves whatever the vector type's own alignment.
    V o[kFdnLineCount];
#pragma GCC unroll 16
    for (int j = 0; j < kFdnLineCount; ++j) std::memcpy(&o[j], run.line[j] + i, sizeof(V));
    V y;
    std::memcpy(&y, run.y + i, sizeof(V));
    V left, right;
    MixFrames<B>(o, y, left, right, gains, scale);
    std::memcpy(run.left + i, &left, sizeof(V));
    std::memcpy(run.right + i, &right, sizeof(V));
#pragma GCC unroll 16
    for (int j = 0; j < kFdnLineCount; ++j) std::memcpy(run.line[j] + i, &o[j], sizeof(V));
  }
  for (; i < run.frames; ++i) {
    double o[kFdnLineCount];
    for (int j = 0; j < kFdnLineCount; ++j) o[j] = run.line[j][i];
    MixFrames<B>(o, run.y[i], run.left[i], run.right[i], gains, scale);
    for (int j = 0; j < kFdnLineCount; ++j) run.line[j][i] = o[j];
  }
}

struct DiffuserLine {
  double* data;
  size_t length;
  size_t position;
};

// Passes a run of frames through the allpass diffusers in order, in place. Frames no
// further apart than a diffuser's line are independent in it, so they go side by
// side. Returns whether every value written to the lines was +0.
template <class V, class Bits>
[[gnu::always_inline]] inline bool DiffuseRunBody(DiffuserLine* lines, int count, double g,
                                                  double* x, size_t frames) {
  constexpr size_t kWidth = sizeof(V) / sizeof(double);
  Bits written = {};
  uint64_t writtenScalar = 0;
  for (int d = 0; d < count; ++d) {
    DiffuserLine& line = lines[d];
    for (size_t i = 0; i < frames;) {
      const size_t chunk = std::min(frames - i, line.length - line.position);
      double* slot = line.data + line.position;
      double* in = x + i;
      size_t k = 0;
      for (; k + kWidth <= chunk; k += kWidth) {
        V v, input;
        std::memcpy(&v, slot + k, sizeof(V));
        std::memcpy(&input, in + k, sizeof(V));
        const V w = input + g * v;
        const V out = v - g * w;
        std::memcpy(slot + k, &w, sizeof(V));
        std::memcpy(in + k, &out, sizeof(V));
        Bits bits;
        std::memcpy(&bits, &w, sizeof(V));
        written |= bits;
      }
      for (; k < chunk; ++k) {
        const double v = slot[k];
        const double w = in[k] + g * v;
        slot[k] = w;
        in[k] = v - g * w;
        uint64_t bits;
        std::memcpy(&bits, &w, sizeof(w));
        writtenScalar |= bits;
      }
      line.position += chunk;
      if (line.position == line.length) line.position = 0;
      i += chunk;
    }
  }
  for (size_t l = 0; l < kWidth; ++l) writtenScalar |= written[l];
  return writtenScalar == 0;
}

__attribute__((target("avx512f"))) QM_NO_FP_CONTRACT bool DiffuseRunAvx512(DiffuserLine* lines,
                                                                           int count, double g,
                                                                           double* x,
                                                                           size_t frames) {
  return DiffuseRunBody<Frames8, Bits8>(lines, count, g, x, frames);
}

__attribute__((target("avx2"))) bool DiffuseRunAvx2(DiffuserLine* lines, int count, double g,
                                                    double* x, size_t frames) {
  return DiffuseRunBody<Frames4, Bits4>(lines, count, g, x, frames);
}

bool DiffuseRunGeneric(DiffuserLine* lines, int count, double g, double* x, size_t frames) {
  return DiffuseRunBody<Frames4, Bits4>(lines, count, g, x, frames);
}

using DiffuseRunFunction = bool (*)(DiffuserLine*, int, double, double*, size_t);

DiffuseRunFunction ChooseDiffuseRun() {
  if (__builtin_cpu_supports("avx512f")) return DiffuseRunAvx512;
  if (__builtin_cpu_supports("avx2")) return DiffuseRunAvx2;
  return DiffuseRunGeneric;
}

// Neither variant may fuse a multiply and an add: that would round differently.
template <int B>
__attribute__((target("avx512f"))) QM_NO_FP_CONTRACT void MixRunAvx512(const NetworkRun& run,
                                                                       const NetworkGains& gains) {
  MixRunBody<B, Frames8>(run, gains);
}

template <int B>
__attribute__((target("avx2"))) void MixRunAvx2(const NetworkRun& run, const NetworkGains& gains) {
  MixRunBody<B, Frames4>(run, gains);
}

template <int B>
void MixRunGeneric(const NetworkRun& run, const NetworkGains& gains) {
  MixRunBody<B, Frames4>(run, gains);
}

using MixRunFunction = void (*)(const NetworkRun&, const NetworkGains&);

template <int B>
MixRunFunction ChooseMixRunFor() {
  if (__builtin_cpu_supports("avx512f")) return MixRunAvx512<B>;
  if (__builtin_cpu_supports("avx2")) return MixRunAvx2<B>;
  return MixRunGeneric<B>;
}

MixRunFunction ChooseMixRun(int blockSize) {
  switch (blockSize) {
    case 2:
      return ChooseMixRunFor<2>();
    case 4:
      return ChooseMixRunFor<4>();
    case 8:
      return ChooseMixRunFor<8>();
    case 16:
      return ChooseMixRunFor<16>();
    default:
      return ChooseMixRunFor<1>();
  }
}

} // namespace

StereoImpulse SynthesizeFdnImpulse(const ModelRow& row, double sampleRate, int32_t length) {
  StereoImpulse out;
  out.sampleRate = sampleRate;
  const size_t frames = length > 0 ? static_cast<size_t>(length) : 0;
  out.left.assign(frames, 0.0);
  out.right.assign(frames, 0.0);

  const std::array<int32_t, kFdnLineCount> delays =
      ComputeFdnDelays(row.minDelayMs, row.maxDelayMs, sampleRate);
  const FdnSigns signs = ComputeFdnSigns(row.seed);
  NetworkGains gains;
  for (int j = 0; j < kFdnLineCount; ++j) {
    gains.left[j] = signs.left[j];
    gains.right[j] = signs.right[j];
    gains.input[j] = kInputGain * signs.input[j];
  }

  size_t total = 0;
  for (int32_t d : delays) total += static_cast<size_t>(d);
  LargeVector<double> storage(total, 0.0);
  std::array<double*, kFdnLineCount> lineStart;
  std::array<size_t, kFdnLineCount> position{};
  for (int j = 0, start = 0; j < kFdnLineCount; start += delays[j], ++j)
    lineStart[j] = storage.data() + start;

  const int diffusers = std::clamp(row.diffuserCount, 0, kMaxDiffusers);
  const double g = std::clamp(row.diffuserGain, 0.0, kMaxDiffuserGain);
  std::array<size_t, kMaxDiffusers> diffuserLength{};
  size_t diffuserTotal = 0;
  size_t longestDiffuser = 0;
  for (int i = 0; i < diffusers; ++i) {
    const double samples = std::round(kDiffuserTimesMs[i] * 0.001 * sampleRate);
    diffuserLength[i] = static_cast<size_t>(std::max(1.0, samples));
    diffuserTotal += diffuserLength[i];
    longestDiffuser = std::max(longestDiffuser, diffuserLength[i]);
  }
  std::vector<double> diffuserStorage(diffuserTotal, 0.0);
  std::array<DiffuserLine, kMaxDiffusers> diffuserLines{};
  for (int i = 0, start = 0; i < diffusers; start += static_cast<int>(diffuserLength[i]), ++i)
    diffuserLines[i] = {diffuserStorage.data() + start, diffuserLength[i], 0};
  size_t zeroWrites = 0;
  bool diffusersSilent = false;

  const MixRunFunction mixRun = ChooseMixRun(MixingBlockSize(row.mixingOrder));
  const DiffuseRunFunction diffuseRun = ChooseDiffuseRun();
  std::array<double, kRunFrames> y;
  for (size_t start = 0; start < frames;) {
    size_t count = std::min({kRunFrames, frames - start, static_cast<size_t>(delays[0])});
    for (int j = 0; j < kFdnLineCount; ++j)
      count = std::min(count, static_cast<size_t>(delays[j]) - position[j]);

    for (size_t i = 0; i < count; ++i) y[i] = (start + i == 0) ? 1.0 : 0.0; // a unit impulse
    if (!diffusersSilent) {
      const bool silent = diffuseRun(diffuserLines.data(), diffusers, g, y.data(), count);
      // Once every slot of every diffuser has been overwritten with +0, the
      // diffused input stays exactly +0.
      zeroWrites = silent ? zeroWrites + count : 0;
      diffusersSilent = zeroWrites >= longestDiffuser;
    }

    NetworkRun run;
    for (int j = 0; j < kFdnLineCount; ++j) run.line[j] = lineStart[j] + position[j];
    run.y = y.data();
    run.left = out.left.data() + start;
    run.right = out.right.data() + start;
    run.frames = count;
    mixRun(run, gains);

    for (int j = 0; j < kFdnLineCount; ++j) {
      position[j] += count;
      if (position[j] == static_cast<size_t>(delays[j])) position[j] = 0;
    }
    start += count;
  }
  return out;
}
