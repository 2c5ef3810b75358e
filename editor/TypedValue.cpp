/*
 * Reads a number from typed text and applies it to a parameter. CommitTypedValue checks its
 * target, lets ParseTypedNumber read and limit the text, and only then opens the host gesture, so
 * rejected text leaves no gesture behind. The parameter's value is then read back and shown in its
 * controls.
 */
#include "editor/TypedValue.h"

#include <cmath>
#include <cstring>

#include "framework/IPlugParameter.h"
#include "framework/graphics/IControl.h"
#include "framework/graphics/IGEditorDelegate.h"
#include "framework/graphics/IGraphics.h"

namespace tallowmoor::controls::typed_value {

namespace {

// Plain byte ranges keep the grammar independent of the locale; the second one covers tab to
// carriage return.
bool IsBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// U+2212 MINUS SIGN in UTF-8.
constexpr unsigned char kMinusSign[] = {0xE2, 0x88, 0x92};

// Every control of the parameter takes its committed value without sending it again.
iplug::igraphics::IControlFunction ApplyTypedValueToControl(double normalized) {
  return [normalized](iplug::igraphics::IControl* control) {
    control->SetValue(normalized, 0);
    control->SetDirty(false, iplug::kNoValIdx);
  };
}

} // namespace

std::optional<double> ParseTypedNumber(const char* text, std::size_t length, double min,
                                       double max) {
  if (!text) return std::nullopt;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* const end = p + length;
  auto skipBlanks = [&] {
    while (p < end && IsBlank(*p)) ++p;
  };

  skipBlanks();
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  } else if (end - p >= 3 && std::memcmp(p, kMinusSign, 3) == 0) {
    negative = true;
    p += 3;
  }
  // Blanks may also stand between sign and digits: "- 5" gives -5.
  skipBlanks();

  double value = 0.0;
  bool anyDigit = false;
  while (p < end && IsDigit(*p)) {
    value = value * 10.0 + (*p - '0');
    anyDigit = true;
    ++p;
  }
  // A digit on either side is enough: ".5" gives 0.5 and "5." gives 5, while "." alone is no
  // number. A second separator ends the number, so "1.234,5" gives 1.234.
  if (p < end && (*p == '.' || *p == ',')) {
    ++p;
    double scale = 0.1;
    while (p < end && IsDigit(*p)) {
      value += (*p - '0') * scale;
      scale *= 0.1;
      anyDigit = true;
      ++p;
    }
  }
  if (!anyDigit) return std::nullopt;
  if (negative) value = -value;
  // Hundreds of digits overflow to infinity, which the limits below bring back.
  if (value > max) return max;
  if (value < min) return min;
  return value;
}

bool CommitTypedValue(iplug::igraphics::IControl& control, int paramIdx, const char* text) {
  if (paramIdx < 0 || !text) return false;
  iplug::IGEditorDelegate* delegate = control.GetDelegate();
  if (!delegate || paramIdx >= delegate->NParams()) return false;
  const iplug::IParam* param = delegate->GetParam(paramIdx);
  if (!param) return false;
  const std::optional<double> value =
      ParseTypedNumber(text, std::strlen(text), param->GetMin(), param->GetMax());
  // Limits that are not finite could let an infinite value through; it is stopped before the host
  // hears of it.
  if (!value || !std::isfinite(*value)) return false;

  delegate->BeginInformHostOfParamChange(paramIdx);
  delegate->SendParameterValueFromUI(paramIdx, param->ToNormalized(*value));
  delegate->EndInformHostOfParamChange(paramIdx);

  // GetNormalized is read after the send, so the controls show what the parameter now holds, not
  // the number typed.
  if (iplug::igraphics::IGraphics* ui = control.GetUI())
    ui->ForControlWithParam(paramIdx, ApplyTypedValueToControl(param->GetNormalized()));
  return true;
}

} // namespace tallowmoor::controls::typed_value
