// The audio path. Until the reverb chain is in place the input passes through dry.
#include "plugin/Quillmere.h"

void Quillmere::ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) {
  CopyInputToOutput(inputs, NChannelsConnected(iplug::kInput), outputs, NChannelsConnected(iplug::kOutput),
                    nFrames);
}

void Quillmere::OnReset() {}

void Quillmere::OnParamChange(int paramIdx) { (void)paramIdx; }
