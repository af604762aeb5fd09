#pragma once
// Axis-aligned rectangle as four floats: origin (x, y), then width and height.

namespace LustrinEngine {

struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
    bool operator==(const Rect& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
    bool operator!=(const Rect& o) const { return !(*this == o); }
    // Keeps the part inside other: the origin moves up to other's, the size
    // shrinks so the rectangle ends no later than other does (never below 0).
    void Clamp(const Rect& other) {
        const float right = x + width;
        const float top = y + height;
        x = x < other.x ? other.x : x;
        y = y < other.y ? other.y : y;
        const float w = (right < other.x + other.width ? right : other.x + other.width) - x;
        const float h = (top < other.y + other.height ? top : other.y + other.height) - y;
        width = w > 0.0f ? w : 0.0f;
        height = h > 0.0f ? h : 0.0f;
    }
};

}  // namespace LustrinEngine
