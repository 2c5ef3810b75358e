#include "framework/IPlugParameter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace iplug {

double IParam::ShapeLinear::NormalizedToValue(double normalized, const IParam& param) const {
  return param.GetMin() + normalized * param.GetRange();
}

double IParam::ShapeLinear::ValueToNormalized(double value, const IParam& param) const {
  const double range = param.GetRange();
  return range > 0.0 ? (value - param.GetMin()) / range : 0.0;
}

void IParam::ShapeExp::Init(const IParam& param) {
  // A non-positive minimum has no logarithm; keep the mapping finite anyway.
  const double lo = std::max(param.GetMin(), 1e-12);
  const double hi = std::max(param.GetMax(), lo);
  mAdd = std::log(lo);
  mMul = std::log(hi / lo);
}

double IParam::ShapeExp::NormalizedToValue(double normalized, const IParam& param) const {
  (void)param;
  return std::exp(mAdd + normalized * mMul);
}

double IParam::ShapeExp::ValueToNormalized(double value, const IParam& param) const {
  (void)param;
  if (mMul <= 0.0 || !(value > 0.0)) return 0.0;
  return (std::log(value) - mAdd) / mMul;
}

IParam::IParam() : mShape(std::make_unique<ShapeLinear>()) {}
IParam::~IParam() = default;

void IParam::InitCommon(EParamType type, const char* name, double defaultVal, double minVal,
                        double maxVal, double step, const char* label, int flags, const char* group,
                        const Shape& shape, EParamUnit unit) {
  mType = type;
  mName = name ? name : "";
  mLabel = label ? label : "";
  mGroup = group ? group : "";
  mFlags = flags;
  mMin = std::min(minVal, maxVal);
  mMax = std::max(minVal, maxVal);
  mStep = step > 0.0 ? step : 1.0;
  mUnit = unit;
  mShape.reset(shape.Clone());
  mShape->Init(*this);

  // Decimals shown by default: as many as the step needs (0.1 gives one).
  mDisplayPrecision = 0;
  if (type == kTypeDouble) {
    double scaled = mStep;
    while (mDisplayPrecision < 6 &&
           std::fabs(scaled - std::round(scaled)) > 1e-9 * std::max(1.0, scaled)) {
      scaled *= 10.0;
      ++mDisplayPrecision;
    }
  }
  mDefault = std::isnan(defaultVal) ? mMin : std::clamp(defaultVal, mMin, mMax);
  mDefault = Constrain(mDefault);
  mValue->store(mDefault, std::memory_order_relaxed);
}

void IParam::InitBool(const char* name, bool defaultValue, const char* label, int flags,
                      const char* group, const char* offText, const char* onText) {
  InitCommon(kTypeBool, name, defaultValue ? 1.0 : 0.0, 0.0, 1.0, 1.0, label, flags | kFlagStepped,
             group, ShapeLinear(), kUnitCustom);
  mDisplayTexts.clear();
  SetDisplayText(0.0, offText ? offText : "off");
  SetDisplayText(1.0, onText ? onText : "on");
}

void IParam::InitEnum(const char* name, int defaultValue, int nEnums, const char* label, int flags,
                      const char* group, std::initializer_list<const char*> texts) {
  nEnums = std::max(nEnums, 1);
  InitCommon(kTypeEnum, name, defaultValue, 0.0, nEnums - 1, 1.0, label, flags | kFlagStepped,
             group, ShapeLinear(), kUnitCustom);
  mDisplayTexts.clear();
  int i = 0;
  for (const char* text : texts) {
    if (i >= nEnums) break;
    SetDisplayText(i++, text ? text : "");
  }
}

void IParam::InitEnum(const char* name, int defaultValue, const std::vector<std::string>& texts,
                      const char* label, int flags, const char* group) {
  InitEnum(name, defaultValue, static_cast<int>(texts.size()), label, flags, group, {});
  for (size_t i = 0; i < texts.size(); ++i)
    SetDisplayText(static_cast<double>(i), texts[i].c_str());
}

