#include "host/TextConvert.h"

#include <gtest/gtest.h>

using namespace qmhost;

TEST(TextConvert, Utf8AndUtf16RoundTrip) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"", u""},
      {"Hall", u"Hall"},
      {"Pr\xC3\xA9-delay", u"Pr\u00E9-delay"},
      {"\xE2\x82\xAC 5", u"\u20AC 5"},
      {"\xF0\x9F\x8E\xB9", u"\U0001F3B9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(Utf16ToUtf8(c.utf16.c_str(), 128), c.utf8) << c.utf8;
  }
}

TEST(TextConvert, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  EXPECT_EQ(Utf8ToUtf16("a\xFF"
                        "b"),
            u"a\uFFFDb");
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");           // overlong
  EXPECT_EQ(Utf8ToUtf16("\xE2\x82"), u"\uFFFD\uFFFD");           // cut short
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD"); // a surrogate
  const char16_t lone[] = {u'x', 0xD800, u'y', 0};
  EXPECT_EQ(Utf16ToUtf8(lone, 8), "x\xEF\xBF\xBDy");
}

TEST(TextConvert, FixedArraysAreCutAndTerminated) {
  char16_t dest[4];
  CopyToUtf16("abcdef", dest, 4);
  EXPECT_EQ(std::u16string(dest), u"abc");
  const char16_t unterminated[3] = {u'a', u'b', u'c'};
  EXPECT_EQ(Utf16ToUtf8(unterminated, 3), "abc");
  const char chars[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(FixedString(chars, 4), "abcd");
  EXPECT_EQ(FixedString("ab\0cd", 5), "ab");
}

TEST(TextConvert, ClassIdIsWrittenAsItsBytesInMemoryOrder) {
  Steinberg::TUID cid = {};
  for (int i = 0; i < 16; ++i) cid[i] = static_cast<char>(i * 17);
  EXPECT_EQ(FormatClassId(cid), "00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF");
}
