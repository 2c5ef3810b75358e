#include <gtest/gtest.h>

#include <string>

#include "tests/editor/DisplayRig.h"

using namespace qmtest;

TEST(ReverbDisplayImage, Dump) {
  for (float scale : {1.f, 2.f}) {
    DisplayRig rig(scale);
    rig.now.lowGain = 4.0;
    rig.now.midGain = -6.0;
    rig.now.highGain = 3.0;
    WetSignal signal;
    for (int i = 0; i < 60; ++i) rig.PlayFrame(signal);
    const std::string path = std::string("/tmp/h16x/display-") + std::to_string(int(scale * 10)) + ".png";
    rig.graphics->WritePNG(path.c_str());
  }
}
