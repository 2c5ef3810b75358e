// Fuzzes the strict JSON reader and the quoter: no input may crash or hang them, and any
// byte string quoted and read back must come back unchanged.
// fuzz-sources: updates/JsonReader.cpp
#include "updates/JsonReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using tallowmoor::updates::JsonQuote;
using tallowmoor::updates::JsonReader;
using tallowmoor::updates::JsonType;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (const auto value = JsonReader::Parse(text)) (void)value->Find("quillmere");
  const auto quoted = JsonReader::Parse(JsonQuote(text));
  if (!quoted || quoted->type != JsonType::kString || quoted->string != text) std::abort();
  return 0;
}
