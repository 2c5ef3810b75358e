#include "host/ByteStream.h"

#include <gtest/gtest.h>

using namespace qmhost;
using namespace Steinberg;

TEST(ByteStream, WritesReadsBackAndReportsShortReads) {
  ByteStream stream;
  char text[] = "abcdef";
  int32 done = -1;
  ASSERT_EQ(stream.write(text, 6, &done), kResultOk);
  EXPECT_EQ(done, 6);
  int64 position = -1;
  ASSERT_EQ(stream.seek(2, IBStream::kIBSeekSet, &position), kResultOk);
  EXPECT_EQ(position, 2);
  char buffer[8] = {};
  ASSERT_EQ(stream.read(buffer, 8, &done), kResultOk);
  EXPECT_EQ(done, 4);
  EXPECT_STREQ(buffer, "cdef");
  ASSERT_EQ(stream.read(buffer, 8, &done), kResultOk);
  EXPECT_EQ(done, 0);
}

TEST(ByteStream, SeeksFromEachOriginAndRefusesPositionsBeforeTheStart) {
  ByteStream stream(std::vector<std::uint8_t>(10, 1));
  int64 position = 0;
  EXPECT_EQ(stream.seek(-3, IBStream::kIBSeekEnd, &position), kResultOk);
  EXPECT_EQ(position, 7);
  EXPECT_EQ(stream.seek(-2, IBStream::kIBSeekCur, &position), kResultOk);
  EXPECT_EQ(position, 5);
  EXPECT_EQ(stream.seek(-1, IBStream::kIBSeekSet, &position), kInvalidArgument);
  EXPECT_EQ(stream.seek(0, 99, &position), kInvalidArgument);
  EXPECT_EQ(stream.tell(&position), kResultOk);
  EXPECT_EQ(position, 5);
  EXPECT_EQ(stream.tell(nullptr), kInvalidArgument);
}

TEST(ByteStream, WritingPastTheEndFillsTheGapWithZeros) {
  ByteStream stream;
  ASSERT_EQ(stream.seek(4, IBStream::kIBSeekSet, nullptr), kResultOk);
  std::uint8_t byte = 9;
  ASSERT_EQ(stream.write(&byte, 1, nullptr), kResultOk);
  EXPECT_EQ(stream.Bytes(), (std::vector<std::uint8_t>{0, 0, 0, 0, 9}));
  int64 size = 0;
  EXPECT_EQ(stream.getStreamSize(size), kResultOk);
  EXPECT_EQ(size, 5);
}

TEST(ByteStream, RefusesNegativeCountsAndNullBuffers) {
  ByteStream stream;
  char buffer[4];
  int32 done = 5;
  EXPECT_EQ(stream.read(buffer, -1, &done), kInvalidArgument);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(stream.write(nullptr, 3, &done), kInvalidArgument);
  EXPECT_EQ(stream.write(buffer, -2, nullptr), kInvalidArgument);
  EXPECT_TRUE(stream.Bytes().empty());
}
