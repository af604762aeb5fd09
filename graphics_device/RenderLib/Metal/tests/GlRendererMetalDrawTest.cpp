// Draws of both Metal generations with real pixels: a textured, blended quad
// with a uniform block, blend operations, stencil masking, pipeline states
// cached by framebuffer formats, dynamic viewports; and the render-state and
// geometry translations the draws rely on.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/tests/EngineLogCapture.h"
#include "graphics_device/RenderLib/Metal/MetalEntities.h"
#include "graphics_device/RenderLib/Metal/MetalRecords.h"
#include "graphics_device/RenderLib/Metal/tests/MetalRendererFixture.h"
#include "graphics_device/RenderLib/RendererDevice/DeviceProperty.h"
#include "platform/metal/ComputePass.h"
#include "platform/metal/Device.h"

namespace LustrinEngine {
namespace {

using Pixels = std::vector<uint8_t>;

const char* kVertex = R"(#version 320 es
#pragma function vs vertex
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texcoord;
out vec2 uv;
void main() { uv = texcoord; gl_Position = vec4(position, 0.0, 1.0); }
)";

const char* kFragment = R"(#version 320 es
precision highp float;
#pragma function fs fragment
layout(std140, binding = 0) uniform MetalBufferArgument { vec4 tint; };
layout(binding = 1) uniform highp sampler2D image;
in vec2 uv;
out vec4 color;
void main() { color = texture(image, uv) * tint; }
)";

// Texels of the 2×2 source (row 0 first).
const uint8_t kTexels[16] = {200, 0, 0, 255, 0, 200, 0, 255, 0, 0, 200, 255, 200, 200, 200, 255};

