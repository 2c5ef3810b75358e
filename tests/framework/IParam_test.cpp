/*
 * Checks how a parameter turns a plain value into a 0 to 1 position and back, and how it turns
 * values into text and text into values. Each test sets up its own parameter with one of the Init
 * calls, then compares results with figures worked out by hand or from the formula. No state
 * passes between tests.
 */
#include "framework/IPlugParameter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

using iplug::IParam;

namespace {

// Passes false for the normalised flag, so `value` is a plain value in the parameter's own units.
std::string Display(const IParam& param, double value) {
  std::string text;
  param.GetDisplay(value, false, text);
  return text;
}

} // namespace

TEST(IParam, ExponentialShapeMapsPositionToMinTimesRatioPower) {
  IParam param;
  param.InitFrequency("Low freq", 200.0, 20.0, 1000.0, 1.0);
  EXPECT_STREQ(param.GetLabel(), "Hz");
  EXPECT_EQ(param.Unit(), IParam::kUnitFrequency);
  for (double p : {0.0, 0.25, 0.5, 0.8, 1.0}) {
    const double plain = param.FromNormalized(p);
    // The tolerance scales with the value because the range spans 20 to 1000. At p 0.5 the
    // expected value is 20 * sqrt(50), about 141.4.
    EXPECT_NEAR(plain, 20.0 * std::pow(50.0, p), 1e-9 * plain) << "p " << p;
    EXPECT_NEAR(param.ToNormalized(plain), p, 1e-12);
  }
  EXPECT_NEAR(param.GetDefault(true), std::log(10.0) / std::log(50.0), 1e-12);
}

TEST(IParam, LinearShapeAndClamping) {
  IParam param;
  param.InitDouble("Mix", 100.0, 0.0, 100.0, 0.1, "%");
  EXPECT_DOUBLE_EQ(param.ToNormalized(25.0), 0.25);
  EXPECT_DOUBLE_EQ(param.FromNormalized(0.5), 50.0);
  param.Set(250.0);
  EXPECT_DOUBLE_EQ(param.Value(), 100.0);
  param.Set(-1.0);
  EXPECT_DOUBLE_EQ(param.Value(), 0.0);
  // The value is 0 at this point, so a result of 100 shows the default being applied rather than
  // the old value being kept.
  param.Set(NAN);
  EXPECT_DOUBLE_EQ(param.Value(), 100.0) << "a non-number falls back to the default";
  EXPECT_DOUBLE_EQ(param.FromNormalized(7.0), 100.0);
  // A step of 0.1 still counts as continuous here: zero steps are reported.
  EXPECT_EQ(param.GetStepCount(), 0);
}

TEST(IParam, SteppedKindsRoundAndCountSteps) {
  IParam boolean, enumeration, integer;
  boolean.InitBool("Sync", false);
  enumeration.InitEnum("Model", 0, 4, "", 0, "", {"Plate", "Hall", "Room", "Special"});
  integer.InitInt("Variant", 1, 1, 3);
  EXPECT_EQ(boolean.GetStepCount(), 1);
  EXPECT_EQ(enumeration.GetStepCount(), 3);
  EXPECT_EQ(integer.GetStepCount(), 2);
  // Four entries make three steps, so 0.5 lands on 1.5 and rounds up to 2. For the integer, 0.74
  // gives 2.48 and 0.76 gives 2.52, either side of the rounding point.
  EXPECT_DOUBLE_EQ(enumeration.FromNormalized(0.5), 2.0);
  EXPECT_DOUBLE_EQ(integer.FromNormalized(0.74), 2.0);
  EXPECT_DOUBLE_EQ(integer.FromNormalized(0.76), 3.0);
  EXPECT_DOUBLE_EQ(integer.ToNormalized(2.0), 0.5);
  EXPECT_EQ(Display(boolean, 0.0), "off");
  EXPECT_EQ(Display(boolean, 1.0), "on");
  EXPECT_EQ(Display(enumeration, 3.0), "Special");
  EXPECT_EQ(Display(integer, 3.0), "3");
  double value = -1.0;
  EXPECT_TRUE(enumeration.MapDisplayText("Room", &value));
  EXPECT_DOUBLE_EQ(value, 2.0);
  EXPECT_FALSE(enumeration.MapDisplayText("room", &value));
}

TEST(IParam, DefaultDisplayDecimalsFollowTheStep) {
  struct Case {
    double step;
    double value;
    const char* text;
  };
  // The nearest double to 1.005 lies just below it, hence "1.00".
  const Case cases[] = {
      {0.1, 12.34, "12.3"}, {0.01, 1.005, "1.00"}, {1.0, 399.6, "400"}, {0.001, 0.5, "0.500"}};
  for (const Case& c : cases) {
    IParam param;
    param.InitDouble("x", 0.0, -1000.0, 1000.0, c.step);
    EXPECT_EQ(Display(param, c.value), c.text) << "step " << c.step;
  }
}

TEST(IParam, DisplayTextWinsOverNumberAndFunction) {
  IParam duck;
  duck.InitDouble("Duck", 0.0, 0.0, 24.0, 0.1, "dB");
  duck.SetDisplayText(0.0, "Off");
  EXPECT_EQ(Display(duck, 0.0), "Off");
  EXPECT_EQ(Display(duck, 6.0), "6.0");

  IParam output;
  output.InitDouble("Output", 0.0, -24.0, 24.0, 0.1, "", 0, "", IParam::ShapeLinear(),
                    IParam::kUnitCustom,
                    [](double v, std::string& s) { s = v > 0 ? "up" : "down"; });
  EXPECT_EQ(Display(output, 3.0), "up");
  std::string text;
  output.GetDisplay(0.25, true, text);
  EXPECT_EQ(text, "down") << "normalised 0.25 is -12";
}

TEST(IParam, StringToValueTakesTextsAndNumbers) {
  IParam param;
  param.InitDouble("Duck", 0.0, 0.0, 24.0, 0.1, "dB");
  param.SetDisplayText(0.0, "Off");
  // Starts at -1 so that the 0 expected for "Off" must have been written by the call.
  double value = -1.0;
  EXPECT_TRUE(param.StringToValue("Off", value));
  EXPECT_DOUBLE_EQ(value, 0.0);
  EXPECT_TRUE(param.StringToValue("6.5 dB", value));
  EXPECT_DOUBLE_EQ(value, 6.5);
  EXPECT_FALSE(param.StringToValue("loud", value));
}
