#include <GLES3/gl3.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/gl/testing/ImageCompare.h"
#include "render_core/core/Program.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "render_core/render/gles20/GLFormat.h"
#include "render_core/render/gles20/ProgramManagerGLES20.h"
#include "render_core/render/gles20/VertexIndexSourceGLES20.h"
#include "render_core/render/gles30/ProgramManagerGLES30.h"
#include "render_core/render/gles30/VertexIndexSourceGLES30.h"
#include "render_core/render/tests/GlTestSupport.h"

namespace {

using namespace VRC;

const char* kVertex =
    "attribute vec3 attPosition;\n"
    "attribute vec2 attUV;\n"
    "varying vec2 vUV;\n"
    "void main() { vUV = attUV; gl_Position = vec4(attPosition, 1.0); }\n";
const char* kFragment =
    "precision mediump float;\n"
    "varying vec2 vUV;\n"
    "void main() { gl_FragColor = vec4(vUV, 0.25, 1.0); }\n";

constexpr int kSize = 16;

const std::vector<Vec3> kQuad = {Vec3(-1, -1, 0), Vec3(1, -1, 0), Vec3(1, 1, 0), Vec3(-1, 1, 0)};
const std::vector<Vec2> kQuadUV = {Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1)};
const std::vector<unsigned short> kQuadIndices = {0, 1, 2, 0, 2, 3};

// The quad's colours as the rasteriser should produce them: uv at pixel centres.
std::vector<unsigned char> expectedQuad() {
    std::vector<unsigned char> out(kSize * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            unsigned char* p = &out[(y * kSize + x) * 4];
            p[0] = static_cast<unsigned char>((x + 0.5f) / kSize * 255.0f + 0.5f);
            p[1] = static_cast<unsigned char>((y + 0.5f) / kSize * 255.0f + 0.5f);
            p[2] = static_cast<unsigned char>(0.25f * 255.0f + 0.5f);
            p[3] = 255;
        }
    return out;
}

int enabledAttributeCount() {
    GLint max = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &max);
    int enabled = 0;
    for (GLint i = 0; i < max; ++i) {
        GLint on = 0;
        glGetVertexAttribiv(static_cast<GLuint>(i), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
        enabled += on ? 1 : 0;
    }
    return enabled;
}

class GlVertexSource : public rc_test::GlVersionTest {
protected:
    void SetUp() override {
        rc_test::GlVersionTest::SetUp();
        if (IsSkipped()) return;
        if (es3()) {
            m_programs = std::make_unique<ProgramManagerGLES30>();
            m_sources = std::make_unique<VertexIndexSourceManagerGLES30>();
        } else {
            m_programs = std::make_unique<ProgramManagerGLES20>();
            m_sources = std::make_unique<VertexIndexSourceManagerGLES20>();
        }
        m_errorsBefore = glErrorCount();
    }
    void TearDown() override {
        m_programs.reset();
        m_sources.reset();
        glUseProgram(0);
        EXPECT_EQ(glErrorCount(), m_errorsBefore);
        rc_test::GlVersionTest::TearDown();
    }
    SharePtr<Program> program() {
        SharePtr<Program> p = m_programs->createProgram("uv", kVertex, kFragment);
        EXPECT_TRUE(p->apply());
        EXPECT_NE(p->getProgramId(), 0u);
        return p;
    }
    // Draws `source` with `p` into a fresh target and compares with the quad.
    void drawAndCompare(VertexIndexSource* source, Program* p, const std::string& name) {
        Target target = makeTarget(kSize, kSize);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_TRUE(p->apply());
        ASSERT_TRUE(source->apply(p));
        if (source->getIndexBuffer()) {
            const IndexBuffer& ib = *source->getIndexBuffer();
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(ib.getElementCount()),
                           GLFormat::ToGLType(ib.getDataType()), nullptr);
        } else {
            glDrawArrays(GLFormat::ToGLBeginMode(source->getBeginMode()), 0, 6);
        }
        source->resume();
        auto result = platform::testing::compareRgba(readPixels(kSize, kSize), expectedQuad(), kSize,
                                                     kSize, 2, name + "_" + std::to_string(GetParam()));
        EXPECT_TRUE(result.match) << "max diff " << result.maxDiff << ", see " << result.actualPath;
        destroyTarget(target);
    }

    std::unique_ptr<ProgramManager> m_programs;
    std::unique_ptr<VertexIndexSourceManager> m_sources;
    unsigned long m_errorsBefore = 0;
};

