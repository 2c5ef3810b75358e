/*
 * Drives whole plug-in instances through start-up, processing, bypass and state handling, with
 * in-process host objects in place of a real host. The processing tests initialise an instance,
 * call Prepare, and then feed it blocks built by a ProcessRig. The state tests save bytes with
 * getState and push them, or damaged variants of them, back through setState. What has to hold
 * throughout is that odd input from the host leaves finite output and parameter values within
 * their ranges.
 */
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>

#include "tests/support/ProcessRig.h"
#include "tests/plugin/QuillmereTestSetup.h"
#include "host/ByteStream.h"
#include "host/HostContext.h"
#include "host/ParameterChanges.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// EXPECT is used because ASSERT returns without a value and so does not compile in a function that
// returns one.
std::vector<uint8_t> SaveState(Quillmere& plug) {
  qmhost::ByteStream stream;
  EXPECT_EQ(plug.getState(&stream), kResultOk);
  return stream.Bytes();
}

// A failed ASSERT leaves this helper alone, so the calling test still goes on to its next input.
void ExpectParametersSane(Quillmere& plug) {
  for (int i = 0; i < kNumParams; ++i) {
    const iplug::IParam* param = plug.GetParam(i);
    const double value = param->Value();
    ASSERT_TRUE(std::isfinite(value)) << param->GetName();
    ASSERT_GE(value, param->GetMin()) << param->GetName();
    ASSERT_LE(value, param->GetMax()) << param->GetName();
  }
}

} // namespace

TEST(Instance, ReaperIsLookedUpOnceBeforeTheFramework) {
  qmhost::HostContext host;
  host.EnableReaper(qmhost::ReaperTrack{});
  qmhost::ReaperStandIn& reaper = *host.Reaper();
  {
    qmtest::Instance plug;
    // Both casts lead to the same object, which a host initialises once per interface. The second
    // call must find the lookup already done, which keeps the query count at 1.
    ASSERT_EQ(static_cast<IComponent*>(plug.p)->initialize(host.Unknown()), kResultOk);
    ASSERT_EQ(static_cast<IEditController*>(plug.p)->initialize(host.Unknown()), kResultOk);
    EXPECT_EQ(host.ReaperQueries(), 1);
    // Vector equality checks the order of the requests as well as their names.
    EXPECT_EQ(reaper.RequestedApis(),
              (std::vector<std::string>{"GetSetMediaTrackInfo_String", "GetMediaTrackInfo_Value",
                                        "ColorFromNative"}));
    EXPECT_EQ(plug->GetHostName(), "qmhost") << "the framework's initialisation ran too";
    // Two terminate calls balance the two initialize calls above.
    plug->terminate();
    plug->terminate();
  }
  // The count is read after the inner scope has ended, so a release during the instance's teardown
  // would show here.
  EXPECT_EQ(reaper.References(), 2u) << "the instance keeps the reference it was given";
}

TEST(Instance, OutsideReaperNothingAsksAgain) {
  for (tresult answer : {kNoInterface, kResultOk}) { // kResultOk with a null interface
    qmhost::HostContext host;
    host.AnswerReaperQuestionWith(answer);
    qmtest::Instance plug;
    ASSERT_EQ(plug->initialize(host.Unknown()), kResultOk);
    ASSERT_EQ(plug->initialize(host.Unknown()), kResultOk);
    EXPECT_EQ(host.ReaperQueries(), 1);
    plug->terminate();
    plug->terminate();
  }
  // With no host context at all there is nobody to ask, and initialize must still succeed.
  qmtest::Instance plug;
  EXPECT_EQ(plug->initialize(nullptr), kResultOk);
  plug->terminate();
}

struct LayoutCase {
  int nIn, nOut;
  bool is64;
};

class InstanceLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(InstanceLayouts, OddBlocksAndBrokenInputNeverBreakTheOutput) {
  const LayoutCase c = GetParam();
  qmtest::Instance plug;
  plug->initialize(nullptr);
  ASSERT_TRUE(qmtest::Prepare(*plug, c.nIn, c.nOut, 512, c.is64));
  // The sizes run from an empty block to 1500 frames, well past the 512 given to Prepare, so one
  // call may carry more than the prepared size.
  for (int frames : {0, 1, 17, 511, 512, 1500}) {
    qmtest::ProcessRig rig(c.nIn, c.nOut, frames, c.is64);
    // Blocks of 0 and 1 frames have no room for the three bad samples. With 17 frames they land on
    // 1, 16 and 8, which stay apart even when mono puts them on one channel.
    if (frames > 3) {
      rig.SetInput(0, 1, std::numeric_limits<double>::quiet_NaN());
      rig.SetInput(c.nIn - 1, frames - 1, std::numeric_limits<double>::infinity());
      rig.SetInput(0, frames / 2, -std::numeric_limits<double>::infinity());
    }
    ASSERT_EQ(plug->process(rig.Data()), kResultOk) << frames;
    for (int ch = 0; ch < c.nOut; ++ch)
      for (int k = 0; k < frames; ++k)
        ASSERT_TRUE(std::isfinite(rig.Output(ch, k)))
            << "frames " << frames << " ch " << ch << " k " << k;
  }
  // The next clean block comes out clean and finite.
  qmtest::ProcessRig clean(c.nIn, c.nOut, 300, c.is64);
  // This is the same instance that took the broken blocks, so a NaN kept in its internal state
  // would surface here.
  ASSERT_EQ(plug->process(clean.Data()), kResultOk);
  for (int ch = 0; ch < c.nOut; ++ch)
    for (int k = 0; k < 300; ++k) ASSERT_TRUE(std::isfinite(clean.Output(ch, k)));
  plug->setProcessing(false);
  plug->setActive(false);
  plug->terminate();
}

