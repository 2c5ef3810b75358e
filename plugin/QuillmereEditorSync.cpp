// The per-tick editor sync: what depends on several parameters at once. Knob and
// caption values themselves follow their parameters through the framework.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "editor/DecayCaptionControl.h"
#include "editor/RingKnobControl.h"
#include "editor/TypedCaptionControl.h"
#include "engine/ModelTable.h"
#include "framework/IPlugParameter.h"
#include "framework/graphics/IBasicControls.h"
#include "framework/graphics/IGraphics.h"
#include "plugin/Quillmere.h"

using namespace iplug::igraphics;

namespace {

constexpr std::array<int, 3> kEqFreqParams = {kParamLowFreq, kParamMidFreq, kParamHighFreq};
constexpr std::array<int, 3> kEqGainParams = {kParamLowGain, kParamMidGain, kParamHighGain};
constexpr std::array<const char*, 3> kEqBandNames = {"low shelf", "mid", "high shelf"};
constexpr int kMidBand = 1;

// Opacity of the body: full while the plug-in plays, dim under its own Bypass; a Q
// knob that does not apply to the band is dimmer still.
constexpr float kPlayingWeight = 1.0f;
constexpr float kBypassedWeight = 0.32f;
constexpr float kInactiveQWeight = 0.35f;
constexpr float kBypassedInactiveQWeight = 0.32f * 0.35f;

constexpr std::size_t kTailTextBytes = 64;

void Show(IControl* control, bool shown) {
  if (control) control->Hide(!shown);
}

void Rebind(IControl* control, int paramIdx, const iplug::IParam& param) {
  if (!control) return;
  control->SetParamIdx(paramIdx, 0);
  control->SetValueFromDelegate(param.GetNormalized(), 0);
}

} // namespace

void Quillmere::SyncEditorToParameters() {
  IGraphics* ui = GetUI();
  if (!ui || !mDecayKnob || !mEqFreqKnob) return;

  // The line moves with model, variant, decay, tempo and pre-delay: refreshed every call.
  if (mTailInfoText) {
    const ModelRow& row = ModelTable[static_cast<std::size_t>(GetCurrentModelRow())];
    const double seconds = GetEffectiveDecayMultiplier() * row.rt60[4];
    const double firstSoundMs = GetEffectivePreDelayMs() + (row.minDelayMs + row.preDelayMs);
    char text[kTailTextBytes];
    std::snprintf(text, sizeof text, "%.2f s \xC2\xB7 first sound %ld ms", seconds,
                  std::lround(firstSoundMs));
    if (std::strcmp(text, mTailInfoText->GetStr()) != 0) mTailInfoText->SetStr(text);
  }

  const bool bypass = GetParam(kParamBypass)->Value() >= 0.5;
  const bool sync = GetParam(kParamSync)->Value() >= 0.5;
  const int band = std::clamp(mSelectedEqBand, 0, 2);
  const int32_t key = (bypass ? 2 : 0) | band * 4 | (sync ? 1 : 0);
  if (key == mEditorSyncKey) return;
  mEditorSyncKey = key;

  Show(mDecayKnob, !sync);
  Show(mDecayCaption, !sync);
  Show(mDecayNoteKnob, sync);
  Show(mDecayNoteCaption, sync);
  Show(mPreDelayKnob, !sync);
  Show(mPreDelayCaption, !sync);
  Show(mPreDelayNoteKnob, sync);
  Show(mPreDelayNoteCaption, sync);

  const int freqParam = kEqFreqParams[static_cast<std::size_t>(band)];
  const int gainParam = kEqGainParams[static_cast<std::size_t>(band)];
  Rebind(mEqFreqKnob, freqParam, *GetParam(freqParam));
  Rebind(mEqGainKnob, gainParam, *GetParam(gainParam));
  Rebind(mEqFreqCaption, freqParam, *GetParam(freqParam));
  Rebind(mEqGainCaption, gainParam, *GetParam(gainParam));

  // The Q knob stays visible and bound to Mid Q; only the mid band uses it.
  const bool qApplies = band == kMidBand;
  if (mEqQKnob) mEqQKnob->SetIgnoreMouse(!qApplies);
  Show(mEqQCaption, qApplies);
  Show(mEqQPlaceholder, !qApplies);

  if (mEqBandLabel) mEqBandLabel->SetStr(kEqBandNames[static_cast<std::size_t>(band)]);

  for (IControl* control : mBodyControls) {
    if (!control) continue;
    float weight = bypass ? kBypassedWeight : kPlayingWeight;
    if (control == mEqQKnob && !qApplies)
      weight = bypass ? kBypassedInactiveQWeight : kInactiveQWeight;
    control->SetBlend(IBlend(EBlend::Default, std::clamp(weight, 0.f, 1.f)));
  }

  ui->SetAllControlsDirty();
}
