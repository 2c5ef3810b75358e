// What the reverb display reads from the plug-in and how its handles change the
// equaliser: one gesture per drag for both parameters of the band.
#include <algorithm>
#include <array>

#include "editor/ReverbDisplayGeometry.h"
#include "framework/IPlugParameter.h"
#include "plugin/Quillmere.h"
#include "plugin/QuillmereEditor.h"

namespace {

constexpr std::array<int, 3> kBandFreqParams = {kParamLowFreq, kParamMidFreq, kParamHighFreq};
constexpr std::array<int, 3> kBandGainParams = {kParamLowGain, kParamMidGain, kParamHighGain};

bool ValidBand(int band) { return band >= 0 && band < 3; }

// The display's value, as the parameter would hold it, to the host and the controls.
void SendFromDisplay(Quillmere& plugin, int paramIdx, double value) {
  const iplug::IParam* param = plugin.GetParam(paramIdx);
  const double normalized = std::clamp(param->ToNormalized(param->Constrain(value)), 0.0, 1.0);
  plugin.SendParameterValueFromUI(paramIdx, normalized);
  plugin.SendParameterValueFromDelegate(paramIdx, param->GetNormalized(), true);
}

} // namespace

quillmere::editor::ReverbDisplayNow Quillmere::MakeDisplaySnapshot() const {
  quillmere::editor::ReverbDisplayNow now;
  now.row = GetCurrentModelRow();
  now.decayMultiplier = GetEffectiveDecayMultiplier();
  now.preDelayMs = GetEffectivePreDelayMs();
  now.lowFreq = GetParam(kParamLowFreq)->Value();
  now.midFreq = GetParam(kParamMidFreq)->Value();
  now.highFreq = GetParam(kParamHighFreq)->Value();
  now.lowGain = GetParam(kParamLowGain)->Value();
  now.midGain = GetParam(kParamMidGain)->Value();
  now.highGain = GetParam(kParamHighGain)->Value();
  now.midQ = GetParam(kParamMidQ)->Value();
  now.selectedBand = mSelectedEqBand; // as stored: the display and the sync limit it
  return now;
}

void SelectEqBand(Quillmere& plugin, int band) {
  plugin.mSelectedEqBand = band;
  plugin.SyncEditorToParameters();
}

void BeginEqBandGesture(Quillmere& plugin, int band) {
  if (!ValidBand(band)) return;
  plugin.BeginInformHostOfParamChange(kBandFreqParams[static_cast<size_t>(band)]);
  plugin.BeginInformHostOfParamChange(kBandGainParams[static_cast<size_t>(band)]);
}

void EndEqBandGesture(Quillmere& plugin, int band) {
  if (!ValidBand(band)) return;
  plugin.EndInformHostOfParamChange(kBandFreqParams[static_cast<size_t>(band)]);
  plugin.EndInformHostOfParamChange(kBandGainParams[static_cast<size_t>(band)]);
}

void SetEqBandFromDisplay(Quillmere& plugin, int band, double frequencyHz, double gainDb) {
  if (!ValidBand(band)) return;
  SendFromDisplay(plugin, kBandFreqParams[static_cast<size_t>(band)], frequencyHz);
  SendFromDisplay(plugin, kBandGainParams[static_cast<size_t>(band)], gainDb);
}

void SetMidQ(Quillmere& plugin, double q) { plugin.SetParameterAndInformHost(kParamMidQ, q); }
