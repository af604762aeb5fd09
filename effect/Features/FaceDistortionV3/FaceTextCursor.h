#pragma once
// Reading the face filters' package text files: a whole file into memory and
// a cursor over it that takes numbers and single separator characters.

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/Files/PackageText.h"

namespace VQE {
namespace face_files {

// False for an empty path or a file that cannot be read.  The file is opened
// through the package's confinement to the folder holding it: the parser has
// refused names and links leading out of the package, and a file swapped for
// a link since is refused here (logged at level 6).
inline bool readWholeFile(const std::string& path, std::string& out) {
    return !path.empty() && VQEBasic::readPackageText(std::string(), path, out);
}

// A cursor over a whole text file; every read skips blanks first and leaves
// the cursor where it was when nothing could be read.
class TextCursor {
public:
    explicit TextCursor(std::string text) : m_text(std::move(text)) {}

    void skipBlank() {
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos]))) ++m_pos;
    }
    bool readFloat(float& out) {
        skipBlank();
        if (m_pos >= m_text.size()) return false;
        const char* begin = m_text.c_str() + m_pos;
        char* end = nullptr;
        const float v = std::strtof(begin, &end);
        if (end == begin) return false;
        m_pos += static_cast<size_t>(end - begin);
        out = v;
        return true;
    }
    bool readInt(long& out) {
        skipBlank();
        if (m_pos >= m_text.size()) return false;
        const char* begin = m_text.c_str() + m_pos;
        char* end = nullptr;
        const long v = std::strtol(begin, &end, 10);
        if (end == begin) return false;
        m_pos += static_cast<size_t>(end - begin);
        out = v;
        return true;
    }
    bool readInt(int32_t& out) {
        long v = 0;
        if (!readInt(v)) return false;
        out = static_cast<int32_t>(v);
        return true;
    }
    // Any one non-blank character.
    bool readAnySeparator() {
        skipBlank();
        if (m_pos >= m_text.size()) return false;
        ++m_pos;
        return true;
    }
    // One non-blank character that cannot begin a number: taking a digit or
    // sign as the separator would shift every later value silently.
    bool readStrictSeparator() {
        skipBlank();
        if (m_pos >= m_text.size()) return false;
        const char c = m_text[m_pos];
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.') return false;
        ++m_pos;
        return true;
    }
    bool atEnd() {
        skipBlank();
        return m_pos >= m_text.size();
    }

private:
    std::string m_text;
    size_t m_pos = 0;
};

}  // namespace face_files
}  // namespace VQE
