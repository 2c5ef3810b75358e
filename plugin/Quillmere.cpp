/*
 * Sets up a plug-in instance and answers which reverb row, decay and pre-delay its parameters mean
 * at the moment of asking. The constructor defines the parameters, starts the update check and
 * records how to build the editor; initialize looks for REAPER later. Model and Variant pick a
 * ModelTable row, whose scale in seconds bounds the Decay multiplier and turns it into a time.
 * Both the decay lookup and the Decay text find the row through GetCurrentModelRow, and no derived
 * value is kept, so a changed parameter counts from the next call.
 */
#include "plugin/Quillmere.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "engine/DecayRules.h"
#include "engine/ModelTable.h"
#include "framework/IPlugPaths.h"
#include "generated/QuillmereVersion.h"
#include "plugin/EditorSizeRules.h"
#include "plugin/QuillmereEditor.h"

using namespace iplug;

namespace {

constexpr int kNumPresets = 1;
// What the update check asks the feed about: this product (the running version is
// kQuillmereVersionText).
const char* const kUpdateProductKey = "quillmere";
// Display texts longer than this are cut.
constexpr size_t kDisplayTextMax = 32;

// The Model parameter's values, in order; ModelTable rows name their model the same way.
const char* const kModelNames[] = {"Plate", "Hall", "Room", "Special"};
constexpr int kNumModels = static_cast<int>(std::size(kModelNames));

Config MakeConfig() {
  Config config;
  config.nParams = kNumParams;
  config.nPresets = kNumPresets;
  // Input-output channel pairs: mono to mono, mono to stereo and stereo to stereo.
  config.channelIOStr = "1-1 1-2 2-2";
  config.pluginName = kQuillmereProductName;
  config.productName = kQuillmereProductName;
  config.mfrName = kQuillmereMakerName;
  config.vendorVersion = kQuillmereVendorVersion;
  config.uniqueID = FourCC(kQuillmereUniqueId);
  config.mfrID = FourCC(kQuillmereMakerId);
  config.latency = 0;
  config.plugDoesMidiIn = false;
  config.plugDoesMidiOut = false;
  config.plugDoesMPE = false;
  config.plugDoesChunks = true;
  config.plugType = kEffect;
  config.plugHasUI = true;
  config.plugWidth = kEditorDesignWidth;
  config.plugHeight = kEditorDesignHeight;
  config.plugMinWidth = kEditorMinWidth;
  config.plugMinHeight = kEditorMinHeight;
  config.plugMaxWidth = kEditorMaxWidth;
  config.plugMaxHeight = kEditorMaxHeight;
  config.plugHostResize = true;
  config.bundleID = "";
  config.appGroupID = "";
  return config;
}

// The format must take exactly one double. snprintf cuts a longer text to 32 characters and still
// ends it with a null, for which the buffer has its extra byte.
void SetText(std::string& text, const char* format, double value) {
  char buffer[kDisplayTextMax + 1];
  std::snprintf(buffer, sizeof buffer, format, value);
  text = buffer;
}

} // namespace

// Relies on a model's rows lying next to each other in the table: first 4 and count 3 give 4, 5,
// 6.
std::vector<int> GetModelRows(int model) {
  const ModelRowRange range = ModelRowsOf(model);
  std::vector<int> rows(static_cast<size_t>(range.count));
  for (int i = 0; i < range.count; ++i) rows[static_cast<size_t>(i)] = range.first + i;
  return rows;
}

void FormatOutputDb(double value, std::string& text) {
  if (std::fabs(value) < 0.05)
    text = "0.0 dB";
  else
    SetText(text, "%+.1f dB", value);
}

Quillmere::Quillmere(const InstanceInfo& info) : IPlugVST3(info, MakeConfig()) {
  mOutputGuard.enabled = OutputGuardEnabledFromEnvironment();
  DefineParameters();
  // The first OnReset reports the real tail.
  SetTailSize(0);
  mAccentScheme.store(kAccentDawColor);

  // Publishes what an earlier check cached; the worker asks the feed later, off this thread.
  std::string appSupport;
  AppSupportPath(appSupport);
  tallowmoor::updates::UpdateCheckConfig updateConfig;
  updateConfig.mProduct = kUpdateProductKey;
  updateConfig.mCurrentVersion = kQuillmereVersionText;
  updateConfig.mDataDir = tallowmoor::updates::MakerDataDir(appSupport);
  updateConfig.mFeedUrl = tallowmoor::updates::DefaultFeedUrl();
  mUpdateCheck = std::make_shared<tallowmoor::updates::UpdateCheck>(std::move(updateConfig));
  mUpdateCheckWorker.Start(tallowmoor::updates::BackgroundUpdateJob(mUpdateCheck));

  // These two only record how to build the editor; nothing graphical is made during construction.
  // Both capture this, so they must not be called after the instance is gone.
  mMakeGraphicsFunc = [this] { return MakeEditorGraphics(*this); };
  mLayoutFunc = [this](iplug::igraphics::IGraphics* graphics) { RunEditorLayout(*this, graphics); };
}

