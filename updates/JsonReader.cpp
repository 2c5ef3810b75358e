#include "updates/JsonReader.h"

#include "framework/Utf8.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace tallowmoor::updates {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The host may have set any locale; numbers always use "." as the separator.
double ToDoubleC(const std::string& digits) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return strtod_l(digits.c_str(), nullptr, cLocale);
}

} // namespace

const JsonValue* JsonValue::Find(const std::string& key) const {
  if (type != JsonType::kObject) return nullptr;
  for (const auto& [name, value] : members) {
    if (name == key) return &value;
  }
  return nullptr;
}

std::optional<JsonValue> JsonReader::Parse(const std::string& text) {
  JsonReader reader{text};
  JsonValue value;
  if (!reader.ParseValue(value, 0)) return std::nullopt;
  reader.SkipWhitespace();
  if (reader.pos != text.size()) return std::nullopt;
  return value;
}

void JsonReader::SkipWhitespace() {
  while (pos < text.size()) {
    const char c = text[pos];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
    ++pos;
  }
}

bool JsonReader::Take(char c) {
  SkipWhitespace();
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

bool JsonReader::ParseValue(JsonValue& value, int depth) {
  if (depth > kMaxJsonDepth) return false;
  SkipWhitespace();
  if (pos >= text.size()) return false;
  const char c = text[pos];
  if (c == '"') {
    value.type = JsonType::kString;
    return ReadString(value.string);
  }
  if (c == '[') {
    value.type = JsonType::kArray;
    ++pos;
    if (Take(']')) return true;
    for (;;) {
      JsonValue element;
      if (!ParseValue(element, depth + 1)) return false;
      value.array.push_back(std::move(element));
      if (!Take(',')) return Take(']');
    }
  }
  if (c == '{') {
    value.type = JsonType::kObject;
    ++pos;
    if (Take('}')) return true;
    for (;;) {
      SkipWhitespace();
      std::string key;
      if (!ReadString(key)) return false;
      if (!Take(':')) return false;
      JsonValue member;
      if (!ParseValue(member, depth + 1)) return false;
      value.members.emplace_back(std::move(key), std::move(member));
      if (!Take(',')) return Take('}');
    }
  }
  if (c == 't') {
    value.type = JsonType::kBool;
    value.boolean = true;
    return ReadWord("true");
  }
  if (c == 'f') {
    value.type = JsonType::kBool;
    return ReadWord("false");
  }
  if (c == 'n') {
    value.type = JsonType::kNull;
    return ReadWord("null");
  }
  return ReadNumber(value);
}

bool JsonReader::ReadWord(const char* word) {
  for (; *word; ++word, ++pos) {
    if (pos >= text.size() || text[pos] != *word) return false;
  }
  return true;
}

bool JsonReader::ReadNumber(JsonValue& value) {
  const std::size_t start = pos;
  const std::size_t end = text.size();
  if (pos < end && text[pos] == '-') ++pos;
  if (pos >= end || !IsDigit(text[pos])) return false;
  if (text[pos] == '0') {
    ++pos;
  } else {
    while (pos < end && IsDigit(text[pos])) ++pos;
  }
  if (pos < end && text[pos] == '.') {
    ++pos;
    if (pos >= end || !IsDigit(text[pos])) return false;
    while (pos < end && IsDigit(text[pos])) ++pos;
  }
  if (pos < end && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    if (pos < end && (text[pos] == '+' || text[pos] == '-')) ++pos;
    if (pos >= end || !IsDigit(text[pos])) return false;
    while (pos < end && IsDigit(text[pos])) ++pos;
  }
  value.type = JsonType::kNumber;
  value.number = ToDoubleC(text.substr(start, pos - start));
  return true;
}

bool JsonReader::ReadHex4(std::uint32_t& unit) {
  if (text.size() - pos < 4) return false;
  unit = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = HexDigit(text[pos + i]);
    if (digit < 0) return false;
    unit = unit * 16 + static_cast<std::uint32_t>(digit);
  }
  pos += 4;
  return true;
}

bool JsonReader::ReadString(std::string& out) {
  if (pos >= text.size() || text[pos] != '"') return false;
  ++pos;
  while (pos < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[pos++]);
    if (c == '"') return true;
    if (c < 0x20) return false;
    if (c != '\\') {
      out.push_back(static_cast<char>(c));
      continue;
    }
    if (pos >= text.size()) return false;
    switch (text[pos++]) {
      case '"':
        out.push_back('"');
        break;
      case '/':
        out.push_back('/');
        break;
      case '\\':
        out.push_back('\\');
        break;
      case 'b':
        out.push_back('\b');
        break;
      case 'f':
        out.push_back('\f');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'u': {
        std::uint32_t unit = 0;
        if (!ReadHex4(unit)) return false;
        if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          std::uint32_t low = 0;
          if (text.size() - pos < 2 || text[pos] != '\\' || text[pos + 1] != 'u') return false;
          pos += 2;
          if (!ReadHex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
          unit = 0x10000 + (unit - 0xD800) * 1024 + (low - 0xDC00);
        }
        iplug::AppendUtf8(out, unit);
        break;
      }
      default:
        return false;
    }
  }
  return false;
}

std::string JsonQuote(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xF]);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
  return out;
}

} // namespace tallowmoor::updates
