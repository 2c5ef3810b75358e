#pragma once
// Byte chunks for state and presets: a growable little-endian byte block with
// typed appends and position-based reads.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace iplug {

class IByteChunk {
public:
  // Appends the bytes of *pVal. Returns the new size, or 0 when the chunk could
  // not grow (nothing is appended then).
  template <class T>
  int Put(const T* pVal) {
    static_assert(std::is_trivially_copyable_v<T>);
    return PutBytes(pVal, static_cast<int>(sizeof(T)));
  }

  // Reads sizeof(T) bytes at startPos into *pDst. Returns the position after
  // them, or -1 (leaving *pDst alone) when they do not lie wholly within the
  // chunk or startPos is already -1, so that a failed read fails every later one.
  template <class T>
  int Get(T* pDst, int startPos) const {
    static_assert(std::is_trivially_copyable_v<T>);
    return GetBytes(pDst, static_cast<int>(sizeof(T)), startPos);
  }

  int PutBytes(const void* pSrc, int nBytes);
  int GetBytes(void* pDst, int nBytes, int startPos) const;

  // A string as a 32-bit length and that many bytes, no terminator.
  int PutStr(const char* str);
  int PutStr(const std::string& str);
  // Reads a string written by PutStr. A length of 0 or less gives the empty
  // string; bytes that run past the end leave str empty and return -1.
  int GetStr(std::string& str, int startPos) const;

  // Appends the whole of another chunk.
  int PutChunk(const IByteChunk* pRHS);

  void Clear() { mBytes.clear(); }
  int Size() const { return static_cast<int>(mBytes.size()); }
  // Returns the new size, or the old one when it could not grow.
  int Resize(int newSize);
  uint8_t* GetData() { return mBytes.data(); }
  const uint8_t* GetData() const { return mBytes.data(); }
  bool IsEqual(const IByteChunk& other) const { return mBytes == other.mBytes; }

private:
  std::vector<uint8_t> mBytes;
};

static_assert(std::endian::native == std::endian::little, "chunks are stored little-endian");

} // namespace iplug
