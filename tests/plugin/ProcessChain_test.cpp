// The per-block chain of the plug-in class, driven through its audio-processor
// interface and below it, with wiring a bundle host cannot ask for (two in, one out).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "engine/DecayRules.h"
#include "engine/ModelTable.h"
#include "plugin/Quillmere.h"
#include "tests/plugin/ChainRig.h"
#include "tests/support/AllocationCounter.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

using namespace chaintest;

namespace {

// One over the square root of two, the gain that lowers a level by about 3 dB.
constexpr double kMinusThreeDb = 0.7071067811865476;

TEST(ProcessChain, StereoInMonoOutSumsTheWetPairAtMinusThreeDbAndTakesTheDryFromTheFirstInput) {
  const std::vector<std::pair<int, double>> mix{{kParamMix, 50.0}};
  Chain stereo(2, 2, 512, kOffline, mix);
  Chain mono(2, 1, 512, kOffline, mix);
  const auto signal = Signal(24000, 7);
  const auto wide = RunBlocks(stereo, signal, 512, 2);
  const auto folded = RunBlocks(mono, signal, 512, 1);
  // The dry gain at Mix 50: the cosine of half of a quarter turn, about 0.7071. The stereo chain's
  // output is wet plus input times this gain, so subtracting the dry part leaves the wet alone.
  const double dry = std::cos(0.5 * 1.5707963267948966);
  double worst = 0.0, wetEnergy = 0.0;
  for (size_t k = 0; k < signal[0].size(); ++k) {
    // The wet pair is recovered from the stereo chain, then folded by hand. With wet samples 0.2
    // and 0.4 the sum is 0.6 and the mono output must hold 0.6 * 0.7071 = 0.424, plus the dry of
    // the first input only; the second input's dry must not appear.
    const double wetSum = wide[0][k] + wide[1][k] - (signal[0][k] + signal[1][k]) * dry;
    const double expected = wetSum * kMinusThreeDb + signal[0][k] * dry;
    worst = std::max(worst, std::fabs(folded[0][k] - expected));
    wetEnergy += wetSum * wetSum;
  }
  EXPECT_GT(wetEnergy, 1.0) << "the reverb sounds";
  EXPECT_LT(worst, 1e-9);
}

TEST(ProcessChain, MonoInStereoOutSendsTheDryToBothOutputsAndKeepsTheWetImage) {
  Chain chain(1, 2, 256, kOffline, {{kParamMix, 50.0}});
  const auto signal = Signal(12000, 3);
  const auto out = RunBlocks(chain, signal, 256, 2);
  const double dry = std::cos(0.5 * 1.5707963267948966);
  std::vector<double> wetLeft, wetRight;
  for (size_t k = 0; k < signal[0].size(); ++k) {
    // The same dry signal is taken off both outputs. What is left is each side's wet, and the two
    // must differ, or the reverb would have been folded to mono along with its input.
    wetLeft.push_back(out[0][k] - signal[0][k] * dry);
    wetRight.push_back(out[1][k] - signal[0][k] * dry);
  }
  EXPECT_GT(Energy(wetLeft), 1.0);
  EXPECT_GT(MaxDifference(wetLeft, wetRight), 0.01) << "left and right wet differ";
}

// Both chains are prepared for 256 samples. One gets blocks of 1000 and 3000 directly, the other
// the same signal in blocks of 256. Since 1000 is 3 * 256 + 232, the block edges do not line up,
// so the result may not depend on where a block is cut.
TEST(ProcessChain, ABlockLongerThanPreparedIsProcessedWholeInPieces) {
  Chain whole(2, 2, 256, kOffline);
  Chain pieces(2, 2, 256, kOffline);
  const auto signal = Signal(4 * 1000, 11);
  whole.Process(Slice(signal, 0, 0), 0); // sets the connected channels for the direct calls
  std::vector<std::vector<double>> in = signal;
  // Filled with -7 so that a sample left unwritten shows up as a large difference.
  std::vector<std::vector<double>> out(2, std::vector<double>(signal[0].size(), -7.0));
  double* inPtr[2] = {in[0].data(), in[1].data()};
  double* outPtr[2] = {out[0].data(), out[1].data()};
  whole.Plug().ProcessBlock(inPtr, outPtr, 1000);
  // The second call goes on where the first ended, so the pointers are moved past the 1000 samples
  // already done.
  for (int c = 0; c < 2; ++c) {
    inPtr[c] += 1000;
    outPtr[c] += 1000;
  }
  whole.Plug().ProcessBlock(inPtr, outPtr, 3000);
  const auto expected = RunBlocks(pieces, signal, 256, 2);
  EXPECT_LT(MaxDifference(out[0], expected[0]), 1e-12);
  EXPECT_LT(MaxDifference(out[1], expected[1]), 1e-12);
  EXPECT_GT(Energy(out[0]), 1.0);
}

// Two equal chains hear the same lead-in, then only one of them is bypassed and fed other
// material. The plain chain does not get that material, so agreement afterwards means that the
// bypassed blocks left no trace in the reverb.
TEST(ProcessChain, BypassPassesTheInputFreezesTheReverbAndShowsNoDucking) {
  const std::vector<std::pair<int, double>> duck{{kParamDuck, 12.0}};
  Chain bypassed(2, 2, 256, kOffline, duck);
  Chain plain(2, 2, 256, kOffline, duck);
  const auto first = Signal(2048, 5);
  RunBlocks(bypassed, first, 256, 2);
  RunBlocks(plain, first, 256, 2);

  bypassed.Set(kParamBypass, 1.0);
  const auto other = Signal(1024, 9);
  const int32_t counter = bypassed.Plug().GetDuckMeterCounter();
  const auto passed = RunBlocks(bypassed, other, 256, 2);
  // Compared exactly from the first sample on: bypass neither scales the input nor fades into it.
  EXPECT_EQ(passed[0], other[0]);
  EXPECT_EQ(passed[1], other[1]);
  EXPECT_EQ(bypassed.Plug().GetDuckMeterDb(), 0.0f);
  // 1024 samples in blocks of 256 are four blocks, and the meter counts each one even in bypass,
  // so a reader can tell that the reading of 0 is new.
  EXPECT_EQ(bypassed.Plug().GetDuckMeterCounter(), counter + 4);

  // Back on, the reverb goes on exactly where it stopped.
  bypassed.Set(kParamBypass, 0.0);
  const auto after = Signal(4096, 13);
  const auto resumed = RunBlocks(bypassed, after, 256, 2);
  const auto reference = RunBlocks(plain, after, 256, 2);
  EXPECT_LT(MaxDifference(resumed[0], reference[0]), 1e-12);
  EXPECT_LT(MaxDifference(resumed[1], reference[1]), 1e-12);
}

TEST(ProcessChain, MixZeroGlidesToTheDryInput) {
  Chain chain(2, 2, 512, kOffline);
  RunBlocks(chain, Signal(4096, 1), 512, 2);
  chain.Set(kParamMix, 0.0);
  const auto signal = Signal(48000, 2);
  const auto out = RunBlocks(chain, signal, 512, 2);
  // The first samples still carry wet signal; after a second only the dry is left.
  EXPECT_GT(std::fabs(out[0][10] - signal[0][10]), 1e-3);
  // Only the last 4096 of the 48000 samples are compared, when the glide has long finished.
  const auto tail = [](const std::vector<double>& v) {
    return std::vector<double>(v.end() - 4096, v.end());
  };
  EXPECT_LT(MaxDifference(tail(out[0]), tail(signal[0])), 1e-12);
  EXPECT_LT(MaxDifference(tail(out[1]), tail(signal[1])), 1e-12);
}

// A loud, steady key ducks the wet by the Duck amount, and the meter shows it;
// the dry path is untouched.
TEST(ProcessChain, DuckingLowersTheWetByItsAmountAndTheMeterShowsIt) {
  Chain ducked(2, 2, 256, kOffline, {{kParamMix, 50.0}, {kParamDuck, 12.0}});
  Chain plain(2, 2, 256, kOffline, {{kParamMix, 50.0}});
  std::vector<std::vector<double>> tone(2, std::vector<double>(9600));
  for (size_t k = 0; k < tone[0].size(); ++k)
    tone[0][k] = tone[1][k] = 0.5 * std::sin(0.05 * static_cast<double>(k));
  const auto a = RunBlocks(ducked, tone, 256, 2);
  const auto b = RunBlocks(plain, tone, 256, 2);
  // Duck is set to 12 and the meter reads the reduction as a positive number of decibels.
  EXPECT_NEAR(ducked.Plug().GetDuckMeterDb(), 12.0f, 0.05f);
  EXPECT_EQ(plain.Plug().GetDuckMeterDb(), 0.0f);
  const double dry = std::cos(0.5 * 1.5707963267948966);
  double worst = 0.0;
  for (size_t k = 4800; k < tone[0].size(); ++k) { // after 100 ms the fall has settled
    const double wetDucked = a[0][k] - tone[0][k] * dry;
    const double wetPlain = b[0][k] - tone[0][k] * dry;
    // The dry is removed first because ducking may touch only the wet. 12 dB down is a factor of
    // 10^(-0.6), about 0.251, so a plain wet sample of 0.4 has to come out near 0.1.
    worst = std::max(worst, std::fabs(wetDucked - wetPlain * std::pow(10.0, -12.0 / 20.0)));
  }
  EXPECT_LT(worst, 1e-3);
}

TEST(ProcessChain, AnEmptyBlockProcessesNothingButTheMeterMoves) {
  Chain chain(2, 2, 256, kOffline);
  const int32_t counter = chain.Plug().GetDuckMeterCounter();
  const auto out = chain.Process(Slice(Signal(16, 1), 0, 0), 0);
  EXPECT_TRUE(out[0].empty());
  EXPECT_EQ(chain.Plug().GetDuckMeterCounter(), counter + 1);
}

// One chain is run without an input channel, the other with a real input of zeros. After the same
// lead-in both must give the same tail over 16 blocks; the energy check rules out that they agree
// by being silent.
TEST(ProcessChain, NoInputChannelFeedsSilenceWhileTheTailKeepsSounding) {
  Chain cut(2, 2, 256, kOffline);
  Chain fed(2, 2, 256, kOffline);
  const auto lead = Signal(2048, 4);
  RunBlocks(cut, lead, 256, 2);
  RunBlocks(fed, lead, 256, 2);
  const std::vector<std::vector<double>> silence(2, std::vector<double>(256, 0.0));
  double worst = 0.0, energy = 0.0;
  for (int b = 0; b < 16; ++b) {
    // The last argument takes the input channel away; 120 is the tempo.
    const auto a = cut.Process(silence, 256, 120.0, true);
    const auto expected = fed.Process(silence, 256);
    worst = std::max(worst, MaxDifference(a[0], expected[0]));
    energy += Energy(a[0]);
  }
  EXPECT_LT(worst, 1e-12);
  EXPECT_GT(energy, 1e-3);
}

struct BadSample {
  const char* name;
  double value;
};

// Each case puts one bad sample into the right input and checks both the block it falls in and the
// sound after it.
class ProcessChainGuard : public ::testing::TestWithParam<BadSample> {};

// The engine zeroes a broken input (a non-number or beyond +60 dBFS), so its own
// output stays sound: after the guard has put the dry input in place of the block,
// the next block matches a chain whose mono input was 0 there.
TEST_P(ProcessChainGuard, ABrokenInputRestoresTheDryBlockAndTheNextBlockIsNormal) {
  Chain guarded(2, 2, 256, kOffline, {{kParamMix, 50.0}});
  Chain reference(2, 2, 256, kOffline, {{kParamMix, 50.0}});
  // The guard can be switched off through the environment; without it the rest of the test would
  // mean nothing.
  ASSERT_TRUE(guarded.Plug().OutputGuardEnabled());
  const auto lead = Signal(1024, 21);
  RunBlocks(guarded, lead, 256, 2);
  RunBlocks(reference, lead, 256, 2);

  auto bad = Signal(256, 22);
  auto cancelled = bad;
  bad[1][100] = GetParam().value;
  // Right is set to minus left at this one sample, so the two cancel and the mono input is 0, just
  // what the engine should make of the bad sample in the guarded chain.
  cancelled[1][100] = -bad[0][100];
  const auto restored = guarded.Process(bad, 256);
  reference.Process(cancelled, 256);
  // Mix is 50, yet the left output equals the input at full level: the guard replaces the entire
  // block with the dry input, not just the bad sample.
  EXPECT_EQ(restored[0], bad[0]);
  auto expected = bad[1];
  expected[100] = 0.0; // the bad captured sample
  EXPECT_EQ(restored[1], expected);

  const auto next = Signal(2048, 23);
  const auto a = RunBlocks(guarded, next, 256, 2);
  const auto b = RunBlocks(reference, next, 256, 2);
  EXPECT_LT(MaxDifference(a[0], b[0]), 1e-12);
  EXPECT_LT(MaxDifference(a[1], b[1]), 1e-12);
  EXPECT_GT(Energy(a[0]), 1.0);
}

// +60 dBFS is a factor of 1000. The finite values matter because a check for NaN and infinity
// alone would let them into the reverb. 3e38 still fits in a float, while 1e300 does not.
INSTANTIATE_TEST_SUITE_P(
    Samples, ProcessChainGuard,
    ::testing::Values(BadSample{"NaN", std::numeric_limits<double>::quiet_NaN()},
                      BadSample{"PlusInfinity", std::numeric_limits<double>::infinity()},
                      BadSample{"MinusInfinity", -std::numeric_limits<double>::infinity()},
                      // Finite, but no audio: the mono fold-down is still beyond +60 dBFS.
                      BadSample{"JustBeyondSixtyDb", 2002.0}, BadSample{"Huge", 1e30},
                      BadSample{"MinusHuge", -1e30}, BadSample{"NearTheFloatLimit", 3e38},
                      BadSample{"BeyondTheFloatRange", 1e300}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProcessChain, WithTheGuardSwitchedOffANonNumberReachesTheHost) {
  ::setenv("TALLOWMOOR_OUTPUT_GUARD", "off", 1);
  // The variable has to be set before the chain is built and is removed right after, so it does
  // not reach the tests that follow. The guard stays off for this chain although the variable is
  // gone.
  Chain chain(2, 2, 256, kOffline);
  ::unsetenv("TALLOWMOOR_OUTPUT_GUARD");
  ASSERT_FALSE(chain.Plug().OutputGuardEnabled());
  auto bad = Signal(256, 51);
  bad[0][7] = std::numeric_limits<double>::quiet_NaN();
  const auto out = chain.Process(bad, 256);
  EXPECT_TRUE(std::isnan(out[0][7]));
  // Bypassed, the input still comes through as it is.
  chain.Set(kParamBypass, 1.0);
  const auto passed = chain.Process(bad, 256);
  EXPECT_TRUE(std::isnan(passed[0][7]));
  // Only the right channel can be compared as a whole: a NaN is not equal to itself, so the left
  // one is checked with isnan.
  EXPECT_EQ(passed[1], bad[1]);
}

TEST(ProcessChain, ResetWithTheSameSetUpKeepsTheSoundingReverb) {
  Chain twice(2, 2, 256, kOffline);
  Chain once(2, 2, 256, kOffline);
  const auto lead = Signal(2048, 41);
  RunBlocks(twice, lead, 256, 2);
  RunBlocks(once, lead, 256, 2);
  // The same block size again changes nothing in the preparation, so the reverb's memory has to
  // survive. The other chain gets no such calls and serves as the reference.
  twice.Setup(256);
  twice.Plug().setProcessing(false); // stopping processing resets too
  twice.Plug().setProcessing(true);
  const std::vector<std::vector<double>> silence(2, std::vector<double>(8192, 0.0));
  const auto a = RunBlocks(twice, silence, 256, 2);
  const auto b = RunBlocks(once, silence, 256, 2);
  EXPECT_GT(Energy(a[0]), 1e-3) << "the tail still rings";
  EXPECT_LT(MaxDifference(a[0], b[0]), 1e-12);

  // A new block size prepares everything again: the tail is gone.
  twice.Setup(128);
  const auto fresh = RunBlocks(twice, silence, 128, 2);
  // The input is silent, so after a full preparation there is nothing left to sound and the energy
  // is exactly 0, not merely small.
  EXPECT_EQ(Energy(fresh[0]), 0.0);
}

TEST(ProcessChain, TheResetReportsTheTailOfTheLongestResponse) {
  Chain chain(2, 2, 256, kOffline);
  // getTailSamples returns an unsigned number; the cast avoids comparing it with a signed one.
  EXPECT_EQ(static_cast<int>(chain.Plug().getTailSamples()), MaxTailSamples(kRate) + 4096 + 48000);
}

// Tempo changes every block with Sync on: rebuilds come at most once a quarter
// second. Every build's decay tells which block's tempo it was made for.
TEST(ProcessChain, ATempoChangeEveryBlockRebuildsAtMostOncePerQuarterSecond) {
  constexpr int kBlock = 64;
  constexpr int kDecayNote = 10; // "1 bar": 4 beats in 4/4
  // Declared before the chain, so they outlive it: the observer holds references to both and may
  // be called from the builder's thread, which is why the list is read and written under the lock.
  std::mutex mutex;
  std::vector<float> built;
  Chain chain(2, 2, kBlock, kOffline, {{kParamSync, 1.0}, {kParamDecayNote, kDecayNote}},
              [&](Quillmere& plug) {
                // Passed to the constructor so that the observer is in place before the first
                // preparation; its build is therefore entry 0 of the list.
                plug.GetReverbEngine().mBuildObserver = [&](int32_t, float decay, bool) {
                  std::lock_guard<std::mutex> lock(mutex);
                  built.push_back(decay);
                };
              });
  // Each block has its own tempo, so a tempo read back from a build names its block: block 200
  // runs at 110.
  const auto tempoOf = [](int block) { return 100.0 + 0.05 * block; };
  const std::vector<std::vector<double>> silence(2, std::vector<double>(kBlock, 0.0));
  constexpr int kBlocks = 1500; // two seconds
  for (int b = 0; b < kBlocks; ++b) {
    chain.Process(silence, kBlock, tempoOf(b));
    if (b % 100 == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(20)); // let the builder look
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::vector<float> decays;
  // Builds may finish after the last block, so the list is polled until a second one arrives. The
  // deadline turns a missing build into a failed check below instead of a hang.
  while (std::chrono::steady_clock::now() < deadline) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      decays = built;
    }
    if (decays.size() >= 2) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  // Prepare's own build comes first; the rest were asked for by the tempo watch.
  ASSERT_GE(decays.size(), 2u) << "a tempo change with Sync on rebuilds";
  const double k = ModelTable[0].rt60[4];
  std::vector<int> blocks;
  for (size_t i = 1; i < decays.size(); ++i) {
    // Undoes the decay rule: the decay times k is the length of four beats in seconds. For 110
    // beats a minute that is 240 / 110 = 2.18 s; dividing 240 by it gives 110 again, and (110 -
    // 100) / 0.05 is block 200.
    const double tempo = 4.0 * 60.0 / (decays[i] * k);
    blocks.push_back(static_cast<int>(std::lround((tempo - 100.0) / 0.05)));
  }
  // A quarter of a second is 12000 samples, or 187 whole blocks of 64. Two builds closer together
  // than that mean the watch did not wait.
  for (size_t i = 1; i < blocks.size(); ++i)
    EXPECT_GE(blocks[i] - blocks[i - 1], 12000 / kBlock)
        << "builds for blocks " << blocks[i - 1] << " and " << blocks[i];
  // 96000 samples hold eight quarter seconds, plus one for a build at the very start: nine at
  // most. Fewer are fine, as the builder may skip requests.
  EXPECT_LE(blocks.size(), static_cast<size_t>(kBlocks * kBlock / 12000 + 1));
}

// Real-time safety: random block sizes and every parameter automated every block.
TEST(ProcessChain, AHundredThousandAutomatedBlocksAllocateNothing) {
  constexpr int kMaxBlock = 256;
  Chain chain(2, 2, kMaxBlock, kRealtime);
  std::mt19937 random(99);
  std::uniform_int_distribution<int> size(0, kMaxBlock);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<std::vector<double>> in(2, std::vector<double>(kMaxBlock));
  std::vector<std::vector<double>> out(2, std::vector<double>(kMaxBlock));
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < kMaxBlock; ++k)
      in[static_cast<size_t>(c)][static_cast<size_t>(k)] = unit(random) - 0.5;
  // Sizes and parameter values are drawn before counting starts, so the measured loop holds only
  // calls into the plug-in. Sizes run from 0 to 256 inclusive, which mixes in empty blocks.
  std::vector<int> sizes(100000);
  std::vector<double> values(sizes.size() * kNumParams);
  for (int& s : sizes) s = size(random);
  for (double& v : values) v = unit(random);
  chain.Process(Slice(in, 0, 0), 0); // wiring for the direct calls
  double* inPtr[2] = {in[0].data(), in[1].data()};
  double* outPtr[2] = {out[0].data(), out[1].data()};
  Quillmere& plug = chain.Plug();

  size_t allocations = 0, frees = 0;
  {
    // Counting lasts as long as this object. The totals are copied out before it ends and checked
    // afterwards, so whatever the checks themselves allocate is not counted.
    qmtest::AllocationScope scope;
    for (size_t b = 0; b < sizes.size(); ++b) {
      for (int i = 0; i < kNumParams; ++i) {
        // Bypass on only now and then, so most blocks run the whole chain.
        const double v = i == kParamBypass
                             ? (values[b * kNumParams + static_cast<size_t>(i)] > 0.95 ? 1.0 : 0.0)
                             : values[b * kNumParams + static_cast<size_t>(i)];
        plug.GetParam(i)->SetNormalized(v);
        plug.OnParamChange(i, iplug::kHost, 0);
      }
      // Called directly with raw pointers, because the rig's Process returns vectors and would
      // allocate by itself.
      plug.ProcessBlock(inPtr, outPtr, sizes[b]);
    }
    allocations = scope.Allocations();
    frees = scope.Frees();
  }
  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(frees, 0u);
  EXPECT_GT(Energy(out[0]), 0.0) << "the chain ran";
}

} // namespace
