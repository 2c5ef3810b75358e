#pragma once
// One plug-in parameter: a plain value in [min, max] stored atomically, its mapping
// to and from the host's normalised 0..1 through a shape, and its display text.

#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace iplug {

class IParam {
public:
  enum EParamType { kTypeNone, kTypeBool, kTypeInt, kTypeEnum, kTypeDouble };

  enum EParamUnit {
    kUnitPercentage,
    kUnitSeconds,
    kUnitMilliseconds,
    kUnitSamples,
    kUnitDB,
    kUnitLinearGain,
    kUnitPan,
    kUnitPhase,
    kUnitDegrees,
    kUnitMeters,
    kUnitRate,
    kUnitRatio,
    kUnitFrequency,
    kUnitOctaves,
    kUnitCents,
    kUnitAbsCents,
    kUnitSemitones,
    kUnitMIDINote,
    kUnitMIDICC,
    kUnitCustom
  };

  enum EFlags {
    kFlagsNone = 0,
    kFlagCannotAutomate = 0x1,
    kFlagStepped = 0x2,
    kFlagNegateDisplay = 0x4,
    kFlagSignDisplay = 0x8,
    kFlagMeta = 0x10,
  };

  // Receives the plain value and writes the text to show for it.
  using DisplayFunc = std::function<void(double, std::string&)>;

  // Maps normalised 0..1 to plain values within a parameter's range.
  struct Shape {
    virtual ~Shape() = default;
    virtual Shape* Clone() const = 0;
    virtual void Init(const IParam& param) { (void)param; }
    virtual double NormalizedToValue(double normalized, const IParam& param) const = 0;
    virtual double ValueToNormalized(double value, const IParam& param) const = 0;
  };

  struct ShapeLinear : Shape {
    Shape* Clone() const override { return new ShapeLinear(*this); }
    double NormalizedToValue(double normalized, const IParam& param) const override;
    double ValueToNormalized(double value, const IParam& param) const override;
  };

  // p gives min x (max / min)^p; needs a positive range.
  struct ShapeExp : Shape {
    Shape* Clone() const override { return new ShapeExp(*this); }
    void Init(const IParam& param) override;
    double NormalizedToValue(double normalized, const IParam& param) const override;
    double ValueToNormalized(double value, const IParam& param) const override;
    double mAdd = 1.0;
    double mMul = 1.0;
  };