class GlRendererMetalDraw : public mtl_testing::MetalRendererFixture {
protected:
    void SetUp() override {
        mtl_testing::MetalRendererFixture::SetUp();
        if (!m_r) return;
        const float quad[16] = {-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, 1, 1, 1, 1};
        m_vertices = m_r->createBuffer(BufferType::Vertex, BufferUsage::Static, sizeof(quad), quad, "quad");
        ASSERT_NE(m_vertices, nullptr);
        m_geometry.attributes = {{"position", LTGVertexAttribType::UNKOWN, 0, 2, LTGDataType::F32, 0},
                                 {"texcoord", LTGVertexAttribType::UNKOWN, 0, 2, LTGDataType::F32, 8}};
        m_geometry.buffers = {{m_vertices, 0, 16, 0}};
        m_geometry.primitive = LTGPrimitive::TRIANGLE_STRIP;
        m_geometry.vertexCount = 4;
        ShaderDesc v, f;
        v.stage = LTGShaderType::VERTEX;
        v.data = kVertex;
        v.size = static_cast<int>(std::strlen(kVertex) + 1);
        f.stage = LTGShaderType::FRAGMENT;
        f.data = kFragment;
        f.size = static_cast<int>(std::strlen(kFragment) + 1);
        m_pipeline = m_r->createPipeline({v, f}, VertexAttribMapWrap());
        ASSERT_NE(m_pipeline, nullptr);
        m_source = texture(LTGPixelFormat::RGBA8Unorm, kTexels);
    }
    void TearDown() override {
        if (m_r) {
            for (handle_RenderEntity_t* e : m_entities) m_r->destroyEntity(e);
            for (handle_DeviceFramebuffer_t* fb : m_framebuffers) m_r->destroyFramebuffer(fb);
            m_r->destroyPipeline(m_pipeline);
            m_r->destroyBuffer(m_vertices);
        }
        mtl_testing::MetalRendererFixture::TearDown();
    }
    bool legacy() const { return !GetParam(); }
    DeviceTexture texture(LTGPixelFormat format, const uint8_t* data) {
        const void* levels[1] = {data};
        tex_create_info info;
        info.format = format;
        info.width = info.height = 2;
        info.levels = data ? levels : nullptr;
        info.wrapS = info.wrapT = LTGWrapMode::CLAMP;
        return m_r->createTexture(&info);
    }
    handle_DeviceFramebuffer_t* framebuffer(std::vector<DeviceTexture> colours) {
        std::vector<AttachmentDesc> attachments(colours.size());
        for (size_t i = 0; i < colours.size(); ++i) attachments[i].texture = colours[i];
        RenderTargetDesc desc;
        desc.colorCount = static_cast<int>(attachments.size());
        desc.colors = attachments.data();
        handle_DeviceFramebuffer_t* fb = m_r->createFramebuffer(&desc);
        m_framebuffers.push_back(fb);
        return fb;
    }
    handle_RenderEntity_t* entity(PipelineRenderState* state, GeometryDesc* geometry = nullptr) {
        handle_RenderEntity_t* e = m_r->createEntity(geometry ? geometry : &m_geometry, m_pipeline,
                                                     SharePtr<PipelineRenderState>(state), "quad");
        m_entities.push_back(e);
        const float tint[4] = {1.0f, 1.0f, 1.0f, 0.5f};
        // The refactored generation binds the block's member, the legacy one the block.
        SharePtr<DeviceProperty> t(new DeviceProperty(legacy() ? "buffer" : "tint", SymbolType::Float4, 1, tint, true));
        DeviceTexture source = m_source;
        SharePtr<DeviceProperty> image(new DeviceProperty("image", static_cast<SymbolType>(123), 1, &source, true));
        m_r->apply(e, t.get(), 1);
        m_r->apply(e, image.get(), 1);
        return e;
    }
    // One pass on fb cleared to blue (stencil to 0), the entities drawn in
    // order; between(i, seq) runs before draw i.
    template <class F>
    void drawPass(handle_DeviceFramebuffer_t* fb, const std::vector<handle_RenderEntity_t*>& entities, F between) {
        handle_DeviceSequence_t* seq = m_r->createSequence();
        m_r->beginSequence(seq, true);
        framebuffer_clear_value blue;
        blue.b = 1.0f;
        blue.a = 1.0f;
        framebuffer_clear_value zero;
        framebuffer_clear_info clear;
        clear.colorCount = 1;
        clear.colors = &blue;
        clear.stencil = &zero;
        m_r->beginRender(fb, &clear, seq);
        for (size_t i = 0; i < entities.size(); ++i) {
            between(i, seq);
            m_r->draw(entities[i], seq);
        }
        m_r->endRender(seq);
        m_r->endSequence(seq);
        m_r->wait(m_r->submit(seq));
        m_r->destroySequence(seq);
    }
    void drawPass(handle_DeviceFramebuffer_t* fb, const std::vector<handle_RenderEntity_t*>& entities) {
        drawPass(fb, entities, [](size_t, handle_DeviceSequence_t*) {});
    }
    Pixels read(DeviceTexture t) {
        Pixels out(16);
        m_r->registeredTexture(t)->m_texture->getBytes(out.data(), 8, platform::mtl::Region::make2D(0, 0, 2, 2), 0);
        return out;
    }
    static PipelineRenderState* blended(LTGBlendOp op, LTGBlendFactor src, LTGBlendFactor dst) {
        auto* state = new PipelineRenderState();
        PipelineColorBlend blend;
        PipelineColorBlendAttachment a;
        a.blendEnable = true;
        a.srcColorBlendFactor = src;
        a.dstColorBlendFactor = dst;
        a.ColorBlendOp = op;
        blend.attachments.push_back(a);
        state->colorBlend = blend;
        return state;
    }
    static void expectNear(const Pixels& got, const Pixels& want, int tolerance = 2) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_LE(std::abs(int(got[i]) - int(want[i])), tolerance) << "byte " << i;
    }
    handle_DeviceBuffer_t* m_vertices = nullptr;
    GeometryDesc m_geometry;
    handle_RenderPipeline_t* m_pipeline = nullptr;
    DeviceTexture m_source;
    std::vector<handle_RenderEntity_t*> m_entities;
    std::vector<handle_DeviceFramebuffer_t*> m_framebuffers;
    std::vector<std::unique_ptr<GeometryDesc>> m_geometries;
};

// CPU reference: texel × tint (alpha 0.5) over blue with the given operation.
Pixels reference(int op) {
    Pixels out(16);
    for (int i = 0; i < 4; ++i) {
        for (int c = 0; c < 3; ++c) {
            const float src = kTexels[i * 4 + c] / 255.0f, dst = c == 2 ? 1.0f : 0.0f;
            float v = 0;
            if (op == 0) v = src * 0.5f + dst * 0.5f;         // ADD, src alpha / one minus src alpha
            if (op == 1) v = src * 1.0f - dst * 1.0f;         // SUB, one / one
            if (op == 4) v = std::max(src, dst);              // MAX
            out[i * 4 + c] = static_cast<uint8_t>(std::lround(std::min(1.0f, std::max(0.0f, v)) * 255.0f));
        }
        out[i * 4 + 3] = op == 0 ? 128 : op == 1 ? 0 : 255;
    }
    return out;
}

TEST_P(GlRendererMetalDraw, ATexturedBlendedQuadWithAUniformBlockMatchesTheReference) {
    DeviceTexture target = texture(LTGPixelFormat::RGBA8Unorm, nullptr);
    handle_DeviceFramebuffer_t* fb = framebuffer({target});
    handle_RenderEntity_t* e = entity(blended(LTGBlendOp::ADD, LTGBlendFactor::SRC_ALPHA, LTGBlendFactor::ONE_MINUS_SRC_ALPHA));
    drawPass(fb, {e});
    expectNear(read(target), reference(0));
}

