#include "scene_engine/Runtime/Engine/Foundation/StringUtil.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>

namespace LustrinEngine {

namespace {

template <class T>
std::string streamText(T v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

constexpr int kFormatLimit = 204800;  // bytes, the terminating zero included
constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

std::string StringUtil::toString(int v) { return streamText(v); }
std::string StringUtil::toString(long long v) { return streamText(v); }
std::string StringUtil::toString(unsigned int v) { return streamText(v); }
std::string StringUtil::toString(unsigned long long v) { return streamText(v); }
std::string StringUtil::toString(double v) { return streamText(v); }

std::string StringUtil::toLower(const std::string& s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string StringUtil::toUpper(const std::string& s) {
    std::string out(s);
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool StringUtil::isEqual(const std::string& a, const std::string& b, bool caseSensitive) {
    if (caseSensitive) return a == b;
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

bool StringUtil::RoughCompare(const std::string& a, const std::string& b) {
    auto trimmed = [](const std::string& s) {
        return !s.empty() && s.back() == '/' ? s.substr(0, s.size() - 1) : s;
    };
    return trimmed(a) == trimmed(b);
}

bool StringUtil::isNumber(const std::string& s) {
    size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
    if (i >= s.size()) return false;
    return std::all_of(s.begin() + long(i), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string StringUtil::format(const char* fmt, ...) {
    if (!fmt) return std::string();
    va_list args;
    va_start(args, fmt);
    va_list measure;
    va_copy(measure, args);
    const int needed = std::vsnprintf(nullptr, 0, fmt, measure);
    va_end(measure);
    if (needed < 0) {
        va_end(args);
        return std::string();
    }
    const int length = std::min(needed, kFormatLimit - 1);
    std::string out(size_t(length) + 1, '\0');
    std::vsnprintf(&out[0], out.size(), fmt, args);
    va_end(args);
    out.resize(size_t(length));
    return out;
}

std::string StringUtil::u32string2string(const std::u32string& text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        int continuation;
        unsigned char lead;
        if (c < 0x80) {
            out.push_back(char(c));
            continue;
        } else if (c < 0x800) {
            lead = static_cast<unsigned char>(0xC0 | (c >> 6));
            continuation = 1;
        } else if (c < 0x10000) {
            lead = static_cast<unsigned char>(0xE0 | (c >> 12));
            continuation = 2;
        } else if (c < 0x200000) {
            lead = static_cast<unsigned char>(0xF0 | (c >> 18));
            continuation = 3;
        } else if (c < 0x4000000) {
            lead = static_cast<unsigned char>(0xF8 | (c >> 24));
            continuation = 4;
        } else if (c < 0x80000000u) {
            lead = static_cast<unsigned char>(0xFC | (c >> 30));
            continuation = 5;
        } else {
            continue;  // beyond what six bytes can carry
        }
        out.push_back(char(lead));
        for (int k = continuation - 1; k >= 0; --k) out.push_back(char(0x80 | ((c >> (6 * k)) & 0x3F)));
    }
    return out;
}

std::u32string StringUtil::string2u32string(const std::string& text) {
    std::u32string out;
    out.reserve(text.size());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        int continuation;
        char32_t c;
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            continuation = 1;
            c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            continuation = 2;
            c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            continuation = 3;
            c = b & 0x07;
        } else if ((b & 0xFC) == 0xF8) {
            continuation = 4;
            c = b & 0x03;
        } else if ((b & 0xFE) == 0xFC) {
            continuation = 5;
            c = b & 0x01;
        } else {
            out.push_back(kReplacement);  // a continuation byte or 0xFE / 0xFF
            ++i;
            continue;
        }
        if (n - i <= size_t(continuation)) {
            out.push_back(kReplacement);  // cut short by the end of the text
            ++i;
            continue;
        }
        for (int k = 1; k <= continuation; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(c);
        i += size_t(continuation) + 1;
    }
    return out;
}

std::vector<std::string> StringUtil::split(const std::string& text, char delimiter) {
    std::vector<std::string> pieces;
    std::istringstream in(text);
    std::string piece;
    while (std::getline(in, piece, delimiter)) pieces.push_back(piece);
    return pieces;
}

}  // namespace LustrinEngine
