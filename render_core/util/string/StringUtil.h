#pragma once
// Static string helpers: decimal and printf-style formatting, path comparison,
// number tests and parsing, splitting, and conversions between UTF-8, UTF-32,
// big-endian UTF-16 and the platform's wide strings.  Stateless; any thread.

#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace VRC {

class StringUtil {
public:
    // Longest text that format() returns; longer output is cut.
    static constexpr size_t kFormatMaxChars = 204799;

    static std::string toString(const int& value);
    static std::string toString(const long long& value);
    static std::string toString(const unsigned long long& value);

    static std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

    // Equality after dropping one trailing "/" from each side.
    static bool RoughCompare(const std::string& a, const std::string& b);

    // An optional leading "-" followed by one or more ASCII digits, nothing else.
    static bool isNumber(const std::string& text);

    // Pieces between delimiters; no trailing empty piece, empty text gives none.
    static std::vector<std::string> split(const std::string& text, char delimiter);

    // Splits at the first separator into (before, after); each part is read as
    // its element type (text up to its first line break, int by stream
    // extraction).  False, with out unchanged, when the separator is missing.
    template <typename A = std::string, typename B = std::string>
    static bool string_split(std::string text, char separator, std::tuple<A, B>& out) {
        const size_t pos = text.find(separator);
        if (pos == std::string::npos) return false;
        readPart(text.substr(pos + 1), std::get<1>(out));
        readPart(text.substr(0, pos), std::get<0>(out));
        return true;
    }

    // The leading number of the text, 0 when it does not start with one; an
    // int out of range gives the nearest limit.
    template <typename T>
    static T str2num(const std::string& text) {
        std::istringstream stream(text);
        T value{};
        stream >> value;  // failed extraction stores 0 or the limit
        return value;
    }

    static std::u32string string2u32string(const std::string& utf8);
    static std::string u32string2string(const std::u32string& text);
    // Each unit holds its two bytes in big-endian order as stored.
    static std::string utf16be_to_utf8(const std::u16string& text);

    // Conversions in the environment's character locale (LC_CTYPE from the
    // environment), applied to the calling thread only.  Text the locale
    // cannot convert gives an empty result.
    static std::string wstring2string(const std::wstring& text);
    static std::wstring string2wstring(const std::string& text);

private:
    static void readPart(const std::string& part, std::string& out) {
        std::istringstream stream(part);
        std::string line;
        std::getline(stream, line);
        out = line;
    }
    static void readPart(const std::string& part, int& out) {
        std::istringstream stream(part);
        int value = 0;
        stream >> value;
        out = value;
    }
};

}  // namespace VRC