TEST_P(GlRendererMetalDraw, SubtractAndMaxBlendingArePassedOn) {
    for (auto [op, code] : {std::pair<LTGBlendOp, int>{LTGBlendOp::SUB, 1}, {LTGBlendOp::MAX, 4}}) {
        SCOPED_TRACE(code);
        DeviceTexture target = texture(LTGPixelFormat::RGBA8Unorm, nullptr);
        handle_DeviceFramebuffer_t* fb = framebuffer({target});
        PipelineRenderState* state = blended(op, LTGBlendFactor::ONE, LTGBlendFactor::ONE);
        state->colorBlend->attachments[0].AlphaBlendOp = op;
        state->colorBlend->attachments[0].srcAlphaBlendFactor = LTGBlendFactor::ONE;
        state->colorBlend->attachments[0].dstAlphaBlendFactor = LTGBlendFactor::ONE;
        handle_RenderEntity_t* e = entity(state);
        drawPass(fb, {e});
        Pixels want = reference(code);
        // Alpha: SUB gives 0.5 - 1 → 0; MAX gives max(0.5, 1) = 1.
        for (int i = 0; i < 4; ++i) want[i * 4 + 3] = code == 1 ? 0 : 255;
        expectNear(read(target), want);
    }
}

TEST_P(GlRendererMetalDraw, PipelineStatesAreCachedByTheFramebuffersFormats) {
    DeviceTexture rgba = texture(LTGPixelFormat::RGBA8Unorm, nullptr);
    DeviceTexture bgra = texture(LTGPixelFormat::BGRA8Unorm, nullptr);
    handle_DeviceFramebuffer_t* first = framebuffer({rgba});
    handle_DeviceFramebuffer_t* second = framebuffer({bgra});
    handle_RenderEntity_t* e = entity(nullptr);
    drawPass(first, {e});
    drawPass(second, {e});
    drawPass(first, {e});
    const size_t states = legacy() ? RendererMetalOldCreator::toLegacyEntity(e)->pipelineCache.size()
                                   : MTL::toRenderEntity(e)->pipelineStates.size();
    EXPECT_EQ(states, 2u);
    // Without blending the quad replaces blue with texel × tint (alpha 0.5 written).
    Pixels want(16);
    for (int i = 0; i < 16; ++i) want[i] = i % 4 == 3 ? 128 : kTexels[i];
    expectNear(read(rgba), want);
    // The BGRA target holds the same colours in the platform's byte order.
    Pixels bgraWant = want;
    for (int i = 0; i < 4; ++i) std::swap(bgraWant[i * 4], bgraWant[i * 4 + 2]);
    expectNear(read(bgra), bgraWant);
}

TEST_P(GlRendererMetalDraw, KeysDependOnTheOrderOfColourFormats) {
    DeviceTexture rgba = texture(LTGPixelFormat::RGBA8Unorm, nullptr);
    DeviceTexture bgra = texture(LTGPixelFormat::BGRA8Unorm, nullptr);
    const auto* one = reinterpret_cast<const MTL::Framebuffer*>(framebuffer({rgba, bgra}));
    const auto* two = reinterpret_cast<const MTL::Framebuffer*>(framebuffer({bgra, rgba}));
    EXPECT_NE(RendererMetal::pipelineKey(one), RendererMetal::pipelineKey(two));
    EXPECT_NE(RendererMetal::generateHash(one), RendererMetal::generateHash(two));
    const auto* single = reinterpret_cast<const MTL::Framebuffer*>(framebuffer({rgba}));
    EXPECT_EQ(RendererMetal::generateHash(single), 20u);
    EXPECT_EQ(RendererMetal::pipelineKey(single), uint64_t(70) << 20);
}

