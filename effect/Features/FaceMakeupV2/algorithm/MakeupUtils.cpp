#include "effect/Features/FaceMakeupV2/algorithm/MakeupUtils.h"

#include <algorithm>
#include <cstring>

namespace LustrinEngine {
namespace EffectMakeupV2 {

int split_to_buf(const char* text, char separator, const char** pieces, int n, char* buffer, int bufferSize) {
    if (!buffer || bufferSize <= 0) return 0;
    buffer[0] = '\0';
    if (!text || !pieces || n <= 0) return 0;
    const size_t len = std::min(std::strlen(text), static_cast<size_t>(bufferSize - 1));
    std::memcpy(buffer, text, len);
    buffer[len] = '\0';
    int count = 0;
    if (len == 0) return 0;
    // A leading separator does not hide where the text starts: the first
    // token is the beginning of the buffer whenever the text is not empty.
    pieces[count++] = buffer;
    for (size_t i = 0; i < len && count < n; ++i) {
        if (buffer[i] != separator) continue;
        buffer[i] = '\0';
        const char next = buffer[i + 1];
        if (next != '\0' && next != separator) pieces[count++] = buffer + i + 1;
    }
    return count;
}

}  // namespace EffectMakeupV2
}  // namespace LustrinEngine
