// Entities of the GLES2 device on a real context: how properties land in a
// pass (a table of apply cases) and whole draws through a sequence compared
// with a CPU reference, plain and into a render target stored upside down.

#include <gtest/gtest.h>
#include <GLES3/gl3.h>

#include <cstring>
#include <vector>

#include "foundation/tests/EngineLogCapture.h"
#include "graphics_device/RenderLib/GLES2/CommandBufferGLES2.h"
#include "graphics_device/RenderLib/GLES2/EntityGLES.h"
#include "graphics_device/RenderLib/GLES2/GLES2Records.h"
#include "graphics_device/RenderLib/GLES2/tests/RendererFixture.h"

namespace {

using namespace LustrinEngine;
using calv_testing::EngineLogCapture;
using gles_testing::GlRendererFixture;
using gles_testing::nameOf;

SharePtr<DeviceProperty> property(const char* name, SymbolType type, int count, const void* value) {
    return SharePtr<DeviceProperty>(new DeviceProperty(name, type, count, value, true));
}

const char* kApplyVertex = "attribute vec4 p;\nvoid main() { gl_Position = p; }\n";
const char* kApplyFragment =
    "precision mediump float;\n"
    "uniform vec4 c;\n"
    "uniform vec4 arr[2];\n"
    "uniform sampler2D s0;\n"
    "uniform sampler2D s1;\n"
    "uniform sampler2D s2;\n"
    "void main() {\n"
    "  gl_FragColor = c + arr[0] + arr[1] + texture2D(s0, c.xy) + texture2D(s1, c.xy) + texture2D(s2, c.xy);\n"
    "}\n";

class GlRendererEntities : public GlRendererFixture {
protected:
    handle_RenderPipeline_t* build(const char* vertex, const char* fragment) {
        return buildPipeline(vertex, fragment);
    }
    static PassGLES2& pass(handle_RenderEntity_t* e) { return *entityOf(e)->pass; }
    static uniform_data& data(handle_RenderEntity_t* e, const char* name) {
        PassGLES2& p = pass(e);
        return p.uniforms[p.symbol->uniformIndex.at(name)];
    }
    void applyOne(handle_RenderEntity_t* e, const SharePtr<DeviceProperty>& prop) {
        PropertiesByName map;
        map[prop->name] = prop;
        device->apply(e, map);
    }
};

TEST_F(GlRendererEntities, PropertiesLandInThePassByKindAndCount) {
    device->setEnumNameList({"not_here", "c"});
    handle_RenderPipeline_t* pipeline = build(kApplyVertex, kApplyFragment);
    ASSERT_NE(pipeline, nullptr);
    SharePtr<PipelineRenderState> state(new PipelineRenderState());
    PipelineRasterization raster;
    raster.cullMode = LTGCullFace::BACK;
    state->rasterization = raster;
    handle_RenderEntity_t* e = device->createEntity(nullptr, pipeline, state, "apply");
    ASSERT_NE(e, nullptr);
    const uint32_t stateBytes = pass(e).stateCommands->size();
    EXPECT_GT(stateBytes, 0u);
    EXPECT_EQ(pass(e).dirty.load(), PassGLES2::kDirtyUniformLayout | PassGLES2::kDirtyGeometry |
                                         PassGLES2::kDirtyNewSymbol);
    pass(e).dirty = 0;

    {  // An int onto a vec4 is refused: the base kinds differ.
        EngineLogCapture log;
        const int one = 1;
        applyOne(e, property("c", SymbolType::Int, 1, &one));
        EXPECT_EQ(log.count("RendererDevice: Property base symbol type does not match!"), 1);
        EXPECT_EQ(data(e, "c").values, nullptr);
        EXPECT_EQ(pass(e).dirty.load(), 0);
    }
    {  // vec3 onto vec4[2]: 12 bytes into each 16-byte element, the rest stays zero.
        const float v[6] = {1, 2, 3, 4, 5, 6};
        applyOne(e, property("arr", SymbolType::Float3, 2, v));
        const uniform_data& d = data(e, "arr");
        ASSERT_NE(d.values, nullptr);
        EXPECT_EQ(d.count, 2);
        const float* out = static_cast<const float*>(d.values);
        const float want[8] = {1, 2, 3, 0, 4, 5, 6, 0};
        EXPECT_EQ(std::memcmp(out, want, sizeof(want)), 0);
        pass(e).dirty = 0;
    }
    {  // The same vec4 twice: the first allocates (full rebuild), the second only re-records.
        const float v[4] = {0.25f, 0.5f, 0.75f, 1.0f};
        applyOne(e, property("c", SymbolType::Float4, 1, v));
        EXPECT_TRUE(pass(e).dirty & PassGLES2::kDirtyUniformLayout);
        pass(e).dirty = 0;
        applyOne(e, property("c", SymbolType::Float4, 1, v));
        EXPECT_EQ(pass(e).dirty.load(), PassGLES2::kDirtyUniformValues);
        EXPECT_EQ(std::memcmp(data(e, "c").values, v, 16), 0);
        pass(e).dirty = 0;
    }
    {  // A float onto a vec4 shares the base kind: it fills the first component only.
        const float seven = 7.0f;
        applyOne(e, property("c", SymbolType::Float, 1, &seven));
        const float want[4] = {7.0f, 0.5f, 0.75f, 1.0f};
        EXPECT_EQ(std::memcmp(data(e, "c").values, want, 16), 0);
        EXPECT_EQ(pass(e).dirty.load(), PassGLES2::kDirtyUniformValues);
        pass(e).dirty = 0;
    }
    {  // Count -1 (and a null array) do nothing.
        const float v[4] = {9, 9, 9, 9};
        SharePtr<DeviceProperty> p = property("c", SymbolType::Float4, 1, v);
        device->apply(e, p.get(), -1);
        device->apply(e, static_cast<const DeviceProperty*>(nullptr), 1);
        EXPECT_EQ(pass(e).dirty.load(), 0);
        EXPECT_EQ(static_cast<const float*>(data(e, "c").values)[0], 7.0f);
    }
    {  // By id: through the pipeline's property list (id 1 is "c"); id 0 names no uniform.
        PropertiesById byId;
        const float v[4] = {3, 3, 3, 3};
        byId[1] = SharePtr<DeviceProperty>(new DeviceProperty(nullptr, SymbolType::Float4, 1, 1, v, true));
        byId[0] = SharePtr<DeviceProperty>(new DeviceProperty(nullptr, SymbolType::Float4, 1, 0, v, true));
        device->apply(e, byId);
        EXPECT_EQ(std::memcmp(data(e, "c").values, v, 16), 0);
    }
    {  // A new pipeline drops every value.
        device->apply(e, pipeline);
        EXPECT_EQ(data(e, "c").values, nullptr);
        EXPECT_EQ(data(e, "arr").values, nullptr);
        EXPECT_TRUE(pass(e).dirty & PassGLES2::kDirtyUniformLayout);
        // The render state survives: its commands are recorded again.
        EXPECT_EQ(pass(e).stateCommands->size(), stateBytes);
        EXPECT_EQ(pass(e).state, state.get());
    }
    device->destroyEntity(e);
    EXPECT_EQ(device->entityCount(), 0u);
    device->destroyPipeline(pipeline);
    CALV_EXPECT_NO_GL_ERROR();
}

class GlRendererEntitiesPatched : public GlRendererEntities {
protected:
    unsigned flags() const override { return kGLFlagYFlipPatch; }
};

TEST_F(GlRendererEntitiesPatched, AFlippedTextureSetsItsSamplersFlipComponent) {
    handle_RenderPipeline_t* pipeline = build(kApplyVertex, kApplyFragment);
    ASSERT_NE(pipeline, nullptr);
    handle_RenderEntity_t* e = device->createEntity(nullptr, pipeline, nullptr, "flip");
    tex_create_info info;
    info.format = LTGPixelFormat::RGBA8Unorm;
    info.width = info.height = 2;
    info.textureYFlip = true;
    const DeviceTexture flipped = device->createTexture(&info);
    info.textureYFlip = false;
    const DeviceTexture upright = device->createTexture(&info);
    bool sawComponentTwo = false;
    for (const char* name : {"s0", "s1", "s2"}) {
        const SymbolGLES2& symbol = *pass(e).symbol;
        const uniform_info& sampler = symbol.uniforms[symbol.uniformIndex.at(name)];
        ASSERT_TRUE(sampler.hasFlip) << name;
        sawComponentTwo |= sampler.flipComponent == 2;
        applyOne(e, property(name, SymbolType::Texture2D, 1, &flipped));
        const uniform_data& flag = pass(e).uniforms[sampler.flipUniform];
        ASSERT_NE(flag.values, nullptr);
        EXPECT_EQ(static_cast<const float*>(flag.values)[sampler.flipComponent], 1.0f) << name;
        applyOne(e, property(name, SymbolType::Texture2D, 1, &upright));
        EXPECT_EQ(static_cast<const float*>(flag.values)[sampler.flipComponent], 0.0f) << name;
        applyOne(e, property(name, SymbolType::Texture2D, 1, &flipped));
    }
    EXPECT_TRUE(sawComponentTwo);
    device->destroyEntity(e);
    device->destroyPipeline(pipeline);
    device->destroyTexture(flipped);
    device->destroyTexture(upright);
}

// One entity with blend, depth and culling and an indexed vertex buffer:
//  - a near quad over the lower-left quarter, red at alpha 0.5 (blended over black);
//  - a far quad over everything, opaque green, hidden by depth where the near one is;
//  - a clockwise triangle in front of both, blue, removed by back-face culling.
const char* kDrawVertex =
    "attribute vec3 aPos;\nattribute vec4 aColor;\nuniform vec4 tint;\nvarying vec4 vColor;\n"
    "void main() { gl_Position = vec4(aPos, 1.0); vColor = aColor * tint; }\n";
const char* kDrawFragment =
    "precision mediump float;\nvarying vec4 vColor;\nvoid main() { gl_FragColor = vColor; }\n";

class GlRendererDraws : public GlRendererEntities {
protected:
    static constexpr int kSize = 8;

