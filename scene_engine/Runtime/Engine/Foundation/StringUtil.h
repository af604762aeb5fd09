#pragma once
// Text helpers of the engine: number formatting, ASCII case mapping,
// comparisons, printf-style formatting, UTF-8 / UTF-32 conversion, splitting.

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace LustrinEngine {

class StringUtil {
public:
    // As a default-formatted output stream writes them (doubles: %g, precision 6).
    static std::string toString(int v);
    static std::string toString(long long v);
    static std::string toString(unsigned int v);
    static std::string toString(unsigned long long v);
    static std::string toString(double v);

    static std::string toLower(const std::string& s);
    static std::string toUpper(const std::string& s);
    static bool isEqual(const std::string& a, const std::string& b, bool caseSensitive);
    // Equal after dropping one trailing "/" from each.
    static bool RoughCompare(const std::string& a, const std::string& b);
    // An optional "-" and one or more ASCII digits.
    static bool isNumber(const std::string& s);
    // printf-style; output past 204799 bytes is cut.
    static std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

    static std::string u32string2string(const std::u32string& text);
    // A byte that cannot start a sequence, or a sequence cut by the end of the
    // text, gives U+FFFD and the walk moves on by one byte.
    static std::u32string string2u32string(const std::string& text);

    // Pieces between delimiters; no final empty piece after a trailing delimiter.
    static std::vector<std::string> split(const std::string& text, char delimiter);
    // Reads the text before the first delimiter into pair.first and the text
    // after it into pair.second by stream extraction; false without a delimiter.
    template <class A, class B>
    static bool string_split(const std::string& text, const std::string& delimiter, std::pair<A, B>& pair) {
        const size_t at = text.find(delimiter);
        if (at == std::string::npos) return false;
        std::istringstream second(text.substr(at + delimiter.size()));
        second >> pair.second;
        std::istringstream first(text.substr(0, at));
        first >> pair.first;
        return true;
    }
};

}  // namespace LustrinEngine
