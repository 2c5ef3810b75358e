#include "updates/JsonReader.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>

using tallowmoor::updates::JsonQuote;
using tallowmoor::updates::JsonReader;
using tallowmoor::updates::JsonType;
using tallowmoor::updates::JsonValue;

namespace {

std::string Nested(int depth, const std::string& inner) {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

struct ParseCase {
  const char* name;
  std::string text;
  bool valid;
};

class JsonAcceptance : public testing::TestWithParam<ParseCase> {};

TEST_P(JsonAcceptance, AcceptsExactlyStrictJson) {
  const ParseCase& c = GetParam();
  EXPECT_EQ(JsonReader::Parse(c.text).has_value(), c.valid) << c.name << ": " << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Documents, JsonAcceptance,
    testing::Values(
        ParseCase{"empty", "", false}, ParseCase{"spaces", "   ", false},
        ParseCase{"object in whitespace", " \n\t{}\r\n ", true},
        ParseCase{"other whitespace", "\f{}", false},
        ParseCase{"eight arrays around 1", Nested(8, "1"), true},
        ParseCase{"nine arrays around 1", Nested(9, "1"), false},
        ParseCase{"nine arrays, innermost empty", Nested(9, ""), true},
        ParseCase{"ten arrays, innermost empty", Nested(10, ""), false},
        ParseCase{"objects at the limit", R"({"a":{"a":{"a":{"a":{"a":{"a":{"a":{"a":{}}}}}}}}})",
                  true},
        ParseCase{"objects past the limit",
                  R"({"a":{"a":{"a":{"a":{"a":{"a":{"a":{"a":{"a":1}}}}}}}}})", false},
        ParseCase{"very deep", Nested(100000, ""), false},
        ParseCase{"trailing comma in array", "[1,]", false},
        ParseCase{"trailing comma in object", R"({"a":1,})", false},
        ParseCase{"whitespace-only array", "[ \n ]", true},
        ParseCase{"whitespace-only object", "{ \t }", true},
        ParseCase{"leading comma", "[,1]", false}, ParseCase{"missing comma", "[1 2]", false},
        ParseCase{"minus zero", "-0", true}, ParseCase{"small exponent", "0.5e-3", true},
        ParseCase{"capital exponent", "1E+2", true}, ParseCase{"lone minus", "-", false},
        ParseCase{"point without digits", "1.", false}, ParseCase{"no integer part", ".5", false},
        ParseCase{"exponent without digits", "1e", false},
        ParseCase{"exponent sign only", "1e+", false}, ParseCase{"leading zero", "01", false},
        ParseCase{"leading plus", "+1", false}, ParseCase{"NaN", "NaN", false},
        ParseCase{"Infinity", "Infinity", false}, ParseCase{"single quotes", "'a'", false},
        ParseCase{"unquoted key", "{a:1}", false}, ParseCase{"comment", "[1 /* c */]", false},
        ParseCase{"raw tab in string", "\"a\tb\"", false},
        ParseCase{"raw line feed in string", "\"a\nb\"", false},
        ParseCase{"escaped tab", R"("a\tb")", true},
        ParseCase{"unknown escape", R"("\x41")", false},
        ParseCase{"short unicode escape", R"("\u12")", false},
        ParseCase{"bad hex", R"("\u12G4")", false},
        ParseCase{"lone high surrogate", R"("\uD83D")", false},
        ParseCase{"lone low surrogate", R"("\uDE00")", false},
        ParseCase{"high surrogate then letter", R"("\uD83D\u0041")", false},
        ParseCase{"surrogate pair", R"("\uD83D\uDE00")", true},
        ParseCase{"unterminated string", "\"abc", false},
        ParseCase{"backslash at end", "\"abc\\", false},
        ParseCase{"truncated object", R"({"a":)", false}, ParseCase{"truncated word", "tru", false},
        ParseCase{"misspelt word", "nul1", false}, ParseCase{"trailing text", "{} x", false},
        ParseCase{"two values", "1 2", false}, ParseCase{"words", "[true,false,null]", true},
        ParseCase{"huge number", "1e999", true},
        ParseCase{"non-ASCII bytes kept", "\"\xC3\xA9\xFF\x7F\"", true},
        ParseCase{"key without colon", R"({"a" 1})", false},
        ParseCase{"colon without value", R"({"a":})", false}),
    [](const testing::TestParamInfo<ParseCase>& info) {
      std::string name;
      for (const char c : std::string(info.param.name))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(JsonReader, BuildsTheTreeInDocumentOrder) {
  const auto value = JsonReader::Parse(R"({"b":[1,-2.5,"x"],"a":true,"n":null,"a":false})");
  ASSERT_TRUE(value);
  ASSERT_EQ(value->type, JsonType::kObject);
  ASSERT_EQ(value->members.size(), 4u);
  EXPECT_EQ(value->members[0].first, "b");
  EXPECT_EQ(value->members[1].first, "a");
  EXPECT_EQ(value->members[3].first, "a");
  const JsonValue& array = value->members[0].second;
  ASSERT_EQ(array.array.size(), 3u);
  EXPECT_EQ(array.array[1].number, -2.5);
  EXPECT_EQ(array.array[2].string, "x");
  EXPECT_EQ(value->members[2].second.type, JsonType::kNull);
}

TEST(JsonReader, FindReturnsTheFirstOfDuplicateKeys) {
  const auto value = JsonReader::Parse(R"({"a":1,"ab":2,"a":3})");
  ASSERT_TRUE(value);
  ASSERT_NE(value->Find("a"), nullptr);
  EXPECT_EQ(value->Find("a")->number, 1.0);
  EXPECT_EQ(value->Find("ab")->number, 2.0);
  EXPECT_EQ(value->Find("A"), nullptr);
  EXPECT_EQ(value->Find(std::string("a\0", 2)), nullptr);
  const auto array = JsonReader::Parse(R"(["a"])");
  EXPECT_EQ(array->Find("a"), nullptr);
}

TEST(JsonReader, NumbersConvertCorrectlyRoundedWhateverTheLocale) {
  struct Case {
    const char* text;
    double expected;
  };
  for (const Case& c :
       {Case{"0.1", 0.1}, Case{"-0", -0.0}, Case{"0.5e-3", 0.0005}, Case{"1E+2", 100.0},
        Case{"9007199254740993", 9007199254740992.0}, Case{"1e-400", 0.0}}) {
    const auto value = JsonReader::Parse(c.text);
    ASSERT_TRUE(value) << c.text;
    EXPECT_EQ(value->number, c.expected) << c.text;
  }
  EXPECT_TRUE(std::signbit(JsonReader::Parse("-0")->number));
  EXPECT_TRUE(std::isinf(JsonReader::Parse("1e999")->number));
  EXPECT_TRUE(std::isinf(JsonReader::Parse("-1e999")->number));
}

TEST(JsonReader, DecodesEscapes) {
  const auto value = JsonReader::Parse(R"("\"\/\\\b\f\n\r\t\u0041\u00e9\u20AC\uD83D\uDE00\u0000")");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->string,
            std::string("\"/\\\b\f\n\r\tA\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\0", 19));
}

TEST(JsonQuote, EscapesQuotesBackslashesAndControlBytes) {
  EXPECT_EQ(JsonQuote(std::string("a\"b\n\x01", 5)), "\"a\\\"b\\n\\u0001\"");
  EXPECT_EQ(JsonQuote("\\\r\t\b\f\x1F/\x7F\xC3\xA9"),
            "\"\\\\\\r\\t\\u0008\\u000c\\u001f/\x7F\xC3\xA9\"");
  EXPECT_EQ(JsonQuote(""), "\"\"");
}

TEST(JsonQuote, EveryByteStringReadsBackUnchanged) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  for (const std::string& text : {all, std::string("\0\0", 2), std::string("plain")}) {
    const auto value = JsonReader::Parse(JsonQuote(text));
    ASSERT_TRUE(value);
    ASSERT_EQ(value->type, JsonType::kString);
    EXPECT_EQ(value->string, text);
  }
}

} // namespace
