#include "plugin/StateChunk.h"

using iplug::IByteChunk;

namespace {

bool PutInt(IByteChunk& chunk, int32_t value) { return chunk.Put(&value) > 0; }

} // namespace

bool WriteStateChunk(IByteChunk& chunk, const StateChunkFields& fields) {
  const std::string_view name = fields.name.substr(0, fields.name.find('\0'));
  bool grew = PutInt(chunk, kStateChunkMagic) && PutInt(chunk, kStateChunkVersion) &&
              PutInt(chunk, fields.accent) && PutInt(chunk, fields.width) &&
              PutInt(chunk, fields.height) && chunk.PutStr(std::string(name)) > 0 &&
              PutInt(chunk, fields.modified ? 1 : 0) && PutInt(chunk, fields.factory ? 1 : 0) &&
              PutInt(chunk, static_cast<int32_t>(fields.values.size()));
  for (std::size_t i = 0; grew && i < fields.values.size(); ++i) {
    const double value = fields.values[i];
    grew = chunk.Put(&value) > 0;
  }
  return grew && PutInt(chunk, fields.hostBypass ? 1 : 0);
}

EStateChunkRead ReadStateChunk(const IByteChunk& chunk, int startPos,
                               StateChunkContents& contents) {
  contents = StateChunkContents{};
  int32_t magic = 0;
  if (startPos < 0 || chunk.Get(&magic, startPos) < 0 || magic != kStateChunkMagic)
    return EStateChunkRead::kNotStateChunk;

  // Each Get leaves its target alone and returns -1 when the field does not fit,
  // and every read after a failed one fails too.
  int32_t version = 0;
  int32_t modified = 0;
  int32_t factory = 0;
  int32_t count = 0;
  int pos = startPos + 4;
  pos = chunk.Get(&version, pos);
  pos = chunk.Get(&contents.accent, pos);
  pos = chunk.Get(&contents.width, pos);
  pos = chunk.Get(&contents.height, pos);
  pos = chunk.GetStr(contents.name, pos);
  pos = chunk.Get(&modified, pos);
  pos = chunk.Get(&factory, pos);
  pos = chunk.Get(&count, pos);
  if (pos < 0 || count < 0) {
    contents = StateChunkContents{};
    return EStateChunkRead::kNotStateChunk;
  }

  if (const std::size_t nul = contents.name.find('\0'); nul != std::string::npos)
    contents.name.resize(nul);
  contents.modified = modified != 0;
  contents.factory = factory != 0;
  contents.valueCount = count;

  // Every value read moves on by eight bytes, so a huge count stops at the end.
  for (int32_t i = 0; i < count; ++i) {
    double value = 0.0;
    pos = chunk.Get(&value, pos);
    if (pos < 0) return EStateChunkRead::kValuesEndEarly;
    if (i < kStateChunkValueSlots) {
      contents.values[static_cast<std::size_t>(i)] = value;
      contents.valuesRead = i + 1;
    }
  }
  contents.end = pos;
  return EStateChunkRead::kComplete;
}
