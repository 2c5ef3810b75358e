/*
 * These tests drive a loaded plug-in instance through the host classes and check that its saved
 * bytes restore the same parameter values. Most follow one path: Apply sets parameters, SaveState
 * writes a byte vector, the instance is replaced or changed, LoadState reads the bytes back, and
 * Values or ParameterNormalized shows the result. Others build or damage the bytes by hand to pin
 * down the layout and the handling of bad input. Apply and ExpectAlive each start and stop
 * processing themselves, so a test calls them on an idle instance.
 */
#include <cstring>

#include "BundleSupport.h"
#include "host/ByteStream.h"
#include "host/ProcessDriver.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace bundletest;

namespace {

// Normalized values in the order of the instance's parameter list. One test indexes the result
// with kParamMix, which works as long as that id equals its position in the list.
std::vector<double> Values(const qmhost::PluginInstance& instance) {
  std::vector<double> values;
  for (const auto& p : instance.Parameters()) values.push_back(instance.ParameterNormalized(p.id));
  return values;
}

// Picks the bypass parameter by its flag, not by a fixed id. A result of 0 means none was found,
// so callers assert that it is non-zero before using it.
ParamID HostBypassId(const qmhost::PluginInstance& instance) {
  for (const auto& p : instance.Parameters())
    if (p.flags & ParameterInfo::kIsBypass) return p.id;
  return 0;
}

// Reads in the machine's own byte order; memcpy allows an offset that is not aligned. There is no
// bounds check, so the caller must know that at + 4 lies within the vector.
std::int32_t Int32At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::int32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

void AppendDouble(std::vector<std::uint8_t>& bytes, double value) {
  std::uint8_t raw[8];
  std::memcpy(raw, &value, 8);
  bytes.insert(bytes.end(), raw, raw + 8);
}

} // namespace

class State : public BundleTest {
protected:
  // Values reach the processor the way a DAW sends them while no audio runs: a parameter flush.
  void Apply(const std::vector<qmhost::ParameterSetting>& settings) {
    // A failed ASSERT returns from this helper and not from the test that called it.
    std::string error;
    ASSERT_TRUE(Instance().Prepare(48000.0, 512, kRealtime, kSample32, error)) << error;
    ASSERT_TRUE(Instance().StartProcessing(error)) << error;
    qmhost::ProcessDriver driver(Instance().Processor(), qmhost::ProcessConfig{});
    // Each setting goes two ways: straight to the controller, and into the driver's input changes
    // for the processor. Leaving out either one would let the two halves of the plug-in disagree
    // about the value.
    for (const auto& s : settings) {
      Instance().SetControllerValue(s.id, s.normalized);
      driver.InputChanges().Add(s.id, 0, s.normalized);
    }
    EXPECT_EQ(driver.Flush(), kResultOk);
    // The reverse of the start order: processing stops before the component is deactivated, as
    // VST3 requires.
    Instance().StopProcessing();
    Instance().Deactivate();
  }

  // The instance still processes and saves after whatever it was given.
  void ExpectAlive() {
    qmhost::ProcessConfig config;
    std::string error;
    ASSERT_TRUE(Instance().Prepare(48000.0, 512, kRealtime, kSample32, error)) << error;
    ASSERT_TRUE(Instance().StartProcessing(error)) << error;
    qmhost::ProcessDriver driver(Instance().Processor(), config);
    EXPECT_EQ(driver.Process(512), kResultOk);
    Instance().StopProcessing();
    Instance().Deactivate();
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(Instance().SaveState(bytes, error)) << error;
  }
};

TEST_F(State, SavedInOneInstanceRestoresInAnotherIdentically) {
  Apply({{kParamModel, 1.0 / 3},
         {kParamVariant, 1.0},
         {kParamMix, 0.35},
         {kParamLowFreq, 0.25},
         {kParamDuck, 0.5},
         {kParamOutput, 27.0 / 48}});
  std::vector<std::uint8_t> saved;
  std::string error;
  ASSERT_TRUE(Instance().SaveState(saved, error)) << error;
  const auto before = Values(Instance());
  EXPECT_NEAR(before[kParamMix], 0.35, 1e-9);

  ASSERT_TRUE(session.ReopenInstance(error)) << error;
  // Without this difference the equality after LoadState would prove nothing, since an untouched
  // new instance would pass it too.
  EXPECT_NE(Values(Instance()), before) << "a new instance starts from the defaults";
  ASSERT_TRUE(Instance().LoadState(saved, error)) << error;
  EXPECT_EQ(Values(Instance()), before);
  EXPECT_EQ(Instance().ParameterText(kParamModel, Instance().ParameterNormalized(kParamModel)),
            "Hall");
  // Saving straight after loading must give the same bytes, so nothing is rounded or dropped on
  // the way through.
  std::vector<std::uint8_t> again;
  ASSERT_TRUE(Instance().SaveState(again, error)) << error;
  EXPECT_EQ(again, saved);
}

