// The record format as bytes, growth, append/attach and replay order.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics_device/RenderLib/GLES2/CommandBufferGLES2.h"
#include "graphics_device/RenderLib/GLES2/ContextGLES2.h"
#include "graphics_device/RenderLib/GLES2/tests/RecordingGL.h"

namespace {

using namespace LustrinEngine;
using gles_testing::RecordingGL;

// Expected bytes, written field by field.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& w(uint32_t v) { return raw(&v, 4); }
    Bytes& f(float v) { return raw(&v, 4); }
    Bytes& q(uint64_t v) { return raw(&v, 8); }
    Bytes& raw(const void* p, size_t n) {
        const auto* c = static_cast<const uint8_t*>(p);
        b.insert(b.end(), c, c + n);
        return *this;
    }
};

struct GoldenRow {
    const char* name;
    std::function<void(CommandBufferGLES2&)> record;
    Bytes expected;
};

TEST(CommandBufferGLES2Format, EachRecorderWritesItsGoldenBytes) {
    const float m3[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const float v4[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const int i2[2] = {-1, 7};
    const uint8_t vertexData[6] = {1, 2, 3, 4, 5, 6};
    const GoldenRow rows[] = {
        {"viewport is 20 bytes", [](auto& c) { c.logger_glViewport(1, -2, 300, 400); },
         Bytes().w(61).w(1).w(uint32_t(-2)).w(300).w(400)},
        {"draw elements carries an 8-byte offset", [](auto& c) { c.logger_glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, 0x1122334455ull); },
         Bytes().w(32).w(GL_TRIANGLES).w(6).w(GL_UNSIGNED_SHORT).q(0x1122334455ull)},
        {"inline vertex data leaves the next record unaligned",
         [&](auto& c) {
             c.logger_glVertexAttribPointerData(2, 3, GL_UNSIGNED_BYTE, 1, 6, 6, vertexData);
             c.logger_glDrawElements(GL_LINES, 2, GL_UNSIGNED_BYTE, 9);
         },
         Bytes().w(3).w(2).w(3).w(GL_UNSIGNED_BYTE).w(1).w(6).w(6).raw(vertexData, 6).w(32).w(GL_LINES).w(2).w(GL_UNSIGNED_BYTE).q(9)},
        {"vec4 uniform is 12 plus data", [&](auto& c) { c.logger_glUniform4fv(5, 2, v4); },
         Bytes().w(54).w(5).w(2).raw(v4, 32)},
        {"ivec2 uniform", [&](auto& c) { c.logger_glUniform2iv(3, 1, i2); }, Bytes().w(51).w(3).w(1).raw(i2, 8)},
        {"mat3 uniform is 16 plus data with transpose", [&](auto& c) { c.logger_glUniformMatrix3fv(7, 1, 1, m3); },
         Bytes().w(57).w(7).w(1).w(1).raw(m3, 36)},
        {"uniform of zero elements", [](auto& c) { c.logger_glUniform1fv(4, 0, nullptr); }, Bytes().w(48).w(4).w(0)},
        {"sampled texture bind is 16", [](auto& c) { c.logger_glBindSampledTexture(3, GL_TEXTURE_2D, 42); },
         Bytes().w(2).w(3).w(GL_TEXTURE_2D).w(42)},
        {"colour mask has four slots", [](auto& c) { c.logger_glColorMask(1, 0, 4, 8); }, Bytes().w(24).w(1).w(0).w(4).w(8)},
        {"attribute pointer is 32 with an 8-byte offset",
         [](auto& c) { c.logger_glVertexAttribPointer(1, 2, GL_FLOAT, 0, 16, 8); },
         Bytes().w(60).w(1).w(2).w(GL_FLOAT).w(0).w(16).q(8)},
        {"blend func", [](auto& c) { c.logger_glBlendFuncSeparate(1, 2, 3, 4); }, Bytes().w(18).w(1).w(2).w(3).w(4)},
        {"stencil func", [](auto& c) { c.logger_glStencilFuncSeparate(GL_BACK, GL_EQUAL, 3, 0xF0); },
         Bytes().w(42).w(GL_BACK).w(GL_EQUAL).w(3).w(0xF0)},
        {"framebuffer texture", [](auto& c) { c.logger_glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 9, 0); },
         Bytes().w(35).w(GL_FRAMEBUFFER).w(GL_COLOR_ATTACHMENT0).w(GL_TEXTURE_2D).w(9).w(0)},
        {"polygon offset and depth range are floats",
         [](auto& c) {
             c.logger_glPolygonOffset(1.5f, -2.0f);
             c.logger_glDepthRangef(0.25f, 0.75f);
         },
         Bytes().w(38).f(1.5f).f(-2.0f).w(28).f(0.25f).f(0.75f)},
        {"event marker pads to a multiple of 4 with a NUL", [](auto& c) { c.logger_glInsertEventMarkerEXT(4, "abcd"); },
         Bytes().w(4).w(4).raw("abcd\0\0\0\0", 8)},
        {"pop marker and resolve are bare codes",
         [](auto& c) {
             c.logger_glPopGroupMarkerEXT();
             c.logger_glResolveMultisampleFramebufferAPPLE();
         },
         Bytes().w(6).w(7)},
        {"bind buffer", [](auto& c) { c.logger_glBindBuffer(GL_ARRAY_BUFFER, 5); }, Bytes().w(10).w(GL_ARRAY_BUFFER).w(5)},
        {"bind framebuffer", [](auto& c) { c.logger_glBindFramebuffer(GL_FRAMEBUFFER, 6); }, Bytes().w(11).w(GL_FRAMEBUFFER).w(6)},
        {"bind texture", [](auto& c) { c.logger_glBindTexture(GL_TEXTURE_CUBE_MAP, 7); }, Bytes().w(13).w(GL_TEXTURE_CUBE_MAP).w(7)},
        {"blend colour", [](auto& c) { c.logger_glBlendColor(0.1f, 0.2f, 0.3f, 0.4f); }, Bytes().w(14).f(0.1f).f(0.2f).f(0.3f).f(0.4f)},
        {"blend equation", [](auto& c) { c.logger_glBlendEquationSeparate(GL_FUNC_ADD, GL_MAX); }, Bytes().w(16).w(GL_FUNC_ADD).w(GL_MAX)},
        {"clears", [](auto& c) {
             c.logger_glClear(GL_COLOR_BUFFER_BIT);
             c.logger_glClearColor(1, 0, 0, 1);
             c.logger_glClearDepthf(0.5f);
             c.logger_glClearStencil(3);
         },
         Bytes().w(20).w(GL_COLOR_BUFFER_BIT).w(21).f(1).f(0).f(0).f(1).w(22).f(0.5f).w(23).w(3)},
        {"cull, depth func, depth mask, front face", [](auto& c) {
             c.logger_glCullFace(GL_BACK);
             c.logger_glDepthFunc(GL_LEQUAL);
             c.logger_glDepthMask(1);
             c.logger_glFrontFace(GL_CW);
         },
         Bytes().w(25).w(GL_BACK).w(26).w(GL_LEQUAL).w(27).w(1).w(36).w(GL_CW)},
        {"enables and attribute arrays", [](auto& c) {
             c.logger_glEnable(GL_BLEND);
             c.logger_glDisable(GL_DEPTH_TEST);
             c.logger_glEnableVertexAttribArray(2);
             c.logger_glDisableVertexAttribArray(3);
         },
         Bytes().w(33).w(GL_BLEND).w(29).w(GL_DEPTH_TEST).w(34).w(2).w(30).w(3)},
        {"draw arrays is 16", [](auto& c) { c.logger_glDrawArrays(GL_TRIANGLE_STRIP, 2, 4); }, Bytes().w(31).w(GL_TRIANGLE_STRIP).w(2).w(4)},
        {"scissor", [](auto& c) { c.logger_glScissor(1, 2, 3, 4); }, Bytes().w(40).w(1).w(2).w(3).w(4)},
        {"stencil mask and op", [](auto& c) {
             c.logger_glStencilMaskSeparate(GL_FRONT, 0xFF);
             c.logger_glStencilOpSeparate(GL_BACK, GL_KEEP, GL_INCR, GL_REPLACE);
         },
         Bytes().w(44).w(GL_FRONT).w(0xFF).w(46).w(GL_BACK).w(GL_KEEP).w(GL_INCR).w(GL_REPLACE)},
        {"texture parameter", [](auto& c) { c.logger_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT); },
         Bytes().w(47).w(GL_TEXTURE_2D).w(GL_TEXTURE_WRAP_S).w(GL_REPEAT)},
        {"float uniforms of 1 to 3 components", [&](auto& c) {
             c.logger_glUniform1fv(1, 2, v4);
             c.logger_glUniform2fv(2, 1, v4);
             c.logger_glUniform3fv(3, 1, v4);
         },
         Bytes().w(48).w(1).w(2).raw(v4, 8).w(50).w(2).w(1).raw(v4, 8).w(52).w(3).w(1).raw(v4, 12)},
        {"int uniforms of 1, 3, 4 components", [&](auto& c) {
             c.logger_glUniform1iv(1, 1, i2);
             c.logger_glUniform3iv(2, 0, i2);
             c.logger_glUniform4iv(3, 0, i2);
         },
         Bytes().w(49).w(1).w(1).raw(i2, 4).w(53).w(2).w(0).w(55).w(3).w(0)},
        {"mat2 and mat4", [&](auto& c) {
             c.logger_glUniformMatrix2fv(1, 1, 0, m3);
             c.logger_glUniformMatrix4fv(2, 0, 0, m3);
         },
         Bytes().w(56).w(1).w(1).w(0).raw(m3, 16).w(58).w(2).w(0).w(0)},
        {"push group marker", [](auto& c) { c.logger_glPushGroupMarkerEXT(3, "abc"); }, Bytes().w(5).w(3).raw("abc\0", 4)},
        {"program, active unit, mipmap", [](auto& c) {
             c.logger_glUseProgram(12);
             c.logger_glActiveTexture(GL_TEXTURE3);
             c.logger_glGenerateMipmap(GL_TEXTURE_2D);
         },
         Bytes().w(59).w(12).w(9).w(GL_TEXTURE3).w(62).w(GL_TEXTURE_2D)},
    };
    for (const GoldenRow& row : rows) {
        SCOPED_TRACE(row.name);
        CommandBufferGLES2 cb;
        row.record(cb);
        ASSERT_EQ(cb.size(), row.expected.b.size());
        EXPECT_EQ(std::vector<uint8_t>(cb.data(), cb.data() + cb.size()), row.expected.b);
    }
}

