/*
 * Converts strings between UTF-8 and UTF-16 through fixed-size buffers, then checks the edges:
 * text that does not fit and input that is malformed. The sizes passed in count units and include
 * the terminator.
 */
#include "framework/Vst3Strings.h"

#include <gtest/gtest.h>
#include <string>

using Steinberg::char16;
using Steinberg::char8;

TEST(Vst3Strings, Utf16RoundTripsAcrossThePlanes) {
  for (const std::string text :
       {"", "Quillmere", "Größe", "Ré-verb 残響", "\xF0\x9F\x8E\xB9 keys"}) {
    char16 wide[64];
    iplug::Utf8ToUtf16(wide, 64, text.c_str());
    EXPECT_EQ(iplug::Utf16ToUtf8(wide, 64), text);
  }
}

TEST(Vst3Strings, FieldsAreCutWholeAndTerminated) {
  char16 wide[4];
  iplug::Utf8ToUtf16(
      wide, 4, "a\xF0\x9F\x8E\xB9"); // 'a' + a surrogate pair needs 4 units with the terminator
  EXPECT_EQ(iplug::Utf16ToUtf8(wide, 4), "a\xF0\x9F\x8E\xB9");
  // Three units hold 'a' and the terminator with one to spare; the pair needs two, so it is
  // dropped whole.
  iplug::Utf8ToUtf16(wide, 3, "a\xF0\x9F\x8E\xB9");
  EXPECT_EQ(iplug::Utf16ToUtf8(wide, 3), "a") << "half a pair is never written";

  char8 narrow[5];
  iplug::CopyUtf8(narrow, 5, "abc\xC3\xA9"); // 'é' would need bytes 4 and 5
  EXPECT_STREQ(narrow, "abc");
  iplug::CopyUtf8(narrow, 5, "Fx|Reverb");
  EXPECT_STREQ(narrow, "Fx|R");
}

TEST(Vst3Strings, MalformedInputBecomesReplacementCharacters) {
  char16 wide[8];
  iplug::Utf8ToUtf16(wide, 8,
                     "a\xFF"
                     "b");
  EXPECT_EQ(wide[1], 0xFFFD);
  EXPECT_EQ(wide[2], u'b');
  const char16 lonely[] = {0xD800, u'x', 0};
  // The limit of 8 exceeds the three-unit array, so the zero must end the read.
  EXPECT_EQ(iplug::Utf16ToUtf8(lonely, 8), "\xEF\xBF\xBDx");
}
