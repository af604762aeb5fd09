#pragma once
// GoogleTest fixture for tests that draw: owns a real GLES context on the
// test's thread and, at tear-down, fails the test if any GL error is pending or
// any GL object created in the context is still alive.
//
// Name suites that use it "Gl..." so CTest labels them gl.

#include <gtest/gtest.h>
#include <GLES3/gl3.h>

#include <memory>
#include <vector>

#include "platform/gl/GLContext.h"

// Fails the current test when GL has recorded an error since the last check.
#define CALV_EXPECT_NO_GL_ERROR() EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR))

namespace platform::testing {

class GlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The API of the context the fixture creates; override to test ES2.
    virtual platform::GLApi api() const { return platform::GLApi::ES3; }

    // A w×h RGBA8 texture attached to a new framebuffer, bound for drawing.
    struct Target {
        GLuint texture = 0;
        GLuint framebuffer = 0;
        int width = 0;
        int height = 0;
    };
    Target makeTarget(int width, int height);
    void destroyTarget(Target& target);
    // Reads the bound framebuffer back as tightly packed RGBA8, top row last (GL order).
    std::vector<unsigned char> readPixels(int width, int height);

    std::unique_ptr<platform::GLContext> m_context;
};

// A program linked from the two shader texts (the shaders are deleted once
// linked); the caller deletes the program.
GLuint buildProgram(const char* vertexShader, const char* fragmentShader);

// Names of live GL objects of the current context, by kind; empty when all
// objects were deleted.  Scans the low name range GL hands out first.
std::vector<std::string> liveGlObjects(unsigned maxName = 4096);

}  // namespace platform::testing
