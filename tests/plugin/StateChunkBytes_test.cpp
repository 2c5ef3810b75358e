/*
 * Pins the byte layout of a state chunk and checks how ReadStateChunk sorts damaged copies into
 * its three results. Written serialises a filled StateChunkFields through WriteStateChunk; the
 * tests then cut, patch or embed the bytes and read them back into a StateChunkContents. With a
 * name of n bytes, the name starts at 24, the value count sits at 32 + n, the doubles start at 36
 * + n, and a four-byte host-bypass flag follows them.
 */
#include "plugin/StateChunk.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using iplug::IByteChunk;

namespace {

// Steps of a half are exact in binary, so doubles can be compared with plain equality. No two
// values are alike, which exposes a shifted slot: twenty run from -3.0 to 6.5.
std::vector<double> Values(int count) {
  std::vector<double> values;
  for (int i = 0; i < count; ++i) values.push_back(0.5 * i - 3.0);
  return values;
}

// The modified and factory flags get opposite values so that a mix-up between them shows. The size
// is 40 + name length + 8 per value: 40 + 9 + 160 = 209 for "Warm Hall" with twenty values.
IByteChunk Written(std::string_view name, const std::vector<double>& values) {
  StateChunkFields fields;
  fields.accent = 3;
  fields.width = 813;
  fields.height = 909;
  fields.name = name;
  fields.modified = true;
  fields.factory = false;
  fields.values = values;
  fields.hostBypass = true;
  IByteChunk chunk;
  EXPECT_TRUE(WriteStateChunk(chunk, fields));
  return chunk;
}

IByteChunk Prefix(const IByteChunk& chunk, int length) {
  IByteChunk prefix;
  prefix.PutBytes(chunk.GetData(), length);
  return prefix;
}

// Uses memcpy because an offset such as 41 is not aligned for an int32_t. The chunk does not grow,
// so offset + 4 must lie within it.
void Overwrite(IByteChunk& chunk, int offset, int32_t value) {
  std::memcpy(chunk.GetData() + offset, &value, sizeof value);
}

TEST(StateChunkBytes, WarmHallLayout) {
  const std::vector<double> values = Values(20);
  const IByteChunk chunk = Written("Warm Hall", values);
  ASSERT_EQ(chunk.Size(), 209);
  const uint8_t* bytes = chunk.GetData();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), "1SMQ");
  int32_t field = 0;
  chunk.Get(&field, 20);
  EXPECT_EQ(field, 9) << "name length";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes) + 24, 9), "Warm Hall");
  chunk.Get(&field, 33);
  EXPECT_EQ(field, 1) << "modified flag";
  chunk.Get(&field, 41);
  EXPECT_EQ(field, 20) << "value count";
  chunk.Get(&field, 205);
  EXPECT_EQ(field, 1) << "host bypass last";

  StateChunkContents contents;
  ASSERT_EQ(ReadStateChunk(chunk, 0, contents), EStateChunkRead::kComplete);
  // The values start at 45 and take 160 bytes; the end offset stops there, before the bypass flag.
  EXPECT_EQ(contents.end, 205);
  EXPECT_EQ(contents.accent, 3);
  EXPECT_EQ(contents.width, 813);
  EXPECT_EQ(contents.height, 909);
  EXPECT_EQ(contents.name, "Warm Hall");
  EXPECT_TRUE(contents.modified);
  EXPECT_FALSE(contents.factory);
  EXPECT_EQ(contents.valuesRead, 20);
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(contents.values[static_cast<std::size_t>(i)], values[static_cast<std::size_t>(i)]);
}

TEST(StateChunkBytes, NameStopsAtItsFirstNul) {
  const std::vector<double> values = Values(20);
  // The explicit length of 9 keeps the NUL and the junk in the view, so it is the writer that must
  // cut the name to four bytes: 40 + 4 + 160 = 204.
  const IByteChunk chunk = Written(std::string_view("Hall\0junk", 9), values);
  EXPECT_EQ(chunk.Size(), 204);
  StateChunkContents contents;
  ASSERT_EQ(ReadStateChunk(chunk, 0, contents), EStateChunkRead::kComplete);
  EXPECT_EQ(contents.name, "Hall");

  // A NUL inside the stored bytes cuts the name the reader gives.
  IByteChunk stored = chunk;
  // Offset 26 is the third character of "Hall". The stored length stays 4, so the fields behind
  // the name are still found.
  stored.GetData()[26] = 0;
  ASSERT_EQ(ReadStateChunk(stored, 0, contents), EStateChunkRead::kComplete);
  EXPECT_EQ(contents.name, "Ha");
}

// Every prefix of a chunk: not ours until the count is whole, then values that
// end early, then complete once the last value is in.
TEST(StateChunkBytes, EveryTruncation) {
  const std::vector<double> values = Values(20);
  const IByteChunk chunk = Written("Warm Hall", values);
  const int n = 9;
  for (int length = 0; length <= 204 + n; ++length) {
    const IByteChunk prefix = Prefix(chunk, length);
    StateChunkContents contents;
    const EStateChunkRead result = ReadStateChunk(prefix, 0, contents);
    // For this name the count is whole at 45 bytes and the last value at 205. A missing bypass
    // flag does not make a chunk incomplete.
    const EStateChunkRead expected = length < 36 + n    ? EStateChunkRead::kNotStateChunk
                                     : length < 196 + n ? EStateChunkRead::kValuesEndEarly
                                                        : EStateChunkRead::kComplete;
    EXPECT_EQ(result, expected) << "length " << length;
    if (expected == EStateChunkRead::kValuesEndEarly) {
      // The division drops a double that is only partly there: 60 bytes leave 15 after the count,
      // which is one whole value.
      EXPECT_EQ(contents.valuesRead, (length - 36 - n) / 8) << "length " << length;
      EXPECT_EQ(contents.end, -1);
    }
  }
}

