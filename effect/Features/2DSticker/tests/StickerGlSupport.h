#pragma once
// Drawing-test support for the sticker filters: a real render engine, a
// package folder with numbered colour-patch frames, and the CPU reference of
// a patch composited into a quad (premultiplied "over").

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/Base/2DBase/StickerUtil/DetectPointAlgorithmUtil.h"
#include "effect/Features/Base/2DBase/tests/StickerTestSupport.h"
#include "effect/ZaskAlgorithm/tests/TempFolder.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "render_core/util/image/Image.h"

namespace sticker_test {

// Whether the pixel centre (x + 0.5, y + 0.5) of a w x h target lies in the
// quad (a triangle strip TL, TR, BL, BR in device coordinates; row 0 is y = -1).
inline bool insideQuad(const VQE::StickerQuad& q, int x, int y, int w, int h) {
    const float px = (x + 0.5f) / w * 2.f - 1.f, py = (y + 0.5f) / h * 2.f - 1.f;
    auto inTriangle = [&](const VRC::Vec2& a, const VRC::Vec2& b, const VRC::Vec2& c) {
        const float d1 = (px - b.x) * (a.y - b.y) - (a.x - b.x) * (py - b.y);
        const float d2 = (px - c.x) * (b.y - c.y) - (b.x - c.x) * (py - c.y);
        const float d3 = (px - a.x) * (c.y - a.y) - (c.x - a.x) * (py - a.y);
        const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
        return !(neg && pos);
    };
    return inTriangle(q[0], q[1], q[2]) || inTriangle(q[1], q[2], q[3]);
}

// The frame with a one-colour patch (frame `patch`) scaled by alphaFactor
// composited over it inside the quad.
inline std::vector<unsigned char> compositeReference(const std::vector<unsigned char>& frame, int w, int h,
                                                     const VQE::StickerQuad& quad, int patch, float alphaFactor) {
    std::vector<unsigned char> out = frame;
    unsigned char c[4];
    patchColour(patch, c);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!insideQuad(quad, x, y, w, h)) continue;
            unsigned char* px = &out[(static_cast<size_t>(y) * w + x) * 4];
            const float a = alphaFactor;  // the patch is opaque
            for (int k = 0; k < 4; ++k) {
                const float s = (k < 3 ? c[k] : 255.f) * a;
                px[k] = static_cast<unsigned char>(std::lround(std::min(255.f, s + px[k] * (1.f - a))));
            }
        }
    return out;
}

inline std::vector<unsigned char> loadRgba(const std::string& path, int& w, int& h) {
    std::unique_ptr<VRC::Image> image = VRC::Image::loadFile(path, 0);
    std::vector<unsigned char> out;
    if (!image || !image->isValid()) return out;
    w = image->getWidth();
    h = image->getHeight();
    const int bpp = image->getBytePerPixel();
    out.resize(static_cast<size_t>(w) * h * 4);
    const unsigned char* src = image->getData();
    for (int i = 0; i < w * h; ++i) {
        out[i * 4 + 0] = src[i * bpp + 0];
        out[i * 4 + 1] = src[i * bpp + (bpp > 1 ? 1 : 0)];
        out[i * 4 + 2] = src[i * bpp + (bpp > 2 ? 2 : 0)];
        out[i * 4 + 3] = bpp == 4 ? src[i * 4 + 3] : 255;
    }
    return out;
}

inline std::string astronautPath() {
    const char* cache = std::getenv("CALV_CACHE_DIR");
    const char* home = std::getenv("HOME");
    return std::string(cache ? cache : (std::string(home ? home : "") + "/.cache/calvorine").c_str()) +
           "/photos/astronaut.png";
}

// The colour of the output pixel at the centre of a quad.
inline std::vector<int> colourAt(const std::vector<unsigned char>& image, int w, int h, const VQE::StickerQuad& q) {
    const float cx = (q[0].x + q[3].x) / 2.f, cy = (q[0].y + q[3].y) / 2.f;
    const int x = std::min(w - 1, std::max(0, static_cast<int>((cx + 1.f) / 2.f * w)));
    const int y = std::min(h - 1, std::max(0, static_cast<int>((cy + 1.f) / 2.f * h)));
    const unsigned char* p = &image[(static_cast<size_t>(y) * w + x) * 4];
    return {p[0], p[1], p[2]};
}

inline std::vector<int> patchRgb(int i) {
    unsigned char c[4];
    patchColour(i, c);
    return {c[0], c[1], c[2]};
}

}  // namespace sticker_test
