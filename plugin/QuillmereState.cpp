// The state the host stores. For now the framework's format: every parameter as a double.
#include "plugin/Quillmere.h"

bool Quillmere::SerializeState(iplug::IByteChunk& chunk) const { return SerializeParams(chunk); }

int Quillmere::UnserializeState(const iplug::IByteChunk& chunk, int startPos) {
  return UnserializeParams(chunk, startPos);
}
