#include "platform/gl/testing/GlTestFixture.h"

#include <string>

namespace platform::testing {

void GlTest::SetUp() {
    if (!platform::glAvailable()) GTEST_SKIP() << "no EGL display on this machine";
    m_context = platform::GLContext::create(api());
    ASSERT_NE(m_context, nullptr);
    ASSERT_TRUE(platform::GLContext::setCurrent(m_context.get()));
    glGetError();  // start clean
}

void GlTest::TearDown() {
    if (!m_context) return;
    CALV_EXPECT_NO_GL_ERROR();
    std::vector<std::string> live = liveGlObjects();
    EXPECT_TRUE(live.empty()) << "GL objects not freed: " << ::testing::PrintToString(live);
    platform::GLContext::setCurrent(nullptr);
    m_context.reset();
}

GlTest::Target GlTest::makeTarget(int width, int height) {
    Target t;
    t.width = width;
    t.height = height;
    glGenTextures(1, &t.texture);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenFramebuffers(1, &t.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, width, height);
    return t;
}

void GlTest::destroyTarget(Target& t) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (t.framebuffer) glDeleteFramebuffers(1, &t.framebuffer);
    if (t.texture) glDeleteTextures(1, &t.texture);
    t = Target{};
}

std::vector<unsigned char> GlTest::readPixels(int width, int height) {
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

GLuint buildProgram(const char* vertexShader, const char* fragmentShader) {
    auto compile = [](GLenum type, const char* text) {
        GLuint s = glCreateShader(type);
        glShaderSource(s, 1, &text, nullptr);
        glCompileShader(s);
        return s;
    };
    GLuint program = glCreateProgram();
    GLuint v = compile(GL_VERTEX_SHADER, vertexShader), f = compile(GL_FRAGMENT_SHADER, fragmentShader);
    glAttachShader(program, v);
    glAttachShader(program, f);
    glLinkProgram(program);
    glDeleteShader(v);
    glDeleteShader(f);
    return program;
}

std::vector<std::string> liveGlObjects(unsigned maxName) {
    std::vector<std::string> live;
    struct Kind {
        const char* name;
        GLboolean (*is)(GLuint);
    };
    const Kind kinds[] = {
        {"texture", [](GLuint n) { return glIsTexture(n); }},
        {"buffer", [](GLuint n) { return glIsBuffer(n); }},
        {"framebuffer", [](GLuint n) { return glIsFramebuffer(n); }},
        {"renderbuffer", [](GLuint n) { return glIsRenderbuffer(n); }},
        {"program", [](GLuint n) { return glIsProgram(n); }},
        {"shader", [](GLuint n) { return glIsShader(n); }},
        {"vertex array", [](GLuint n) { return glIsVertexArray(n); }},
        {"sampler", [](GLuint n) { return glIsSampler(n); }},
        {"query", [](GLuint n) { return glIsQuery(n); }},
    };
    for (const Kind& k : kinds) {
        for (GLuint n = 1; n <= maxName; ++n) {
            if (k.is(n)) live.push_back(std::string(k.name) + " " + std::to_string(n));
        }
    }
    return live;
}

}  // namespace platform::testing
