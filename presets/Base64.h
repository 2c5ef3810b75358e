#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Standard-alphabet base64 with "=" padding and no line breaks. [any thread] allocates
std::string Base64Encode(std::span<const unsigned char> bytes);

// Strict decoder: clears the output, then returns true only for well-formed text
// (length a multiple of 4, padding only at the end of the last group, no white
// space). An empty text is well-formed and yields no bytes. Leftover bits in a
// padded group are not checked. [any thread] allocates
bool Base64Decode(std::string_view text, std::vector<unsigned char>& bytes);