TEST(CommandBufferGLES2Format, GrowsByDoublingAndKeepsTheBytes) {
    CommandBufferGLES2 cb;
    EXPECT_EQ(cb.getCapacity(), 128u);
    for (int i = 0; i < 16; ++i) cb.logger_glClear(i);  // 16 * 8 = 128 bytes
    EXPECT_EQ(cb.size(), 128u);
    EXPECT_EQ(cb.getCapacity(), 128u);
    cb.logger_glClear(99);
    EXPECT_EQ(cb.getCapacity(), 256u);
    for (int i = 0; i < 17; ++i) {
        uint32_t code = 0, mask = 0;
        std::memcpy(&code, cb.data() + 8 * i, 4);
        std::memcpy(&mask, cb.data() + 8 * i + 4, 4);
        EXPECT_EQ(code, 20u);
        EXPECT_EQ(mask, i < 16 ? uint32_t(i) : 99u);
    }
    cb.reset();
    EXPECT_EQ(cb.getCapacity(), 256u);  // a reset keeps the storage
    CommandBufferGLES2 big;
    std::vector<float> values(300, 1.0f);
    big.logger_glUniform4fv(0, 75, values.data());  // one record larger than two doublings
    EXPECT_EQ(big.getCapacity(), 2048u);
    EXPECT_EQ(big.size(), 12u + 1200u);
}

