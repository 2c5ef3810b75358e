/*
 * Checks which channel layouts the plug-in offers a host, and that the busses stay usable after a
 * refusal. Every test works on a session its fixture has just opened. Requests go through the host
 * wrapper where channel counts are enough, and straight to the processor where the number of
 * busses itself is wrong.
 */
#include "BundleSupport.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace bundletest;

using Busses = BundleTest;

TEST_F(Busses, OneMainInputAndOneMainOutputStereoByDefault) {
  IComponent* component = Instance().Component();
  ASSERT_EQ(component->getBusCount(kAudio, kInput), 1);
  ASSERT_EQ(component->getBusCount(kAudio, kOutput), 1);
  EXPECT_EQ(component->getBusCount(kEvent, kInput), 0);
  EXPECT_EQ(component->getBusCount(kEvent, kOutput), 0);
  BusInfo info{};
  ASSERT_EQ(component->getBusInfo(kAudio, kOutput, 0, info), kResultOk);
  EXPECT_EQ(info.busType, kMain);
  EXPECT_EQ(info.channelCount, 2);
  EXPECT_EQ(component->getBusInfo(kAudio, kOutput, 1, info), kInvalidArgument);
  EXPECT_EQ(Instance().BusArrangement(kInput), SpeakerArr::kStereo);
  EXPECT_EQ(Instance().BusArrangement(kOutput), SpeakerArr::kStereo);
}

TEST_F(Busses, AcceptsOneToOneOneToTwoAndTwoToTwoOnly) {
  struct Case {
    int in, out;
    bool accepted;
  };
  // Refused layouts stand between accepted ones on one instance: 6-6 is asked from the default and
  // 2-1 right after 1-1 was taken.
  const Case cases[] = {{6, 6, false}, {1, 1, true},  {2, 1, false}, {1, 2, true}, {0, 2, false},
                        {2, 0, false}, {3, 3, false}, {2, 6, false}, {2, 2, true}};
  for (const Case& c : cases) {
    const tresult result = Instance().SetBusArrangements(qmhost::ArrangementForChannels(c.in),
                                                         qmhost::ArrangementForChannels(c.out));
    // Any code other than kResultTrue counts as a refusal.
    EXPECT_EQ(result == kResultTrue, c.accepted) << c.in << "-" << c.out;
    const int in = Instance().BusChannels(kInput), out = Instance().BusChannels(kOutput);
    if (c.accepted) {
      EXPECT_EQ(in, c.in);
      EXPECT_EQ(out, c.out);
    }
    // Whatever the answer, the busses stay in one of the offered configurations.
    EXPECT_TRUE((in == 1 && out == 1) || (in == 1 && out == 2) || (in == 2 && out == 2))
        << in << "-" << out;
  }
}

TEST_F(Busses, MoreThanOneBusEitherWayIsRefused) {
  SpeakerArrangement ins[2] = {SpeakerArr::kStereo, SpeakerArr::kStereo};
  SpeakerArrangement out = SpeakerArr::kStereo;
  EXPECT_NE(Instance().Processor()->setBusArrangements(ins, 2, &out, 1), kResultTrue);
  // Zero inputs are refused too, though the array passed still holds valid arrangements.
  EXPECT_NE(Instance().Processor()->setBusArrangements(ins, 0, &out, 1), kResultTrue);
}