  IParam();
  ~IParam();
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  // --- Definition [constructing thread, before the host sees the parameter] ----
  void InitBool(const char* name, bool defaultValue, const char* label = "", int flags = 0,
                const char* group = "", const char* offText = "off", const char* onText = "on");
  void InitEnum(const char* name, int defaultValue, int nEnums, const char* label = "",
                int flags = 0, const char* group = "",
                std::initializer_list<const char*> texts = {});
  void InitEnum(const char* name, int defaultValue, const std::vector<std::string>& texts,
                const char* label = "", int flags = 0, const char* group = "");
  void InitInt(const char* name, int defaultValue, int minVal, int maxVal, const char* label = "",
               int flags = 0, const char* group = "");
  void InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                  const char* label = "", int flags = 0, const char* group = "",
                  const Shape& shape = ShapeLinear(), EParamUnit unit = kUnitCustom,
                  DisplayFunc displayFunc = nullptr);
  void InitFrequency(const char* name, double defaultVal = 1000.0, double minVal = 0.1,
                     double maxVal = 10000.0, double step = 0.1, int flags = 0,
                     const char* group = "");

  void SetDisplayText(double value, const char* text);
  void SetDisplayFunc(DisplayFunc func) { mDisplayFunc = std::move(func); }
  void SetLabel(const char* label) { mLabel = label; }

  // --- Values [any thread; lock-free, no allocation] ----------------------------
  double Value() const { return mValue->load(std::memory_order_relaxed); }
  bool Bool() const { return Value() >= 0.5; }
  int Int() const { return static_cast<int>(Value()); }
  double GetNormalized() const { return ToNormalized(Value()); }

  void Set(double value) { mValue->store(Constrain(value), std::memory_order_relaxed); }
  void SetNormalized(double normalized) { Set(FromNormalized(normalized)); }
  void SetToDefault() { Set(mDefault); }
  // Keeps the value in `slot` from now on, starting from the current one. Call it
  // before any other thread sees the parameter.
  void MoveValueTo(std::atomic<double>* slot) noexcept {
    slot->store(Value(), std::memory_order_relaxed);
    mValue = slot;
  }

  // Limits to the range (a non-number becomes the default) and, for stepped
  // parameters, rounds to the step.
  double Constrain(double value) const;
  double ToNormalized(double plainValue) const;
  double FromNormalized(double normalizedValue) const;

  // --- Description [any thread] -------------------------------------------------
  EParamType Type() const { return mType; }
  EParamUnit Unit() const { return mUnit; }
  const char* GetName() const { return mName.c_str(); }
  const char* GetLabel() const { return mLabel.c_str(); }
  const char* GetGroup() const { return mGroup.c_str(); }
  int GetFlags() const { return mFlags; }
  bool GetStepped() const { return (mFlags & kFlagStepped) != 0; }
  bool GetCanAutomate() const { return (mFlags & kFlagCannotAutomate) == 0; }
  double GetDefault(bool normalized = false) const {
    return normalized ? ToNormalized(mDefault) : mDefault;
  }
  double GetMin() const { return mMin; }
  double GetMax() const { return mMax; }
  double GetRange() const { return mMax - mMin; }
  double GetStep() const { return mStep; }
  int GetDisplayPrecision() const { return mDisplayPrecision; }
  // The host's step count: the number of steps for stepped parameters, else 0.
  int GetStepCount() const;

  // --- Display texts [any thread; allocates] -------------------------------------
  int NDisplayTexts() const { return static_cast<int>(mDisplayTexts.size()); }
  // The text set for exactly this value, or null.
  const char* GetDisplayText(double value) const;
  const char* GetDisplayTextAtIdx(int idx, double* pValue = nullptr) const;
  // Finds a display text (exact match); true and its value when found.
  bool MapDisplayText(const char* str, double* pValue) const;

  void GetDisplay(std::string& display, bool withDisplayText = true) const {
    GetDisplay(Value(), false, display, withDisplayText);
  }
  void GetDisplay(double value, bool normalized, std::string& display,
                  bool withDisplayText = true) const;
  // A typed text to a plain value: a display text, else the leading number.
  // False when the text holds neither.
  bool StringToValue(const char* str, double& value) const;

private:
  void InitCommon(EParamType type, const char* name, double defaultVal, double minVal,
                  double maxVal, double step, const char* label, int flags, const char* group,
                  const Shape& shape, EParamUnit unit);

  EParamType mType = kTypeNone;
  EParamUnit mUnit = kUnitCustom;
  std::string mName;
  std::string mLabel;
  std::string mGroup;
  int mFlags = 0;
  double mMin = 0.0;
  double mMax = 1.0;
  double mStep = 1.0;
  double mDefault = 0.0;
  int mDisplayPrecision = 0;
  std::unique_ptr<Shape> mShape;
  DisplayFunc mDisplayFunc;
  std::vector<std::pair<double, std::string>> mDisplayTexts;
  // Written by whichever thread sets the parameter (host automation on the audio
  // thread, edits on the user-interface thread); read by every thread. A plug-in's
  // parameters keep theirs side by side in the plug-in (MoveValueTo); a parameter
  // on its own keeps it here.
  std::atomic<double> mOwnValue{0.0};
  std::atomic<double>* mValue = &mOwnValue;
  static_assert(std::atomic<double>::is_always_lock_free);
};

} // namespace iplug
