#pragma once
// Word tokenizing, line-break opportunities and case mapping of the platform
// text layout, over ICU.  Text travels as Unicode code points; positions are
// code point indices.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform::text {

// breaks[i] is true when a line may start at code point i (i > 0) under the
// Unicode line-breaking rules; breaks[0] is false.  Size n.
std::vector<bool> lineBreakOpportunities(const uint32_t* text, int n);

// The words of the text (the platform's word tokenizer for the current
// locale): [begin, end) ranges of letters or numbers, spaces and punctuation
// between them left out.
std::vector<std::pair<int, int>> words(const uint32_t* text, int n);

// Bidirectional embedding levels of one paragraph, one per code point (odd:
// right to left), the paragraph's direction taken from its first strong
// character; rtl tells whether that direction is right to left.
std::vector<uint8_t> bidiLevels(const uint32_t* text, int n, bool* rtl);

// Full case mapping for the current locale (one code point may become several).
std::vector<uint32_t> toUpper(const std::vector<uint32_t>& text);
// The first code point in title case, the rest unchanged.
std::vector<uint32_t> capitalizeFirst(const std::vector<uint32_t>& text);

// Strict decoding: false for malformed, overlong or surrogate sequences and
// for values above U+10FFFF.
bool decodeUtf8(const char* bytes, int length, std::vector<uint32_t>& out);
// The UTF-8 bytes of one code point; 0 bytes for surrogates and values above U+10FFFF.
int encodeUtf8(uint32_t codePoint, unsigned char out[4]);

}  // namespace platform::text
