#include "platform/text/TextBreaks.h"

#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

namespace platform::text {

namespace {

bool validScalar(uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// UTF-16 for ICU, with the UTF-16 index of every code point (plus the end).
std::vector<UChar> toUtf16(const uint32_t* text, int n, std::vector<int>& unitOf) {
    std::vector<UChar> units;
    units.reserve(static_cast<size_t>(n));
    unitOf.resize(static_cast<size_t>(n) + 1);
    for (int i = 0; i < n; ++i) {
        unitOf[i] = static_cast<int>(units.size());
        const uint32_t c = validScalar(text[i]) ? text[i] : 0xFFFD;
        if (c > 0xFFFF) {
            units.push_back(static_cast<UChar>(U16_LEAD(c)));
            units.push_back(static_cast<UChar>(U16_TRAIL(c)));
        } else {
            units.push_back(static_cast<UChar>(c));
        }
    }
    unitOf[n] = static_cast<int>(units.size());
    return units;
}

// UTF-16 index -> code point index (for indices at code point starts).
std::vector<int> codePointOfUnit(const std::vector<int>& unitOf) {
    std::vector<int> cpOf(static_cast<size_t>(unitOf.back()) + 1, 0);
    for (size_t i = 0; i + 1 < unitOf.size(); ++i)
        for (int u = unitOf[i]; u < unitOf[i + 1]; ++u) cpOf[u] = static_cast<int>(i);
    cpOf[unitOf.back()] = static_cast<int>(unitOf.size() - 1);
    return cpOf;
}

// Break iterators are costly to open; each thread keeps one of each kind.
struct IteratorSlot {
    UBreakIterator* it = nullptr;
    ~IteratorSlot() {
        if (it) ubrk_close(it);
    }
};

UBreakIterator* iterator(UBreakIteratorType type, const UChar* text, int32_t length) {
    thread_local IteratorSlot line, word;
    IteratorSlot& slot = type == UBRK_LINE ? line : word;
    UErrorCode status = U_ZERO_ERROR;
    if (!slot.it) {
        slot.it = ubrk_open(type, uloc_getDefault(), text, length, &status);
        if (U_FAILURE(status)) slot.it = nullptr;
        return slot.it;
    }
    ubrk_setText(slot.it, text, length, &status);
    return U_FAILURE(status) ? nullptr : slot.it;
}

std::vector<uint32_t> fromUtf16(const UChar* units, int32_t length) {
    std::vector<uint32_t> out;
    out.reserve(static_cast<size_t>(length));
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U16_NEXT(units, i, length, c);
        out.push_back(static_cast<uint32_t>(c));
    }
    return out;
}

}  // namespace

std::vector<bool> lineBreakOpportunities(const uint32_t* text, int n) {
    std::vector<bool> breaks(static_cast<size_t>(n > 0 ? n : 0), false);
    if (n <= 0) return breaks;
    std::vector<int> unitOf;
    const std::vector<UChar> units = toUtf16(text, n, unitOf);
    UBreakIterator* it = iterator(UBRK_LINE, units.data(), static_cast<int32_t>(units.size()));
    if (!it) {
        // Without ICU data: after every space.
        for (int i = 1; i < n; ++i) breaks[i] = text[i - 1] == ' ';
        return breaks;
    }
    const std::vector<int> cpOf = codePointOfUnit(unitOf);
    for (int32_t b = ubrk_first(it); b != UBRK_DONE; b = ubrk_next(it)) {
        const int cp = cpOf[b];
        if (cp > 0 && cp < n) breaks[cp] = true;
    }
    return breaks;
}

std::vector<std::pair<int, int>> words(const uint32_t* text, int n) {
    std::vector<std::pair<int, int>> out;
    if (n <= 0) return out;
    std::vector<int> unitOf;
    const std::vector<UChar> units = toUtf16(text, n, unitOf);
    UBreakIterator* it = iterator(UBRK_WORD, units.data(), static_cast<int32_t>(units.size()));
    const std::vector<int> cpOf = codePointOfUnit(unitOf);
    if (!it) {
        int start = -1;
        for (int i = 0; i <= n; ++i) {
            const bool space = i == n || text[i] == ' ' || text[i] == '\n' || text[i] == '\t';
            if (!space && start < 0) start = i;
            if (space && start >= 0) {
                out.emplace_back(start, i);
                start = -1;
            }
        }
        return out;
    }
    int32_t begin = ubrk_first(it);
    for (int32_t end = ubrk_next(it); end != UBRK_DONE; begin = end, end = ubrk_next(it)) {
        if (ubrk_getRuleStatus(it) == UBRK_WORD_NONE) continue;
        out.emplace_back(cpOf[begin], cpOf[end]);
    }
    return out;
}

std::vector<uint8_t> bidiLevels(const uint32_t* text, int n, bool* rtl) {
    std::vector<uint8_t> levels(static_cast<size_t>(n > 0 ? n : 0), 0);
    if (rtl) *rtl = false;
    if (n <= 0) return levels;
    std::vector<int> unitOf;
    const std::vector<UChar> units = toUtf16(text, n, unitOf);
    UErrorCode status = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_openSized(static_cast<int32_t>(units.size()), 0, &status);
    if (U_FAILURE(status) || !bidi) return levels;
    ubidi_setPara(bidi, units.data(), static_cast<int32_t>(units.size()), UBIDI_DEFAULT_LTR, nullptr, &status);
    const UBiDiLevel* unitLevels = U_SUCCESS(status) ? ubidi_getLevels(bidi, &status) : nullptr;
    if (U_SUCCESS(status) && unitLevels) {
        for (int i = 0; i < n; ++i) levels[static_cast<size_t>(i)] = unitLevels[unitOf[static_cast<size_t>(i)]];
        if (rtl) *rtl = (ubidi_getParaLevel(bidi) & 1) != 0;
    }
    ubidi_close(bidi);
    return levels;
}

std::vector<uint32_t> toUpper(const std::vector<uint32_t>& text) {
    if (text.empty()) return text;
    std::vector<int> unitOf;
    const std::vector<UChar> units = toUtf16(text.data(), static_cast<int>(text.size()), unitOf);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t needed = u_strToUpper(nullptr, 0, units.data(), static_cast<int32_t>(units.size()),
                                        uloc_getDefault(), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return text;
    std::vector<UChar> upper(static_cast<size_t>(needed) + 1);
    status = U_ZERO_ERROR;
    const int32_t length = u_strToUpper(upper.data(), static_cast<int32_t>(upper.size()), units.data(),
                                        static_cast<int32_t>(units.size()), uloc_getDefault(), &status);
    if (U_FAILURE(status)) return text;
    return fromUtf16(upper.data(), length);
}

std::vector<uint32_t> capitalizeFirst(const std::vector<uint32_t>& text) {
    std::vector<uint32_t> out = text;
    if (!out.empty()) out[0] = static_cast<uint32_t>(u_totitle(static_cast<UChar32>(out[0])));
    return out;
}

bool decodeUtf8(const char* bytes, int length, std::vector<uint32_t>& out) {
    out.clear();
    if (!bytes || length < 0) return false;
    const auto* s = reinterpret_cast<const unsigned char*>(bytes);
    for (int i = 0; i < length;) {
        const unsigned char b = s[i];
        int extra = 0;
        uint32_t c = 0, min = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1, c = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, c = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, c = b & 0x07, min = 0x10000;
        } else {
            return false;
        }
        if (extra > length - i - 1) return false;
        for (int k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            c = (c << 6) | (s[i + k] & 0x3F);
        }
        if (c < min || !validScalar(c)) return false;
        out.push_back(c);
        i += extra + 1;
    }
    return true;
}

int encodeUtf8(uint32_t c, unsigned char out[4]) {
    if (!validScalar(c)) return 0;
    if (c < 0x80) {
        out[0] = static_cast<unsigned char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 4;
}

}  // namespace platform::text
