#include "inference/core/StringParser.h"

namespace brevalto {

namespace {
bool IsDelimiter(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\\'; }
}  // namespace

std::string StringParser::NextLine() {
    int n = 0;
    while (n < kMaxTaken && *cur_ != '\0' && *cur_ != '\n') buf_[n++] = *cur_++;
    if (*cur_ == '\n') buf_[n++] = *cur_++;
    pos_ += n;
    return std::string(buf_, static_cast<size_t>(n));
}

std::string StringParser::NextString() {
    while (*cur_ != '\0' && IsDelimiter(*cur_)) {
        ++cur_;
        ++pos_;
    }
    int n = 0;
    while (n < kMaxTaken && *cur_ != '\0' && !IsDelimiter(*cur_)) buf_[n++] = *cur_++;
    pos_ += n;
    return std::string(buf_, static_cast<size_t>(n));
}

int32_t StringParser::NextInt() {
    while (*cur_ != '\0' && *cur_ != '\n' && *cur_ != '-' && (*cur_ < '0' || *cur_ > '9')) {
        ++cur_;
        ++pos_;
    }
    bool negative = false;
    if (*cur_ == '-') {
        negative = true;
        ++cur_;
        ++pos_;
    }
    int64_t v = 0;
    while (*cur_ >= '0' && *cur_ <= '9') {
        if (v <= INT32_MAX) v = v * 10 + (*cur_ - '0');
        ++cur_;
        ++pos_;
    }
    if (negative) v = -v;
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace brevalto
