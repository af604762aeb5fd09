#pragma once
// Tokenizer of the network description text, also used by every layer's
// ParseConfig over its own line.  Borrows a NUL-terminated text, owns nothing.
#include <cstdint>
#include <string>

namespace brevalto {

class StringParser {
public:
    explicit StringParser(const char* text) : cur_(text ? text : "") {}
    // The string must outlive the parser.
    explicit StringParser(const std::string& text) : cur_(text.c_str()) {}
    explicit StringParser(std::string&&) = delete;

    // The next line with its ending LF; at most 1023 characters before the
    // LF (a longer line comes in pieces), an LF right after them still taken.
    // Empty at the end of the text.
    std::string NextLine();
    // Skips spaces, CR, LF and backslashes, then takes at most 1023
    // characters up to the next of them or the end (tab is an ordinary
    // character); the delimiter is not consumed.  Empty at the end.
    std::string NextString();
    // Skips to a digit or '-' (stopping at LF or the end), then reads decimal
    // digits; '-' makes the number negative.  No digits read as 0; values
    // saturate at the int32 limits.
    int32_t NextInt();

    int32_t pos() const { return pos_; }
    const char* cur() const { return cur_; }
    bool AtEnd() const { return *cur_ == '\0'; }

private:
    static constexpr int kMaxTaken = 1023;

    const char* cur_;
    int32_t pos_ = 0;
    char buf_[kMaxTaken + 3];  // the last line or token, its LF and the terminator
};

}  // namespace brevalto