    // RGBA of pixel (x, y), y counted from the bottom row, in the unflipped image.
    static std::vector<unsigned char> reference() {
        std::vector<unsigned char> out(kSize * kSize * 4);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                unsigned char* p = &out[(y * kSize + x) * 4];
                const bool near = x < kSize / 2 && y < kSize / 2;
                p[0] = near ? 128 : 0;
                p[1] = near ? 0 : 255;
                p[2] = 0;
                p[3] = near ? 64 : 255;  // over a clear alpha of 0
            }
        return out;
    }

    std::vector<unsigned char> drawScene(bool rtYFlip) {
        tex_create_info info;
        info.format = LTGPixelFormat::RGBA8Unorm;
        info.width = info.height = kSize;
        info.rtYFlip = rtYFlip;
        const DeviceTexture color = device->createTexture(&info);
        tex_create_info depthInfo;
        depthInfo.type = ImageType::RenderBuffer;
        depthInfo.format = LTGPixelFormat::D16Unorm;
        depthInfo.width = depthInfo.height = kSize;
        const DeviceTexture depth = device->createTexture(&depthInfo);
        AttachmentDesc colorDesc, depthDesc;
        colorDesc.texture = color;
        depthDesc.texture = depth;
        RenderTargetDesc desc;
        desc.colorCount = 1;
        desc.colors = &colorDesc;
        desc.depth = &depthDesc;
        handle_DeviceFramebuffer_t* framebuffer = device->createFramebuffer(&desc);

        const float vertices[] = {
            // near quad, z 0, red, alpha 0.5 (counter-clockwise)
            -1, -1, 0, 1, 0, 0, 0.5f, 0, -1, 0, 1, 0, 0, 0.5f, 0, 0, 0, 1, 0, 0, 0.5f, -1, 0, 0, 1, 0, 0, 0.5f,
            // far quad, z 0.5, green (counter-clockwise)
            -1, -1, 0.5f, 0, 1, 0, 1, 1, -1, 0.5f, 0, 1, 0, 1, 1, 1, 0.5f, 0, 1, 0, 1, -1, 1, 0.5f, 0, 1, 0, 1,
            // front triangle, z -0.5, blue (clockwise)
            -3, -1, -0.5f, 0, 0, 1, 1, 1, 3, -0.5f, 0, 0, 1, 1, 1, -1, -0.5f, 0, 0, 1, 1};
        const uint16_t indices[] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10};
        handle_DeviceBuffer_t* vbo =
            device->createBuffer(BufferType::Vertex, BufferUsage::Static, sizeof(vertices), vertices, "vbo");
        handle_DeviceBuffer_t* ibo =
            device->createBuffer(BufferType::Index, BufferUsage::Static, sizeof(indices), indices, "ibo");
        GeometryDesc geometry;
        geometry.attributes.resize(2);
        geometry.attributes[0].name = "aPos";
        geometry.attributes[0].componentCount = 3;
        geometry.attributes[0].dataType = LTGDataType::F32;
        geometry.attributes[1].name = "aColor";
        geometry.attributes[1].componentCount = 4;
        geometry.attributes[1].dataType = LTGDataType::F32;
        geometry.attributes[1].offset = 12;
        geometry.buffers.resize(1);
        geometry.buffers[0].buffer = vbo;
        geometry.buffers[0].stride = 28;
        geometry.indexBuffer = ibo;
        geometry.indexType = LTGDataType::U16;
        geometry.indexCount = 15;
        geometry.primitive = LTGPrimitive::TRIANGLES;

