#pragma once
// What the matting drawing tests share: a real engine with a camera frame
// registered as "src_texture", smooth test images, records and a matting
// filter wired to an input and output of one size.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/Matting/parser/MattingParser.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMatting.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"

namespace matting_test {

// r ramps along x, g along y, b fixed: linear between texel centres, so a
// bilinear read anywhere has a closed form (see rampAt).
inline std::vector<unsigned char> ramp(int w, int h, unsigned char b, unsigned char a = 255) {
    std::vector<unsigned char> p(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* px = &p[static_cast<size_t>((y * w + x) * 4)];
            px[0] = static_cast<unsigned char>(x * 255 / (w - 1));
            px[1] = static_cast<unsigned char>(y * 255 / (h - 1));
            px[2] = b;
            px[3] = a;
        }
    return p;
}

// A blotchy colour image (smooth, but not linear), seeded by `k`.
inline std::vector<unsigned char> blotches(int w, int h, int k) {
    std::vector<unsigned char> p(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = (x + 0.5f) / w, v = (y + 0.5f) / h;
            unsigned char* px = &p[static_cast<size_t>((y * w + x) * 4)];
            px[0] = static_cast<unsigned char>(127.5f + 120.f * std::sin(6.f * u + k));
            px[1] = static_cast<unsigned char>(127.5f + 120.f * std::cos(5.f * v + 2.f * u + k));
            px[2] = static_cast<unsigned char>(127.5f + 120.f * std::sin(3.f * (u + v) + 0.5f * k));
            px[3] = 255;
        }
    return p;
}

inline float channel(const std::vector<unsigned char>& img, int w, int x, int y, int c) {
    return img[static_cast<size_t>((y * w + x) * 4 + c)] / 255.f;
}

inline unsigned char toByte(float v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

// Largest channel difference over pixels `use` accepts.
template <class Use>
int worst(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int w, Use use) {
    int m = 0;
    for (size_t i = 0; i < a.size() / 4; ++i) {
        const int x = static_cast<int>(i) % w, y = static_cast<int>(i) / w;
        if (!use(x, y)) continue;
        for (int c = 0; c < 4; ++c) m = std::max(m, std::abs(a[i * 4 + c] - b[i * 4 + c]));
    }
    return m;
}

inline float uniformFloat(VRC::RenderState* state, const char* name) {
    VRC::ShaderUniform* u = state ? state->getShaderUniform(name) : nullptr;
    return u ? *static_cast<const float*>(u->getData()) : -1000.f;
}
inline int uniformInt(VRC::RenderState* state, const char* name) {
    VRC::ShaderUniform* u = state ? state->getShaderUniform(name) : nullptr;
    return u ? *static_cast<const int*>(u->getData()) : -1000;
}

// A mask record of w × h bytes from `value(x, y)`.
template <class Value>
std::unique_ptr<algorithm_result_matting_st> maskRecord(int w, int h, Value value) {
    auto r = std::make_unique<algorithm_result_matting_st>();
    r->mask_width = w;
    r->mask_height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) r->mask[y * w + x] = value(x, y);
    return r;
}

class GlMattingTest : public chain_test::GlEngineTest {
protected:
    // Textures go before the engine that made them.
    void TearDown() override {
        m_input.reset();
        m_output.reset();
        chain_test::GlEngineTest::TearDown();
    }
    // The camera frame, as the effect manager registers it.
    VRC::SharePtr<VRC::Texture> registerCamera(const std::vector<unsigned char>& rgba, int w, int h) {
        VRC::SharePtr<VRC::Texture> t = upload(rgba, static_cast<unsigned>(w), static_cast<unsigned>(h), "src_texture");
        m_engine->getTextureManager()->addTexture(t);
        return t;
    }
    // Wires `filter` (taking `record`) to a w × h input and a fresh output.
    template <class F>
    void wire(F& filter, VQE::vqe_protocol_param_st* record, const std::vector<unsigned char>& input, int w, int h) {
        filter.setParam(record);
        prepare(filter, "matting", static_cast<unsigned>(w), static_cast<unsigned>(h));
        m_input = upload(input, static_cast<unsigned>(w), static_cast<unsigned>(h));
        m_output = empty(static_cast<unsigned>(w), static_cast<unsigned>(h));
        filter.setInputTexture(m_input.get(), 0);
        filter.setOutputTexture(m_output.get());
    }
    std::vector<unsigned char> output() { return read(m_output.get()); }

    VRC::SharePtr<VRC::Texture> m_input;
    VRC::SharePtr<VRC::Texture> m_output;
};

}  // namespace matting_test