// The quad as a fan, from its own vertex list and through 16-bit indices.
TEST_P(GlRendererMetalDraw, FansDrawAsTriangleLists) {
    const float fan[16] = {-1, -1, 0, 0, 1, -1, 1, 0, 1, 1, 1, 1, -1, 1, 0, 1};
    handle_DeviceBuffer_t* vertices = m_r->createBuffer(BufferType::Vertex, BufferUsage::Static, sizeof(fan), fan, "fan");
    const uint16_t indices[4] = {0, 1, 2, 3};
    handle_DeviceBuffer_t* index = m_r->createBuffer(BufferType::Index, BufferUsage::Static, sizeof(indices), indices, "idx");
    Pixels want(16);
    for (int i = 0; i < 16; ++i) want[i] = i % 4 == 3 ? 128 : kTexels[i];
    for (bool indexed : {false, true}) {
        SCOPED_TRACE(indexed ? "indexed" : "plain");
        GeometryDesc g = m_geometry;
        g.buffers[0].buffer = vertices;
        g.primitive = LTGPrimitive::TRIANGLE_FAN;
        if (indexed) {
            g.indexBuffer = index;
            g.indexType = LTGDataType::U16;
            g.indexCount = 4;
        }
        auto* keep = new GeometryDesc(g);  // the legacy entity reads its geometry at every draw
        m_geometries.emplace_back(keep);
        DeviceTexture target = texture(LTGPixelFormat::RGBA8Unorm, nullptr);
        handle_DeviceFramebuffer_t* fb = framebuffer({target});
        handle_RenderEntity_t* e = entity(nullptr, keep);
        drawPass(fb, {e});
        expectNear(read(target), want);
        // The legacy generation expands indexed fans with the built-in conversion functions.
        if (legacy() && indexed) {
            EXPECT_TRUE(RendererMetalOldCreator::toLegacyEntity(e)->fanStates[0]);
            EXPECT_TRUE(RendererMetalOldCreator::toLegacyEntity(e)->fanStates[1]);
        }
    }
    // A fan of two vertices draws nothing.
    GeometryDesc two = m_geometry;
    two.buffers[0].buffer = vertices;
    two.primitive = LTGPrimitive::TRIANGLE_FAN;
    two.vertexCount = 2;
    auto* keep = new GeometryDesc(two);
    m_geometries.emplace_back(keep);
    DeviceTexture untouched = texture(LTGPixelFormat::RGBA8Unorm, nullptr);
    drawPass(framebuffer({untouched}), {entity(nullptr, keep)});
    Pixels blue;
    for (int i = 0; i < 4; ++i) blue.insert(blue.end(), {0, 0, 255, 255});
    EXPECT_EQ(read(untouched), blue);
    for (handle_RenderEntity_t* e : m_entities) m_r->destroyEntity(e);
    m_entities.clear();
    m_r->destroyBuffer(vertices);
    m_r->destroyBuffer(index);
}

// Left column only: a half-width quad.
GeometryDesc leftColumn(handle_DeviceBuffer_t* buffer, const GeometryDesc& base) {
    GeometryDesc g = base;
    g.buffers[0].buffer = buffer;
    return g;
}

TEST_P(GlRendererMetalDraw, TheStencilMasksDrawsOnlyWhenItsTestIsOn) {
    const float left[16] = {-1, -1, 0, 0, 0, -1, 1, 0, -1, 1, 0, 1, 0, 1, 1, 1};
    handle_DeviceBuffer_t* leftBuffer = m_r->createBuffer(BufferType::Vertex, BufferUsage::Static, sizeof(left), left, "left");
    auto* leftGeometry = new GeometryDesc(leftColumn(leftBuffer, m_geometry));
    m_geometries.emplace_back(leftGeometry);
    for (bool test : {true, false}) {
        SCOPED_TRACE(test ? "stencil on" : "stencil off");
        DeviceTexture target = texture(LTGPixelFormat::RGBA8Unorm, nullptr);
        tex_create_info info;
        info.format = LTGPixelFormat::S8Uint;
        info.width = info.height = 2;
        DeviceTexture stencil = m_r->createTexture(&info);
        ASSERT_TRUE(m_r->checkValid(stencil));
        AttachmentDesc colour, mask;
        colour.texture = target;
        mask.texture = stencil;
        RenderTargetDesc desc;
        desc.colorCount = 1;
        desc.colors = &colour;
        desc.stencil = &mask;
        handle_DeviceFramebuffer_t* fb = m_r->createFramebuffer(&desc);
        m_framebuffers.push_back(fb);
        // First the left column writes 1 into the stencil and no colour ...
        auto* write = new PipelineRenderState();
        PipelineDepthStencil ds;
        ds.stencilTestEnable = test;
        PipelineStencilOp op;
        op.compareOp = LTGCompareOp::ALWAYS;
        op.passOp = LTGStencilOp::REPLACE;
        op.reference = 1;
        ds.stencilFront = op;
        ds.stencilBack = op;
        write->depthstencil = ds;
        PipelineColorBlend noColour;
        PipelineColorBlendAttachment none;
        none.colorWriteMask = 0;
        noColour.attachments.push_back(none);
        write->colorBlend = noColour;
        // ... then the full quad draws where the stencil is 1.
        auto* masked = new PipelineRenderState();
        PipelineDepthStencil equal = ds;
        equal.stencilFront->compareOp = LTGCompareOp::EQUAL;
        equal.stencilFront->passOp = LTGStencilOp::KEEP;
        equal.stencilBack = equal.stencilFront;
        masked->depthstencil = equal;
        drawPass(fb, {entity(write, leftGeometry), entity(masked)});
        Pixels got = read(target);
        for (int y = 0; y < 2; ++y) {
            // Left pixels: the quad; right pixels: blue when masked out.
            const int l = (y * 2) * 4, r = (y * 2 + 1) * 4;
            EXPECT_NEAR(got[l + 0], kTexels[l + 0], 2);
            EXPECT_NEAR(got[l + 1], kTexels[l + 1], 2);
            if (test) {
                EXPECT_EQ(got[r + 2], 255) << "right pixel of row " << y << " masked out";
                EXPECT_EQ(got[r + 0], 0);
            } else {
                EXPECT_NEAR(got[r + 0], kTexels[r + 0], 2);
                EXPECT_NEAR(got[r + 2], kTexels[r + 2], 2);
            }
        }
    }
    for (handle_RenderEntity_t* e : m_entities) m_r->destroyEntity(e);
    m_entities.clear();
    m_r->destroyBuffer(leftBuffer);
}