// Records a code no recorder writes.
struct RawBuffer : CommandBufferGLES2 {
    void code(uint32_t c) { record(c); }
};

class CommandBufferGLES2Replay : public ::testing::Test {
protected:
    RecordingGL::Scope rec{false};  // calls are recorded only; no GL needed
    ContextGLES2 cache;
};

TEST_F(CommandBufferGLES2Replay, PlaysInOrderAndAgain) {
    CommandBufferGLES2 cb;
    cb.logger_glClear(1);
    cb.logger_glDrawArrays(GL_TRIANGLES, 0, 3);
    cb.setContext(&cache);
    RecordingGL::calls().clear();
    cb.play();
    cb.play();
    EXPECT_EQ(RecordingGL::calls(), (std::vector<std::string>{"glClear(1)", "glDrawArrays(4, 0, 3)", "glClear(1)",
                                                              "glDrawArrays(4, 0, 3)"}));
    EXPECT_EQ(cb.size(), 8u + 16u);
}

TEST_F(CommandBufferGLES2Replay, UnknownCodeStopsAfterTheRecordsBeforeIt) {
    RawBuffer cb;
    cb.logger_glClear(1);
    cb.code(8);
    cb.logger_glClear(2);
    cb.setContext(&cache);
    RecordingGL::calls().clear();
    cb.play();
    EXPECT_EQ(RecordingGL::calls(), std::vector<std::string>{"glClear(1)"});
    EXPECT_EQ(cb.size(), 20u);  // nothing recorded is lost
}

