#include "framework/IPlugStructs.h"

#include <climits>
#include <new>

namespace iplug {

int IByteChunk::PutBytes(const void* pSrc, int nBytes) {
  if (nBytes < 0 || (nBytes > 0 && !pSrc)) return 0;
  const int oldSize = Size();
  if (nBytes > INT_MAX - oldSize) return 0;
  try {
    const auto* bytes = static_cast<const uint8_t*>(pSrc);
    mBytes.insert(mBytes.end(), bytes, bytes + nBytes);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return Size();
}

int IByteChunk::GetBytes(void* pDst, int nBytes, int startPos) const {
  if (startPos < 0 || nBytes < 0 || !pDst) return -1;
  if (startPos > Size() || nBytes > Size() - startPos) return -1;
  if (nBytes > 0) std::memcpy(pDst, mBytes.data() + startPos, static_cast<size_t>(nBytes));
  return startPos + nBytes;
}

int IByteChunk::PutStr(const char* str) { return PutStr(std::string(str ? str : "")); }

int IByteChunk::PutStr(const std::string& str) {
  if (str.size() > static_cast<size_t>(INT_MAX - 4)) return 0;
  const int32_t length = static_cast<int32_t>(str.size());
  const int oldSize = Size();
  if (Put(&length) == 0) return 0;
  if (length > 0 && PutBytes(str.data(), length) == 0) {
    Resize(oldSize);
    return 0;
  }
  return Size();
}

int IByteChunk::GetStr(std::string& str, int startPos) const {
  int32_t length = 0;
  const int pos = Get(&length, startPos);
  if (pos < 0) return -1;
  if (length <= 0) {
    str.clear();
    return pos;
  }
  if (length > Size() - pos) {
    str.clear();
    return -1;
  }
  str.assign(reinterpret_cast<const char*>(mBytes.data() + pos), static_cast<size_t>(length));
  return pos + length;
}

int IByteChunk::PutChunk(const IByteChunk* pRHS) {
  if (!pRHS) return Size();
  if (pRHS == this) {
    const std::vector<uint8_t> copy = mBytes;
    return PutBytes(copy.data(), static_cast<int>(copy.size()));
  }
  return PutBytes(pRHS->GetData(), pRHS->Size());
}

int IByteChunk::Resize(int newSize) {
  if (newSize < 0) newSize = 0;
  try {
    mBytes.resize(static_cast<size_t>(newSize), 0);
  } catch (const std::bad_alloc&) {}
  return Size();
}

} // namespace iplug