TEST_F(State, SurvivesUnloadingAndReloadingTheModule) {
  Apply({{kParamModel, 2.0 / 3}, {kParamPreDelay, 0.5}});
  std::vector<std::uint8_t> saved;
  std::string error;
  ASSERT_TRUE(Instance().SaveState(saved, error)) << error;
  const auto before = Values(Instance());
  session.CloseInstance();

  // The saved bytes and the expected values are plain vectors held by the test, so they outlast
  // the closed instance and can be used with a second session.
  qmhost::Session other;
  ASSERT_TRUE(other.Open(BundlePath(), {}, error)) << error;
  ASSERT_TRUE(other.Instance().LoadState(saved, error)) << error;
  EXPECT_EQ(Values(other.Instance()), before);
}

TEST_F(State, TheHostStateIsTheChunkThenTheHostBypassFlagAgain) {
  const ParamID hostBypass = HostBypassId(Instance());
  ASSERT_NE(hostBypass, 0u);
  std::string error;
  // Both values run on the same instance, so the second pass also shows that each copy of the flag
  // follows a change from 0 to 1.
  for (int bypass : {0, 1}) {
    Apply({{hostBypass, static_cast<double>(bypass)}});
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(Instance().SaveState(bytes, error)) << error;
    // With no preset name the chunk is 200 bytes; the framework adds 4.
    ASSERT_EQ(bytes.size(), 204u);
    // The size assertion above keeps these fixed offsets in range. They fit together: the count at
    // 32 takes 4 bytes, twenty 8-byte values fill 36 to 195, and the flag follows at 196.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "1SMQ");
    EXPECT_EQ(Int32At(bytes, 4), 1) << "version";
    EXPECT_EQ(Int32At(bytes, 32), 20) << "value count";
    EXPECT_EQ(Int32At(bytes, 196), bypass) << "host bypass inside the chunk";
    EXPECT_EQ(Int32At(bytes, 200), bypass) << "the framework's copy";
  }
}

TEST_F(State, AChunkWithoutTheMagicIsReadAsTwentyPlainValues) {
  // Plain values in index order, then the host-bypass flag where the reader stops.
  const double plain[20] = {0, 2, 3, 50, 1, 10, 0, 0, 200, 0, 1000, 0, 1, 5000, 0, 0, 0, 400, 7, 0};
  // This makes 20 * 8 + 4 = 164 bytes. The first value is 0.0, whose bytes are all zero, so the
  // start cannot be mistaken for the magic.
  std::vector<std::uint8_t> bytes;
  for (double v : plain) AppendDouble(bytes, v);
  bytes.insert(bytes.end(), {0, 0, 0, 0});
  std::string error;
  ASSERT_TRUE(Instance().LoadState(bytes, error)) << error;
  EXPECT_EQ(Instance().ParameterText(kParamModel, Instance().ParameterNormalized(kParamModel)),
            "Room");
  EXPECT_NEAR(Instance().ParameterNormalized(kParamVariant), 1.0, 1e-9);
  EXPECT_NEAR(Instance().ParameterNormalized(kParamMix), 0.5, 1e-9);
  EXPECT_NEAR(Instance().ParameterNormalized(kParamPreDelay), 0.04, 1e-9);
}

// A load may succeed or fail here; the rule is that every parameter stays within 0 to 1 and that
// the instance can still process, save and load.
TEST_F(State, GarbageAndTruncatedStatesNeverBreakTheInstance) {
  std::vector<std::uint8_t> valid;
  std::string error;
  ASSERT_TRUE(Instance().SaveState(valid, error)) << error;
  std::vector<std::vector<std::uint8_t>> cases = {
      {}, {'1'}, {'1', 'S', 'M'}, {'1', 'S', 'M', 'Q'}, {'Q', 'M', 'S', '1', 1, 0, 0, 0},
  };
  // The valid state cut at every few bytes, and with its counts made absurd.
  for (std::size_t cut = 0; cut < valid.size(); cut += 7)
    cases.emplace_back(valid.begin(), valid.begin() + cut);
  // Offset 32 is the value count checked in the layout test. The three numbers are -1 and the two
  // ends of the 32-bit range, where a size computed from a count would go negative or overflow.
  for (std::size_t field : {20u, 32u}) {
    for (std::int32_t absurd : {-1, 0x7FFFFFFF, static_cast<std::int32_t>(0x80000000)}) {
      auto bad = valid;
      if (bad.size() < field + 4) continue;
      std::memcpy(bad.data() + field, &absurd, 4);
      cases.push_back(bad);
    }
  }
  // A fixed seed makes the noise the same on every run. The unsigned arithmetic wraps by
  // definition, and the top byte is taken because the low bits of such a generator repeat quickly.
  // Lengths run from 0 to 19 * 23 = 437 bytes.
  std::uint32_t seed = 7;
  for (int n = 0; n < 20; ++n) {
    std::vector<std::uint8_t> noise(static_cast<std::size_t>(n * 23));
    for (auto& b : noise)
      b = static_cast<std::uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    // With the magic in front, the noise is not taken for plain values, so the random bytes land
    // in the fields behind it.
    if (noise.size() >= 4) std::memcpy(noise.data(), "1SMQ", 4);
    cases.push_back(noise);
  }
  // The instance is not reset between cases, so each load starts from whatever the previous one
  // left behind. The range check also catches NaN, for which both comparisons are false.
  for (const auto& bytes : cases) {
    Instance().LoadState(bytes, error); // may refuse; must not break
    for (const auto& p : Instance().Parameters()) {
      const double v = Instance().ParameterNormalized(p.id);
      ASSERT_TRUE(v >= 0.0 && v <= 1.0)
          << "parameter " << p.id << " after " << bytes.size() << " bytes";
    }
  }
  ExpectAlive();
  // And a good state still restores afterwards.
  EXPECT_TRUE(Instance().LoadState(valid, error)) << error;
}

