#pragma once
#include <cstdint>
#include <vector>

#include "pluginterfaces/base/ibstream.h"

namespace qmhost {

// IBStream over a byte vector, what the host hands to getState and setState.
// Host-owned. Seeking past the end is allowed (like a file); reading there
// gives nothing, writing there fills the gap with zeros.
class ByteStream : public Steinberg::IBStream, public Steinberg::ISizeableStream {
public:
  ByteStream() = default;
  explicit ByteStream(std::vector<std::uint8_t> bytes) : mBytes(std::move(bytes)) {}

  const std::vector<std::uint8_t>& Bytes() const { return mBytes; }
  std::int64_t Position() const { return mPosition; }
  void Rewind() { mPosition = 0; }

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

  Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes,
                                     Steinberg::int32* numBytesRead) override;
  Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes,
                                      Steinberg::int32* numBytesWritten) override;
  Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode,
                                     Steinberg::int64* result) override;
  Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override;

  Steinberg::tresult PLUGIN_API getStreamSize(Steinberg::int64& size) override;
  Steinberg::tresult PLUGIN_API setStreamSize(Steinberg::int64 size) override;

private:
  std::vector<std::uint8_t> mBytes;
  std::int64_t mPosition = 0;
};

} // namespace qmhost
