// Render states drawn through a device entity on real GLES2 and GLES3
// devices: blend factors and operations, depth compare, stencil REPLACE then
// EQUAL, culling and the colour write mask, each pixel against a CPU model of
// the same fixed-function rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics_device/RenderLib/GLES2/RendererGLES2.h"
#include "graphics_device/RenderLib/GLES30/RendererGLES30.h"
#include "graphics_device/RenderLib/RendererDevice/ThreadContext.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/RenderState.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerSetter.h"

namespace calv_testing {
namespace {

using namespace LustrinEngine;
using BF = LTGBlendFactor;
using BO = LTGBlendOp;
using CO = LTGCompareOp;

struct Rgba {
    float c[4];
};

// One full-target quad: its colour, its clip-space z and the state it is drawn with.
struct Draw {
    Rgba color;
    float z;
    std::function<void(RenderState*)> setUp;
    bool clockwise = false;
};

// ---- the CPU model -------------------------------------------------------

struct Pixel {
    Rgba color;
    float depth = 1.0f;
    uint32_t stencil = 0;
};

bool compare(CO op, float incoming, float stored) {
    switch (op) {
    case CO::NEVER: return false;
    case CO::LESS: return incoming < stored;
    case CO::EQUAL: return incoming == stored;
    case CO::LESS_OR_EQUAL: return incoming <= stored;
    case CO::GREATER: return incoming > stored;
    case CO::NOT_EQUAL: return incoming != stored;
    case CO::GREATER_OR_EQUAL: return incoming >= stored;
    default: return true;
    }
}

uint32_t stencilOp(LTGStencilOp op, uint32_t value, uint32_t reference) {
    switch (op) {
    case LTGStencilOp::ZERO: return 0;
    case LTGStencilOp::REPLACE: return reference;
    case LTGStencilOp::INCREMENT_AND_CLAMP: return std::min<uint32_t>(value + 1, 255);
    case LTGStencilOp::DECREMENT_AND_CLAMP: return value ? value - 1 : 0;
    case LTGStencilOp::INVERT: return ~value & 255;
    default: return value;
    }
}

float factor(BF f, int channel, const Rgba& src, const Rgba& dst) {
    switch (f) {
    case BF::ZERO: return 0;
    case BF::ONE: return 1;
    case BF::SRC_COLOR: return src.c[channel];
    case BF::ONE_MINUS_SRC_COLOR: return 1 - src.c[channel];
    case BF::DST_COLOR: return dst.c[channel];
    case BF::ONE_MINUS_DST_COLOR: return 1 - dst.c[channel];
    case BF::SRC_ALPHA: return src.c[3];
    case BF::ONE_MINUS_SRC_ALPHA: return 1 - src.c[3];
    case BF::DST_ALPHA: return dst.c[3];
    case BF::ONE_MINUS_DST_ALPHA: return 1 - dst.c[3];
    }
    return 0;
}

float blendOp(BO op, float s, float d) {
    switch (op) {
    case BO::ADD: return s + d;
    case BO::SUB: return s - d;
    case BO::REVSUB: return d - s;
    case BO::MIN: return std::min(s, d);
    case BO::MAX: return std::max(s, d);
    }
    return s;
}

void drawOnCpu(Pixel& px, const Draw& d, const PipelineRenderState& s) {
    if (s.rasterization) {
        const LTGCullFace cull = s.rasterization->cullMode;
        const bool front = d.clockwise == (s.rasterization->frontFace == LTGFrontFace::CLOCKWISE);
        if (cull == LTGCullFace::FRONT_AND_BACK || (cull == LTGCullFace::FRONT && front) ||
            (cull == LTGCullFace::BACK && !front))
            return;
    }
    // The window depth of the quad as the 24-bit buffer stores it.
    const float depth = std::round((d.z * 0.5f + 0.5f) * 16777215.0f) / 16777215.0f;
    bool pass = true;
    if (s.depthstencil) {
        const PipelineDepthStencil& ds = *s.depthstencil;
        bool stencilPass = true;
        const PipelineStencilOp* face = ds.stencilFront ? &*ds.stencilFront : nullptr;
        if (ds.stencilTestEnable && face) {
            stencilPass = compare(face->compareOp, float(face->reference & face->compareMask & 255),
                                  float(px.stencil & face->compareMask & 255));
        }
        const bool depthPass = !ds.depthTestEnable || compare(ds.depthCompareOp, depth, px.depth);
        if (ds.stencilTestEnable && face) {
            const LTGStencilOp op = !stencilPass ? face->failOp : !depthPass ? face->depthFailOp : face->passOp;
            const uint32_t next = stencilOp(op, px.stencil, face->reference);
            px.stencil = (px.stencil & ~face->writeMask & 255) | (next & face->writeMask & 255);
        }
        pass = stencilPass && depthPass;
        if (pass && ds.depthTestEnable && ds.depthWriteEnable) px.depth = depth;
    }
    if (!pass) return;
    Rgba out = d.color;
    int mask = 15;
    if (s.colorBlend && !s.colorBlend->attachments.empty()) {
        const PipelineColorBlendAttachment& a = s.colorBlend->attachments[0];
        mask = a.colorWriteMask;
        if (a.blendEnable) {
            for (int ch = 0; ch < 4; ++ch) {
                const bool alpha = ch == 3;
                const float sf = factor(alpha ? a.srcAlphaBlendFactor : a.srcColorBlendFactor, ch, d.color, px.color);
                const float df = factor(alpha ? a.dstAlphaBlendFactor : a.dstColorBlendFactor, ch, d.color, px.color);
                const BO op = alpha ? a.AlphaBlendOp : a.ColorBlendOp;
                // MIN and MAX ignore the factors.
                const float v = (op == BO::MIN || op == BO::MAX)
                                    ? blendOp(op, d.color.c[ch], px.color.c[ch])
                                    : blendOp(op, d.color.c[ch] * sf, px.color.c[ch] * df);
                out.c[ch] = std::min(1.0f, std::max(0.0f, v));
            }
        }
    }
    for (int ch = 0; ch < 4; ++ch)
        if (mask & (1 << ch)) px.color.c[ch] = out.c[ch];
}

// ---- the cases -------------------------------------------------------------

std::function<void(RenderState*)> blend(BF src, BF dst, BO op, int mask = 15) {
    return [=](RenderState* rs) {
        SharePtr<ColorBlendState> cb(lustrin_create_object<ColorBlendState>());
        SharePtr<ColorBlendAttachmentState> a(lustrin_create_object<ColorBlendAttachmentState>());
        a->setBlendEnable(true);
        a->setSrcColorBlendFactor(src);
        a->setDstColorBlendFactor(dst);
        a->setSrcAlphaBlendFactor(src);
        a->setDstAlphaBlendFactor(dst);
        a->setColorBlendOp(op);
        a->setAlphaBlendOp(op);
        a->setColorWriteMask(uint32_t(mask));
        cb->pushAttachment(a, false);
        rs->setColorBlendState(cb.get());
    };
}

std::function<void(RenderState*)> colorMask(int mask) {
    return [=](RenderState* rs) {
        SharePtr<ColorBlendState> cb(lustrin_create_object<ColorBlendState>());
        SharePtr<ColorBlendAttachmentState> a(lustrin_create_object<ColorBlendAttachmentState>());
        a->setColorWriteMask(uint32_t(mask));
        cb->pushAttachment(a, false);
        rs->setColorBlendState(cb.get());
    };
}

std::function<void(RenderState*)> depth(CO op, bool write = true) {
    return [=](RenderState* rs) {
        SharePtr<DepthStencilState> ds(lustrin_create_object<DepthStencilState>());
        ds->setDepthTestEnable(true);
        ds->setDepthCompareOp(op);
        ds->setDepthWriteEnable(write);
        rs->setDepthStencilState(ds.get());
    };
}

std::function<void(RenderState*)> stencil(CO op, LTGStencilOp pass, uint32_t reference, int mask = 15) {
    return [=](RenderState* rs) {
        SharePtr<DepthStencilState> ds(lustrin_create_object<DepthStencilState>());
        ds->setStencilTestEnable(true);
        SharePtr<StencilOpState> face(lustrin_create_object<StencilOpState>());
        face->setCompareOp(op);
        face->setPassOp(pass);
        face->setReference(reference);
        ds->setStencilFront(face);
        ds->setStencilBack(face);
        rs->setDepthStencilState(ds.get());
        colorMask(mask)(rs);
    };
}

std::function<void(RenderState*)> cull(LTGCullFace face) {
    return [=](RenderState* rs) {
        SharePtr<RasterizationState> r(lustrin_create_object<RasterizationState>());
        r->setCullMode(face);
        rs->setRasterizationState(r.get());
    };
}

std::function<void(RenderState*)> none() {
    return [](RenderState*) {};
}

struct Case {
    const char* name;
    std::vector<Draw> draws;
};

std::vector<Case> cases() {
    const Rgba red{{1, 0, 0, 0.5f}}, green{{0, 1, 0, 1}}, white{{1, 1, 1, 1}}, grey{{0.25f, 0.5f, 0.75f, 0.5f}};
    return {
        {"alpha blend", {{red, 0, blend(BF::SRC_ALPHA, BF::ONE_MINUS_SRC_ALPHA, BO::ADD)}}},
        {"additive", {{grey, 0, blend(BF::ONE, BF::ONE, BO::ADD)}}},
        {"multiply", {{grey, 0, blend(BF::DST_COLOR, BF::ZERO, BO::ADD)}}},
        {"subtract", {{grey, 0, blend(BF::ONE, BF::ONE, BO::SUB)}}},
        {"reverse subtract", {{grey, 0, blend(BF::ONE, BF::ONE, BO::REVSUB)}}},
        {"min", {{grey, 0, blend(BF::ONE, BF::ONE, BO::MIN)}}},
        {"max", {{grey, 0, blend(BF::ONE, BF::ONE, BO::MAX)}}},
        {"one minus dst", {{grey, 0, blend(BF::ONE_MINUS_DST_COLOR, BF::SRC_COLOR, BO::ADD)}}},
        {"depth less keeps the nearer", {{green, -0.5f, depth(CO::LESS)}, {red, 0.5f, depth(CO::LESS)}}},
        {"depth greater takes the farther", {{green, -0.5f, depth(CO::LESS)}, {red, 0.5f, depth(CO::GREATER)}}},
        {"depth without writes", {{green, 0.5f, depth(CO::LESS, false)}, {red, 0.75f, depth(CO::LESS)}}},
        {"stencil replace then equal", {{white, 0, stencil(CO::ALWAYS, LTGStencilOp::REPLACE, 1, 0)},
                                        {green, 0, stencil(CO::EQUAL, LTGStencilOp::KEEP, 1)}}},
        {"stencil replace then equal another", {{white, 0, stencil(CO::ALWAYS, LTGStencilOp::REPLACE, 1, 0)},
                                                {green, 0, stencil(CO::EQUAL, LTGStencilOp::KEEP, 2)}}},
        {"cull back keeps a front face", {{green, 0, cull(LTGCullFace::BACK)}}},
        {"cull front drops a front face", {{green, 0, cull(LTGCullFace::FRONT)}}},
        {"cull back drops a clockwise quad", {{green, 0, cull(LTGCullFace::BACK), true}}},
        {"colour mask red and alpha", {{white, 0, colorMask(1 | 8)}}},
        {"no sub-states", {{grey, 0, none()}}},
    };
}

std::string shaderColor(const Rgba& c) {
    char text[128];
    std::snprintf(text, sizeof text, "vec4(%.6f, %.6f, %.6f, %.6f)", c.c[0], c.c[1], c.c[2], c.c[3]);
    return text;
}

struct Backend {
    const char* name;
    std::function<RendererDeviceImpl*()> make;
};

// An engine instance without a device makes the state objects; the draws
// go to devices of the test's own.
class GlRenderState : public platform::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        m_manager = new QuorerManager();
        m_manager->init();
        m_quorer = m_manager->createQuorer();
        m_setter = new QuorerSetter(m_quorer);
        m_quorer->init();
    }
    void TearDown() override {
        delete m_setter;
        m_manager->destroyQuorer(m_quorer);
        delete m_manager;
        GlTest::TearDown();
    }
    QuorerManager* m_manager = nullptr;
    Quorer* m_quorer = nullptr;
    QuorerSetter* m_setter = nullptr;
};

