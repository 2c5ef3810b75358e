#pragma once
// The plug-in class: at once the VST3 audio processor and edit controller, and
// the one place where the host side of the framework meets its editor side.

#include <atomic>
#include <limits>
#include <string>
#include <vector>

#include "framework/IPlugVST3.h"
#include "framework/IReaperHostApplication.h"
#include "framework/graphics/IGEditorDelegate.h"
#include "plugin/OutputGuard.h"
#include "updates/UpdateCheck.h"
#include "updates/UpdateCheckWorker.h"
// State, editor size and presets.
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include "framework/graphics/IGraphicsStructs.h"
#include "presets/PresetFile.h"
// The editor's controls that the per-tick sync keeps in step (owned by the editor).
namespace iplug::igraphics {
class IControl;
class ICaptionControl;
class ITextControl;
} // namespace iplug::igraphics
namespace tallowmoor::controls {
class RingKnobControl;
namespace typed_value {
class TypedCaptionControl;
}
} // namespace tallowmoor::controls
class DecayCaptionControl;
// The processing chain's stages and records.
#include "engine/OutputGain.h"
#include "engine/PreDelayLine.h"
#include "engine/ReverbEngine.h"
#include "engine/StereoWidthStage.h"
#include "engine/ThreeBandEq.h"
#include "plugin/DisplaySampleFifo.h"
#include "plugin/DuckState.h"
#include "plugin/TempoWatch.h"

namespace quillmere::editor {
struct ReverbDisplayNow;
}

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

class Quillmere final : public iplug::IPlugVST3, public iplug::IGEditorDelegate {
public:
  explicit Quillmere(const iplug::InstanceInfo& info);
  ~Quillmere() override;

  // --- Framework overrides -------------------------------------------------------
  void OnParentWindowResize(int width, int height) override;
  void OnUIOpen() override;
  void OnUIClose() override;
  using IPlugVST3::OnParamChange; // keeps the (index, source, offset) form visible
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
  // [user-interface thread] The instance's update check, for the editor's update pill and
  // settings menu; never null after construction.
  tallowmoor::updates::UpdateCheck* GetUpdateCheck() const { return mUpdateCheck.get(); }

  // --- Editor size, presets and what the editor shows of them [user-interface thread] ---
  // Sets the window to the design size times scale; nothing while the editor is closed.
  void SetEditorScale(float scale);
  // Keeps the parts of the editor that depend on several parameters in step with
  // them: the tail information line, the free or synced Decay and Pre-delay
  // controls, the EQ band of the FREQ and GAIN controls, the Q controls and the
  // dimming under Bypass. Does nothing while the editor is closed or not laid out;
  // cheap when nothing changed (it runs on every idle tick).
  void SyncEditorToParameters();
  // The layout's fresh status line takes its text at the next idle tick.
  void ForgetEditorStatusText() { mStatusText.clear(); }
  // What the reverb display shows at this moment: row, decay and pre-delay in
  // effect, the equaliser's plain values and the selected band as stored.
  quillmere::editor::ReverbDisplayNow MakeDisplaySnapshot() const;
  // The reverb display's feed: the oldest wet samples, at most capacity of them.
  int32_t ReadDisplaySamples(float* destination, int32_t capacity) noexcept {
    return ReadDisplayFifo(mDisplayFifo, destination, capacity);
  }
  // The accent with the given alpha: the chosen scheme, or with "DAW color" the
  // host track's colour brought to a usable luminance.
  iplug::igraphics::IColor GetAccentColour(int alpha) const;
  // The settings menu's window size: the open editor's draw-scaled width over the
  // design width, else the remembered editor size's.
  float GetWindowScale() const;
  // Stores the scheme (outside 0..5 reads as Green); a change requests a restyle.
  void SetAccentScheme(int scheme);

  // Quillmere/Presets under the per-user application-data folder. [any thread] allocates
  static std::filesystem::path UserPresetsDir();
  // The readable presets of the folder, sorted by name; empty on any error. Allocates.
  std::vector<PresetRecord> ListUserPresets() const;
  void LoadFactoryPreset(const std::string& name);
  void TryLoadUserPreset(const PresetRecord& record);
  void LoadUserPreset(const PresetRecord& record);
  void LoadPresetState(const PresetRecord& record, bool factory);
  void TrySavePreset(const std::string& name, bool askBeforeReplacing);
  void SavePreset(const std::string& name, bool askBeforeReplacing);
  void TryDeletePreset(const PresetRecord& record);
  void DeletePreset(const PresetRecord& record);
  // Saves at once, or queues the save for the idle tick when it would replace another file.
  friend void RequestPresetSave(Quillmere& plugin, const std::string& name);
  // The next idle tick takes the parameters as the unmodified preset, modified when carry.
  void ResetPresetBaseline(bool carry);

