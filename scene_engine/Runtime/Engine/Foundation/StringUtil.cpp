#include "scene_engine/Runtime/Engine/Foundation/StringUtil.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>

#include "render_core/util/string/StringUtil.h"

namespace LustrinEngine {

namespace {

constexpr int kFormatLimit = 204800;  // bytes, the terminating zero included
constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

// The render core's helpers where the rules are the same.
std::string StringUtil::toString(int v) { return VRC::StringUtil::toString(v); }
std::string StringUtil::toString(long long v) { return VRC::StringUtil::toString(v); }
std::string StringUtil::toString(unsigned int v) { return VRC::StringUtil::toString((unsigned long long)v); }
std::string StringUtil::toString(unsigned long long v) { return VRC::StringUtil::toString(v); }
std::string StringUtil::toString(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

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
    return VRC::StringUtil::RoughCompare(a, b);
}

bool StringUtil::isNumber(const std::string& s) { return VRC::StringUtil::isNumber(s); }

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
    return VRC::StringUtil::u32string2string(text);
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
    return VRC::StringUtil::split(text, delimiter);
}

}  // namespace LustrinEngine
