#pragma once
#include <algorithm>
#include <string>

namespace qmtest {

// Whether name is an atomic write's temporary file for the target file name: the
// target's name, ".tmp-" and a decimal number of up to ten digits without leading zeros.
inline bool IsTemporaryNameOf(const std::string& target, const std::string& name) {
  const std::string prefix = target + ".tmp-";
  if (name.rfind(prefix, 0) != 0) return false;
  const std::string digits = name.substr(prefix.size());
  if (digits.empty() || digits.size() > 10 || (digits[0] == '0' && digits.size() > 1)) return false;
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace qmtest