void IParam::InitInt(const char* name, int defaultValue, int minVal, int maxVal, const char* label,
                     int flags, const char* group) {
  InitCommon(kTypeInt, name, defaultValue, minVal, maxVal, 1.0, label, flags | kFlagStepped, group,
             ShapeLinear(), kUnitCustom);
  mDisplayTexts.clear();
}

void IParam::InitDouble(const char* name, double defaultVal, double minVal, double maxVal,
                        double step, const char* label, int flags, const char* group,
                        const Shape& shape, EParamUnit unit, DisplayFunc displayFunc) {
  InitCommon(kTypeDouble, name, defaultVal, minVal, maxVal, step, label, flags, group, shape, unit);
  mDisplayTexts.clear();
  mDisplayFunc = std::move(displayFunc);
}

void IParam::InitFrequency(const char* name, double defaultVal, double minVal, double maxVal,
                           double step, int flags, const char* group) {
  InitDouble(name, defaultVal, minVal, maxVal, step, "Hz", flags, group, ShapeExp(),
             kUnitFrequency);
}

void IParam::SetDisplayText(double value, const char* text) {
  for (auto& entry : mDisplayTexts) {
    if (entry.first == value) {
      entry.second = text ? text : "";
      return;
    }
  }
  mDisplayTexts.emplace_back(value, text ? text : "");
}

double IParam::Constrain(double value) const {
  if (std::isnan(value)) return mDefault;
  if (GetStepped()) value = mMin + std::round((value - mMin) / mStep) * mStep;
  return std::clamp(value, mMin, mMax);
}

double IParam::ToNormalized(double plainValue) const {
  const double normalized = mShape->ValueToNormalized(Constrain(plainValue), *this);
  return std::isfinite(normalized) ? std::clamp(normalized, 0.0, 1.0) : 0.0;
}

double IParam::FromNormalized(double normalizedValue) const {
  if (std::isnan(normalizedValue)) return mDefault;
  return Constrain(mShape->NormalizedToValue(std::clamp(normalizedValue, 0.0, 1.0), *this));
}

int IParam::GetStepCount() const {
  if (!GetStepped()) return 0;
  return static_cast<int>(std::lround(GetRange() / mStep));
}

const char* IParam::GetDisplayText(double value) const {
  for (const auto& entry : mDisplayTexts)
    if (entry.first == value) return entry.second.c_str();
  return nullptr;
}

const char* IParam::GetDisplayTextAtIdx(int idx, double* pValue) const {
  if (idx < 0 || idx >= NDisplayTexts()) return nullptr;
  if (pValue) *pValue = mDisplayTexts[idx].first;
  return mDisplayTexts[idx].second.c_str();
}

bool IParam::MapDisplayText(const char* str, double* pValue) const {
  if (!str) return false;
  for (const auto& entry : mDisplayTexts) {
    if (entry.second == str) {
      if (pValue) *pValue = entry.first;
      return true;
    }
  }
  return false;
}

void IParam::GetDisplay(double value, bool normalized, std::string& display,
                        bool withDisplayText) const {
  if (normalized) value = FromNormalized(value);
  if (withDisplayText) {
    if (const char* text = GetDisplayText(value)) {
      display = text;
      return;
    }
  }
  if (mDisplayFunc) {
    mDisplayFunc(value, display);
    return;
  }
  if (mFlags & kFlagNegateDisplay) value = -value;
  char buffer[64];
  if (mType == kTypeDouble) {
    std::snprintf(buffer, sizeof buffer, (mFlags & kFlagSignDisplay) ? "%+.*f" : "%.*f",
                  mDisplayPrecision, value);
  } else {
    std::snprintf(buffer, sizeof buffer, (mFlags & kFlagSignDisplay) ? "%+d" : "%d",
                  static_cast<int>(std::lround(value)));
  }
  display = buffer;
}

bool IParam::StringToValue(const char* str, double& value) const {
  if (!str) return false;
  if (MapDisplayText(str, &value)) return true;
  char* end = nullptr;
  const double parsed = std::strtod(str, &end);
  if (end == str || std::isnan(parsed)) return false;
  value = (mFlags & kFlagNegateDisplay) ? -parsed : parsed;
  return true;
}

} // namespace iplug