        SharePtr<PipelineRenderState> state(new PipelineRenderState());
        PipelineRasterization raster;
        raster.cullMode = LTGCullFace::BACK;
        raster.frontFace = LTGFrontFace::COUNTER_CLOCKWISE;
        state->rasterization = raster;
        PipelineDepthStencil depthState;
        depthState.depthTestEnable = true;
        depthState.depthWriteEnable = true;
        depthState.depthCompareOp = LTGCompareOp::LESS;
        state->depthstencil = depthState;
        PipelineColorBlend blend;
        PipelineColorBlendAttachment attachment;
        attachment.blendEnable = true;
        attachment.srcColorBlendFactor = LTGBlendFactor::SRC_ALPHA;
        attachment.dstColorBlendFactor = LTGBlendFactor::ONE_MINUS_SRC_ALPHA;
        attachment.srcAlphaBlendFactor = LTGBlendFactor::SRC_ALPHA;
        attachment.dstAlphaBlendFactor = LTGBlendFactor::ONE_MINUS_SRC_ALPHA;
        blend.attachments.push_back(attachment);
        state->colorBlend = blend;

        handle_RenderPipeline_t* pipeline = build(kDrawVertex, kDrawFragment);
        EXPECT_NE(pipeline, nullptr);
        handle_RenderEntity_t* entity = device->createEntity(&geometry, pipeline, state, "scene");
        const float tint[4] = {1, 1, 1, 1};
        applyOne(entity, property("tint", SymbolType::Float4, 1, tint));

