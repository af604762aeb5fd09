#pragma once
// A viewport rectangle in pixels, origin at the bottom left.

namespace VRC {

class Viewport {
public:
    int m_left;
    int m_bottom;
    unsigned int m_width;
    unsigned int m_height;

    constexpr Viewport() : m_left(0), m_bottom(0), m_width(0), m_height(0) {}
    constexpr Viewport(int left, int bottom, unsigned int width, unsigned int height)
        : m_left(left), m_bottom(bottom), m_width(width), m_height(height) {}

    bool operator==(const Viewport& o) const {
        return m_left == o.m_left && m_bottom == o.m_bottom && m_width == o.m_width &&
               m_height == o.m_height;
    }
    bool operator!=(const Viewport& o) const { return !(*this == o); }

    // A viewport with no area draws nothing.
    bool isValid() const { return m_width != 0 && m_height != 0; }
};

}  // namespace VRC
