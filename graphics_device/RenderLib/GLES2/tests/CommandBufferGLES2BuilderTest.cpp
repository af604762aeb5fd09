// The builders, read back with an independent record decoder.

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graphics_device/RenderLib/GLES2/CommandBufferGLES2.h"
#include "graphics_device/RenderLib/GLES2/tests/BuilderFixture.h"
#include "graphics_device/RenderLib/GLES2/tests/RecordDecoder.h"

namespace {

using namespace LustrinEngine;
using namespace gles_testing;

std::vector<DecodedRecord> records(const CommandBufferGLES2& cb) { return decode(cb.data(), cb.size()); }

TEST(CommandBufferGLES2Builders, NullStateGivesTheThirteenDefaults) {
    CommandBufferGLES2 cb;
    cb.buildRenderStateCommands(nullptr);
    const auto r = records(cb);
    EXPECT_EQ(codesOf(r), (std::vector<uint32_t>{28, 29, 29, 36, 29, 29, 44, 44, 29, 27, 29, 24, 29}));
    EXPECT_EQ(r[1].u(0), unsigned(GL_SCISSOR_TEST));
    EXPECT_EQ(r[2].u(0), unsigned(GL_CULL_FACE));
    EXPECT_EQ(r[4].u(0), unsigned(GL_POLYGON_OFFSET_FILL));
    EXPECT_EQ(r[6].u(0), unsigned(GL_FRONT));
    EXPECT_EQ(r[7].u(0), unsigned(GL_BACK));
    EXPECT_EQ(r[7].u(1), 0xFFFFFFFFu);
    EXPECT_EQ(r[12].u(0), unsigned(GL_SAMPLE_ALPHA_TO_COVERAGE));
}

TEST(CommandBufferGLES2Builders, StateRecordsFollowTheDescription) {
    PipelineRenderState state;
    state.viewport = PipelineViewport{};
    state.viewport->x = 1.9f;
    state.viewport->width = 100.7f;
    state.viewport->height = 50;
    state.rasterization = PipelineRasterization{};
    state.rasterization->cullMode = LTGCullFace::BACK;
    state.rasterization->depthBiasEnable = true;
    state.rasterization->depthBiasSlopeFactor = 2;
    state.rasterization->depthBiasConstantFactor = 3;
    state.colorBlend = PipelineColorBlend{};
    PipelineColorBlendAttachment a;
    a.blendEnable = true;
    a.srcColorBlendFactor = LTGBlendFactor::SRC_ALPHA;
    a.dstColorBlendFactor = LTGBlendFactor::ONE_MINUS_SRC_ALPHA;
    a.colorWriteMask = 1 | 4;
    state.colorBlend->attachments.push_back(a);
    CommandBufferGLES2 cb;
    cb.buildRenderStateCommands(&state);
    const auto r = records(cb);
    // viewport, range, scissor off, cull on, cull face, front, offset on, offset,
    // stencil off, masks, depth off, depth func, depth mask, blend colour, blend on, func, equation, mask
    EXPECT_EQ(codesOf(r), (std::vector<uint32_t>{61, 28, 29, 33, 25, 36, 33, 38, 29, 44, 44, 29, 26, 27, 14, 33, 18, 16, 24}));
    EXPECT_EQ(r[0].i(0), 1);
    EXPECT_EQ(r[0].i(2), 100);
    EXPECT_EQ(r[4].u(0), unsigned(GL_BACK));
    EXPECT_EQ(r[7].f(0), 2.0f);  // slope factor first
    EXPECT_EQ(r[7].f(1), 3.0f);
    EXPECT_EQ(r[16].u(0), unsigned(GL_SRC_ALPHA));
    EXPECT_EQ(r[18].u(0), 1u);
    EXPECT_EQ(r[18].u(1), 0u);
    EXPECT_EQ(r[18].u(2), 4u);
}

TEST(CommandBufferGLES2Builders, DynamicViewportAndScissorComeFromTheSequence) {
    PipelineRenderState state;
    state.dynamic = PipelineRenderState::kDynamicViewport | PipelineRenderState::kDynamicScissor;
    state.viewport = PipelineViewport{};
    CommandBufferGLES2 stat;
    stat.buildRenderStateCommands(&state);
    for (const auto& r : records(stat)) {
        EXPECT_NE(r.code, 61u);  // no viewport
        EXPECT_NE(r.code, 28u);  // no depth range
    }
    SequenceDynamicState dyn;
    dyn.viewport = PipelineViewport{};
    dyn.viewport->width = 64;
    dyn.viewport->height = 32;
    dyn.scissor = PipelineScissor{0, 0, 0, 0};
    GL::Framebuffer fb;
    fb.width = 128;
    fb.height = 128;
    CommandBufferGLES2 cb;
    cb.buildDynamicRenderStateCommands(&state, &dyn, fb);
    const auto r = records(cb);
    EXPECT_EQ(codesOf(r), (std::vector<uint32_t>{61, 29}));
    EXPECT_EQ(r[0].i(2), 64);
    EXPECT_EQ(r[1].u(0), unsigned(GL_SCISSOR_TEST));
    CommandBufferGLES2 none;
    none.buildDynamicRenderStateCommands(nullptr, nullptr, fb);
    EXPECT_EQ(records(none)[0].i(3), 128);
}

class SamplerPass : public ::testing::Test {
protected:
    void SetUp() override {
        GL::Texture a;
        a.name = 11;
        a.wrapS = LTGWrapMode::REPEAT;
        a.magFilter = LTGFilterMode::LINEAR;
        a.minFilter = LTGFilterMode::LINEAR;
        a.mipmapMode = LTGFilterMipmapMode::LINEAR;
        a.sampler = 21;
        GL::Texture c;
        c.name = 13;
        c.sampler = 23;
        texA = std::make_unique<TestTexture>(a);
        texC = std::make_unique<TestTexture>(c);
        textures = {DeviceTexture(texA.get()), DeviceTexture(), DeviceTexture(texC.get())};
        program.symbol.program = 7;
        program.addUniform("u_tex", SymbolType::Texture2D, 2, {0, 1, 2});
        program.addUniform("u_color", SymbolType::Float4, 3);
        pass.symbol = &program.symbol;
        pass.uniforms.resize(2);
        pass.uniforms[0].count = 3;
        pass.uniforms[0].values = textures.data();
        pass.uniforms[1].count = 1;
        pass.uniforms[1].values = color;
    }
    std::unique_ptr<TestTexture> texA, texC;
    std::vector<DeviceTexture> textures;
    float color[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    ProgramBuilder program;
    PassGLES2 pass;
};

TEST_F(SamplerPass, SamplerArrayWithANullMiddleGivesFifteenRecords) {
    CommandBufferGLES2 cb;
    cb.appendUniformCommand(&program.symbol.uniforms[0], &pass.uniforms[0]);
    const auto r = records(cb);
    ASSERT_EQ(r.size(), 15u);
    EXPECT_EQ(r[0].code, 2u);
    EXPECT_EQ(r[0].u(2), 11u);
    EXPECT_EQ(r[1].u(2), unsigned(GL_REPEAT));
    EXPECT_EQ(r[4].u(2), unsigned(GL_LINEAR_MIPMAP_LINEAR));
    // The null element binds texture 0 with clamp-to-edge and nearest.
    EXPECT_EQ(r[5].u(0), 1u);
    EXPECT_EQ(r[5].u(2), 0u);
    EXPECT_EQ(r[6].u(2), unsigned(GL_CLAMP_TO_EDGE));
    EXPECT_EQ(r[7].u(2), unsigned(GL_CLAMP_TO_EDGE));
    EXPECT_EQ(r[8].u(2), unsigned(GL_NEAREST));
    EXPECT_EQ(r[9].u(2), unsigned(GL_NEAREST));
    EXPECT_EQ(r[10].u(2), 13u);
}

TEST_F(SamplerPass, MoreElementsThanUnitsRecordsOnlyThoseWithUnits) {
    pass.uniforms[0].count = 5;
    CommandBufferGLES2 cb;
    cb.appendUniformCommand(&program.symbol.uniforms[0], &pass.uniforms[0]);
    EXPECT_EQ(records(cb).size(), 15u);
}

TEST_F(SamplerPass, UpdateRewritesOnlyChangedUniformsInPlace) {
    CommandBufferGLES2 cb;
    cb.buildProgramUniformCommands(&pass);
    const std::vector<uint8_t> before(cb.data(), cb.data() + cb.size());
    EXPECT_EQ(pass.uniformEnd * 4, cb.size());
    EXPECT_EQ(pass.uniforms[0].offset, 2u);  // after the 8-byte glUseProgram

    program.symbol.program = 8;  // shows the leading record was rewritten
    cb.reset();
    cb.updateProgramUniformCommands(pass);
    EXPECT_EQ(cb.size(), pass.uniformEnd * 4);
    std::vector<uint8_t> after(cb.data(), cb.data() + cb.size());
    EXPECT_EQ(after[4], 8);
    after[4] = before[4];
    EXPECT_EQ(after, before);

    color[0] = 0.9f;
    pass.uniforms[1].changed = 1;
    cb.reset();
    cb.updateProgramUniformCommands(pass);
    EXPECT_EQ(pass.uniforms[1].changed, 0);
    const auto r = records(cb);
    EXPECT_EQ(r.back().code, 54u);
    EXPECT_FLOAT_EQ(r.back().f(2), 0.9f);
    EXPECT_EQ(r.size(), 17u);
}

TEST(CommandBufferGLES2Builders, FlipFixUpMirrorsViewportAndCulling) {
    GL::Texture t;
    t.name = 5;
    t.rtYFlip = true;
    TestTexture target(t);
    GL::Framebuffer fb;
    fb.width = 1280;
    fb.height = 720;
    fb.colors = {AttachmentDesc{}, AttachmentDesc{DeviceTexture(&target)}};
    ProgramBuilder program;
    program.addUniform("u_Is_Y_up", SymbolType::Float, 4);
    program.addUniform("u_FlipPatch_Rt_height_", SymbolType::Float, 5);
    PipelineRenderState state;
    state.viewport = PipelineViewport{};
    state.viewport->width = 1280;
    state.viewport->height = 360;
    state.scissor = PipelineScissor{10, 20, 100, 50};
    state.rasterization = PipelineRasterization{};
    state.rasterization->cullMode = LTGCullFace::BACK;
    PassGLES2 pass;
    pass.symbol = &program.symbol;
    pass.state = &state;
    CommandBufferGLES2 cb;
    cb.buildRtYFlipCommand(pass, nullptr, fb);
    const auto r = records(cb);
    ASSERT_EQ(codesOf(r), (std::vector<uint32_t>{61, 40, 25, 48, 48}));
    EXPECT_EQ(r[0].i(0), 0);
    EXPECT_EQ(r[0].i(1), 360);
    EXPECT_EQ(r[0].i(2), 1280);
    EXPECT_EQ(r[0].i(3), 360);
    EXPECT_EQ(r[1].i(1), 720 - 50 - 20);
    EXPECT_EQ(r[2].u(0), unsigned(GL_FRONT));
    EXPECT_EQ(r[3].i(0), 4);
    EXPECT_EQ(r[3].f(2), -1.0f);
    EXPECT_EQ(r[4].f(2), 720.0f);

    // Unflipped target, program without the uniform: only the height is set.
    t.rtYFlip = false;
    TestTexture plain(t);
    fb.colors = {AttachmentDesc{DeviceTexture(&plain)}};
    ProgramBuilder bare;
    bare.addUniform("u_FlipPatch_Rt_height_", SymbolType::Float, 5);
    pass.symbol = &bare.symbol;
    CommandBufferGLES2 cb2;
    cb2.buildRtYFlipCommand(pass, nullptr, fb);
    EXPECT_EQ(codesOf(records(cb2)), std::vector<uint32_t>{48});
}

class GeometryPass : public ::testing::Test {
protected:
    void SetUp() override {
        program.addAttribute("a_position", 0, LTGVertexAttribType::POSITION);
        program.addAttribute("a_custom", 2, LTGVertexAttribType::UNKOWN);
        program.addAttribute("a_missing", 3, LTGVertexAttribType::NORMAL);
        program.addAttribute("a_inactive", -1, LTGVertexAttribType::COLOR);
        program.symbol.attribMask |= 1u << 5;  // used by the program, fed by nothing
        pass.symbol = &program.symbol;
        vertices.name = 31;
        indices.name = 32;
        geometry.buffers.push_back({handleOf(vertices), 0, 24, 16});
        geometry.attributes.push_back({"pos", LTGVertexAttribType::POSITION, 0, 3, LTGDataType::F16, 4});
        geometry.attributes.push_back({"a_custom", LTGVertexAttribType::UNKOWN, 0, 2, LTGDataType::U16norm, 12});
        geometry.indexBuffer = handleOf(indices);
        geometry.indexType = LTGDataType::U16;
        geometry.indexOffset = 100;
        geometry.vertexStart = 6;
        geometry.indexCount = 9;
    }
    ProgramBuilder program;
    PassGLES2 pass;
    GL::Buffer vertices, indices;
    GeometryDesc geometry;
};

TEST_F(GeometryPass, VertexLayoutAndIndexedDraw) {
    CommandBufferGLES2 cb;
    cb.buildVertexGeometryCommands(&pass, geometry, false);
    const auto r = records(cb);
    // position: bind, enable, pointer; custom: bind, enable, pointer; missing logged;
    // location 3 and 5 disabled; element buffer; draw.
    ASSERT_EQ(codesOf(r), (std::vector<uint32_t>{10, 34, 60, 10, 34, 60, 30, 30, 10, 32}));
    EXPECT_EQ(r[0].u(1), 31u);
    EXPECT_EQ(r[2].u(2), 0x8D61u);  // half float
    EXPECT_EQ(r[2].u(3), 0u);       // not normalised
    EXPECT_EQ(r[2].q(20), 20u);     // slot offset 16 + attribute offset 4
    EXPECT_EQ(r[5].u(0), 2u);
    EXPECT_EQ(r[5].u(2), unsigned(GL_UNSIGNED_SHORT));
    EXPECT_EQ(r[5].u(3), 1u);       // normalised
    EXPECT_EQ(r[6].u(0), 3u);
    EXPECT_EQ(r[7].u(0), 5u);
    EXPECT_EQ(r[8].u(0), unsigned(GL_ELEMENT_ARRAY_BUFFER));
    EXPECT_EQ(r[8].u(1), 32u);
    EXPECT_EQ(r[9].u(1), 9u);
    EXPECT_EQ(r[9].q(12), 100u + 12u);  // first index 6 of U16 adds 12 bytes
}

TEST_F(GeometryPass, UnindexedDrawAndAttributeTypesOutsideTheTable) {
    geometry.indexType = LTGDataType::Invalid;
    geometry.vertexStart = 2;
    geometry.vertexCount = 4;
    geometry.attributes[1].dataType = LTGDataType::U8;
    geometry.attributes[0].dataType = LTGDataType::Invalid;
    CommandBufferGLES2 cb;
    cb.buildVertexGeometryCommands(&pass, geometry, false);
    const auto r = records(cb);
    ASSERT_EQ(codesOf(r), (std::vector<uint32_t>{10, 34, 10, 34, 60, 30, 30, 31}));
    EXPECT_EQ(r[4].u(2), unsigned(GL_UNSIGNED_BYTE));  // U8 is a plain pointer on GLES2
    EXPECT_EQ(r[4].u(3), 0u);
    EXPECT_EQ(r[7].i(1), 2);
    EXPECT_EQ(r[7].i(2), 4);
}

}  // namespace