        handle_DeviceSequence_t* sequence = device->createSequence();
        device->beginSequence(sequence, false);
        framebuffer_clear_value black;
        black.a = 0.0f;
        black.depth = 1.0f;
        framebuffer_clear_info clear;
        clear.colorCount = 1;
        clear.colors = &black;
        clear.depth = &black;
        device->beginRender(framebuffer, &clear, sequence);
        device->draw(entity, sequence);
        device->endRender(sequence);
        device->endSequence(sequence);
        device->submit(sequence);
        CALV_EXPECT_NO_GL_ERROR();
        std::vector<unsigned char> pixels = readColor(GL_TEXTURE_2D, nameOf(color), 0, kSize, kSize);

        device->destroySequence(sequence);
        device->destroyEntity(entity);
        device->destroyPipeline(pipeline);
        device->destroyFramebuffer(framebuffer);
        device->destroyBuffer(vbo);
        device->destroyBuffer(ibo);
        device->destroyTexture(color);
        device->destroyTexture(depth);
        return pixels;
    }

    static void expectNear(const std::vector<unsigned char>& got, const std::vector<unsigned char>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR(got[i], want[i], 1) << "pixel " << i / 4 << " channel " << i % 4;
    }
};

TEST_F(GlRendererDraws, AnIndexedEntityWithBlendDepthAndCullingMatchesTheReference) {
    expectNear(drawScene(false), reference());
}

class GlRendererDrawsPatched : public GlRendererDraws {
protected:
    unsigned flags() const override { return kGLFlagYFlipPatch; }
};

TEST_F(GlRendererDrawsPatched, IntoAFlippedRenderTargetTheImageIsMirrored) {
    std::vector<unsigned char> mirrored = reference();
    for (int y = 0; y < kSize; ++y)
        std::memcpy(&mirrored[y * kSize * 4], &reference()[(kSize - 1 - y) * kSize * 4], kSize * 4);
    expectNear(drawScene(true), mirrored);
    // The same device into an upright target draws the reference itself.
    expectNear(drawScene(false), reference());
}

}  // namespace