TEST_P(InstanceLayouts, OwnBypassPassesTheInputThrough) {
  const LayoutCase c = GetParam();
  qmtest::Instance plug;
  plug->initialize(nullptr);
  ASSERT_TRUE(qmtest::Prepare(*plug, c.nIn, c.nOut, 256, c.is64));
  qmtest::ProcessRig rig(c.nIn, c.nOut, 700, c.is64);
  qmhost::ParameterChanges changes;
  // The bypass arrives as a parameter change inside the same process call as the audio, and is
  // expected to hold from the first sample, without a fade.
  changes.Add(kParamBypass, 0, 1.0);
  rig.Data().inputParameterChanges = &changes;
  ASSERT_EQ(plug->process(rig.data), kResultOk);
  // Samples must match exactly. With one input and two outputs, output 1 is compared with input
  // min(1, 0) = 0, so mono is repeated on both sides.
  for (int ch = 0; ch < c.nOut; ++ch)
    for (int k = 0; k < 700; ++k)
      ASSERT_EQ(rig.Output(ch, k), rig.Input(std::min(ch, c.nIn - 1), k))
          << "ch " << ch << " k " << k;
  plug->terminate();
}

INSTANTIATE_TEST_SUITE_P(Quillmere, InstanceLayouts,
                         ::testing::Values(LayoutCase{1, 1, false}, LayoutCase{1, 2, true},
                                           LayoutCase{2, 2, false}, LayoutCase{2, 2, true}));

TEST(Instance, StateRoundTripsAcrossInstances) {
  qmtest::Instance a;
  // Each of these six values differs from its default, so one that the state lost would show up in
  // b as the default.
  a->GetParam(kParamModel)->Set(2);
  a->GetParam(kParamVariant)->Set(3);
  a->GetParam(kParamMix)->Set(35);
  a->GetParam(kParamDecay)->Set(3.3);
  a->GetParam(kParamDuck)->Set(4.5);
  a->GetParam(kParamOutput)->Set(-6);
  a->SetHostBypass(true);
  const std::vector<uint8_t> bytes = SaveState(*a);

  qmtest::Instance b;
  qmhost::ByteStream stream(bytes);
  ASSERT_EQ(b->setState(&stream), kResultOk);
  EXPECT_EQ(b->GetParameterValues(), a->GetParameterValues());
  EXPECT_TRUE(b->GetHostBypass());
  // Saving b again must give identical bytes, which also covers stored content that the getters
  // above do not show.
  EXPECT_EQ(SaveState(*b), bytes);

  // Again, through the controller: harmless.
  qmhost::ByteStream again(bytes);
  ASSERT_EQ(static_cast<IEditController*>(b.p)->setState(&again), kResultOk);
  EXPECT_EQ(b->GetParameterValues(), a->GetParameterValues());
  // Forty zero bytes are not a state that getState wrote. The call still answers kResultOk, but
  // the parameters must stay as they were.
  qmhost::ByteStream other(std::vector<uint8_t>(40, 0));
  EXPECT_EQ(b->setComponentState(&other), kResultOk);
  EXPECT_EQ(b->GetParameterValues(), a->GetParameterValues());
}

TEST(Instance, GarbageStateNeverBreaksTheInstance) {
  // A fixed seed gives the same inputs on each run, so a failure can be repeated.
  std::mt19937 random(1234);
  qmtest::Instance plug;
  const std::vector<uint8_t> good = SaveState(*plug);
  std::vector<std::vector<uint8_t>> inputs;
  for (size_t length : {0u, 1u, 3u, 4u, 7u, 36u, 100u, 199u, 200u, 209u, 1000u, 70000u}) {
    std::vector<uint8_t> bytes(length);
    for (auto& b : bytes) b = static_cast<uint8_t>(random());
    inputs.push_back(bytes);
    // Shorter buffers cannot hold the four magic bytes. Longer ones go in twice, first as plain
    // noise and then with the magic, to get past a check of the header.
    if (length >= 4) {
      std::memcpy(bytes.data(), "1SMQ", 4); // our magic, then noise
      inputs.push_back(bytes);
    }
  }
  // Truncated copies of a good state, from 0 bytes upwards in steps of 7 and always shorter than
  // the whole.
  for (size_t cut = 0; cut < good.size(); cut += 7)
    inputs.emplace_back(good.begin(), good.begin() + static_cast<long>(cut));
  for (int i = 0; i < 50; ++i) {
    std::vector<uint8_t> flipped = good;
    // The mask lies between 1 and 255, never 0, so the chosen byte really changes.
    flipped[random() % flipped.size()] ^= static_cast<uint8_t>(1 + random() % 255);
    inputs.push_back(flipped);
  }
  for (const auto& bytes : inputs) {
    qmhost::ByteStream stream(bytes);
    // The result is not checked, since a damaged state may be refused or accepted. What counts is
    // the condition of the instance afterwards, and the same instance takes the inputs one after
    // another.
    plug->setState(&stream);
    ExpectParametersSane(*plug);
    EXPECT_FALSE(SaveState(*plug).empty());
  }
  qmhost::ByteStream restore(good);
  EXPECT_EQ(plug->setState(&restore), kResultOk);
}