  // [any thread] The current preset, copied under mPresetMutex.
  std::string CurrentPresetName() const;
  bool IsCurrentPresetFactory() const;
  // The preset bar's modified mark.
  bool IsPresetModified() const { return mPresetModified || mPresetModifiedCarry; }
  int GetAccentScheme() const { return mAccentScheme.load(); }
  bool IsRestyleRequested() const { return mRestyleRequested.load(); }
  const std::string& GetTrackTitle() const { return mTrackTitle; }
  // The host track's colour as 0xRRGGBB, or -1 for none.
  int GetTrackColour() const { return mLastTrackColour; }
  float GetScreenScale() const { return mScreenScale; }
  // The editor size the last state read stored (0 x 0 before any).
  int GetStoredEditorWidth() const { return mStoredEditorWidth; }
  int GetStoredEditorHeight() const { return mStoredEditorHeight; }

  // --- Editor controls [user-interface thread] -------------------------------------------
  // Filled by every layout run (non-owning: the graphics context owns the controls)
  // and read by SyncEditorToParameters. They may point into a closed editor; the
  // sync touches them only while the editor is open.
  // Free and tempo-synced Decay and Pre-delay: each pair shares a rectangle, Sync shows one.
  tallowmoor::controls::RingKnobControl* mDecayKnob = nullptr;
  DecayCaptionControl* mDecayCaption = nullptr;
  tallowmoor::controls::RingKnobControl* mDecayNoteKnob = nullptr;
  iplug::igraphics::ICaptionControl* mDecayNoteCaption = nullptr;
  tallowmoor::controls::RingKnobControl* mPreDelayKnob = nullptr;
  tallowmoor::controls::typed_value::TypedCaptionControl* mPreDelayCaption = nullptr;
  tallowmoor::controls::RingKnobControl* mPreDelayNoteKnob = nullptr;
  iplug::igraphics::ICaptionControl* mPreDelayNoteCaption = nullptr;
  // The EQ section: FREQ and GAIN follow the selected band; Q works for the mid band only.
  tallowmoor::controls::RingKnobControl* mEqFreqKnob = nullptr;
  tallowmoor::controls::RingKnobControl* mEqGainKnob = nullptr;
  tallowmoor::controls::RingKnobControl* mEqQKnob = nullptr;
  tallowmoor::controls::typed_value::TypedCaptionControl* mEqFreqCaption = nullptr;
  tallowmoor::controls::typed_value::TypedCaptionControl* mEqGainCaption = nullptr;
  tallowmoor::controls::typed_value::TypedCaptionControl* mEqQCaption = nullptr;
  iplug::igraphics::ITextControl* mEqQPlaceholder = nullptr; // shown in place of the Q caption
  iplug::igraphics::ITextControl* mEqBandLabel = nullptr;
  iplug::igraphics::ITextControl* mTailInfoText = nullptr;
  // Every control of the body in attach order: what Bypass dims.
  std::vector<iplug::igraphics::IControl*> mBodyControls;
  // The Bypass, Sync and band state the sync applied last; -1 after a layout run.
  int32_t mEditorSyncKey = -1;
  // The EQ band the display's handles and the FREQ and GAIN controls work on:
  // 0 low shelf, 1 mid, 2 high shelf. Written by the display's band selection.
  int32_t mSelectedEqBand = 1;

  // When set, stands in for the open editor's message boxes (tests answer through it).
  std::function<iplug::igraphics::EMsgBoxResult(const std::string& text, const char* title,
                                                iplug::igraphics::EMsgBoxType type)>
      mPresetMessageBoxHook;

  // --- Processing chain ---------------------------------------------------------------
  // [any thread] Posts a rebuild of the current row at the decay in effect for the
  // given host tempo and time signature; only an atomic store and a semaphore release.
  void RequestImpulseRebuild(double tempo, int numerator, int denominator) noexcept;
  // [any thread] The row's decay multiplier from Decay, Sync and Decay note at this tempo
  // and time signature (EffectiveDecay), not yet bounded.
  double GetUnboundedDecayMultiplier(int row, double tempo, int numerator,
                                     int denominator) const noexcept;
  // [any thread] Gain reduction of the ducking in dB (0 or positive) and the count of
  // blocks that stored it; read the counter first.
  float GetDuckMeterDb() const { return mDuckMeterDb.load(std::memory_order_relaxed); }
  int32_t GetDuckMeterCounter() const { return mDuckMeterCounter.load(std::memory_order_acquire); }
  // [host thread, audio stopped] The engine itself, for tests that watch its builds.
  ReverbEngine& GetReverbEngine() { return mReverbEngine; }

private:
  void DefineParameters();

  // Members are destroyed in reverse order: the engine and signal stages come
  // first so that they go last.

