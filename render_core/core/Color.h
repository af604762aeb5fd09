#pragma once
// RGBA colour of four floats, normally in [0, 1].

namespace VRC {

class Color {
public:
    float r;
    float g;
    float b;
    float a;

    constexpr Color() : r(0.0f), g(0.0f), b(0.0f), a(1.0f) {}
    constexpr Color(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
    // Bytes 0..255, divided by 255.
    constexpr Color(unsigned char r_, unsigned char g_, unsigned char b_, unsigned char a_)
        : r(r_ / 255.0f), g(g_ / 255.0f), b(b_ / 255.0f), a(a_ / 255.0f) {}

    // Equal when every component differs by less than the float epsilon.
    bool operator==(const Color& o) const {
        return near(r, o.r) && near(g, o.g) && near(b, o.b) && near(a, o.a);
    }
    bool operator!=(const Color& o) const { return !(*this == o); }

private:
    static bool near(float x, float y) {
        float d = x - y;
        return d < 1.1920929e-07f && d > -1.1920929e-07f;
    }
};

}  // namespace VRC