TEST_P(GlRendererMetalDraw, AMipmapBetweenTwoDrawsOfOnePassKeepsTheFirstDraw) {
    DeviceTexture target = texture(LTGPixelFormat::RGBA8Unorm, nullptr);
    handle_DeviceFramebuffer_t* fb = framebuffer({target});
    tex_create_info info;
    info.format = LTGPixelFormat::RGBA8Unorm;
    info.width = info.height = 4;
    info.mipLevels = 3;
    DeviceTexture mipmapped = m_r->createTexture(&info);
    handle_RenderEntity_t* first = entity(nullptr);
    handle_RenderEntity_t* second =
        entity(blended(LTGBlendOp::ADD, LTGBlendFactor::SRC_ALPHA, LTGBlendFactor::ONE_MINUS_SRC_ALPHA));
    drawPass(fb, {first, second}, [&](size_t i, handle_DeviceSequence_t* seq) {
        if (i == 1) m_r->genTextureMipmap(mipmapped, seq);
    });
    // The second draw blends over the first (texel × 0.5 + texel × 0.5), not over a fresh clear.
    Pixels want(16);
    for (int i = 0; i < 16; ++i) want[i] = i % 4 == 3 ? 128 : kTexels[i];
    expectNear(read(target), want);
}

TEST_P(GlRendererMetalDraw, SetViewportMovesOnlyEntitiesWithDynamicViewports) {
    auto* dynamic = new PipelineRenderState();
    dynamic->dynamic = PipelineRenderState::kDynamicViewport;
    handle_RenderEntity_t* moved = entity(dynamic);
    handle_RenderEntity_t* fixed = entity(nullptr);
    for (handle_RenderEntity_t* e : {moved, fixed}) {
        DeviceTexture target = texture(LTGPixelFormat::RGBA8Unorm, nullptr);
        handle_DeviceFramebuffer_t* fb = framebuffer({target});
        drawPass(fb, {e}, [&](size_t, handle_DeviceSequence_t* seq) { m_r->setViewport(0, 0, 1, 2, seq); });
        const Pixels got = read(target);
        // The left column is drawn in both cases; the right one only without the dynamic viewport.
        EXPECT_EQ(got[4 * 1 + 2] == 255 && got[4 * 1 + 0] == 0, e == moved) << "right pixel of row 0";
        EXPECT_NE(got[0 + 2], 255);  // left pixel (0, 0) drawn: its texel has no full blue
    }
}