TEST_P(GlVertexSource, RenderObjectUploadsAndDrawsIndexedQuad) {
    SharePtr<Program> p = program();
    SharePtr<RenderObject> object(RenderObject::create(kQuad, kQuadIndices, kQuadUV, {}, {}));
    ASSERT_TRUE(object->updateHWBuffer(m_sources.get()));
    drawAndCompare(object->getVertexIndexSource().get(), p.get(), "GlVertexSource_indexed");

    // Same-size update goes into the same GL buffer; the picture follows it.
    const unsigned before = object->getVertexIndexSource()->getAttributeBufferPair("attPosition")
                                ->m_buffer->getBuffer();
    std::vector<Vec3> shrunk = kQuad;
    for (Vec3& v : shrunk) v = Vec3(v.x * 0.5f, v.y * 0.5f, 0);
    object->setAttributeArray("attPosition", shrunk);
    object->setAttributeArray("attPosition", kQuad);  // and back, before the upload
    ASSERT_TRUE(object->updateHWBuffer(m_sources.get()));
    EXPECT_EQ(object->getVertexIndexSource()->getAttributeBufferPair("attPosition")->m_buffer->getBuffer(),
              before);
    drawAndCompare(object->getVertexIndexSource().get(), p.get(), "GlVertexSource_updated");

    // A clone draws the same picture from its own source.
    SharePtr<RenderObject> clone(object->clone(0));
    ASSERT_TRUE(clone->updateHWBuffer(m_sources.get()));
    EXPECT_NE(clone->getVertexIndexSource(), object->getVertexIndexSource());
    drawAndCompare(clone->getVertexIndexSource().get(), p.get(), "GlVertexSource_clone");
}

TEST_P(GlVertexSource, InterleavedLayoutSharesOneBuffer) {
    SharePtr<Program> p = program();
    // Two triangles, no indices: x, y, z, u, v per vertex.
    const float vertices[] = {-1, -1, 0, 0, 0, 1, -1, 0, 1, 0, 1, 1, 0, 1, 1,
                              -1, -1, 0, 0, 0, 1, 1,  0, 1, 1, -1, 1, 0, 0, 1};
    BufferLayoutDescription layout;
    layout.addBufferDescription(BufferDescription("attPosition", 3u, DT_FLOAT));
    layout.addBufferDescription(BufferDescription("attUV", 2u, DT_FLOAT));
    auto* data = new DataBuffer(DT_FLOATNV);
    data->setData(const_cast<float*>(vertices), 6, 5, false);
    layout.setStreamDataBuffer(data);
    SharePtr<RenderObject> object(new RenderObject);
    object->setBufferLayoutDescription(layout);
    ASSERT_TRUE(object->updateHWBuffer(m_sources.get()));
    VertexIndexSource* source = object->getVertexIndexSource().get();
    EXPECT_EQ(source->getAttributeBufferPair("attPosition")->m_buffer,
              source->getAttributeBufferPair("attUV")->m_buffer);
    drawAndCompare(source, p.get(), "GlVertexSource_interleaved");
}