TEST_F(CommandBufferGLES2Replay, AppendCopiesAndAttachReferences) {
    CommandBufferGLES2 main, empty;
    auto part = std::make_shared<CommandBufferGLES2>();
    part->logger_glClear(1);
    main.append(&empty);
    EXPECT_EQ(main.size(), 0u);
    main.append(part.get());
    main.attach(part);
    EXPECT_EQ(main.size(), 8u + 12u);
    part->logger_glClear(2);  // reaches the attached record only
    main.setContext(&cache);
    RecordingGL::calls().clear();
    main.play();
    EXPECT_EQ(RecordingGL::calls(), (std::vector<std::string>{"glClear(1)", "glClear(1)", "glClear(2)"}));
}

TEST_F(CommandBufferGLES2Replay, AttachedBufferOutlivesItsOwnerUntilTheRecordingIsReset) {
    CommandBufferGLES2 main, copy;
    std::weak_ptr<CommandBufferGLES2> watch;
    {
        auto part = std::make_shared<CommandBufferGLES2>();
        part->logger_glClear(3);
        main.attach(part);
        main.attach(std::shared_ptr<CommandBufferGLES2>());  // nothing to attach: nothing recorded
        watch = part;
    }  // the part's maker let go of it
    copy.append(&main);
    main.setContext(&cache);
    RecordingGL::calls().clear();
    main.play();
    EXPECT_EQ(RecordingGL::calls(), std::vector<std::string>{"glClear(3)"});
    main.reset();
    EXPECT_FALSE(watch.expired());  // the appended copy still replays it
    copy.setContext(&cache);
    RecordingGL::calls().clear();
    copy.play();
    EXPECT_EQ(RecordingGL::calls(), std::vector<std::string>{"glClear(3)"});
    copy.reset();
    EXPECT_TRUE(watch.expired());
}

TEST_F(CommandBufferGLES2Replay, StateRecordsGoThroughTheCache) {
    CommandBufferGLES2 cb;
    cb.logger_glViewport(0, 0, 4, 4);
    cb.logger_glViewport(0, 0, 4, 4);
    cb.logger_glEnable(GL_BLEND);
    cb.logger_glEnable(GL_BLEND);
    cb.logger_glBindBuffer(GL_ARRAY_BUFFER, 3);
    cb.logger_glBindBuffer(GL_ARRAY_BUFFER, 3);
    cb.setContext(&cache);
    RecordingGL::calls().clear();
    cb.play();
    EXPECT_EQ(RecordingGL::calls(), (std::vector<std::string>{"glViewport(0, 0, 4, 4)", "glEnable(3042)",
                                                              "glBindBuffer(34962, 3)", "glBindBuffer(34962, 3)"}));
    EXPECT_EQ(cache.state().buffers[0], 3u);
}

TEST_F(CommandBufferGLES2Replay, ReplayWithoutACacheDoesNothing) {
    CommandBufferGLES2 cb;
    cb.logger_glClear(1);
    RecordingGL::calls().clear();
    cb.play();
    EXPECT_TRUE(RecordingGL::calls().empty());
    EXPECT_EQ(cb.size(), 8u);
}

}  // namespace
