#include "render_core/util/string/StringUtil.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <locale.h>
#include <memory>

#include "foundation/log/VQELog.h"

namespace VRC {

namespace {

template <typename T>
std::string decimal(const T& value) {
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

void appendUtf8(std::string& out, uint32_t cp) {
    auto cont = [&](int shift) { out.push_back(static_cast<char>(0x80 | ((cp >> shift) & 0x3F))); };
    if (cp <= 0x7F) {
        out.push_back(static_cast<char>(cp));
    } else if (cp <= 0x7FF) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        cont(0);
    } else if (cp <= 0xFFFF) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        cont(6), cont(0);
    } else if (cp <= 0x1FFFFF) {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        cont(12), cont(6), cont(0);
    } else if (cp < 0x4000000) {
        out.push_back(static_cast<char>(0xF8 | (cp >> 24)));
        cont(18), cont(12), cont(6), cont(0);
    } else if (cp <= 0x7FFFFFFF) {
        out.push_back(static_cast<char>(0xFC | (cp >> 30)));
        cont(24), cont(18), cont(12), cont(6), cont(0);
    }
    // 0x80000000 and above have no encoding and are skipped.
}

// Switches the calling thread to the environment's character locale for the
// lifetime of the guard.  The process-wide locale is left alone, so other
// threads' locale-dependent work is unaffected.
class ThreadCtypeLocale {
public:
    ThreadCtypeLocale() {
        m_locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
        if (m_locale) m_previous = uselocale(m_locale);
    }
    ~ThreadCtypeLocale() {
        if (m_locale) {
            uselocale(m_previous);
            freelocale(m_locale);
        }
    }
    ThreadCtypeLocale(const ThreadCtypeLocale&) = delete;
    ThreadCtypeLocale& operator=(const ThreadCtypeLocale&) = delete;

private:
    locale_t m_locale = static_cast<locale_t>(0);
    locale_t m_previous = static_cast<locale_t>(0);
};

}  // namespace

std::string StringUtil::toString(const int& value) { return decimal(value); }
std::string StringUtil::toString(const long long& value) { return decimal(value); }
std::string StringUtil::toString(const unsigned long long& value) { return decimal(value); }

std::string StringUtil::format(const char* fmt, ...) {
    if (!fmt) return std::string();
    std::unique_ptr<char[]> buffer(new char[kFormatMaxChars + 2]());
    va_list args;
    va_start(args, fmt);
    vsnprintf(buffer.get(), kFormatMaxChars + 1, fmt, args);
    va_end(args);
    return std::string(buffer.get());
}

bool StringUtil::RoughCompare(const std::string& a, const std::string& b) {
    auto trimmedLength = [](const std::string& s) {
        return (!s.empty() && s.back() == '/') ? s.size() - 1 : s.size();
    };
    const size_t la = trimmedLength(a);
    return la == trimmedLength(b) && a.compare(0, la, b, 0, la) == 0;
}

bool StringUtil::isNumber(const std::string& text) {
    size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
    if (i >= text.size()) return false;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

std::vector<std::string> StringUtil::split(const std::string& text, char delimiter) {
    std::vector<std::string> pieces;
    std::istringstream stream(text);
    std::string piece;
    while (std::getline(stream, piece, delimiter)) pieces.push_back(piece);
    return pieces;
}

std::u32string StringUtil::string2u32string(const std::string& utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    const size_t n = utf8.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        int extra;
        uint32_t cp;
        if (lead < 0x80) {
            extra = 0, cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, cp = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, cp = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, cp = lead & 0x07;
        } else if ((lead & 0xFC) == 0xF8) {
            extra = 4, cp = lead & 0x03;
        } else if ((lead & 0xFE) == 0xFC) {
            extra = 5, cp = lead & 0x01;
        } else {
            VQE_LOGE("StringUtil::string2u32string error.");
            return out;
        }
        ++i;
        for (int k = 0; k < extra; ++k, ++i) {
            // Bytes missing at the end of the text count as zero bits.
            const uint32_t bits = i < n ? (static_cast<unsigned char>(utf8[i]) & 0x3F) : 0;
            cp = (cp << 6) | bits;
        }
        out.push_back(static_cast<char32_t>(cp));
    }
    return out;
}

std::string StringUtil::u32string2string(const std::u32string& text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) appendUtf8(out, static_cast<uint32_t>(c));
    return out;
}

std::string StringUtil::utf16be_to_utf8(const std::u16string& text) {
    std::string out;
    if (text.empty()) return out;
    out.reserve(text.size() * 2);
    auto unit = [&](size_t i) {
        const uint16_t u = static_cast<uint16_t>(text[i]);
        return static_cast<uint32_t>(static_cast<uint16_t>((u >> 8) | (u << 8)));
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const uint32_t v = unit(i);
        if (v >= 0xD800 && v <= 0xDBFF && i + 1 < text.size()) {
            const uint32_t trail = unit(i + 1);
            appendUtf8(out, 0x10000 + (((v - 0xD800) * 1024) | (trail - 0xDC00)));
            ++i;
        } else {
            // A lead surrogate in the last unit has no partner to combine with
            // and is written on its own, like a lone trail surrogate.
            appendUtf8(out, v);
        }
    }
    return out;
}

std::string StringUtil::wstring2string(const std::wstring& text) {
    ThreadCtypeLocale locale;
    const wchar_t* src = text.c_str();
    std::mbstate_t state{};
    const size_t needed = wcsrtombs(nullptr, &src, 0, &state);
    if (needed == static_cast<size_t>(-1)) return std::string();
    std::string out(needed, '\0');
    src = text.c_str();
    state = std::mbstate_t{};
    wcsrtombs(&out[0], &src, needed, &state);
    return out;
}

std::wstring StringUtil::string2wstring(const std::string& text) {
    ThreadCtypeLocale locale;
    const char* src = text.c_str();
    std::mbstate_t state{};
    const size_t needed = mbsrtowcs(nullptr, &src, 0, &state);
    if (needed == static_cast<size_t>(-1)) return std::wstring();
    std::wstring out(needed, L'\0');
    src = text.c_str();
    state = std::mbstate_t{};
    mbsrtowcs(&out[0], &src, needed, &state);
    return out;
}

}  // namespace VRC