TEST_F(State, TheHostBypassFlagComesBackInANewInstance) {
  const ParamID hostBypass = HostBypassId(Instance());
  ASSERT_NE(hostBypass, 0u);
  Apply({{hostBypass, 1.0}, {kParamMix, 0.2}});
  std::vector<std::uint8_t> saved;
  std::string error;
  ASSERT_TRUE(Instance().SaveState(saved, error)) << error;
  ASSERT_TRUE(session.ReopenInstance(error)) << error;
  // The new instance must start with bypass off, or the 1.0 expected after loading could be its
  // default.
  ASSERT_EQ(Instance().ParameterNormalized(hostBypass), 0.0);
  ASSERT_TRUE(Instance().LoadState(saved, error)) << error;
  EXPECT_EQ(Instance().ParameterNormalized(hostBypass), 1.0);
  EXPECT_NEAR(Instance().ParameterNormalized(kParamMix), 0.2, 1e-9);
}

TEST_F(State, AStateCutInsideItsValuesIsRefusedAndTrailingBytesAreIgnored) {
  Apply({{kParamMix, 0.6}});
  std::vector<std::uint8_t> saved;
  std::string error;
  ASSERT_TRUE(Instance().SaveState(saved, error)) << error;
  ASSERT_TRUE(session.ReopenInstance(error)) << error;

  // 100 bytes end inside the values: with these starting at 36, 64 bytes remain, which is eight of
  // the twenty.
  const std::vector<std::uint8_t> cut(saved.begin(), saved.begin() + 100);
  EXPECT_FALSE(Instance().LoadState(cut, error))
      << "a state that ends inside the values reports failure";

  auto longer = saved;
  longer.insert(longer.end(), 16, 0xEE);
  EXPECT_TRUE(Instance().LoadState(longer, error)) << error;
  EXPECT_NEAR(Instance().ParameterNormalized(kParamMix), 0.6, 1e-9);
}

TEST_F(State, SetComponentStateChangesNothingAndARepeatedSetStateIsHarmless) {
  Apply({{kParamMix, 0.3}});
  std::vector<std::uint8_t> first;
  std::string error;
  ASSERT_TRUE(Instance().SaveState(first, error)) << error;
  Apply({{kParamMix, 0.9}});
  std::vector<std::uint8_t> second;
  ASSERT_TRUE(Instance().SaveState(second, error)) << error;

  ASSERT_TRUE(Instance().LoadState(first, error))
      << error; // component, then controller, twice over
  // This state holds a mix of 0.9, so if the controller applied it the value would move visibly
  // away from 0.3. Saving again afterwards checks the whole state and not just the mix.
  qmhost::ByteStream other(second);
  EXPECT_EQ(Instance().Controller()->setComponentState(&other), kResultOk);
  EXPECT_NEAR(Instance().ParameterNormalized(kParamMix), 0.3, 1e-9);
  std::vector<std::uint8_t> now;
  ASSERT_TRUE(Instance().SaveState(now, error)) << error;
  EXPECT_EQ(now, first);
}

TEST_F(State, BothInterfacesAnswerGetStateWithTheSameBytes) {
  Apply({{kParamWidth, 0.8}});
  std::vector<std::uint8_t> fromComponent;
  std::string error;
  ASSERT_TRUE(Instance().SaveState(fromComponent, error)) << error;
  // The controller is asked directly through its own getState, while SaveState fills the other
  // vector; a changed width keeps the comparison from resting on defaults alone.
  qmhost::ByteStream fromController;
  ASSERT_EQ(Instance().Controller()->getState(&fromController), kResultOk);
  EXPECT_EQ(fromController.Bytes(), fromComponent);
}
