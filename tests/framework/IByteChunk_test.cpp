/*
 * Checks a growing byte buffer that appends values and reads them back at positions the caller
 * keeps. Each read returns the position after it, or -1 on failure, so reads chain by passing the
 * result on.
 */
#include "framework/IPlugStructs.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

using iplug::IByteChunk;

TEST(IByteChunk, TypedValuesRoundTripLittleEndian) {
  IByteChunk chunk;
  const int32_t magic = 0x514D5331; // "QMS1"
  const double value = -2.5;
  EXPECT_EQ(chunk.Put(&magic), 4);
  // `Put` returns the total size so far: 4 bytes, then 8 more.
  EXPECT_EQ(chunk.Put(&value), 12);
  const uint8_t expected[4] = {'1', 'S', 'M', 'Q'};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(chunk.GetData()[i], expected[i]);
  int32_t readMagic = 0;
  double readValue = 0.0;
  int pos = chunk.Get(&readMagic, 0);
  pos = chunk.Get(&readValue, pos);
  EXPECT_EQ(pos, 12);
  EXPECT_EQ(readMagic, magic);
  EXPECT_EQ(readValue, value);
}

TEST(IByteChunk, ReadPastTheEndFailsAndStaysFailed) {
  IByteChunk chunk;
  const int16_t shortValue = 7;
  chunk.Put(&shortValue);
  int32_t out = 99;
  EXPECT_EQ(chunk.Get(&out, 0), -1);
  EXPECT_EQ(out, 99) << "a failed read leaves the target alone";
  // A failed read's -1 passed on as a position fails again, which keeps a chain failed. The chunk
  // itself stays readable, as the next read shows.
  EXPECT_EQ(chunk.Get(&out, -1), -1);
  int16_t small = 0;
  EXPECT_EQ(chunk.Get(&small, 0), 2);
  EXPECT_EQ(chunk.Get(&small, 2), -1);
  EXPECT_EQ(chunk.Get(&small, 3), -1);
}

TEST(IByteChunk, StringsCarryTheirLength) {
  IByteChunk chunk;
  chunk.PutStr("Warm Hall");
  chunk.PutStr("");
  // Each string has a 4-byte length before its text, even when empty.
  EXPECT_EQ(chunk.Size(), 4 + 9 + 4);
  std::string a = "x", b = "y";
  int pos = chunk.GetStr(a, 0);
  pos = chunk.GetStr(b, pos);
  EXPECT_EQ(a, "Warm Hall");
  EXPECT_EQ(b, "");
  EXPECT_EQ(pos, chunk.Size());
}

TEST(IByteChunk, StringLengthsOutsideTheChunk) {
  struct Case {
    int32_t length;
    int expectedPos;
  };
  // Three bytes follow the length, so 3 ends at 7 and 4 is too long. INT32_MAX would overflow if
  // added to the position. A negative length reads as empty.
  for (const Case& c : {Case{-5, 4}, Case{0, 4}, Case{3, 7}, Case{4, -1}, Case{INT32_MAX, -1}}) {
    IByteChunk chunk;
    chunk.Put(&c.length);
    chunk.PutBytes("abc", 3);
    std::string text = "old";
    EXPECT_EQ(chunk.GetStr(text, 0), c.expectedPos) << "length " << c.length;
    // Unlike a failed `Get`, a failed `GetStr` clears its target.
    EXPECT_EQ(text, c.expectedPos == 7 ? "abc" : "") << "length " << c.length;
  }
}