Quillmere::~Quillmere() = default;

void Quillmere::DefineParameters() {
  // The two note parameters store a position in these tables, so reordering a table changes what
  // an already stored value means.
  std::vector<std::string> preDelayNotes, decayNotes;
  for (const PreDelayNote& note : PreDelayNoteTable) preDelayNotes.emplace_back(note.text);
  for (const DecayNote& note : DecayNoteTable) decayNotes.emplace_back(note.text);

  GetParam(kParamBypass)->InitBool("Bypass", false);
  GetParam(kParamModel)->InitEnum("Model", 0, kNumModels);
  for (int model = 0; model < kNumModels; ++model)
    GetParam(kParamModel)->SetDisplayText(model, kModelNames[model]);
  GetParam(kParamVariant)->InitInt("Variant", 1, 1, 3);
  GetParam(kParamMix)->InitDouble("Mix", 100.0, 0.0, 100.0, 0.1, "%");
  // The value is a multiplier of the row's own decay, not seconds; only the display function shows
  // seconds. With the exponential shape, which needs a minimum above zero, 1.0 sits at mid-travel,
  // since 0.04 x 25 = 1.
  GetParam(kParamDecay)
      ->InitDouble("Decay", 1.0, 0.04, 25.0, 0.001, "", 0, "", IParam::ShapeExp(),
                   IParam::kUnitCustom,
                   [this](double value, std::string& text) { DecayDisplayFunc(value, text); });
  GetParam(kParamPreDelay)->InitDouble("Pre-delay", 0.0, 0.0, 250.0, 0.1, "ms");
  GetParam(kParamSync)->InitBool("Sync", false);
  GetParam(kParamPreDelayNote)->InitEnum("Pre-delay note", 0, preDelayNotes);
  GetParam(kParamLowFreq)->InitFrequency("Low freq", 200.0, 20.0, 1000.0, 1.0);
  GetParam(kParamLowGain)->InitDouble("Low gain", 0.0, -12.0, 12.0, 0.1, "dB");
  GetParam(kParamMidFreq)->InitFrequency("Mid freq", 1000.0, 100.0, 10000.0, 1.0);
  GetParam(kParamMidGain)->InitDouble("Mid gain", 0.0, -12.0, 12.0, 0.1, "dB");
  GetParam(kParamMidQ)->InitDouble("Mid Q", 1.0, 0.3, 6.0, 0.01, "", 0, "", IParam::ShapeExp());
  GetParam(kParamHighFreq)->InitFrequency("High freq", 5000.0, 1000.0, 20000.0, 1.0);
  GetParam(kParamHighGain)->InitDouble("High gain", 0.0, -12.0, 12.0, 0.1, "dB");
  GetParam(kParamWidth)->InitDouble("Width", 0.0, -100.0, 100.0, 1.0, "");
  GetParam(kParamDuck)->InitDouble("Duck", 0.0, 0.0, 24.0, 0.1, "dB");
  GetParam(kParamDuck)->SetDisplayText(0.0, "Off");
  GetParam(kParamDuckRelease)
      ->InitDouble("Duck release", 400.0, 50.0, 2000.0, 1.0, "ms", 0, "", IParam::ShapeExp());
  GetParam(kParamDecayNote)->InitEnum("Decay note", 7, decayNotes);
  GetParam(kParamOutput)
      ->InitDouble("Output", 0.0, -24.0, 24.0, 0.1, "", 0, "", IParam::ShapeLinear(),
                   IParam::kUnitCustom, &Quillmere::OutputDisplayFunc);
}

