#pragma once
#include <cstdint>
#include <vector>

#include "engine/BrokenSample.h"

// Keeps broken audio away from the host: each block's input is captured before
// any output is written, and an output holding a broken sample (a non-number or
// beyond +60 dBFS, IsSoundSample) is replaced by that input. Plain C++ so it can be
// driven without the framework. Everything but the sizing runs on the audio thread
// and never allocates.

struct OutputGuard {
  bool enabled = false; // set once by the plug-in's constructor
  std::vector<double>
      buffer; // channelCapacity x frameCapacity; channel c starts at c x frameCapacity
  int32_t frameCapacity = 0;
  int32_t channelCapacity = 0;
  int32_t capturedChannels = 0; // 0: nothing usable was captured for this block
  int32_t capturedFrames = 0;
  // Per channel (channelCapacity of them): the block's own input when it was
  // left where it lies (GuardNoteInput), else null for the copy in buffer.
  std::vector<const double*> sources;
};

// True unless TALLOWMOOR_OUTPUT_GUARD is set to exactly "off". Reads the
// environment: call it once, from the plug-in's constructor.
bool OutputGuardEnabledFromEnvironment();

// Resizes the capture for the prepared block size and input channel count when
// either changed, dropping any capture. [host thread, while no block runs] allocates.
void GuardSizeCapture(OutputGuard& guard, int32_t frames, int32_t channels);

// Copies the block's input aside; a block longer than the capture is not captured.
void GuardCaptureInput(OutputGuard& guard, const double* const* inputs, int32_t nIn,
                       int32_t nFrames) noexcept;

// The same for a block whose outputs are known: where no input channel shares
// memory with an output channel the input lasts the whole block, and only where
// it lies is kept; otherwise it is copied as GuardCaptureInput does.
void GuardNoteInput(OutputGuard& guard, const double* const* inputs, int32_t nIn,
                    const double* const* outputs, int32_t nOut, int32_t nFrames) noexcept;

// True when every sample of every channel is sound (within +60 dBFS).
bool OutputIsFinite(const double* const* outputs, int32_t nOut, int32_t nFrames) noexcept;

// Overwrites every output channel with its captured input (mono input feeds
// every channel), broken captured samples as 0; silence when this block was not captured.
void GuardRestoreOutput(const OutputGuard& guard, double* const* outputs, int32_t nOut,
                        int32_t nFrames) noexcept;

// The plug-in's own bypass: input channels to their outputs, further outputs
// copy output 0 (silence when there is no input).
void CopyInputToOutput(const double* const* inputs, int32_t nIn, double* const* outputs,
                       int32_t nOut, int32_t nFrames) noexcept;