TEST_F(GlRenderState, DrawsThroughADeviceEntityMatchTheCpuModel) {
    const std::vector<Backend> backends = {
        {"GLES2", [] { return new RendererGLES2(nullptr, 0); }},
        {"GLES3", [] { return new RendererGLES30(nullptr, 0); }},
    };
    const Rgba clear{{0.0f, 0.0f, 0.5f, 1.0f}};
    ThreadContext::init();
    for (const Backend& backend : backends) {
        SCOPED_TRACE(backend.name);
        std::unique_ptr<RendererDeviceImpl> device(backend.make());
        device->init();
        tex_create_info info;
        info.format = LTGPixelFormat::RGBA8Unorm;
        info.width = info.height = 2;
        const DeviceTexture target = device->createTexture(&info);
        info.format = LTGPixelFormat::D24UnormS8Uint;
        const DeviceTexture depthStencil = device->createTexture(&info);
        ASSERT_FALSE(depthStencil.isNull());
        AttachmentDesc color, ds;
        color.texture = target;
        ds.texture = depthStencil;
        RenderTargetDesc desc;
        desc.colorCount = 1;
        desc.colors = &color;
        desc.depth = &ds;
        desc.stencil = &ds;
        handle_DeviceFramebuffer_t* framebuffer = device->createFramebuffer(&desc);
        ASSERT_NE(framebuffer, nullptr);
        const float ccw[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
        const float cw[8] = {-1, -1, -1, 1, 1, -1, 1, 1};
        handle_DeviceBuffer_t* buffers[2] = {
            device->createBuffer(BufferType::Vertex, BufferUsage::Static, sizeof ccw, ccw, "ccw"),
            device->createBuffer(BufferType::Vertex, BufferUsage::Static, sizeof cw, cw, "cw")};

        for (const Case& c : cases()) {
            SCOPED_TRACE(c.name);
            Pixel expected;
            expected.color = clear;
            struct Made {
                handle_RenderPipeline_t* pipeline;
                handle_RenderEntity_t* entity;
                SharePtr<RenderState> state;
                // The entity keeps pointing at its geometry record.
                std::shared_ptr<GeometryDesc> geometry;
            };
            std::vector<Made> made;
            for (const Draw& d : c.draws) {
                SharePtr<RenderState> rs(lustrin_create_object<RenderState>());
                d.setUp(rs.get());
                SharePtr<PipelineRenderState> record = rs->getPixelSizeState(2, 2);
                drawOnCpu(expected, d, *record);
                const std::string vertex = "attribute vec2 position;\nvoid main() { gl_Position = vec4(position, " +
                                           std::to_string(d.z) + ", 1.0); }\n";
                const std::string fragment =
                    "precision mediump float;\nvoid main() { gl_FragColor = " + shaderColor(d.color) + "; }\n";
                std::vector<ShaderDesc> shaders(2);
                shaders[0].stage = LTGShaderType::VERTEX;
                shaders[0].data = vertex.c_str();
                shaders[0].size = int(vertex.size() + 1);
                shaders[1].stage = LTGShaderType::FRAGMENT;
                shaders[1].data = fragment.c_str();
                shaders[1].size = int(fragment.size() + 1);
                handle_RenderPipeline_t* pipeline = device->createPipeline(shaders, VertexAttribMapWrap());
                ASSERT_NE(pipeline, nullptr);
                auto geometry = std::make_shared<GeometryDesc>();
                geometry->attributes = {{"position", LTGVertexAttribType::UNKOWN, 0, 2, LTGDataType::F32, 0}};
                geometry->buffers = {{buffers[d.clockwise ? 1 : 0], 0, 8, 0}};
                geometry->primitive = LTGPrimitive::TRIANGLE_STRIP;
                geometry->vertexCount = 4;
                handle_RenderEntity_t* entity = device->createEntity(geometry.get(), pipeline, record, c.name);
                ASSERT_NE(entity, nullptr);
                made.push_back({pipeline, entity, rs, geometry});
            }
            handle_DeviceSequence_t* sequence = device->createSequence();
            device->beginSequence(sequence, true);
            framebuffer_clear_value clearValue;
            clearValue.r = clear.c[0];
            clearValue.g = clear.c[1];
            clearValue.b = clear.c[2];
            clearValue.a = clear.c[3];
            clearValue.depth = 1.0f;
            clearValue.stencil = 0;
            framebuffer_clear_info clearInfo;
            clearInfo.colorCount = 1;
            clearInfo.colors = &clearValue;
            clearInfo.depth = &clearValue;
            clearInfo.stencil = &clearValue;
            device->beginRender(framebuffer, &clearInfo, sequence);
            for (const Made& m : made) device->draw(m.entity, sequence);
            device->endRender(sequence);
            device->endSequence(sequence);
            device->wait(device->submit(sequence));
            device->destroySequence(sequence);
            std::vector<unsigned char> pixels(16, 7);
            ASSERT_TRUE(device->readImage(target, 2, 2, pixels.data(), FlipMode::None, RotateMode::None,
                                          LTGFilterMode::NEAREST, LTGPixelFormat::RGBA8Unorm));
            for (int ch = 0; ch < 4; ++ch)
                EXPECT_NEAR(pixels[size_t(ch)] / 255.0f, expected.color.c[ch], 1.5f / 255.0f) << "channel " << ch;
            for (const Made& m : made) {
                device->destroyEntity(m.entity);
                device->destroyPipeline(m.pipeline);
            }
        }
        for (handle_DeviceBuffer_t* b : buffers) device->destroyBuffer(b);
        device->destroyFramebuffer(framebuffer);
        device->destroyTexture(depthStencil);
        device->destroyTexture(target);
        device->deinit();
    }
}

}  // namespace
}  // namespace calv_testing