Steinberg::tresult PLUGIN_API Quillmere::initialize(Steinberg::FUnknown* context) {
  // Hosts initialise once per interface; REAPER is looked for on the first call only.
  if (context && !HasBeenInitialized()) {
    // Outside REAPER the query fails and all four members stay null, so their users must check
    // them.
    IReaperHostApplication* reaper = nullptr;
    if (context->queryInterface(IReaperHostApplication::iid, reinterpret_cast<void**>(&reaper)) ==
            Steinberg::kResultOk &&
        reaper) {
      // The reference queryInterface added is kept for the instance's lifetime.
      mReaperHost = reaper;
      mGetSetMediaTrackInfo_String = reinterpret_cast<GetSetMediaTrackInfo_StringFunc>(
          reaper->getReaperApi("GetSetMediaTrackInfo_String"));
      mGetMediaTrackInfo_Value = reinterpret_cast<GetMediaTrackInfo_ValueFunc>(
          reaper->getReaperApi("GetMediaTrackInfo_Value"));
      mColorFromNative =
          reinterpret_cast<ColorFromNativeFunc>(reaper->getReaperApi("ColorFromNative"));
    }
  }
  return IPlugVST3::initialize(context);
}

// Goes through the model's rows until the variant matches, remembering the latest one seen. If a
// model has only variants 0 and 1, Variant 3 looks for 2, finds no match and ends on the model's
// last row. A model without rows would give row 0.
int Quillmere::GetCurrentModelRow() const {
  const int model = std::clamp(static_cast<int>(GetParam(kParamModel)->Value()), 0, kNumModels - 1);
  // The parameter counts variants from 1, the table from 0.
  const int variantIndex = std::max(static_cast<int>(GetParam(kParamVariant)->Value()), 1) - 1;
  const char* name = kModelNames[model];
  int candidate = 0;
  for (int i = 0; i < kModelRowCount; ++i) {
    const ModelRow& row = ModelTable[static_cast<size_t>(i)];
    if (std::strcmp(row.model, name) != 0) continue;
    candidate = i;
    if (row.variant == variantIndex) break;
  }
  return candidate;
}

double Quillmere::GetEffectiveDecayMultiplier() const {
  // Read once, so that the multiplier and its bounds belong to the same row even if Model or
  // Variant changes meanwhile.
  const int row = GetCurrentModelRow();
  const double multiplier =
      GetUnboundedDecayMultiplier(row, GetTempo(), GetTimeSigNum(), GetTimeSigDenom());
  return BoundDecayMultiplier(multiplier, DecayScaleSeconds(ModelTable[static_cast<size_t>(row)]));
}

double Quillmere::GetEffectivePreDelayMs() const {
  // Sync is stored as a number, hence the threshold. The note length follows the host tempo on
  // each call, so a synced result can change with no parameter moving.
  if (GetParam(kParamSync)->Value() >= 0.5)
    return PreDelayNoteMs(static_cast<int>(GetParam(kParamPreDelayNote)->Value()), GetTempo());
  return GetParam(kParamPreDelay)->Value();
}

// Formats the value passed in, not the parameter's current one, but on the current row: the same
// value reads differently after a Model or Variant change. With k = 2, a multiplier of 1.5 within
// the bounds gives "3.00 s". The bounding makes values past the row's limits show the limit.
void Quillmere::DecayDisplayFunc(double value, std::string& text) const {
  const double k = DecayScaleSeconds(ModelTable[static_cast<size_t>(GetCurrentModelRow())]);
  SetText(text, "%.2f s", k * BoundDecayMultiplier(value, k));
}

// Begin and end must enclose the change so that the host records one gesture. The host takes the
// normalised value: 125 ms of Pre-delay is sent as 0.5. An unknown index does nothing.
void Quillmere::SetParameterAndInformHost(int paramIdx, double value) {
  IParam* param = GetParam(paramIdx);
  if (!param) return;
  BeginInformHostOfParamChange(paramIdx);
  SendParameterValueFromUI(paramIdx, param->ToNormalized(value));
  EndInformHostOfParamChange(paramIdx);
  // Reads the value back from the parameter rather than reusing the argument, so the controls show
  // what was really stored.
  SendParameterValueFromDelegate(paramIdx, param->GetNormalized(), true);
}

// Position i holds parameter i, so two such lists can be compared entry by entry.
std::vector<double> Quillmere::GetParameterValues() const {
  std::vector<double> values;
  values.reserve(kNumParams);
  for (int i = 0; i < kNumParams; ++i) values.push_back(GetParam(i)->Value());
  return values;
}
