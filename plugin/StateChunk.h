#pragma once
// The plug-in's state chunk as bytes: the little-endian layout written into host
// projects and preset files, and a reader that checks every field against the
// chunk's end before it trusts it. The plug-in class applies what is read.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "framework/IPlugStructs.h"

// "QMS1" with its first character most significant, stored little-endian, so a
// chunk's first bytes are 1, S, M, Q.
inline constexpr int32_t kStateChunkMagic = ('Q' << 24) | ('M' << 16) | ('S' << 8) | '1';
inline constexpr int32_t kStateChunkVersion = 1;
// The plug-in's parameter count: the values a chunk sets; further ones are dropped.
inline constexpr int kStateChunkValueSlots = 20;
// magic, version, accent, width, height, name length, modified, factory, count
inline constexpr int kStateChunkHeaderBytes = 36;

// What the writer puts into a chunk, field by field.
struct StateChunkFields {
  int32_t accent = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::string_view name; // written up to its first NUL byte
  bool modified = false;
  bool factory = false;
  std::span<const double> values; // plain values in parameter order
  bool hostBypass = false;
};

// Appends one chunk. False when the chunk could not grow; what was appended up
// to there stays. [host's main thread or user-interface thread] allocates
bool WriteStateChunk(iplug::IByteChunk& chunk, const StateChunkFields& fields);

enum class EStateChunkRead {
  kNotStateChunk, // no magic, or the header ends before a usable value count: not ours
  kValuesEndEarly,
  kComplete
};

// What the reader found; all defaults unless the chunk is ours.
struct StateChunkContents {
  int32_t accent = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::string name; // up to its first NUL byte
  bool modified = false;
  bool factory = false;
  int32_t valueCount = 0;
  std::array<double, kStateChunkValueSlots> values{};
  int valuesRead = 0; // leading entries of values that came from the chunk
  int end = -1;       // position after the last value; -1 unless complete
};

// Reads one chunk beginning at startPos. Never reads past the chunk's end and
// sizes nothing by a field it has not checked against the bytes that remain.
// [host's main thread or user-interface thread] allocates (the name)
EStateChunkRead ReadStateChunk(const iplug::IByteChunk& chunk, int startPos,
                               StateChunkContents& contents);