struct FieldCase {
  const char* name;
  int offset;
  int32_t value;
  EStateChunkRead expected;
};

class StateChunkFieldTest : public testing::TestWithParam<FieldCase> {};

TEST_P(StateChunkFieldTest, HostileFields) {
  const FieldCase& c = GetParam();
  IByteChunk chunk = Written("Warm Hall", Values(20));
  Overwrite(chunk, c.offset, c.value);
  StateChunkContents contents;
  EXPECT_EQ(ReadStateChunk(chunk, 0, contents), c.expected);
  EXPECT_LE(contents.name.size(), 9u);
}

// A negative count is refused, while one that is merely too large still lets the present values be
// read. Count 21 needs 168 bytes from offset 45, but 164 remain, and the bypass flag must not pass
// for half a double. If a name length of -9 is taken as zero, the count is read at 32, where the
// final "l" and three bytes of the modified flag give 0x16C = 364, far more values than follow.
INSTANTIATE_TEST_SUITE_P(
    Cases, StateChunkFieldTest,
    testing::Values(FieldCase{"ReversedMagic", 0, ('1' << 24) | ('S' << 16) | ('M' << 8) | 'Q',
                              EStateChunkRead::kNotStateChunk},
                    FieldCase{"AnyVersion", 4, -77, EStateChunkRead::kComplete},
                    FieldCase{"NegativeNameLength", 20, -9, EStateChunkRead::kValuesEndEarly},
                    FieldCase{"HugeNameLength", 20, 0x7FFFFFFF, EStateChunkRead::kNotStateChunk},
                    FieldCase{"NameLengthOnePastEnd", 20, 209 - 24 + 1,
                              EStateChunkRead::kNotStateChunk},
                    FieldCase{"NegativeCount", 41, -1, EStateChunkRead::kNotStateChunk},
                    FieldCase{"HugeCount", 41, 0x7FFFFFFF, EStateChunkRead::kValuesEndEarly},
                    FieldCase{"CountZero", 41, 0, EStateChunkRead::kComplete},
                    FieldCase{"CountOneMoreThanPresent", 41, 21, EStateChunkRead::kValuesEndEarly}),
    [](const testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

// Huge lengths and counts are checked against the bytes that remain before
// anything is sized by them.
TEST(StateChunkBytes, HostileLengthsAllocateNothing) {
  // The chunks and contents are built before the scope opens, since their own allocations would be
  // counted too.
  IByteChunk hugeName = Written("Warm Hall", Values(20));
  Overwrite(hugeName, 20, 0x7FFFFFFF);
  IByteChunk hugeCount = Written("Warm Hall", Values(20));
  Overwrite(hugeCount, 41, 0x7FFFFFFF);
  StateChunkContents contents;
  std::size_t allocations = 0;
  {
    qmtest::AllocationScope scope;
    ReadStateChunk(hugeName, 0, contents);
    ReadStateChunk(hugeCount, 0, contents);
    allocations = scope.Allocations();
  }
  EXPECT_EQ(allocations, 0u);
}

TEST(StateChunkBytes, ExtraValuesAreReadAndDropped) {
  const std::vector<double> values = Values(22);
  const IByteChunk chunk = Written("", values);
  StateChunkContents contents;
  ASSERT_EQ(ReadStateChunk(chunk, 0, contents), EStateChunkRead::kComplete);
  // Only twenty values are kept, yet the end passes over all 22, so whatever follows the chunk is
  // still found at 36 + 176 = 212.
  EXPECT_EQ(contents.valueCount, 22);
  EXPECT_EQ(contents.valuesRead, 20);
  EXPECT_EQ(contents.end, 36 + 22 * 8);
  EXPECT_EQ(contents.values[19], values[19]);
}

TEST(StateChunkBytes, ReadsFromAnOffsetAndRefusesANegativeOne) {
  IByteChunk chunk;
  const int32_t lead = 1234;
  chunk.Put(&lead);
  const std::vector<double> values = Values(20);
  const IByteChunk state = Written("Hall", values);
  chunk.PutChunk(&state);
  StateChunkContents contents;
  ASSERT_EQ(ReadStateChunk(chunk, 4, contents), EStateChunkRead::kComplete);
  // The end counts from the start of the buffer, not of the state: 4 + 40 + 160 = 204.
  EXPECT_EQ(contents.end, 4 + 196 + 4);
  EXPECT_EQ(ReadStateChunk(chunk, -1, contents), EStateChunkRead::kNotStateChunk);
  EXPECT_EQ(ReadStateChunk(chunk, chunk.Size() - 3, contents), EStateChunkRead::kNotStateChunk);
}

} // namespace
