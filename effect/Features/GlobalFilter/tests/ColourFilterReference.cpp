#include "effect/Features/GlobalFilter/tests/ColourFilterReference.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "render_core/util/image/Image.h"

namespace calv_test {

namespace {

float clamp01(float v) { return std::min(1.f, std::max(0.f, v)); }
Rgba clamp01(Rgba c) { return {clamp01(c.r), clamp01(c.g), clamp01(c.b), clamp01(c.a)}; }
Rgba mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
Rgba scale(Rgba c, float s) { return {c.r * s, c.g * s, c.b * s, c.a * s}; }

std::array<float, 3> unpremultiply(Rgba c) {
    const float a = std::max(c.a, 1.f / 1024.f);
    return {clamp01(c.r / a), clamp01(c.g / a), clamp01(c.b / a)};
}

float blendChannel(int mode, float base, float blend) {
    switch (mode) {
        case 2:
            return blend < 0.5f ? 2 * base * blend + base * base * (1 - 2 * blend)
                                : std::sqrt(base) * (2 * blend - 1) + 2 * base * (1 - blend);
        case 3: return base * blend;
        case 4:
        case 12: return base < 0.5f ? 2 * base * blend : 1 - 2 * (1 - base) * (1 - blend);
        case 5: return std::max(blend, base);
        case 6: return std::min(blend, base);
        case 7: return std::max(1 - (1 - base) / (blend + 0.0001f), 0.f);
        case 8: return blend == 1.f ? 1.f : std::min(base / (1 - blend), 1.f);
        case 9: return std::max(base + blend - 1, 0.f);
        case 10: return std::min(base + blend, 1.f);
        case 11: return blend < 0.5f ? std::min(2 * blend, base) : std::max(2 * (blend - 0.5f), base);
        case 13: return std::max(base - blend, 0.f);
        default: return blend < 0.5f ? std::max(base + 2 * blend - 1, 0.f) : std::min(base + 2 * (blend - 0.5f), 1.f);
    }
}

Rgba twoColor(Rgba c, Rgba o, float intensity, int mode) {
    if (mode < 1 || mode > 14) return c;
    const Rgba top = scale(c, intensity);
    const auto q = unpremultiply(o);
    Rgba result;
    if (mode == 1) {
        const auto s = unpremultiply(top);
        const float alpha = top.a + o.a * (1 - top.a);
        const float d = std::max(alpha, 1e-6f);
        float ch[3];
        const float tops[3] = {top.r, top.g, top.b}, os[3] = {o.r, o.g, o.b};
        for (int i = 0; i < 3; ++i) {
            const float screen = q[i] + s[i] - q[i] * s[i];
            ch[i] = ((1 - o.a) * tops[i] + (1 - top.a) * os[i] + top.a * o.a * screen) / d;
        }
        result = {ch[0], ch[1], ch[2], alpha};
    } else {
        const float tops[3] = {top.r, top.g, top.b};
        float ch[3];
        for (int i = 0; i < 3; ++i) ch[i] = tops[i] * (1 - o.a) + blendChannel(mode, tops[i], q[i]) * o.a;
        result = {ch[0], ch[1], ch[2], 1.f};
    }
    return clamp01(result);
}

unsigned char toByte(float v) { return static_cast<unsigned char>(std::lround(clamp01(v) * 255.f)); }

}  // namespace

FloatImage FloatImage::fromRgba8(const unsigned char* rgba, int width, int height) {
    FloatImage img;
    img.width = width;
    img.height = height;
    img.data.resize(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < img.data.size(); ++i) img.data[i] = rgba[i] / 255.f;
    return img;
}

FloatImage FloatImage::load(const std::string& path) {
    std::unique_ptr<VRC::Image> image = VRC::Image::loadFile(path, 1);
    if (!image || !image->isValid()) return {};
    const int n = image->getWidth() * image->getHeight();
    const int channels = image->getBytePerPixel();
    std::vector<unsigned char> rgba(static_cast<size_t>(n) * 4);
    const unsigned char* src = image->getData();
    for (int i = 0; i < n; ++i) {
        const unsigned char* p = src + i * channels;
        unsigned char* q = &rgba[static_cast<size_t>(i) * 4];
        if (channels >= 3) {
            q[0] = p[0], q[1] = p[1], q[2] = p[2];
        } else {
            q[0] = q[1] = q[2] = p[0];
        }
        q[3] = channels == 4 ? p[3] : channels == 2 ? p[1] : 255;
    }
    return fromRgba8(rgba.data(), image->getWidth(), image->getHeight());
}

Rgba FloatImage::texel(int x, int y) const {
    x = std::min(std::max(x, 0), width - 1);
    y = std::min(std::max(y, 0), height - 1);
    const float* p = &data[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

Rgba FloatImage::sample(float u, float v) const {
    const float tx = u * width - 0.5f;
    const float ty = v * height - 0.5f;
    const int x0 = static_cast<int>(std::floor(tx));
    const int y0 = static_cast<int>(std::floor(ty));
    const float fx = tx - x0;
    const float fy = ty - y0;
    const Rgba top = mix(texel(x0, y0), texel(x0 + 1, y0), fx);
    const Rgba bottom = mix(texel(x0, y0 + 1), texel(x0 + 1, y0 + 1), fx);
    return mix(top, bottom, fy);
}

Rgba lookup(const FloatImage& table, float r, float g, float b) {
    const float level = b * 63.f;
    auto at = [&](float t) {
        const float row = std::floor(t / 8.f);
        const float column = t - row * 8.f;
        return table.sample(column * 0.125f + 0.5f / 512.f + (0.125f - 1.f / 512.f) * r,
                            row * 0.125f + 0.5f / 512.f + (0.125f - 1.f / 512.f) * g);
    };
    return mix(at(std::floor(level)), at(std::ceil(level)), level - std::floor(level));
}

std::vector<unsigned char> renderReference(const ColourFilterParams& p, const FloatImage& frame,
                                           const FloatImage& left, const FloatImage& right) {
    std::vector<unsigned char> out(static_cast<size_t>(frame.width) * frame.height * 4);
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const float u = (x + 0.5f) / frame.width;
            const float v = (y + 0.5f) / frame.height;
            const Rgba raw = frame.texel(x, y);
            const Rgba c = clamp01(raw);
            Rgba result = c;
            const bool inside = p.pair || (u >= p.activeArea[0] && u <= p.activeArea[1] && v >= p.activeArea[2] &&
                                           v <= p.activeArea[3]);
            if (inside) {
                const bool isLeft = u < p.position;
                const int kind = isLeft ? p.leftKind : p.rightKind;
                const FloatImage& image = isLeft ? left : right;
                const float intensity = isLeft ? p.leftIntensity : p.rightIntensity;
                const int mode = isLeft ? p.leftMode : p.rightMode;
                if (kind == 1) {
                    if (p.pair) {
                        const Rgba l = lookup(image, c.r, c.g, c.b);
                        result = mix(c, Rgba{l.r, l.g, l.b, c.a}, intensity);
                    } else {
                        const float a = std::max(raw.a, 1.f / 1024.f);
                        const Rgba l = lookup(image, clamp01(raw.r / a), clamp01(raw.g / a), clamp01(raw.b / a));
                        result = mix(c, Rgba{l.r * c.a, l.g * c.a, l.b * c.a, c.a}, intensity);
                    }
                } else if (kind == 2) {
                    const Rgba o = image.sample(u, v);
                    result = twoColor(c, p.pair ? o : clamp01(o), intensity, mode);
                } else {
                    const float r = frame.sample(u * (1.f - 0.7f * 0.05f), v).r;
                    const float g = frame.sample(u, v).g;
                    const float b = frame.sample(u * (1.f + 0.7f * 0.05f), v).b;
                    result = mix(c, Rgba{r, g, b, 1.f}, intensity);
                }
            }
            unsigned char* q = &out[(static_cast<size_t>(y) * frame.width + x) * 4];
            q[0] = toByte(result.r);
            q[1] = toByte(result.g);
            q[2] = toByte(result.b);
            q[3] = toByte(result.a);
        }
    }
    return out;
}

}  // namespace calv_test
