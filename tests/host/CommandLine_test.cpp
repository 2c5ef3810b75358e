#include "host/CommandLine.h"

#include <gtest/gtest.h>

using namespace qmhost;

namespace {
bool Parse(std::vector<std::string> args, CommandOptions& options, std::string& error) {
  std::vector<char*> argv;
  std::string command = "render";
  argv.push_back(command.data());
  for (auto& a : args) argv.push_back(a.data());
  return ParseCommandOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}
} // namespace

TEST(CommandLine, TakesTheRenderOptions) {
  CommandOptions o;
  std::string error;
  ASSERT_TRUE(Parse({"b.vst3",
                     "in.wav",
                     "--set",
                     "Model=Hall",
                     "out.wav",
                     "--set",
                     "3=norm:0.5",
                     "--rate",
                     "44100",
                     "--block",
                     "1,0,4096",
                     "--realtime",
                     "--tail-seconds",
                     "2.5",
                     "--tempo",
                     "90",
                     "--time-signature",
                     "6/8",
                     "--out-channels",
                     "1",
                     "--double",
                     "--track",
                     "Vox:2:FF0000",
                     "--reaper-track",
                     "Vox:2:none",
                     "--automate",
                     "Mix=0@0,100@1",
                     "--call-mode",
                     "offline:300,realtime:2,prefetch",
                     "--state-after-activation",
                     "s.bin",
                     "--settle-seconds",
                     "0.05"},
                    o, error))
      << error;
  EXPECT_EQ(o.positional, (std::vector<std::string>{"b.vst3", "in.wav", "out.wav"}));
  EXPECT_EQ(o.sets, (std::vector<std::string>{"Model=Hall", "3=norm:0.5"}));
  EXPECT_EQ(o.automations.size(), 1u);
  EXPECT_EQ(*o.rate, 44100.0);
  EXPECT_EQ(o.blocks, (std::vector<int>{1, 0, 4096}));
  EXPECT_FALSE(*o.offline);
  EXPECT_EQ(*o.tailSeconds, 2.5);
  EXPECT_EQ(o.tempo, 90.0);
  EXPECT_EQ(o.timeSigNumerator, 6);
  EXPECT_EQ(o.timeSigDenominator, 8);
  EXPECT_EQ(o.outChannels, 1);
  EXPECT_TRUE(o.sample64);
  ASSERT_TRUE(o.session.channelContext.has_value());
  EXPECT_EQ(o.session.channelContext->name, "Vox");
  EXPECT_EQ(o.session.channelContext->index, 2);
  EXPECT_EQ(o.session.channelContext->argb, 0xFFFF0000u);
  ASSERT_TRUE(o.session.reaperTrack.has_value());
  EXPECT_EQ(o.session.reaperTrack->colour, -1);
  ASSERT_EQ(o.callModes.size(), 3u);
  EXPECT_EQ(o.callModes[0].calls, 300);
  EXPECT_EQ(o.callModes[0].mode, Steinberg::Vst::kOffline);
  EXPECT_EQ(o.callModes[1].calls, 2);
  EXPECT_EQ(o.callModes[1].mode, Steinberg::Vst::kRealtime);
  EXPECT_EQ(o.callModes[2].calls, 1);
  EXPECT_EQ(o.callModes[2].mode, Steinberg::Vst::kPrefetch);
  EXPECT_EQ(*o.stateAfterActivation, "s.bin");
  EXPECT_EQ(o.settleSeconds, 0.05);
}

TEST(CommandLine, RefusesMalformedValuesWithAReason) {
  const std::vector<std::vector<std::string>> bad = {
      {"--rate"},
      {"--rate", "fast"},
      {"--rate", "10"},
      {"--block", "512,-1"},
      {"--block", "1,,2"},
      {"--tail-seconds", "-1"},
      {"--tempo", "nan"},
      {"--time-signature", "6-8"},
      {"--out-channels", "3"},
      {"--track", "Vox"},
      {"--reaper-track", "a:b:c"},
      {"--frobnicate"},
      {"--timeout", "-5"},
      {"--scale", "0"},
      {"--call-mode", "fast"},
      {"--call-mode", "offline:0"},
      {"--call-mode", "offline,"},
      {"--settle-seconds", "-1"},
  };
  for (const auto& args : bad) {
    CommandOptions o;
    std::string error;
    EXPECT_FALSE(Parse(args, o, error)) << args[0];
    EXPECT_FALSE(error.empty()) << args[0];
  }
}
