#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tallowmoor::updates {

// Containers deeper than this are refused; it also bounds the reader's recursion.
inline constexpr int kMaxJsonDepth = 8;

enum class JsonType : std::int32_t {
  kNull = 0,
  kBool = 1,
  kNumber = 2,
  kString = 3,
  kArray = 4,
  kObject = 5
};

// A parsed value. Members keep document order, and a repeated key keeps every entry.
struct JsonValue {
  JsonType type = JsonType::kNull;
  bool boolean = false;
  double number = 0.0;
  std::string string;
  std::vector<JsonValue> array;
  std::vector<std::pair<std::string, JsonValue>> members;

  // Declared here and defaulted below, where the record is complete: the members' pairs hold
  // a JsonValue, which some compilers refuse to instantiate inside the class.
  JsonValue();
  JsonValue(const JsonValue&);
  JsonValue(JsonValue&&) noexcept;
  JsonValue& operator=(const JsonValue&);
  JsonValue& operator=(JsonValue&&) noexcept;
  ~JsonValue();

  // The value of the first member named exactly key; null for a missing key or a non-object.
  const JsonValue* Find(const std::string& key) const;
};

inline JsonValue::JsonValue() = default;
inline JsonValue::JsonValue(const JsonValue&) = default;
inline JsonValue::JsonValue(JsonValue&&) noexcept = default;
inline JsonValue& JsonValue::operator=(const JsonValue&) = default;
inline JsonValue& JsonValue::operator=(JsonValue&&) noexcept = default;
inline JsonValue::~JsonValue() = default;

// Strict reader over UTF-8 bytes: one value, optional whitespace around it, nothing else.
// [any thread] allocates.
struct JsonReader {
  const std::string& text;
  std::size_t pos = 0;

  static std::optional<JsonValue> Parse(const std::string& text);

  bool ParseValue(JsonValue& value, int depth);
  void SkipWhitespace();
  bool ReadString(std::string& out);

private:
  // Skips whitespace, then consumes c when it comes next.
  bool Take(char c);
  bool ReadWord(const char* word);
  bool ReadNumber(JsonValue& value);
  bool ReadHex4(std::uint32_t& unit);
};

// The JSON string literal of bytes, quotes included. [any thread] allocates.
std::string JsonQuote(const std::string& text);
// The most bytes JsonQuote writes for one byte of text: \u00XX for a control byte.
inline constexpr std::size_t kJsonQuoteMaxBytesPerByte = 6;

} // namespace tallowmoor::updates
