#pragma once
// Post effects on a real GLES 3 engine: small RGBA test images uploaded as
// textures, effects processed on them directly, and CPU forms of the shaders'
// sampling (clamped texels, bilinear taps) to compare with.

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "render_core/core/RenderDevice.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/TextureManager.h"
#include "second_engine/Foundation3DModule/Component/tests/GlComponentFixture.h"
#include "second_engine/Foundation3DModule/Module/PostEffects/PostEffect.h"

namespace pe_test {

using Rgba = std::array<float, 4>;

struct Image {
    int w = 0, h = 0;
    std::vector<float> px;  // rgba in [0, 1], rows bottom up as GL reads them

    Image() = default;
    Image(int width, int height) : w(width), h(height), px(static_cast<size_t>(width) * height * 4, 0.0f) {}
    static Image fromBytes(const std::vector<unsigned char>& bytes, int width, int height) {
        Image out(width, height);
        for (size_t i = 0; i < out.px.size(); ++i) out.px[i] = bytes[i] / 255.0f;
        return out;
    }
    static Image make(int width, int height, const std::function<Rgba(int, int)>& f) {
        Image out(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) out.set(x, y, f(x, y));
        return out;
    }
    std::vector<unsigned char> bytes() const {
        std::vector<unsigned char> out(px.size());
        for (size_t i = 0; i < px.size(); ++i)
            out[i] = static_cast<unsigned char>(std::lround(std::min(1.0f, std::max(0.0f, px[i])) * 255.0f));
        return out;
    }
    Rgba at(int x, int y) const {
        x = std::min(std::max(x, 0), w - 1);
        y = std::min(std::max(y, 0), h - 1);
        const float* p = &px[(static_cast<size_t>(y) * w + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    void set(int x, int y, const Rgba& c) {
        float* p = &px[(static_cast<size_t>(y) * w + x) * 4];
        for (int i = 0; i < 4; ++i) p[i] = c[i];
    }
    // Bilinear sample at texture coordinates, clamped to the edge.
    Rgba sample(float u, float v) const {
        const float fx = u * w - 0.5f, fy = v * h - 0.5f;
        const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
        const float ax = fx - x0, ay = fy - y0;
        Rgba out{};
        const Rgba a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
        for (int i = 0; i < 4; ++i)
            out[i] = (a[i] * (1 - ax) + b[i] * ax) * (1 - ay) + (c[i] * (1 - ax) + d[i] * ax) * ay;
        return out;
    }
};

// Largest channel difference over the pixels where `where` holds (all by default).
inline float maxDifference(const Image& a, const Image& b,
                           const std::function<bool(int, int)>& where = [](int, int) { return true; }) {
    float worst = 0.0f;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            if (!where(x, y)) continue;
            const Rgba p = a.at(x, y), q = b.at(x, y);
            for (int i = 0; i < 4; ++i) worst = std::max(worst, std::fabs(p[i] - q[i]));
        }
    return worst;
}

// The blur's fragment: nine taps `radius` texels apart along one axis.
inline Image cpuBlur(const Image& in, bool horizontal, float radius) {
    static const float weight[5] = {0.227027028799057f, 0.1945945918560028f, 0.12162162363529205f,
                                    0.054054055362939835f, 0.01621621660888195f};
    return Image::make(in.w, in.h, [&](int x, int y) {
        const float u = (x + 0.5f) / in.w, v = (y + 0.5f) / in.h;
        const float du = horizontal ? radius / in.w : 0.0f, dv = horizontal ? 0.0f : radius / in.h;
        const Rgba c = in.sample(u, v);
        Rgba out{c[0] * weight[0], c[1] * weight[0], c[2] * weight[0], c[3]};
        for (int i = 1; i < 5; ++i) {
            const Rgba a = in.sample(u + du * i, v + dv * i), b = in.sample(u - du * i, v - dv * i);
            for (int k = 0; k < 3; ++k) out[k] += weight[i] * (a[k] + b[k]);
        }
        return out;
    });
}

inline Image cpuBright(const Image& in, float threshold) {
    return Image::make(in.w, in.h, [&](int x, int y) {
        const Rgba c = in.at(x, y);
        const float b = c[0] * 0.2126f + c[1] * 0.7152f + c[2] * 0.0722f;
        return b > threshold ? c : Rgba{0, 0, 0, c[3]};
    });
}

class GlPostEffectTest : public se3d_test::GlComponentTest {
protected:
    void TearDown() override {
        m_textures.clear();
        se3d_test::GlComponentTest::TearDown();
    }

    VRC::Texture* upload(const Image& image) {
        const auto data = image.bytes();
        VRC::SharePtr<VRC::Texture> t(m_engine->getTextureManager()->createTexture(
            "", VRC::TT_2D, image.w, image.h, 0, VRC::PF_RGBA8, data.data(), false));
        m_textures.push_back(t);
        return t.get();
    }

    Image readImage(VRC::Texture* t) {
        return Image::fromBytes(read(t), static_cast<int>(t->getWidth()), static_cast<int>(t->getHeight()));
    }

    // One frame of the effect over the input at that size; the result's pixels.
    Image run(QuorEngine::PostEffect* effect, VRC::Texture* input, unsigned w, unsigned h) {
        m_engine->getRenderDevice()->prepare();
        QuorEngine::PostEffectContext context;
        context.renderEngine = m_engine.get();
        context.input = input;
        VRC::Texture* out = effect->process(context, w, h);
        m_engine->render();
        CALV_EXPECT_NO_GL_ERROR();
        return readImage(out);
    }

    std::vector<VRC::SharePtr<VRC::Texture>> m_textures;
};

}  // namespace pe_test
