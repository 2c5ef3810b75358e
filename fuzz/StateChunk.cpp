// State bytes come from host projects and preset files: the chunk reader must
// take any bytes, from any start position, without reading past the end.
// fuzz-sources: plugin/StateChunk.cpp framework/IPlugStructs.cpp
#include "plugin/StateChunk.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  iplug::IByteChunk chunk;
  chunk.PutBytes(data, static_cast<int>(size));

  // Start where the bytes are, and behind the magic so the header rules run.
  iplug::IByteChunk behindMagic;
  behindMagic.Put(&kStateChunkMagic);
  behindMagic.PutChunk(&chunk);

  for (const iplug::IByteChunk* candidate : {&chunk, &behindMagic}) {
    for (int start : {0, 4, -1}) {
      StateChunkContents contents;
      const EStateChunkRead result = ReadStateChunk(*candidate, start, contents);
      if (result == EStateChunkRead::kComplete &&
          (contents.end < start || contents.end > candidate->Size()))
        std::abort();
      if (result != EStateChunkRead::kComplete && contents.end != -1) std::abort();
      if (contents.valuesRead > kStateChunkValueSlots || contents.name.size() > size) std::abort();
      if (contents.name.find('\0') != std::string::npos) std::abort();
    }
  }
  return 0;
}
