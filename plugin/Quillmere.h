#pragma once
// The plug-in class: at once the VST3 audio processor and edit controller.

#include <atomic>
#include <string>
#include <vector>

#include "framework/IPlugVST3.h"
#include "framework/IReaperHostApplication.h"
#include "plugin/OutputGuard.h"

enum EParams {
  kParamBypass = 0,
  kParamModel,
  kParamVariant,
  kParamMix,
  kParamDecay,
  kParamPreDelay,
  kParamSync,
  kParamPreDelayNote,
  kParamLowFreq,
  kParamLowGain,
  kParamMidFreq,
  kParamMidGain,
  kParamMidQ,
  kParamHighFreq,
  kParamHighGain,
  kParamWidth,
  kParamDuck,
  kParamDuckRelease,
  kParamDecayNote,
  kParamOutput,
  kNumParams
};

enum EAccentScheme {
  kAccentGreen = 0,
  kAccentRed,
  kAccentOrange,
  kAccentBlue,
  kAccentPurple,
  kAccentDawColor, // the host track's colour
};

// The ModelTable rows of model 0..3 ("Plate", "Hall", "Room", "Special"), in table
// order; empty for any other number. [user-interface thread] allocates.
std::vector<int> GetModelRows(int model);

// The Output parameter's text: "0.0 dB" near zero, else signed with one decimal.
void FormatOutputDb(double value, std::string& text);

class Quillmere final : public iplug::IPlugVST3 {
public:
  explicit Quillmere(const iplug::InstanceInfo& info);
  ~Quillmere() override;

  // --- Framework overrides -------------------------------------------------------
  void OnParentWindowResize(int width, int height) override;
  void OnUIOpen() override;
  void OnUIClose() override;
  void OnParamChange(int paramIdx) override;
  bool ConstrainEditorResize(int& width, int& height) const override;
  bool SerializeState(iplug::IByteChunk& chunk) const override;
  int UnserializeState(const iplug::IByteChunk& chunk, int startPos) override;
  void OnIdle() override;

  void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override;
  void OnReset() override;

  // Looks for REAPER's host extension, then the framework's initialisation.
  Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;

  // --- Lookups [any thread; no lock, no allocation] ---------------------------------
  // The ModelTable row of the current Model and Variant; a variant the model does
  // not have gives its last row.
  int GetCurrentModelRow() const;
  // The decay multiplier in effect (free or synced), within the row's bounds.
  double GetEffectiveDecayMultiplier() const;
  // The pre-delay in milliseconds in effect (free or synced).
  double GetEffectivePreDelayMs() const;

  // [user-interface thread] Sets a parameter from its plain value, tells the host
  // (one gesture) and makes every editor control of it follow.
  void SetParameterAndInformHost(int paramIdx, double value);
  // [user-interface thread] Every parameter's plain value in index order. Allocates.
  std::vector<double> GetParameterValues() const;

  // Display functions of "Decay" (seconds on the current row) and "Output".
  void DecayDisplayFunc(double value, std::string& text) const;
  static void OutputDisplayFunc(double value, std::string& text) { FormatOutputDb(value, text); }

  bool OutputGuardEnabled() const { return mOutputGuard.enabled; }

private:
  void DefineParameters();

  // Members are destroyed in reverse order: the engine and signal stages come
  // first so that they go last.

  // Written on the audio thread inside ProcessBlock only (sizing in OnReset).
  OutputGuard mOutputGuard;

  // The accent scheme (an EAccentScheme): set by the state reader and the settings
  // menu, read by the idle handler and the editor.
  std::atomic<int> mAccentScheme{kAccentDawColor};
  std::atomic<bool> mRestyleRequested{false};
  int mLastTrackColour = -1; // 0xRRGGBB, or -1 for none [user-interface thread]
  static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

  // REAPER's extension and functions: filled once by initialize, null outside REAPER.
  iplug::IReaperHostApplication* mReaperHost = nullptr;
  iplug::GetSetMediaTrackInfo_StringFunc mGetSetMediaTrackInfo_String = nullptr;
  iplug::GetMediaTrackInfo_ValueFunc mGetMediaTrackInfo_Value = nullptr;
  iplug::ColorFromNativeFunc mColorFromNative = nullptr;
};
