#pragma once
// Small helpers of the face makeup: splitting a key list into pieces inside a
// caller's buffer, and the point templates (distance, midpoint, point along a
// segment) for any two-component point type with x and y.

#include <cmath>

namespace LustrinEngine {
namespace EffectMakeupV2 {

// Copies at most bufferSize - 1 characters of text into buffer (always
// terminated), turns every separator into a terminator and points pieces[i]
// at the starts of at most n non-empty pieces; runs of separators count as
// one.  Returns the number of pieces.
int split_to_buf(const char* text, char separator, const char** pieces, int n, char* buffer, int bufferSize);

template <typename P>
float distance(const P& a, const P& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// out = a (1 - s) + b s.
template <typename P>
P& pointByScale(const P& a, const P& b, P& out, float s) {
    out.x = a.x * (1.0f - s) + b.x * s;
    out.y = a.y * (1.0f - s) + b.y * s;
    return out;
}

template <typename P>
P& midPoint(const P& a, const P& b, P& out) {
    return pointByScale(a, b, out, 0.5f);
}

}  // namespace EffectMakeupV2
}  // namespace LustrinEngine
