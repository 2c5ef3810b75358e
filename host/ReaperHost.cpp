#include "host/ReaperHost.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace qmhost {

using namespace Steinberg;

namespace {

// A "track" handed to the plug-in is a pointer to the stand-in's record; the
// API functions check the keys and answer from it.
const ReaperStandIn::Answer* AsAnswer(void* track) {
  return static_cast<const ReaperStandIn::Answer*>(track);
}

bool GetSetMediaTrackInfo_String(void* track, const char* key, char* value, bool setNewValue) {
  if (!track || !key || !value || setNewValue || AsAnswer(track)->quirks.nameCallFails)
    return false;
  if (std::strcmp(key, "P_NAME") != 0) return false;
  // REAPER writes at most the buffer its callers usually give for names.
  constexpr std::size_t kNameBuffer = 512;
  const std::string& name = AsAnswer(track)->track.name;
  const std::size_t count = std::min(name.size(), kNameBuffer - 1);
  std::memcpy(value, name.data(), count);
  value[count] = 0;
  return true;
}

double GetMediaTrackInfo_Value(void* track, const char* key) {
  if (!track || !key) return 0.0;
  const ReaperTrack* t = &AsAnswer(track)->track;
  if (std::strcmp(key, "IP_TRACKNUMBER") == 0) return t->number;
  if (std::strcmp(key, "I_CUSTOMCOLOR") == 0) {
    const std::optional<double>& own = AsAnswer(track)->quirks.customColourValue;
    if (own) return *own;
    // Bit 24 marks a track with its own colour.
    return t->colour < 0 ? 0.0
                         : static_cast<double>(ReaperStandIn::ColorToNative(t->colour) | 0x1000000);
  }
  return 0.0;
}

void ColorFromNative(int native, int* r, int* g, int* b) {
  if (r) *r = native & 0xFF;
  if (g) *g = (native >> 8) & 0xFF;
  if (b) *b = (native >> 16) & 0xFF;
}

} // namespace

ReaperStandIn::ReaperStandIn(ReaperTrack track) : mAnswer{std::move(track), {}} {}

tresult PLUGIN_API ReaperStandIn::queryInterface(const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument;
  if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) ||
      FUnknownPrivate::iidEqual(iid, IReaperHostApplication::iid)) {
    addRef();
    *obj = static_cast<IReaperHostApplication*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

uint32 PLUGIN_API ReaperStandIn::addRef() { return ++mRefs; }
uint32 PLUGIN_API ReaperStandIn::release() { return --mRefs; }

void* PLUGIN_API ReaperStandIn::getReaperApi(FIDString funcname) {
  ++mApiLookups;
  if (!funcname) return nullptr;
  {
    std::lock_guard lock(mMutex);
    mRequested.emplace_back(funcname);
  }
  if (std::strcmp(funcname, "GetSetMediaTrackInfo_String") == 0)
    return reinterpret_cast<void*>(&GetSetMediaTrackInfo_String);
  if (std::strcmp(funcname, "GetMediaTrackInfo_Value") == 0)
    return reinterpret_cast<void*>(&GetMediaTrackInfo_Value);
  if (std::strcmp(funcname, "ColorFromNative") == 0)
    return reinterpret_cast<void*>(&ColorFromNative);
  return nullptr;
}

void* PLUGIN_API ReaperStandIn::getReaperParent(uint32 w) {
  ++mParentLookups;
  return w == 1 ? &mAnswer : nullptr;
}

std::vector<std::string> ReaperStandIn::RequestedApis() const {
  std::lock_guard lock(mMutex);
  return mRequested;
}

void* PLUGIN_API ReaperStandIn::reaperExtended(uint32, void*, void*, void*) { return nullptr; }

int ReaperStandIn::ColorToNative(int rgb) {
  const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return r | (g << 8) | (b << 16);
}

bool ParseReaperTrack(const std::string& text, ReaperTrack& track) {
  // The name may itself hold colons: number and colour are the last two fields.
  const auto last = text.rfind(':');
  if (last == std::string::npos || last == 0) return false;
  const auto middle = text.rfind(':', last - 1);
  if (middle == std::string::npos) return false;
  ReaperTrack parsed;
  parsed.name = text.substr(0, middle);
  const std::string number = text.substr(middle + 1, last - middle - 1);
  const std::string colour = text.substr(last + 1);
  char* end = nullptr;
  const long n = std::strtol(number.c_str(), &end, 10);
  if (number.empty() || *end != 0) return false;
  parsed.number = static_cast<int>(n);
  if (colour == "none") {
    parsed.colour = -1;
  } else {
    std::string hex = colour;
    if (!hex.empty() && hex[0] == '#') hex.erase(0, 1);
    const unsigned long c = std::strtoul(hex.c_str(), &end, 16);
    if (hex.size() != 6 || *end != 0) return false;
    parsed.colour = static_cast<int>(c);
  }
  track = parsed;
  return true;
}

} // namespace qmhost