  // --- Processing chain: the audio thread's own, prepared by OnReset ---------------------
  void ProcessSubBlock(iplug::sample** inputs, int nIn, iplug::sample** outputs, int nOut,
                       int offset, int n, double targetDry, double targetWet,
                       bool& wetBroken) noexcept;
  // The sub-block's wet pair (mWetLeft, mWetRight) and dry input into the outputs
  // (out1 null: one output), ducking the wet on the way while it is not idle.
  void MixGliding(const double* in0, const double* in1, double* out0, double* out1, int n,
                  double targetDry, double targetWet, bool duckIdle) noexcept;
  // The same with both gains settled and ducking idle; in1 is in0 for one input.
  void MixSettled(const double* in0, const double* in1, double* out0, double* out1, int n) noexcept;

  ReverbEngine mReverbEngine;
  PreDelayLine mPreDelayLine;
  ThreeBandEq mEq;
  StereoWidthStage mWidthStage;
  DuckState mDuck;
  OutputGain mOutputGain;

  // Wet signal to the reverb display: fed by the audio thread while the feed is on.
  DisplaySampleFifo mDisplayFifo;
  // Set by OnUIOpen, cleared by OnUIClose; read by the audio thread.
  std::atomic<bool> mDisplayFeedEnabled{false};
  // Written by the audio thread every block (the value, then the counter); read by the editor.
  std::atomic<float> mDuckMeterDb{0.0f};
  std::atomic<int32_t> mDuckMeterCounter{0};
  static_assert(std::atomic<float>::is_always_lock_free &&
                std::atomic<int32_t>::is_always_lock_free);

  // Work buffers of one sub-block, all of the prepared block size; an empty
  // mMonoInput means OnReset has not run and blocks pass through.
  std::vector<double> mMonoInput;
  std::vector<double> mWetLeft;
  std::vector<double> mWetRight;
  int32_t mPreparedBlockSize = 0;
  double mPreparedSampleRate = 0.0;
  double mDryGain = 0.0;
  double mWetGain = 1.0;
  double mMixCoefficient = 1.0; // per-sample glide of both mix gains
  // The mix gains' targets and the Mix they belong to: the trigonometry runs
  // only when the Mix moves. Not a number until the first block.
  double mTargetsMix = std::numeric_limits<double>::quiet_NaN();
  double mTargetDry = 0.0;
  double mTargetWet = 1.0;
  // The pre-delay in samples for the pre-delay in milliseconds beside it.
  double mPreDelayTargetMs = std::numeric_limits<double>::quiet_NaN();
  uint64_t mPreDelayTargetSamples = 0;
  // Set by a preparing OnReset, cleared by the first processed block with audio:
  // values that changed in between (a state restored into a prepared instance)
  // take effect without a glide.
  bool mGainsJumpAtFirstBlock = false;
  TempoWatch mTempoWatch;

  // --- Screen scale, current preset and stored editor size [user-interface thread] ------
  // Shows a preset message in the open editor and gives the answer; with none open,
  // an information box counts as dismissed and a question as answered No.
  // The host track's colour as 0xRRGGBB, or -1 for none: REAPER's own colour of the
  // track first, then the VST3 channel colour when its alpha byte is set.
  int ReadTrackColour(MediaTrack* reaperTrack) const;
  MediaTrack* ReaperTrack() const;

  iplug::igraphics::EMsgBoxResult ShowPresetMessage(const std::string& text, const char* title,
                                                    iplug::igraphics::EMsgBoxType type);

  float mScreenScale = 1.f; // the platform window scale, refreshed while the editor is open
  // Guards the current name and factory flag, which the state calls use on the
  // host's thread; held for a copy or an assignment only.
  mutable std::mutex mPresetMutex;
  std::string mCurrentPresetName; // UTF-8
  bool mCurrentPresetIsFactory = false;
  bool mLoadingFactoryPreset = false; // only while a factory preset's state is applied
  // Written by the state reader, the preset operations and the idle handler, all on
  // the user-interface thread.
  std::vector<double> mPresetBaseline;
  bool mPresetModified = false;
  bool mPresetModifiedCarry = false;
  // Set by the state reader and the preset operations, exchanged by the idle handler.
  std::atomic<bool> mTakePresetBaseline{false};
  std::optional<std::string> mPendingPresetSave; // one queued save, done by the next idle tick
  int mStoredEditorWidth = 0;
  int mStoredEditorHeight = 0;

  // Written on the audio thread inside ProcessBlock only (sizing in OnReset).
  OutputGuard mOutputGuard;

  // The worker is declared after the check, so it is stopped and joined before the
  // plug-in lets go of its reference; its job holds the other one.
  std::shared_ptr<tallowmoor::updates::UpdateCheck> mUpdateCheck;
  tallowmoor::updates::UpdateCheckWorker mUpdateCheckWorker;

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

  // Texts of the idle handler [user-interface thread].
  std::string mTrackTitle;
  std::string mStatusText; // the status line last written into the editor
};
