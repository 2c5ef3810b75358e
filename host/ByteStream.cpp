#include "host/ByteStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace qmhost {

using namespace Steinberg;

namespace {
// State of a plug-in larger than this is refused rather than grown into.
constexpr std::int64_t kMaxSize = std::numeric_limits<int32>::max();
} // namespace

tresult PLUGIN_API ByteStream::queryInterface(const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument;
  if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) ||
      FUnknownPrivate::iidEqual(iid, IBStream::iid)) {
    *obj = static_cast<IBStream*>(this);
    return kResultOk;
  }
  if (FUnknownPrivate::iidEqual(iid, ISizeableStream::iid)) {
    *obj = static_cast<ISizeableStream*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

tresult PLUGIN_API ByteStream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
  if (numBytesRead) *numBytesRead = 0;
  if (numBytes < 0 || (!buffer && numBytes > 0)) return kInvalidArgument;
  const std::int64_t size = static_cast<std::int64_t>(mBytes.size());
  const std::int64_t available = std::max<std::int64_t>(0, size - mPosition);
  const auto count = static_cast<int32>(std::min<std::int64_t>(numBytes, available));
  if (count > 0) std::memcpy(buffer, mBytes.data() + mPosition, static_cast<std::size_t>(count));
  mPosition += count;
  if (numBytesRead) *numBytesRead = count;
  return kResultOk;
}

tresult PLUGIN_API ByteStream::write(void* buffer, int32 numBytes, int32* numBytesWritten) {
  if (numBytesWritten) *numBytesWritten = 0;
  if (numBytes < 0 || (!buffer && numBytes > 0)) return kInvalidArgument;
  const std::int64_t end = mPosition + numBytes;
  if (end > kMaxSize) return kOutOfMemory;
  if (end > static_cast<std::int64_t>(mBytes.size())) mBytes.resize(static_cast<std::size_t>(end));
  if (numBytes > 0)
    std::memcpy(mBytes.data() + mPosition, buffer, static_cast<std::size_t>(numBytes));
  mPosition = end;
  if (numBytesWritten) *numBytesWritten = numBytes;
  return kResultOk;
}

tresult PLUGIN_API ByteStream::seek(int64 pos, int32 mode, int64* result) {
  std::int64_t base = 0;
  switch (mode) {
    case kIBSeekSet:
      base = 0;
      break;
    case kIBSeekCur:
      base = mPosition;
      break;
    case kIBSeekEnd:
      base = static_cast<std::int64_t>(mBytes.size());
      break;
    default:
      return kInvalidArgument;
  }
  const std::int64_t target = base + pos;
  if (target < 0 || target > kMaxSize) return kInvalidArgument;
  mPosition = target;
  if (result) *result = mPosition;
  return kResultOk;
}

tresult PLUGIN_API ByteStream::tell(int64* pos) {
  if (!pos) return kInvalidArgument;
  *pos = mPosition;
  return kResultOk;
}

tresult PLUGIN_API ByteStream::getStreamSize(int64& size) {
  size = static_cast<int64>(mBytes.size());
  return kResultOk;
}

tresult PLUGIN_API ByteStream::setStreamSize(int64 size) {
  if (size < 0 || size > kMaxSize) return kInvalidArgument;
  mBytes.resize(static_cast<std::size_t>(size));
  return kResultOk;
}

} // namespace qmhost
