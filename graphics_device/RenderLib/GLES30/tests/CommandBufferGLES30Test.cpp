// GLES3 records and builders, read back with the independent decoder.

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "graphics_device/RenderLib/GLES2/tests/BuilderFixture.h"
#include "graphics_device/RenderLib/GLES2/tests/RecordDecoder.h"
#include "graphics_device/RenderLib/GLES2/tests/RecordingGL.h"
#include "graphics_device/RenderLib/GLES30/CommandBufferGLES30.h"
#include "graphics_device/RenderLib/GLES30/ContextGLES30.h"

namespace {

using namespace LustrinEngine;
using namespace gles_testing;

std::vector<DecodedRecord> records(const CommandBufferGLES2& cb) { return decode(cb.data(), cb.size()); }

struct SizeRow {
    const char* name;
    std::function<void(CommandBufferGLES30&)> record;
    uint32_t code;
    uint32_t size;
};

TEST(CommandBufferGLES30Format, RecordsHaveTheirSizesAndFieldOrder) {
    const float m[12] = {};
    const unsigned u3[3] = {1, 2, 3};
    const unsigned bufs[3] = {GL_COLOR_ATTACHMENT0, GL_NONE, GL_COLOR_ATTACHMENT2};
    const SizeRow rows[] = {
        {"blit is 44", [](auto& c) { c.logger_glBlitFramebuffer(1, 2, 3, 4, 5, 6, 7, 8, GL_COLOR_BUFFER_BIT, GL_LINEAR); }, 69, 44},
        {"draw buffers is 8 + 4N", [&](auto& c) { c.logger_glDrawBuffers(3, bufs); }, 82, 20},
        {"mat3x2 of two elements", [&](auto& c) { c.logger_glUniformMatrix3x2fv(1, 2, 0, m); }, 64, 16 + 48},
        {"mat4x3 of one element", [&](auto& c) { c.logger_glUniformMatrix4x3fv(1, 1, 0, m); }, 68, 16 + 48},
        {"uvec3", [&](auto& c) { c.logger_glUniform3uiv(1, 1, u3); }, 76, 24},
        {"buffer range has two 8-byte fields", [](auto& c) { c.logger_glBindBufferRange(GL_UNIFORM_BUFFER, 2, 9, 256, 64); }, 71, 32},
        {"buffer base", [](auto& c) { c.logger_glBindBufferBase(GL_UNIFORM_BUFFER, 2, 9); }, 72, 16},
        {"integer pointer", [](auto& c) { c.logger_glVertexAttribIPointer(1, 4, GL_UNSIGNED_BYTE, 8, 4); }, 73, 28},
        {"instanced elements", [](auto& c) { c.logger_glDrawElementsInstanced(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, 12, 3); }, 79, 28},
        {"instanced arrays", [](auto& c) { c.logger_glDrawArraysInstanced(GL_TRIANGLES, 0, 6, 3); }, 78, 20},
        {"sampler", [](auto& c) { c.logger_glBindSampler(1, 4); }, 80, 12},
        {"divisor", [](auto& c) { c.logger_glVertexAttribDivisor(1, 1); }, 81, 12},
        {"read buffer", [](auto& c) { c.logger_glReadBuffer(GL_BACK); }, 83, 8},
        {"vertex array", [](auto& c) { c.logger_glBindVertexArray(0); }, 70, 8},
    };
    for (const SizeRow& row : rows) {
        SCOPED_TRACE(row.name);
        CommandBufferGLES30 cb;
        row.record(cb);
        EXPECT_EQ(cb.size(), row.size);
        const auto r = records(cb);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].code, row.code);
    }
    CommandBufferGLES30 blit;
    blit.logger_glBlitFramebuffer(1, 2, 3, 4, 5, 6, 7, 8, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    const auto b = records(blit)[0];
    for (int k = 0; k < 8; ++k) EXPECT_EQ(b.i(k), k + 1);
    EXPECT_EQ(b.u(8), unsigned(GL_COLOR_BUFFER_BIT));
    EXPECT_EQ(b.u(9), unsigned(GL_LINEAR));
    CommandBufferGLES30 range;
    range.logger_glBindBufferRange(GL_UNIFORM_BUFFER, 2, 9, 256, 64);
    EXPECT_EQ(records(range)[0].q(12), 256u);
    EXPECT_EQ(records(range)[0].q(20), 64u);
}

TEST(CommandBufferGLES30Format, GLES3CodesReplayAndOthersStillStop) {
    RecordingGL::Scope rec(false);
    ContextGLES30 cache;
    CommandBufferGLES30 cb;
    const float m[12] = {};
    cb.logger_glUniformMatrix3x2fv(1, 2, 0, m);
    cb.logger_glBindVertexArray(0);
    cb.logger_glBindBufferRange(GL_UNIFORM_BUFFER, 1, 5, 16, 32);
    cb.logger_glClear(1);
    cb.setContext(&cache);
    RecordingGL::calls().clear();
    cb.play();
    EXPECT_EQ(RecordingGL::calls(), (std::vector<std::string>{"glUniformMatrix3x2fv(1, 2, 0, ptr)", "glBindVertexArray(0)",
                                                              "glBindBufferRange(35345, 1, 5, 16, 32)", "glClear(1)"}));
    EXPECT_EQ(cache.state().indexedBuffers[1][1].buffer, 5u);
    EXPECT_EQ(cache.state().indexedBuffers[1][1].offset, 16);
}

