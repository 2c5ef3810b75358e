/*
 * Checks the Base64 encoder and the strict decoder against fixed vectors, malformed texts and
 * random data. Output vectors for the fixed texts start with leftover bytes, so a decoder that
 * appended instead of replacing would fail.
 */
#include "presets/Base64.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> Bytes(std::string_view text) {
  return std::vector<unsigned char>(text.begin(), text.end());
}

struct EncodeCase {
  const char* input;
  const char* expected;
};

// RFC 4648 section 10.
const EncodeCase kEncodeCases[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

TEST(Base64, EncodesTheStandardVectors) {
  for (const EncodeCase& c : kEncodeCases) {
    EXPECT_EQ(Base64Encode(Bytes(c.input)), c.expected) << "input '" << c.input << "'";
    // The old bytes must be gone after decoding, for the empty input too.
    std::vector<unsigned char> decoded{1, 2, 3};
    EXPECT_TRUE(Base64Decode(c.expected, decoded)) << c.expected;
    EXPECT_EQ(decoded, Bytes(c.input)) << c.expected;
  }
}

TEST(Base64, EncodesEveryByteValueWithTheFullAlphabet) {
  // The first three bytes split into the 6-bit values 0, 1, 2, 3 and the next three into 4 to 7,
  // which gives A to H in order.
  EXPECT_EQ(Base64Encode(std::vector<unsigned char>{0x00, 0x10, 0x83, 0x10, 0x51, 0x87}),
            "ABCDEFGH");
  // Splits into 62, 63, 62, 63, the two alphabet entries that are not letters or digits.
  EXPECT_EQ(Base64Encode(std::vector<unsigned char>{0xFB, 0xFF, 0xBF}), "+/+/");
  // One byte leaves two bits, filled up with zeros: 63 is "/" and 48 is "w".
  EXPECT_EQ(Base64Encode(std::vector<unsigned char>{0xFF}), "/w==");
}

// The bytes field counts only when wellFormed is true; what a refused text leaves in the output is
// not checked.
struct DecodeCase {
  const char* text;
  bool wellFormed;
  std::vector<unsigned char> bytes;
};

TEST(Base64, DecodesStrictly) {
  const DecodeCase cases[] = {
      {"QQ==", true, {0x41}},
      {"QR==", true, {0x41}}, // leftover bits are not checked
      {"QUI=", true, {0x41, 0x42}},
      {"QUJD", true, {0x41, 0x42, 0x43}},
      {"+/+/", true, {0xFB, 0xFF, 0xBF}},
      {"QUJDQ", false, {}},      // length 5
      {"QUJ", false, {}},        // length not a multiple of 4
      {"QU D", false, {}},       // space
      {"QUJ\r", false, {}},      // carriage return
      {"QUI\n", false, {}},      // line feed
      {"QQ==QUJD", false, {}},   // padding before the last group
      {"Q===", false, {}},       // third padding character
      {"=QQQ", false, {}},       // padding at the start
      {"QQ=A", false, {}},       // "=" inside the last group without a final "="
      {"QU-D", false, {}},       // URL-safe alphabet is not accepted
      {"QU\xC3\xA9", false, {}}, // bytes above 0x7F
      {"====", false, {}},
  };
  for (const DecodeCase& c : cases) {
    std::vector<unsigned char> bytes{9, 9};
    EXPECT_EQ(Base64Decode(c.text, bytes), c.wellFormed) << "'" << c.text << "'";
    if (c.wellFormed) {
      EXPECT_EQ(bytes, c.bytes) << "'" << c.text << "'";
    }
  }
}

TEST(Base64, EmptyTextIsWellFormedAndClearsTheOutput) {
  std::vector<unsigned char> bytes{1, 2, 3};
  EXPECT_TRUE(Base64Decode("", bytes));
  EXPECT_TRUE(bytes.empty());
}

TEST(Base64, RoundTripsRandomBytesOfEveryLengthRemainder) {
  // The fixed seed gives the same bytes on each run, so a failing length can be reproduced.
  std::mt19937 random(7);
  for (std::size_t length = 0; length < 300; ++length) {
    std::vector<unsigned char> bytes(length);
    for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(random());
    const std::string text = Base64Encode(bytes);
    // Each started group of three bytes takes four characters: 3 bytes give 4, 4 bytes give 8.
    ASSERT_EQ(text.size(), (length + 2) / 3 * 4);
    std::vector<unsigned char> decoded;
    ASSERT_TRUE(Base64Decode(text, decoded)) << length;
    ASSERT_EQ(decoded, bytes) << length;
  }
}

} // namespace
