// Periodic housekeeping on the user-interface thread, every 20 ms whether or not
// the editor is open. Whatever other code asks of the editor through flags
// (restyle, new preset baseline, queued save) takes effect here.
#include "plugin/Quillmere.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "framework/graphics/IBasicControls.h"
#include "framework/graphics/IGraphics.h"

using iplug::IGraphics;

namespace {

constexpr int kTitleControlTag = 0;
constexpr int kStatusControlTag = 1;
constexpr int kReaperNameBytes = 512;
constexpr std::size_t kTitleMaxChars = 560; // "#number: " and a full REAPER name
constexpr std::size_t kNumberTitleMaxChars = 32;
// Relative change of a parameter that counts as a modification of the preset.
constexpr double kModifiedTolerance = 0.000001;

// A REAPER double as an int, truncated; a value no int holds gives 0.
int TruncatedToInt(double value) {
  if (!(std::fabs(value) < 2147483647.0)) return 0;
  return static_cast<int>(value);
}

std::string Formatted(std::size_t maxChars, const char* format, auto... args) {
  char buffer[kTitleMaxChars + 1];
  std::snprintf(buffer, std::min(maxChars, kTitleMaxChars) + 1, format, args...);
  return buffer;
}

void SetControlText(IGraphics& ui, int tag, const char* text) {
  if (auto* control = dynamic_cast<iplug::igraphics::ITextControl*>(ui.GetControlWithTag(tag)))
    control->SetStr(text);
}

} // namespace

void Quillmere::OnIdle() {
  IGraphics* ui = GetUI();
  if (ui) mScreenScale = ui->GetPlatformWindowScale();

  MediaTrack* track = ReaperTrack();

  if (mAccentScheme.load() == kAccentDawColor) {
    const int colour = ReadTrackColour(track);
    if (colour != mLastTrackColour) {
      mLastTrackColour = colour;
      mRestyleRequested.store(true);
    }
  }

  // A request made while the editor was closed is dropped: the next editor is
  // built with the current accent anyway.
  if (mRestyleRequested.exchange(false) && ui) {
    ui->RemoveAllControls();
    if (mLayoutFunc) mLayoutFunc(ui);
    SendCurrentParamValuesFromDelegate();
    ui->SetAllControlsDirty();
  }

  SyncEditorToParameters();

  std::string title;
  bool titleFromReaper = false;
  if (track && mGetSetMediaTrackInfo_String && mGetMediaTrackInfo_Value) {
    char name[kReaperNameBytes] = {};
    if (mGetSetMediaTrackInfo_String(track, "P_NAME", name, false)) {
      const std::string trackName(name, strnlen(name, sizeof name));
      const int number = TruncatedToInt(mGetMediaTrackInfo_Value(track, "IP_TRACKNUMBER"));
      title = trackName.empty() ? Formatted(kNumberTitleMaxChars, "#%d", number)
                                : Formatted(kTitleMaxChars, "#%d: %s", number, trackName.c_str());
      titleFromReaper = true;
    }
  }
  if (!titleFromReaper) {
    const iplug::ChannelContextInfo channel = GetChannelContext();
    if (!channel.name.empty())
      title = Formatted(kTitleMaxChars, "#%" PRId64 ": %s", static_cast<int64_t>(channel.index),
                        channel.name.c_str());
  }
  if (title != mTrackTitle) {
    mTrackTitle = title;
    if (ui)
      SetControlText(*ui, kTitleControlTag,
                     mTrackTitle.empty() ? "QUILLMERE" : mTrackTitle.c_str());
  }

  // Taken out first, so a later tick never starts the same save again.
  if (mPendingPresetSave) {
    const std::string name = std::move(*mPendingPresetSave);
    mPendingPresetSave.reset();
    TrySavePreset(name, true);
  }

  if (mTakePresetBaseline.exchange(false)) {
    mPresetBaseline = GetParameterValues();
    mPresetModified = mPresetModifiedCarry;
    mPresetModifiedCarry = false;
  } else if (!mPresetModified && !CurrentPresetName().empty()) {
    const std::vector<double> current = GetParameterValues();
    if (!mPresetBaseline.empty() && mPresetBaseline.size() == current.size()) {
      for (std::size_t i = 0; i < current.size(); ++i) {
        const double tolerance = std::max(std::fabs(current[i]), 1.0) * kModifiedTolerance;
        if (std::fabs(current[i] - mPresetBaseline[i]) > tolerance) {
          mPresetModified = true;
          // The preset bar shows the modified mark at once.
          if (ui) ui->SetAllControlsDirty();
          break;
        }
      }
    }
  }

  if (ui) {
    const std::string status = std::string(GetPluginName()) + " " + GetPluginVersionStr() +
                               " \xC2\xB7 " + std::to_string(GetLatency()) + " samples latency";
    if (status != mStatusText) {
      if (auto* control = dynamic_cast<iplug::igraphics::ITextControl*>(
              ui->GetControlWithTag(kStatusControlTag))) {
        control->SetStr(status.c_str());
        mStatusText = status;
      }
    }
  }
}

MediaTrack* Quillmere::ReaperTrack() const {
  return mReaperHost ? static_cast<MediaTrack*>(mReaperHost->getReaperParent(1)) : nullptr;
}

int Quillmere::ReadTrackColour(MediaTrack* reaperTrack) const {
  constexpr int kReaperOwnColourBit = 0x1000000; // I_CUSTOMCOLOR: the track has its own colour
  if (reaperTrack && mGetMediaTrackInfo_Value && mColorFromNative) {
    const int native = TruncatedToInt(mGetMediaTrackInfo_Value(reaperTrack, "I_CUSTOMCOLOR"));
    if (native & kReaperOwnColourBit) {
      int red = 0, green = 0, blue = 0;
      mColorFromNative(native & 0xFFFFFF, &red, &green, &blue);
      auto byte = [](int value) { return std::clamp(value, 0, 255); };
      return byte(red) * 65536 + byte(green) * 256 + byte(blue);
    }
  }
  const uint32_t argb = GetChannelContext().colour;
  return argb != 0 && (argb >> 24) != 0 ? static_cast<int>(argb & 0xFFFFFF) : -1;
}