TEST_P(GlVertexSource, ApplyEnablesOnlyWhatTheProgramDeclares) {
    SharePtr<Program> p = program();
    SharePtr<VertexIndexSource> source = m_sources->createVertexIndexSource(
        kQuad, kQuadIndices, kQuadUV, std::vector<Vec3>(4, Vec3(0, 0, 1)),
        std::vector<Vec3>(4, Vec3(1, 0, 0)));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->getAttributeBufferPairCount(), 4u);
    ASSERT_TRUE(source->apply(p.get()));
    EXPECT_EQ(enabledAttributeCount(), 2);
    EXPECT_EQ(source->getAttributeBufferPair("attNormal")->m_description.m_attributeIndex, -1);
    EXPECT_EQ(source->getAttributeBufferPair("attUV")->m_description.m_attributeIndex,
              p->getAttributeId("attUV"));
    GLint boundIndex = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &boundIndex);
    EXPECT_EQ(static_cast<unsigned>(boundIndex), source->getIndexBuffer()->getBuffer());
    source->resume();
    EXPECT_EQ(enabledAttributeCount(), 0);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &boundIndex);
    EXPECT_EQ(boundIndex, 0);
    drawAndCompare(source.get(), p.get(), "GlVertexSource_filled");
}

TEST_P(GlVertexSource, FilledSourceNeedsPositionsAndMayLackIndices) {
    EXPECT_FALSE(m_sources->createVertexIndexSource({}, kQuadIndices, kQuadUV, {}, {}));
    SharePtr<Program> p = program();
    const std::vector<Vec3> triangles = {kQuad[0], kQuad[1], kQuad[2], kQuad[0], kQuad[2], kQuad[3]};
    const std::vector<Vec2> uvs = {kQuadUV[0], kQuadUV[1], kQuadUV[2], kQuadUV[0], kQuadUV[2], kQuadUV[3]};
    SharePtr<VertexIndexSource> source = m_sources->createVertexIndexSource(triangles, {}, uvs, {}, {});
    ASSERT_TRUE(source);
    EXPECT_FALSE(source->getIndexBuffer());
    drawAndCompare(source.get(), p.get(), "GlVertexSource_arrays");
}

TEST_P(GlVertexSource, UpdateSubDataIsClippedAtTheEnd) {
    SharePtr<VertexIndexSource> source = m_sources->createVertexIndexSource();
    const float zeros[5] = {0, 0, 0, 0, 0};
    SharePtr<VertexBuffer> buffer = source->createVertexBuffer(4, 5, BU_DYNAMIC, zeros);
    ASSERT_NE(buffer->getBuffer(), 0u);
    EXPECT_EQ(buffer->getBufferSize(), 20u);
    const float ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    buffer->updateSubData(ten, 2, 10);  // 3 elements at element 2
    buffer->updateSubData(ten, 5, 1);   // at the end: nothing
    buffer->updateSubData(nullptr, 0, 5);
    glBindBuffer(GL_ARRAY_BUFFER, buffer->getBuffer());
    const float* mapped =
        static_cast<const float*>(glMapBufferRange(GL_ARRAY_BUFFER, 0, 20, GL_MAP_READ_BIT));
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(std::vector<float>(mapped, mapped + 5), (std::vector<float>{0, 0, 1, 2, 3}));
    glUnmapBuffer(GL_ARRAY_BUFFER);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// A vertex buffer that never got a GL name.
class NamelessBuffer : public VertexBuffer {
public:
    NamelessBuffer() : VertexBuffer(12, 4, BU_STATIC) {}
    void updateSubData(const void*, unsigned, unsigned) override {}
};

TEST_P(GlVertexSource, ApplyFailsForABufferWithoutGlNameAndResumeCleansUp) {
    SharePtr<Program> p = program();
    SharePtr<VertexIndexSource> source = m_sources->createVertexIndexSource();
    source->addAttributeBufferPair(SharePtr<VertexBuffer>(new NamelessBuffer),
                                   BufferDescription("attPosition", 0, 3, DT_FLOAT, false, 0));
    EXPECT_FALSE(source->apply(p.get()));
    EXPECT_EQ(enabledAttributeCount(), 1);  // enabled before the failure was found
    source->resume();
    EXPECT_EQ(enabledAttributeCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(GlVertexSources, GlVertexSource, ::testing::Values(20, 30),
                         rc_test::versionName);

}  // namespace