// Positions in one buffer, texture coordinates in another: the buffer of the
// first attribute gets index 30, the next buffer 29, and the draw reads both.
TEST_P(GlRendererMetalDraw, EachGeometryBufferGetsAnIndexFromThirtyDown) {
    const float positions[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    const float texcoords[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    handle_DeviceBuffer_t* p = m_r->createBuffer(BufferType::Vertex, BufferUsage::Static, sizeof(positions), positions, "p");
    handle_DeviceBuffer_t* t = m_r->createBuffer(BufferType::Vertex, BufferUsage::Static, sizeof(texcoords), texcoords, "t");
    auto* g = new GeometryDesc(m_geometry);
    m_geometries.emplace_back(g);
    g->buffers = {{t, 0, 8, 0}, {p, 0, 8, 0}};  // buffer 1 holds what the first attribute reads
    g->attributes = {{"position", LTGVertexAttribType::UNKOWN, 1, 2, LTGDataType::F32, 0},
                     {"texcoord", LTGVertexAttribType::UNKOWN, 0, 2, LTGDataType::F32, 0}};
    DeviceTexture target = texture(LTGPixelFormat::RGBA8Unorm, nullptr);
    handle_DeviceFramebuffer_t* fb = framebuffer({target});
    handle_RenderEntity_t* e = entity(nullptr, g);
    const platform::mtl::VertexDescriptor& vd =
        legacy() ? RendererMetalOldCreator::toLegacyEntity(e)->pipelineDescriptor.vertexDescriptor
                 : MTL::toRenderEntity(e)->pipelineDescriptor.vertexDescriptor;
    EXPECT_EQ(vd.attributes[0].bufferIndex, 30u);
    EXPECT_EQ(vd.attributes[1].bufferIndex, 29u);
    EXPECT_EQ(vd.layouts[30].stride, 8u);
    if (legacy()) {
        const auto* entity = RendererMetalOldCreator::toLegacyEntity(e);
        ASSERT_EQ(entity->vertexBuffers.size(), 2u);
        EXPECT_EQ(entity->vertexBuffers[0], p);
        EXPECT_EQ(entity->vertexBuffers[1], t);
    } else {
        const auto& buffers = MTL::toRenderEntity(e)->vertexBuffers;
        ASSERT_EQ(buffers.size(), 2u);
        EXPECT_EQ(buffers[0]->index(), 30u);
        EXPECT_EQ(buffers[1]->index(), 29u);
    }
    drawPass(fb, {e});
    Pixels want(16);
    for (int i = 0; i < 16; ++i) want[i] = i % 4 == 3 ? 128 : kTexels[i];
    expectNear(read(target), want);
    // Two attributes of one buffer share its index.
    GeometryDesc shared = m_geometry;
    handle_RenderEntity_t* one = entity(nullptr, &shared);
    const platform::mtl::VertexDescriptor& sd =
        legacy() ? RendererMetalOldCreator::toLegacyEntity(one)->pipelineDescriptor.vertexDescriptor
                 : MTL::toRenderEntity(one)->pipelineDescriptor.vertexDescriptor;
    EXPECT_EQ(sd.attributes[0].bufferIndex, 30u);
    EXPECT_EQ(sd.attributes[1].bufferIndex, 30u);
    for (handle_RenderEntity_t* x : m_entities) m_r->destroyEntity(x);
    m_entities.clear();
    m_r->destroyBuffer(p);
    m_r->destroyBuffer(t);
}

// A fragment stage that reads a read/write texture through its image uniform.
TEST_P(GlRendererMetalDraw, ImageArgumentsAreReadThroughImageUnits) {
    const char* fragment = "#version 320 es\nprecision highp float;\n#pragma function fs fragment\n"
                           "layout(binding = 2, rgba8) uniform highp readonly image2D img;\n"
                           "out vec4 color;\n"
                           "void main() { color = imageLoad(img, ivec2(gl_FragCoord.xy)); }\n";
    ShaderDesc v, f;
    v.stage = LTGShaderType::VERTEX;
    v.data = kVertex;
    v.size = static_cast<int>(std::strlen(kVertex) + 1);
    f.stage = LTGShaderType::FRAGMENT;
    f.data = fragment;
    f.size = static_cast<int>(std::strlen(fragment) + 1);
    handle_RenderPipeline_t* pipeline = m_r->createPipeline({v, f}, VertexAttribMapWrap());
    ASSERT_NE(pipeline, nullptr);
    handle_RenderEntity_t* e = m_r->createEntity(&m_geometry, pipeline, SharePtr<PipelineRenderState>(), "image");
    AttachmentDesc image;
    image.texture = m_source;
    SharePtr<DeviceProperty> p(new DeviceProperty("img", static_cast<SymbolType>(173), 1, &image, true));
    m_r->apply(e, p.get(), 1);
    DeviceTexture target = texture(LTGPixelFormat::RGBA8Unorm, nullptr);
    handle_DeviceFramebuffer_t* fb = framebuffer({target});
    drawPass(fb, {e});
    expectNear(read(target), Pixels(kTexels, kTexels + 16), 0);
    m_r->destroyEntity(e);
    m_r->destroyPipeline(pipeline);
}

// 8-bit indices are widened to 16 bits; instanced draws repeat the quad.
TEST_P(GlRendererMetalDraw, EightBitIndicesAndInstancesDraw) {
    const uint8_t indices[6] = {0, 1, 2, 2, 1, 3};
    handle_DeviceBuffer_t* index = m_r->createBuffer(BufferType::Index, BufferUsage::Static, sizeof(indices), indices, "u8");
    auto* g = new GeometryDesc(m_geometry);
    m_geometries.emplace_back(g);
    g->primitive = LTGPrimitive::TRIANGLES;
    g->indexBuffer = index;
    g->indexType = LTGDataType::U8;
    g->indexCount = 6;
    g->instanceCount = 2;
    DeviceTexture target = texture(LTGPixelFormat::RGBA8Unorm, nullptr);
    handle_DeviceFramebuffer_t* fb = framebuffer({target});
    // Two instances blended over blue: 0.5 texel + 0.5 (0.5 texel + 0.5 blue).
    handle_RenderEntity_t* e =
        entity(blended(LTGBlendOp::ADD, LTGBlendFactor::SRC_ALPHA, LTGBlendFactor::ONE_MINUS_SRC_ALPHA), g);
    drawPass(fb, {e});
    Pixels want(16);
    for (int i = 0; i < 4; ++i) {
        for (int c = 0; c < 3; ++c) {
            const float texel = kTexels[i * 4 + c] / 255.0f, blue = c == 2 ? 1.0f : 0.0f;
            const float once = 0.5f * texel + 0.5f * blue;
            want[i * 4 + c] = static_cast<uint8_t>(std::lround((0.5f * texel + 0.5f * once) * 255.0f));
        }
        want[i * 4 + 3] = 128;
    }
    expectNear(read(target), want, 3);
    for (handle_RenderEntity_t* x : m_entities) m_r->destroyEntity(x);
    m_entities.clear();
    m_r->destroyBuffer(index);
}

// The quad is counter-clockwise as the engine sees it (GL's convention):
// culling FRONT removes it, culling BACK keeps it, FRONT_AND_BACK removes it.
TEST_P(GlRendererMetalDraw, CullingFollowsTheEnginesFaces) {
    for (auto [face, drawn] : {std::pair<LTGCullFace, bool>{LTGCullFace::NONE, true}, {LTGCullFace::FRONT, false},
                               {LTGCullFace::BACK, true}, {LTGCullFace::FRONT_AND_BACK, false}}) {
        SCOPED_TRACE(static_cast<int>(face));
        auto* state = new PipelineRenderState();
        PipelineRasterization r;
        r.cullMode = face;
        r.frontFace = LTGFrontFace::COUNTER_CLOCKWISE;
        state->rasterization = r;
        // Triangle list of the quad, both triangles counter-clockwise.
        const float tris[24] = {-1, -1, 0, 0, 1, -1, 1, 0, 1, 1, 1, 1, -1, -1, 0, 0, 1, 1, 1, 1, -1, 1, 0, 1};
        handle_DeviceBuffer_t* b = m_r->createBuffer(BufferType::Vertex, BufferUsage::Static, sizeof(tris), tris, "tris");
        auto* g = new GeometryDesc(m_geometry);
        m_geometries.emplace_back(g);
        g->buffers[0].buffer = b;
        g->primitive = LTGPrimitive::TRIANGLES;
        g->vertexCount = 6;
        DeviceTexture target = texture(LTGPixelFormat::RGBA8Unorm, nullptr);
        handle_DeviceFramebuffer_t* fb = framebuffer({target});
        drawPass(fb, {entity(state, g)});
        const Pixels got = read(target);
        EXPECT_EQ(got[2] == 255 && got[0] == 0, !drawn) << "pixel (0, 0) is " << (drawn ? "blue" : "drawn");
        for (handle_RenderEntity_t* e : m_entities) m_r->destroyEntity(e);
        m_entities.clear();
        m_r->destroyBuffer(b);
    }
}

// A dispatch between two draws of one pass ends the render encoder; the
// second draw's encoder loads what the first drew instead of clearing again.
TEST_P(GlRendererMetalDraw, ADispatchAfterADrawEndsTheRenderEncoderAndTheNextDrawKeepsThePixels) {
    const char* kernel = "#version 320 es\n#pragma function k kernel\n"
                         "layout(std430, binding = 0) buffer Out { uint value; };\n"
                         "void main() { value = 7u; }\n";
    ShaderDesc d;
    d.stage = LTGShaderType::COMPUTE;
    d.data = kernel;
    d.size = static_cast<int>(std::strlen(kernel) + 1);
    handle_ComputePipeline_t* pipeline = m_r->createPipeline(d);
    ASSERT_NE(pipeline, nullptr);
    handle_ComputeEntity_t* compute = m_r->createEntity(pipeline);
    handle_DeviceBuffer_t* out = m_r->createBuffer(BufferType::Uniform, BufferUsage::Dynamic, 16, nullptr, "out");
    SharePtr<DeviceProperty> p(new DeviceProperty("Out", static_cast<SymbolType>(200), 1, &out, true));
    m_r->apply(compute, p.get(), 1);

    DeviceTexture target = texture(LTGPixelFormat::RGBA8Unorm, nullptr);
    handle_DeviceFramebuffer_t* fb = framebuffer({target});
    auto* state = blended(LTGBlendOp::ADD, LTGBlendFactor::SRC_ALPHA, LTGBlendFactor::ONE_MINUS_SRC_ALPHA);
    handle_RenderEntity_t* e = entity(state);
    bool renderEnded = false, computeOpen = false;
    drawPass(fb, {e, e}, [&](size_t i, handle_DeviceSequence_t* seq) {
        if (i != 1) return;
        MTL::Sequence* s = MTL::toSequence(seq);
        objc_ptr<platform::mtl::CommandEncoder> render = s->m_encoder;
        m_r->dispatch(compute, 1, 1, 1, seq);
        renderEnded = render && render->ended();
        computeOpen = dynamic_cast<platform::mtl::ComputeCommandEncoder*>(s->m_encoder.get()) != nullptr;
    });
    EXPECT_TRUE(renderEnded);
    EXPECT_TRUE(computeOpen);
    // Colour blended twice over blue: the first draw's pixels were kept
    // (alpha is the source's, as in the single-draw reference).
    Pixels want(16);
    for (int i = 0; i < 4; ++i) {
        for (int c = 0; c < 3; ++c) {
            float dst = c == 2 ? 1.0f : 0.0f;
            const float src = kTexels[i * 4 + c] / 255.0f;
            for (int k = 0; k < 2; ++k) dst = src * 0.5f + dst * 0.5f;
            want[i * 4 + c] = static_cast<uint8_t>(std::lround(dst * 255.0f));
        }
        want[i * 4 + 3] = 128;
    }
    expectNear(read(target), want);
    EXPECT_EQ(*static_cast<uint32_t*>(m_r->mapBuffer(out)), 7u);
    m_r->destroyEntity(compute);
    m_r->destroyPipeline(pipeline);
    m_r->destroyBuffer(out);
}

INSTANTIATE_TEST_SUITE_P(GlBothGenerations, GlRendererMetalDraw, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Current" : "Legacy"; });

// ------------------------------------------------------------ translations

TEST(MetalRenderState, ViewportScissorCullMaskAndFormats) {
    const platform::mtl::Viewport v = MTL::viewportStep(10, 20, 100, 50, 0, 1);
    EXPECT_EQ(v.originX, 10);
    EXPECT_EQ(v.originY, 70);
    EXPECT_EQ(v.width, 100);
    EXPECT_EQ(v.height, -50);
    EXPECT_EQ(MTL::scissorOf(1.9f, -3.0f, -5.0f, 7.5f).width, 0);
    EXPECT_EQ(MTL::scissorOf(1.9f, -3.0f, -5.0f, 7.5f).x, 1);
    EXPECT_EQ(MTL::scissorOf(1.9f, -3.0f, -5.0f, 7.5f).y, 0);
    platform::mtl::CullMode cull;
    ASSERT_TRUE(MTL::cullModeOf(LTGCullFace::FRONT, cull));
    EXPECT_EQ(cull, platform::mtl::CullMode::Back);
    ASSERT_TRUE(MTL::cullModeOf(LTGCullFace::BACK, cull));
    EXPECT_EQ(cull, platform::mtl::CullMode::Front);
    EXPECT_FALSE(MTL::cullModeOf(LTGCullFace::FRONT_AND_BACK, cull));
    EXPECT_EQ(MTL::writeMaskOf(1), 8u);
    EXPECT_EQ(MTL::writeMaskOf(15), 15u);
    EXPECT_EQ(MTL::writeMaskOf(2 | 8), 4u | 1u);
    EXPECT_EQ(MTL::vertexFormatOf(LTGDataType::U8norm, 4), platform::mtl::VertexFormat::UChar4Normalized);
    EXPECT_EQ(MTL::vertexFormatOf(LTGDataType::F32, 3), platform::mtl::VertexFormat::Float3);
    EXPECT_EQ(MTL::vertexFormatOf(LTGDataType::F32, 5), platform::mtl::VertexFormat::Invalid);
}

TEST(MetalRenderState, FansBecomeTriangleLists) {
    EXPECT_EQ(MTL::fanIndices(2, 5), (std::vector<uint32_t>{2, 3, 4, 2, 4, 5, 2, 5, 6}));
    EXPECT_EQ(MTL::fanIndices({7, 8, 9, 10}), (std::vector<uint32_t>{7, 8, 9, 7, 9, 10}));
    EXPECT_TRUE(MTL::fanIndices(0, 2).empty());
    EXPECT_TRUE(MTL::fanIndices({1, 2}).empty());
}

}  // namespace
}  // namespace LustrinEngine