TEST(CommandBufferGLES30Builders, NullStateGivesFourteenRecords) {
    CommandBufferGLES30 cb;
    cb.buildRenderStateCommands(nullptr);
    const auto r = records(cb);
    EXPECT_EQ(codesOf(r), (std::vector<uint32_t>{28, 29, 29, 29, 36, 29, 29, 44, 44, 29, 27, 29, 24, 29}));
    EXPECT_EQ(r[2].u(0), unsigned(GL_RASTERIZER_DISCARD));
}

TEST(CommandBufferGLES30Builders, SamplersBindObjectsAndBlockUniformsRecordNothing) {
    GL::Texture a;
    a.name = 11;
    a.sampler = 21;
    TestTexture texA(a);
    std::vector<DeviceTexture> textures = {DeviceTexture(&texA), DeviceTexture(), DeviceTexture(&texA)};
    ProgramBuilder program;
    program.addUniform("u_arr", static_cast<SymbolType>(130), 2, {0, 1, 2});
    program.addUniform("u_block_member", SymbolType::Float4, 3, {}, 0);
    program.addUniform("u_plain", SymbolType::Float4, 4);
    program.addUniform("u_m32", SymbolType::Float3x2, 5);
    float v[12] = {};
    std::vector<uniform_data> data(4);
    data[0].count = 3;
    data[0].values = textures.data();
    data[1].count = 1;
    data[1].values = v;
    data[2].count = 1;
    data[2].values = v;
    data[3].count = 2;
    data[3].values = v;
    CommandBufferGLES30 samplers;
    samplers.appendUniformCommand(&program.symbol.uniforms[0], &data[0]);
    const auto r = records(samplers);
    ASSERT_EQ(codesOf(r), (std::vector<uint32_t>{2, 80, 2, 80, 2, 80}));
    EXPECT_EQ(r[0].u(1), unsigned(GL_TEXTURE_2D_ARRAY));
    EXPECT_EQ(r[1].u(1), 21u);
    EXPECT_EQ(r[2].u(2), 0u);
    EXPECT_EQ(r[3].u(1), 0u);
    CommandBufferGLES30 block;
    block.appendUniformCommand(&program.symbol.uniforms[1], &data[1]);
    EXPECT_EQ(block.size(), 0u);
    CommandBufferGLES30 plain;
    plain.appendUniformCommand(&program.symbol.uniforms[2], &data[2]);
    plain.appendUniformCommand(&program.symbol.uniforms[3], &data[3]);
    EXPECT_EQ(codesOf(records(plain)), (std::vector<uint32_t>{54, 64}));
    EXPECT_EQ(records(plain)[1].payload.size(), 12u + 48u);
}

TEST(CommandBufferGLES30Builders, GeometryBindsArrayZeroDivisorsIntegerPointersAndInstancedDraws) {
    ProgramBuilder program;
    program.addAttribute("a_ids", 1, LTGVertexAttribType::INDICES);
    PassGLES30 pass;
    pass.symbol = &program.symbol;
    GL::Buffer vertices{31}, ubo{40, BufferUsage::Dynamic, 64, 2, 256}, staticUbo{41};
    pass.blockBuffers = {handleOf(ubo), nullptr, handleOf(staticUbo)};
    GeometryDesc g;
    g.buffers.push_back({handleOf(vertices), 1, 4, 0});
    g.attributes.push_back({"ids", LTGVertexAttribType::INDICES, 0, 4, LTGDataType::U8, 0});
    g.vertexCount = 4;
    g.instanceCount = 1;
    CommandBufferGLES30 cb;
    cb.buildVertexGeometryCommands(&pass, g, false);
    auto r = records(cb);
    ASSERT_EQ(codesOf(r), (std::vector<uint32_t>{71, 72, 70, 10, 34, 81, 73, 78}));
    EXPECT_EQ(r[0].q(12), 512u);  // copy 2 of 256 bytes
    EXPECT_EQ(r[1].u(1), 2u);
    EXPECT_EQ(r[5].u(1), 1u);     // the slot's step rate
    EXPECT_EQ(r[6].u(2), unsigned(GL_UNSIGNED_BYTE));
    g.instanceCount = 0;
    CommandBufferGLES30 plain;
    plain.buildDraw(g, 0);
    EXPECT_EQ(codesOf(records(plain)), std::vector<uint32_t>{31});
    g.instanceCount = 2;
    g.indexType = LTGDataType::U32;
    g.indexCount = 6;
    g.vertexStart = 3;
    CommandBufferGLES30 indexed;
    indexed.buildDraw(g, indexed.buildGeometryBinding(&pass, g));
    r = records(indexed);
    EXPECT_EQ(r.back().code, 79u);
    EXPECT_EQ(r.back().q(12), 12u);
    EXPECT_EQ(r.back().i(5), 2);
}

}  // namespace
