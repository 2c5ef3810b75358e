/*
 * Runs audio through a plug-in instance block by block and measures what comes out. Render settles
 * the busses, sends the settings in a flush of their own, sets the instance up again, and then
 * processes on a second thread while the calling thread keeps the host's run loop going. Until
 * that thread is joined, it alone writes the samples and the counters of the report. Once Prepare
 * has succeeded, each way out deactivates the instance.
 */
#include "host/Renderer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "host/HostContext.h"
#include "host/PluginInstance.h"
#include "host/ProcessDriver.h"

namespace qmhost {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Success is judged by the busses the plug-in reports afterwards, not by what its calls return.
// Without a wanted output count, stereo is tried first and then the input's own count: a mono
// input asks for 1 in, 2 out, and after a refusal for 1 in, 1 out. A stereo input has no second
// try, since both requests would be the same.
bool NegotiateBusses(PluginInstance& instance, int inputChannels, int wantedOutput,
                     RenderReport& report, std::string& error) {
  // A DAW offers what it would like first; a surround layout the plug-in
  // should refuse comes before the real one, so a refusal is exercised too.
  const tresult probe = instance.SetBusArrangements(SpeakerArr::k51, SpeakerArr::k51);
  // The answer is only reported; the real layout is requested next either way.
  report.probe = std::string("6-6 ") + (probe == kResultTrue ? "accepted" : "refused");

  const SpeakerArrangement in = ArrangementForChannels(inputChannels);
  const int output = wantedOutput > 0 ? wantedOutput : 2;
  tresult result = instance.SetBusArrangements(in, ArrangementForChannels(output));
  if (result != kResultTrue && wantedOutput <= 0 && inputChannels != output) {
    result = instance.SetBusArrangements(in, ArrangementForChannels(inputChannels));
  }
  // Read back because a plug-in that refuses a request may keep a different layout, and the
  // channel counts below must match what it really runs.
  const SpeakerArrangement gotIn = instance.BusArrangement(kInput);
  const SpeakerArrangement gotOut = instance.BusArrangement(kOutput);
  report.arrangement = ArrangementName(gotIn, gotOut);
  if (ChannelCount(gotIn) != inputChannels) {
    error = "the plug-in refused a " + std::to_string(inputChannels) +
            "-channel input (its busses are " + report.arrangement + ")";
    return false;
  }
  if (wantedOutput > 0 && ChannelCount(gotOut) != wantedOutput) {
    error = "the plug-in refused " + std::to_string(wantedOutput) +
            " output channels (its busses are " + report.arrangement + ")";
    return false;
  }
  if (ChannelCount(gotOut) < 1) {
    error = "the plug-in offers no output channels";
    return false;
  }
  return true;
}

// The settings reach the processor in a parameter flush under a set-up one
// sample longer than the render's, then the render's own set-up follows: a
// plug-in that prepares itself in setupProcessing starts the render with the
// settings in place, not gliding or rebuilding into them.
bool SendSettingsBeforeSetUp(PluginInstance& instance, const ProcessConfig& config,
                             const std::vector<ParameterSetting>& settings, std::string& error) {
  // With a largest block of 512 this asks for 513, so the render's own set-up that follows is not
  // identical to this one.
  if (!instance.Prepare(config.sampleRate, config.maxBlock + 1, config.processMode,
                        config.sampleSize, error))
    return false;
  return FlushSettings(instance, config, settings, error);
}

} // namespace

bool FlushSettings(PluginInstance& instance, const ProcessConfig& config,
                   const std::vector<ParameterSetting>& settings, std::string& error) {
  ProcessDriver driver(instance.Processor(), config);
  for (const ParameterSetting& s : settings) {
    // In VST3 the controller and the processor hold parameter values separately, so the host has
    // to give each setting to both.
    instance.SetControllerValue(s.id, s.normalized);
    driver.InputChanges().Add(s.id, 0, s.normalized);
  }
  bool ok = instance.StartProcessing(error);
  if (ok && driver.Flush() != kResultOk) {
    error = "the plug-in refused the parameter flush";
    ok = false;
  }
  // These two calls also run after a failed start or flush, so the caller gets an inactive
  // instance either way and must prepare it again before processing.
  instance.StopProcessing();
  instance.Deactivate();
  return ok;
}

