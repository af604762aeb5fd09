#include "effect/Features/Beauty/tests/BeautyTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "effect/Features/Beauty/filters/BeautyLookupTables.h"

namespace beauty_test {

namespace {

float clamp01(float v) { return std::min(1.f, std::max(0.f, v)); }
float mixf(float a, float b, float t) { return a + (b - a) * t; }
unsigned char toByte(float v) { return static_cast<unsigned char>(std::lround(clamp01(v) * 255.f)); }

template <class Fn>
std::vector<unsigned char> perPixel(const FloatImage& frame, Fn fn) {
    std::vector<Rgba> out(static_cast<size_t>(frame.width) * frame.height);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            out[static_cast<size_t>(y) * frame.width + x] =
                fn((x + 0.5f) / frame.width, (y + 0.5f) / frame.height, frame.texel(x, y));
    return toRgba8(out);
}

}  // namespace

std::string demoPhotoPath() {
    const char* cache = std::getenv("CALV_CACHE_DIR");
    std::string root;
    if (cache && *cache) {
        root = cache;
    } else {
        const char* home = std::getenv("HOME");
        root = std::string(home ? home : "") + "/.cache/calvorine";
    }
    return root + "/photos/astronaut.png";
}

std::vector<unsigned char> demoFrame(int width, int height) {
    const std::string path = demoPhotoPath();
    const FloatImage photo = FloatImage::load(path);
    std::vector<unsigned char> out(static_cast<size_t>(width) * height * 4, 0);
    if (photo.width == 0) {
        ADD_FAILURE() << "the demo photo " << path << " is missing (scripts/setup-deps fetches it)";
        return out;
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgba c = photo.sample((x + 0.5f) / width, (y + 0.5f) / height);
            unsigned char* p = &out[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = toByte(c.r);
            p[1] = toByte(c.g);
            p[2] = toByte(c.b);
            p[3] = 255;
        }
    return out;
}

Rgba lookup8x8(const FloatImage& table, float r, float g, float b) {
    r = clamp01(r);
    g = clamp01(g);
    b = clamp01(b);
    const float level = std::floor(b * 63.f);
    const float row = std::floor(level / 8.f);
    const float column = level - row * 8.f;
    return table.sample(column * 0.125f + 0.5f / 512.f + (0.125f - 1.f / 512.f) * r,
                        row * 0.125f + 0.5f / 512.f + (0.125f - 1.f / 512.f) * g);
}

std::vector<unsigned char> toRgba8(const std::vector<Rgba>& pixels) {
    std::vector<unsigned char> out(pixels.size() * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        out[i * 4 + 0] = toByte(pixels[i].r);
        out[i * 4 + 1] = toByte(pixels[i].g);
        out[i * 4 + 2] = toByte(pixels[i].b);
        out[i * 4 + 3] = toByte(pixels[i].a);
    }
    return out;
}

std::vector<unsigned char> natureReference(const FloatImage& frame, float smooth) {
    static const float ringA[12][2] = {{0, -10}, {5, -8}, {8, -5}, {10, 0},  {8, 5},   {5, 8},
                                       {0, 10},  {-5, 8}, {-8, 5}, {-10, 0}, {-8, -5}, {-5, -8}};
    static const float ringB[8][2] = {{0, -6}, {-4, -4}, {-6, 0}, {-4, 4}, {0, 6}, {4, 4}, {6, 0}, {4, -4}};
    return perPixel(frame, [&](float u, float v, Rgba c) {
        const float central = c.g;
        float total = 0.2f;
        float sum = central * 0.2f;
        auto tap = [&](float du, float dv, float base) {
            const float g = frame.sample(u + du, v + dv).g;
            const float w = base * (1.f - std::min(std::fabs(central - g) * 3.6f, 1.f));
            total += w;
            sum += g * w;
        };
        for (const auto& o : ringA) tap(o[0] * 2.f / 720.f, o[1] * 2.f / 1280.f, 0.08f);
        for (const auto& o : ringB) tap(o[0] * 1.6f / 720.f, o[1] * 1.6f / 1080.f, 0.1f);
        const float blurred = sum / total;
        float h = central - blurred + 0.5f;
        for (int i = 0; i < 5; ++i) h = h <= 0.5f ? h * h * 2.f : 1.f - (1.f - h) * (1.f - h) * 2.f;
        const float a = 1.f + std::pow(blurred, 0.3f) * 0.09f;
        const float in[3] = {c.r, c.g, c.b};
        float out[3];
        for (int k = 0; k < 3; ++k) {
            float s = clamp01(in[k] * a - h * (a - 1.f));
            s = mixf(in[k], s, std::pow(central, 0.33f));
            s = mixf(in[k], s, std::pow(central, 0.39f));
            s = mixf(in[k], s, smooth);
            out[k] = std::pow(s, 0.96f);
        }
        return Rgba{out[0], out[1], out[2], 1.f};
    });
}

std::vector<unsigned char> normalReference(const FloatImage& frame, float smooth) {
    static const float offsets[4][2] = {
        {-0.00694444f, -0.00390625f}, {-0.00694444f, 0.00546875f}, {0.00972222f, -0.00390625f},
        {0.00972222f, 0.00546875f}};
    auto gray = [](const Rgba& c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; };
    return perPixel(frame, [&](float u, float v, Rgba c) {
        const float g = gray(c);
        const float theta = 0.1313f * g - 0.0008f;
        float sum[3] = {c.r, c.g, c.b};
        float weightSum = 1.f;
        for (const auto& o : offsets) {
            const Rgba other = frame.sample(u + o[0], v + o[1]);
            const float d = gray(other) - g;
            const float w = 0.368f * std::exp(-(d * d / theta / theta));
            sum[0] += w * other.r;
            sum[1] += w * other.g;
            sum[2] += w * other.b;
            weightSum += w;
        }
        return Rgba{mixf(c.r, sum[0] / weightSum, smooth), mixf(c.g, sum[1] / weightSum, smooth),
                    mixf(c.b, sum[2] / weightSum, smooth), 1.f};
    });
}

std::vector<unsigned char> lookupMixReference(const FloatImage& frame, const FloatImage& table, float brighten) {
    return perPixel(frame, [&](float, float, Rgba c) {
        const Rgba l = lookup8x8(table, c.r, c.g, c.b);
        return Rgba{mixf(c.r, l.r, brighten), mixf(c.g, l.g, brighten), mixf(c.b, l.b, brighten), 1.f};
    });
}

FloatImage halfScaleReference(const FloatImage& frame) {
    FloatImage half;
    half.width = frame.width / 2;
    half.height = frame.height / 2;
    half.data.resize(static_cast<size_t>(half.width) * half.height * 4);
    for (int y = 0; y < half.height; ++y)
        for (int x = 0; x < half.width; ++x) {
            const Rgba c = frame.sample((x + 0.5f) / half.width, (y + 0.5f) / half.height);
            float* p = &half.data[(static_cast<size_t>(y) * half.width + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    return half;
}

bool isSkin(float r, float g, float b) {
    const float hi = std::max({r, g, b});
    const float lo = std::min({r, g, b});
    return r >= 0.235f && g >= 0.157f && b >= 0.078f && r - g >= 0.039f && hi - lo >= 0.039f;
}

bool nearSkinEdge(float r, float g, float b, float margin) {
    const float hi = std::max({r, g, b});
    const float lo = std::min({r, g, b});
    const float measures[5][2] = {{r, 0.235f}, {g, 0.157f}, {b, 0.078f}, {r - g, 0.039f}, {hi - lo, 0.039f}};
    for (const auto& m : measures)
        if (std::fabs(m[0] - m[1]) <= margin) return true;
    return false;
}

namespace {

// An image of w x h made pixel by pixel from texture coordinates, rounded to 8 bits.
template <class Fn>
FloatImage grid(int w, int h, Fn fn) {
    FloatImage out;
    out.width = w;
    out.height = h;
    out.data.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgba c = fn((x + 0.5f) / w, (y + 0.5f) / h);
            float* p = &out.data[(static_cast<size_t>(y) * w + x) * 4];
            const float v[4] = {c.r, c.g, c.b, c.a};
            for (int k = 0; k < 4; ++k) p[k] = static_cast<float>(toByte(v[k])) / 255.f;
        }
    return out;
}

FloatImage guideBox(const FloatImage& src, int w, int h, float dx, float dy) {
    static const float offsets[5] = {-3.3635f, -1.4403f, 0.f, 1.4403f, 3.3635f};
    static const float weights[5] = {0.1312f, 0.2830f, 0.1716f, 0.2830f, 0.1312f};
    return grid(w, h, [&](float u, float v) {
        Rgba sum{0, 0, 0, 1};
        for (int k = 0; k < 5; ++k) {
            const Rgba s = src.sample(u + offsets[k] * dx, v + offsets[k] * dy);
            sum.r += s.r * weights[k];
            sum.g += s.g * weights[k];
            sum.b += s.b * weights[k];
        }
        return sum;
    });
}

}  // namespace

std::vector<unsigned char> guideReference(const FloatImage& frame, int gw, int gh, const FloatImage& table,
                                          float smooth, float brighten, float vivid) {
    const float dx = 1.f / gw, dy = 1.f / gh;
    const FloatImage a = guideBox(frame, gw, gh, dx, 0.f);
    const FloatImage mean = guideBox(a, gw, gh, 0.f, dy);
    const FloatImage variance = grid(gw, gh, [&](float u, float v) {
        const Rgba i = frame.sample(u, v), m = mean.sample(u, v);
        auto sq = [](float d) { return std::min(d * 7.07f * d * 7.07f, 1.f); };
        return Rgba{sq(i.r - m.r), sq(i.g - m.g), sq(i.b - m.b), 1.f};
    });
    const FloatImage blurred = guideBox(guideBox(variance, gw, gh, dx, 0.f), gw, gh, 0.f, dy);
    return perPixel(frame, [&](float u, float v, Rgba c) {
        const float in[3] = {c.r, c.g, c.b};
        const Rgba mc = mean.sample(u, v), vc = blurred.sample(u, v);
        const float m[3] = {mc.r, mc.g, mc.b};
        const float var[3] = {vc.r, vc.g, vc.b};
        const bool skin = isSkin(c.r, c.g, c.b);
        float r[3];
        for (int k = 0; k < 3; ++k) {
            r[k] = in[k];
            if (skin) r[k] = clamp01(mixf(in[k], m[k], (1.f - var[k] / (var[k] + 0.1f)) * smooth));
            r[k] = clamp01(r[k] + (std::min(r[k] - m[k], 0.f) + 0.015f) * vivid);
        }
        if (brighten > 0.f) {
            const Rgba l = lookup8x8(table, r[0], r[1], r[2]);
            r[0] = mixf(r[0], l.r, brighten);
            r[1] = mixf(r[1], l.g, brighten);
            r[2] = mixf(r[2], l.b, brighten);
        }
        return Rgba{r[0], r[1], r[2], 1.f};
    });
}

namespace {

FloatImage fromTable(const std::vector<uint8_t>& rgba, int w, int h) { return FloatImage::fromRgba8(rgba.data(), w, h); }

// Nine taps at -4..4 steps of (dx, dy), times 0.1111.
Rgba nineTapBox(const FloatImage& src, float u, float v, float dx, float dy) {
    Rgba sum{0, 0, 0, 0};
    for (int k = -4; k <= 4; ++k) {
        const Rgba s = src.sample(u + k * dx, v + k * dy);
        sum.r += s.r, sum.g += s.g, sum.b += s.b, sum.a += s.a;
    }
    return Rgba{sum.r * 0.1111f, sum.g * 0.1111f, sum.b * 0.1111f, sum.a * 0.1111f};
}

float squaredDistance(float i, float m) { return std::min((i - m) * 7.07f * (i - m) * 7.07f, 1.f); }

Rgba lookup4x4(const FloatImage& t, float r, float g, float b) {
    const float level = b * 15.f;
    auto at = [&](float n) {
        const float row = std::floor(n * 0.25f), column = n - row * 4.f;
        return t.sample(r * 0.234375f + 0.0078125f + column * 0.25f, g * 0.234375f + 0.0078125f + row * 0.25f);
    };
    const Rgba a = at(std::floor(level)), c = at(std::ceil(level));
    const float f = level - std::floor(level);
    return Rgba{mixf(a.r, c.r, f), mixf(a.g, c.g, f), mixf(a.b, c.b, f), 1.f};
}

Rgba lookup8x8Blend(const FloatImage& t, float r, float g, float b) {
    const float level = b * 63.f;
    auto at = [&](float n) {
        const float row = std::floor(n / 8.f), column = n - row * 8.f;
        return t.sample(column * 0.125f + 0.5f / 512.f + (0.125f - 1.f / 512.f) * r,
                        row * 0.125f + 0.5f / 512.f + (0.125f - 1.f / 512.f) * g);
    };
    const Rgba a = at(std::floor(level)), c = at(std::ceil(level));
    const float f = level - std::floor(level);
    return Rgba{mixf(a.r, c.r, f), mixf(a.g, c.g, f), mixf(a.b, c.b, f), 1.f};
}

}  // namespace

TolvaneTables tolvaneTables(const std::string& folder, const std::vector<std::string>& neutral) {
    using namespace VQE::BeautyLookupTables;
    auto isNeutral = [&](const char* name) { return std::find(neutral.begin(), neutral.end(), name) != neutral.end(); };
    TolvaneTables t;
    t.gray = isNeutral("lookUpGray") ? fromTable(grayCurve(identityCurve), 256, 1) : FloatImage::load(folder + "/gray.png");
    t.origin = isNeutral("lookUpOrigin") ? fromTable(table4x4(identity), 256, 256)
                                         : FloatImage::load(folder + "/origin.png");
    t.skin = isNeutral("lookUpSkin") ? fromTable(table4x4(identity), 256, 256) : FloatImage::load(folder + "/skin.png");
    t.custom = isNeutral("lookUpCustom") ? fromTable(table8x8(identity), 512, 512)
                                         : FloatImage::load(folder + "/custom.png");
    return t;
}

std::vector<unsigned char> tolvaneReference(const FloatImage& frame, bool live, int sw, int sh,
                                            const TolvaneTables& tables, float smooth, float sharp,
                                            float brighten) {
    const float across = 1.5f / sw, down = 1.5f / sh;
    FloatImage mean, variance;  // variance unused when live (alpha of mean)
    const FloatImage a = grid(sw, sh, [&](float u, float v) {
        Rgba c = nineTapBox(frame, u, v, 0.f, down);
        c.a = 1.f;
        return c;
    });
    if (live) {
        const FloatImage b = grid(sw, sh, [&](float u, float v) {
            Rgba m = nineTapBox(a, u, v, across, 0.f);
            const Rgba i = frame.sample(u, v);
            m.a = (squaredDistance(i.r, m.r) + squaredDistance(i.g, m.g) + squaredDistance(i.b, m.b)) * 0.3333f;
            return m;
        });
        const FloatImage a2 = grid(sw, sh, [&](float u, float v) {
            Rgba c = b.sample(u, v);
            c.a = nineTapBox(b, u, v, 0.f, down).a;
            return c;
        });
        mean = grid(sw, sh, [&](float u, float v) {
            Rgba c = a2.sample(u, v);
            c.a = nineTapBox(a2, u, v, across, 0.f).a;
            return c;
        });
    } else {
        mean = grid(sw, sh, [&](float u, float v) {
            Rgba c = nineTapBox(a, u, v, across, 0.f);
            c.a = 1.f;
            return c;
        });
        const FloatImage var = grid(sw, sh, [&](float u, float v) {
            const Rgba i = frame.sample(u, v), m = mean.sample(u, v);
            return Rgba{squaredDistance(i.r, m.r), squaredDistance(i.g, m.g), squaredDistance(i.b, m.b), 1.f};
        });
        const FloatImage a2 = grid(sw, sh, [&](float u, float v) {
            Rgba c = nineTapBox(var, u, v, 0.f, down);
            c.a = 1.f;
            return c;
        });
        variance = grid(sw, sh, [&](float u, float v) {
            Rgba c = nineTapBox(a2, u, v, across, 0.f);
            c.a = 1.f;
            return c;
        });
    }
    const float fx = 1.f / frame.width, fy = 1.f / frame.height;
    return perPixel(frame, [&](float u, float v, Rgba i) {
        const Rgba mt = mean.sample(u, v);
        float var;
        if (live) {
            var = mt.a;
        } else {
            const Rgba vt = variance.sample(u, v);
            var = (vt.r + vt.g + vt.b) / 3.f;
        }
        const float in[3] = {i.r, i.g, i.b}, m[3] = {mt.r, mt.g, mt.b};
        const float p = clamp01((std::min(i.r, mt.r - 0.1f) - 0.2f) * 4.f);
        const float k = (1.f - var / (var + 0.1f)) * p * smooth;
        auto green = [&](float dx, float dy) { return frame.sample(u + dx * fx, v + dy * fy).g; };
        const float e = 0.25f * i.g + 0.125f * (green(0, -1) + green(-1, 0) + green(1, 0) + green(0, 1)) +
                        0.0625f * (green(-1, -1) + green(1, -1) + green(-1, 1) + green(1, 1));
        const float h = i.g - e + 0.5f;
        float c[3], l[3], g[3];
        for (int ch = 0; ch < 3; ++ch) {
            const float s = mixf(in[ch], m[ch], k);
            const float t = 2.f * h + s - 1.f;
            c[ch] = mixf(s, h >= 0.5f ? std::min(1.f, t) : std::max(0.f, t), sharp);
            l[ch] = clamp01((c[ch] - 0.0258820f) * 1.02657f);
        }
        const float curve[3] = {tables.gray.sample(l[0], 0.5f).r, tables.gray.sample(l[1], 0.5f).g,
                                tables.gray.sample(l[2], 0.5f).b};
        for (int ch = 0; ch < 3; ++ch) g[ch] = clamp01(mixf(c[ch], mixf(l[ch], curve[ch], 0.5f), 0.7f));
        const Rgba o = lookup4x4(tables.origin, g[0], g[1], g[2]);
        const float o3[3] = {o.r, o.g, o.b};
        for (int ch = 0; ch < 3; ++ch) g[ch] = clamp01(mixf(o3[ch], l[ch], 0.7f));
        Rgba k2 = lookup4x4(tables.skin, g[0], g[1], g[2]);
        k2 = Rgba{clamp01(k2.r), clamp01(k2.g), clamp01(k2.b), 1.f};
        const Rgba u8 = lookup8x8Blend(tables.custom, k2.r, k2.g, k2.b);
        return Rgba{mixf(c[0], u8.r, brighten), mixf(c[1], u8.g, brighten), mixf(c[2], u8.b, brighten), 1.f};
    });
}

long countOver(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int tolerance) {
    long n = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
        for (int k = 0; k < 4; ++k) {
            if (std::abs(int(a[i + k]) - int(b[i + k])) > tolerance) {
                ++n;
                break;
            }
        }
    }
    return n;
}

}  // namespace beauty_test
