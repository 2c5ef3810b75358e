#pragma once
// What a plug-in tells the framework about itself when it is constructed.

#include <cstdint>

namespace iplug {

enum EIPlugPluginType { kEffect = 0, kInstrument = 1, kMIDIEffect = 2 };

// A four-character code read as a 32-bit number, first character most significant.
constexpr uint32_t FourCC(const char (&code)[5]) {
  return (static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
         (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
         static_cast<uint32_t>(static_cast<unsigned char>(code[3]));
}

struct Config {
  int nParams = 0;
  int nPresets = 0;
  // Accepted channel configurations, "in-out" pairs separated by spaces ("1-1 2-2").
  const char* channelIOStr = "2-2";
  const char* pluginName = "";
  const char* productName = "";
  const char* mfrName = "";
  // Major number in the upper 16 bits, minor and patch numbers in one byte each.
  int vendorVersion = 0;
  uint32_t uniqueID = 0;
  uint32_t mfrID = 0;
  int latency = 0;
  bool plugDoesMidiIn = false;
  bool plugDoesMidiOut = false;
  bool plugDoesMPE = false;
  bool plugDoesChunks = false;
  int plugType = kEffect;
  bool plugHasUI = false;
  int plugWidth = 0;
  int plugHeight = 0;
  int plugMinWidth = 0;
  int plugMinHeight = 0;
  int plugMaxWidth = 0;
  int plugMaxHeight = 0;
  bool plugHostResize = false;
  const char* bundleID = "";
  const char* appGroupID = "";
};

// Per-instance data the framework's instance factory hands to the constructor.
struct InstanceInfo {};

} // namespace iplug