bool Render(PluginInstance& instance, HostContext& context, const AudioBuffer& input,
            const RenderOptions& options, AudioBuffer& output, RenderReport& report,
            std::string& error) {
  const int inputChannels = input.ChannelCount();
  if (inputChannels < 1 || inputChannels > 2) {
    error = "the input must be mono or stereo";
    return false;
  }
  const int maxBlock = options.blockSizes.empty() ? 0
                                                  : *std::max_element(options.blockSizes.begin(),
                                                                      options.blockSizes.end());
  // An empty list gives maxBlock 0 and stops at the first test, before min_element's result is
  // dereferenced. At least one size must be positive or the audio loop would never advance: 0,256
  // passes and 0,0 is refused.
  if (maxBlock < 1 || *std::min_element(options.blockSizes.begin(), options.blockSizes.end()) < 0) {
    error = "block sizes must be 0 or more, and one at least 1";
    return false;
  }
  if (!NegotiateBusses(instance, inputChannels, options.outputChannels, report, error))
    return false;

  ProcessConfig config;
  config.inputChannels = inputChannels;
  // Taken from the negotiated bus, because options.outputChannels may be 0.
  config.outputChannels = instance.BusChannels(kOutput);
  config.maxBlock = maxBlock;
  config.sampleRate = options.sampleRate > 0 ? options.sampleRate : input.sampleRate;
  config.processMode = options.processMode;
  config.sampleSize = options.sampleSize;
  config.tempo = options.tempo;
  config.timeSigNumerator = options.timeSigNumerator;
  config.timeSigDenominator = options.timeSigDenominator;

  if (!options.settings.empty() &&
      !SendSettingsBeforeSetUp(instance, config, options.settings, error))
    return false;
  // Needed with or without settings, since the flush above leaves the instance inactive.
  if (!instance.Prepare(config.sampleRate, maxBlock, config.processMode, config.sampleSize, error))
    return false;
  if (!options.stateAfterActivation.empty()) {
    if (!instance.LoadState(options.stateAfterActivation, error)) {
      instance.Deactivate();
      return false;
    }
    // The host's run loop keeps running meanwhile, as in a DAW between reload and play.
    const auto settled = std::chrono::steady_clock::now() +
                         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<double>(std::max(options.settleSeconds, 0.0)));
    // A settle time of 0 or less is already over here, so the loop body does not run.
    while (std::chrono::steady_clock::now() < settled)
      context.RunOnce(std::chrono::milliseconds(1));
  }
  // Asked only now because the tail may depend on the sample rate, the settings and the restored
  // state.
  const uint32 tail = instance.Processor()->getTailSamples();
  report.reportedTail = tail == kInfiniteTail ? -1 : static_cast<long long>(tail);
  const long long maxTail = static_cast<long long>(kMaxTailSeconds * config.sampleRate);
  // At 48000 Hz the limit is 1440000 frames: an endless tail is cut to that and a reported 24000
  // stays as it is. A tail given in seconds bypasses the limit, so 0.5 gives 24000 frames.
  const long long tailFrames =
      options.tailSeconds >= 0
          ? static_cast<long long>(std::llround(options.tailSeconds * config.sampleRate))
          : std::min<long long>(tail == kInfiniteTail ? maxTail : tail, maxTail);

  ProcessDriver driver(instance.Processor(), config);
  std::vector<AutomationPoint> automation = options.automation;
  // The audio loop walks the points with a single index and needs them in frame order. The stable
  // sort keeps points on the same frame in the order they were given.
  std::stable_sort(
      automation.begin(), automation.end(),
      [](const AutomationPoint& a, const AutomationPoint& b) { return a.frame < b.frame; });

  report.framesIn = input.FrameCount();
  report.framesOut = report.framesIn + tailFrames;
  output.sampleRate = config.sampleRate;
  // Sized before the thread starts, so the audio loop only writes by index and never grows the
  // buffer.
  output.Resize(config.outputChannels, report.framesOut);

  if (!instance.StartProcessing(error)) {
    instance.Deactivate();
    return false;
  }

  std::atomic<bool> done{false};
  const auto started = std::chrono::steady_clock::now();
  // The lambda captures this function's locals by reference, so the thread must be joined before
  // any return.
  std::thread audio([&] {
    std::size_t nextPoint = 0;
    std::size_t nextSize = 0;
    std::size_t modeRun = 0;
    long long callsInRun = 0;
    long long position = 0;
    while (position < report.framesOut) {
      if (!options.callModes.empty()) {
        // With runs of 2 offline and 1 real-time call, the calls state offline, offline,
        // real-time, then offline again.
        if (callsInRun >= options.callModes[modeRun].calls) {
          modeRun = (modeRun + 1) % options.callModes.size();
          callsInRun = 0;
        }
        driver.SetCallProcessMode(options.callModes[modeRun].mode);
        ++callsInRun;
      }
      const int size = options.blockSizes[nextSize];
      nextSize = (nextSize + 1) % options.blockSizes.size();
      // The last block is cut to what is left: 1000 frames in blocks of 512 become 512 and 488. A
      // size of 0 stays an empty call.
      const int n = static_cast<int>(std::min<long long>(size, report.framesOut - position));
      for (int c = 0; c < inputChannels; ++c) {
        float* in = driver.Input(c);
        for (int i = 0; i < n; ++i) {
          const long long frame = position + i;
          // Past the end of the input the plug-in gets silence, which lets its tail ring out.
          in[i] = frame < report.framesIn
                      ? input.channels[static_cast<std::size_t>(c)][static_cast<std::size_t>(frame)]
                      : 0.0f;
        }
      }
      // Takes the points that fall inside this block; with position 512 and a 512-frame block, a
      // point on frame 600 goes out at offset 88. An empty call still takes points lying exactly
      // on its position, at offset 0. Points at or beyond framesOut are not sent.
      while (nextPoint < automation.size() &&
             automation[nextPoint].frame < position + std::max(n, 1)) {
        const AutomationPoint& p = automation[nextPoint++];
        driver.InputChanges().Add(
            p.id, static_cast<int32>(std::max<long long>(0, p.frame - position)), p.normalized);
      }
      // A failed call is counted and the loop goes on, so the final error can tell how many calls
      // failed.
      if (driver.Process(n) != kResultOk) ++report.processFailures;
      ++report.processCalls;
      for (int c = 0; c < config.outputChannels; ++c) {
        const float* out = driver.Output(c);
        auto& dest = output.channels[static_cast<std::size_t>(c)];
        for (int i = 0; i < n; ++i) {
          const float v = out[i];
          // Non-finite samples stay out of the peak, which they would spoil, but are still copied
          // to the output as produced.
          if (!std::isfinite(v)) {
            ++report.nonFinite;
          } else {
            report.peak = std::max(report.peak, std::fabs(v));
          }
          dest[static_cast<std::size_t>(position + i)] = v;
        }
      }
      position += n;
      if (options.pace) {
        // The due time is counted from the start, not from the previous block, so sleeping errors
        // do not add up. After 480 frames at 48000 Hz it is 10 ms after the start.
        const auto due = started + std::chrono::duration<double>(static_cast<double>(position) /
                                                                 config.sampleRate);
        std::this_thread::sleep_until(due);
      }
    }
    // Set last, because it ends the run loop on the calling thread.
    done = true;
  });
  while (!done) context.RunOnce(std::chrono::milliseconds(5));
  audio.join();
  report.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  // The audio thread has been joined, so no process call can overlap the stop.
  instance.StopProcessing();
  instance.Deactivate();
  if (report.processFailures > 0) {
    error = "process failed in " + std::to_string(report.processFailures) + " of " +
            std::to_string(report.processCalls) + " calls";
    return false;
  }
  return true;
}

} // namespace qmhost
