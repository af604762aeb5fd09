// The GLES3 additions of the state cache, with GL calls recorded only.

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cstring>

#include "graphics_device/RenderLib/GLES2/tests/RecordingGL.h"
#include "graphics_device/RenderLib/GLES30/ContextGLES30.h"

namespace {

using namespace LustrinEngine;
using gles_testing::RecordingGL;

TEST(ContextGLES30Cache, SlotMapsExtendTheGLES2Ones) {
    RecordingGL::Scope rec(false);
    ContextGLES30 c;
    const std::pair<unsigned, int> buffers[] = {{GL_ARRAY_BUFFER, 0}, {GL_ELEMENT_ARRAY_BUFFER, 1}, {GL_PIXEL_PACK_BUFFER, 2},
                                                {GL_PIXEL_UNPACK_BUFFER, 3}, {GL_TRANSFORM_FEEDBACK_BUFFER, 4},
                                                {GL_UNIFORM_BUFFER, 5}, {GL_COPY_READ_BUFFER, 9}};
    for (auto [target, slot] : buffers) EXPECT_EQ(c.BufferTargetTypeMap(target), slot) << target;
    const std::pair<unsigned, int> images[] = {{GL_TEXTURE_2D, 3}, {GL_TEXTURE_3D, 4}, {GL_TEXTURE_CUBE_MAP, 5},
                                               {GL_TEXTURE_2D_ARRAY, 9}, {0x0DE0u, 13}};
    for (auto [target, slot] : images) EXPECT_EQ(c.ImageTypeMap(target), slot) << target;
    EXPECT_EQ(c.BufferUnitTypeMap(GL_TRANSFORM_FEEDBACK_BUFFER), 0);
    EXPECT_EQ(c.BufferUnitTypeMap(GL_UNIFORM_BUFFER), 1);
    EXPECT_EQ(c.BufferUnitTypeMap(GL_ARRAY_BUFFER), 2);
}

TEST(ContextGLES30Cache, BindingsPastTheTablesGoToGlUncached) {
    RecordingGL::Scope rec(false);
    ContextGLES30 c;
    const ContextGLES2::State before = c.state();
    RecordingGL::calls().clear();  // drop the limit queries of construction
    c.stub_glBindSampler(16, 5);
    c.stub_glBindBufferRange(GL_UNIFORM_BUFFER, 8, 5, 0, 16);
    c.stub_glBindBufferBase(GL_UNIFORM_BUFFER, 9, 5);
    EXPECT_EQ(RecordingGL::calls().size(), 3u);
    EXPECT_EQ(std::memcmp(&before, &c.state(), sizeof(before)), 0);
    c.stub_glBindSampler(15, 5);
    c.stub_glBindBufferRange(GL_UNIFORM_BUFFER, 7, 6, 32, 16);
    c.stub_glBindBufferBase(GL_UNIFORM_BUFFER, 7, 8);
    EXPECT_EQ(c.state().samplers[15], 5u);
    EXPECT_EQ(c.state().indexedBuffers[7][1].buffer, 8u);
    EXPECT_EQ(c.state().indexedBuffers[7][1].offset, 32);  // a base binding keeps offset and size
}

TEST(ContextGLES30Cache, RasterizerDiscardIsCachedHere) {
    RecordingGL::Scope rec(false);
    ContextGLES30 c;
    c.toggle(GL_RASTERIZER_DISCARD, 1);
    c.toggle(GL_RASTERIZER_DISCARD, 1);
    EXPECT_EQ(RecordingGL::named("glEnable(").size(), 1u);
}

}  // namespace
