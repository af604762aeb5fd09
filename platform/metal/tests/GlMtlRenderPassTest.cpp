#include <GLES3/gl32.h>

#include <vector>

#include "platform/metal/CommandBuffer.h"
#include "platform/metal/Drawable.h"
#include "platform/metal/RenderPass.h"
#include "platform/metal/Texture.h"
#include "platform/metal/tests/MtlTestSupport.h"
#include "platform/ui/View.h"

namespace platform::mtl {
namespace {

class GlMtlRenderPass : public testing::GlMtlTest {
protected:
    void SetUp() override {
        testing::GlMtlTest::SetUp();
        if (m_device) m_queue = m_device->newCommandQueue();
    }
    void TearDown() override {
        if (m_queue) m_queue->release();
        testing::GlMtlTest::TearDown();
    }
    Texture* filled(unsigned format, int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        Texture* t = m_device->newTexture(TextureDescriptor::texture2D(format, w, h, false));
        std::vector<uint8_t> px;
        for (int i = 0; i < w * h; ++i) px.insert(px.end(), {r, g, b, a});
        t->replaceRegion(Region::make2D(0, 0, w, h), 0, px.data(), w * 4);
        return t;
    }
    std::vector<uint8_t> pixels(Texture* t) {
        std::vector<uint8_t> out(t->width() * t->height() * 4);
        t->getBytes(out.data(), t->width() * 4, Region::make2D(0, 0, t->width(), t->height()), 0);
        return out;
    }
    static std::vector<uint8_t> solid(int n, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        std::vector<uint8_t> px;
        for (int i = 0; i < n; ++i) px.insert(px.end(), {r, g, b, a});
        return px;
    }
    CommandQueue* m_queue = nullptr;
};

TEST_F(GlMtlRenderPass, ClearsOnlyTheAttachmentsThatAskAndKeepsTheOthers) {
    AutoreleasePool pool;
    Texture* a0 = filled(PixelFormatRGBA8Unorm, 4, 4, 9, 9, 9, 9);
    Texture* a1 = filled(PixelFormatRGBA8Unorm, 4, 4, 1, 2, 3, 4);
    RenderPassDescriptor d;
    d.colorAttachments[0].texture = a0;
    d.colorAttachments[0].loadAction = LoadAction::Clear;
    d.colorAttachments[0].clearColor = {1.0, 0.0, 0.5, 1.0};
    d.colorAttachments[1].texture = a1;
    d.colorAttachments[1].loadAction = LoadAction::Load;
    CommandBuffer* cb = m_queue->commandBuffer();
    RenderCommandEncoder* enc = cb->renderCommandEncoder(d);
    ASSERT_NE(enc, nullptr);
    EXPECT_EQ(enc->width(), 4);
    enc->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();
    EXPECT_EQ(pixels(a0), solid(16, 255, 0, 128, 255));
    EXPECT_EQ(pixels(a1), solid(16, 1, 2, 3, 4));
    a0->release();
    a1->release();
}

TEST_F(GlMtlRenderPass, ClearValuesLandInTheAttachmentsFormat) {
    AutoreleasePool pool;
    Texture* bgra = filled(PixelFormatBGRA8Unorm, 2, 2, 0, 0, 0, 0);
    Texture* alpha = m_device->newTexture(TextureDescriptor::texture2D(PixelFormatA8Unorm, 2, 2, false));
    Texture* uints = m_device->newTexture(TextureDescriptor::texture2D(PixelFormatR32Uint, 2, 2, false));
    RenderPassDescriptor d;
    for (int i = 0; i < 3; ++i) d.colorAttachments[i].loadAction = LoadAction::Clear;
    d.colorAttachments[0].texture = bgra;
    d.colorAttachments[0].clearColor = {1.0, 0.0, 0.0, 1.0};
    d.colorAttachments[1].texture = alpha;
    d.colorAttachments[1].clearColor = {0.0, 0.0, 0.0, 0.2};
    d.colorAttachments[2].texture = uints;
    d.colorAttachments[2].clearColor = {70000.0, 0, 0, 0};
    CommandBuffer* cb = m_queue->commandBuffer();
    cb->renderCommandEncoder(d)->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();
    EXPECT_EQ(pixels(bgra), solid(4, 0, 0, 255, 255));  // red, in B G R A byte order
    uint8_t a[4];
    ASSERT_TRUE(alpha->getBytes(a, 2, Region::make2D(0, 0, 2, 2), 0));
    EXPECT_EQ(std::vector<uint8_t>(a, a + 4), std::vector<uint8_t>(4, 51));
    uint32_t u[4];
    ASSERT_TRUE(uints->getBytes(u, 8, Region::make2D(0, 0, 2, 2), 0));
    EXPECT_EQ(std::vector<uint32_t>(u, u + 4), std::vector<uint32_t>(4, 70000u));
    for (Texture* t : {bgra, alpha, uints}) t->release();
}

// A triangle pair over clip-space y > 0 must cover texture rows 0..h/2-1 (the
// top rows), and a viewport of negative height turns that over.
TEST_F(GlMtlRenderPass, ClipSpaceUpIsTextureRowZeroAndNegativeViewportsFlip) {
    AutoreleasePool pool;
    const int n = 4;
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "negative height" : "plain");
        Texture* target = filled(PixelFormatRGBA8Unorm, n, n, 0, 0, 0, 255);
        RenderPassDescriptor d;
        d.colorAttachments[0].texture = target;
        d.colorAttachments[0].loadAction = LoadAction::Load;
        CommandBuffer* cb = m_queue->commandBuffer();
        RenderCommandEncoder* enc = cb->renderCommandEncoder(d);
        Viewport v;
        v.width = n;
        v.height = flipped ? -n : n;
        v.originY = flipped ? n : 0;
        enc->setViewport(v);
        enc->record([] {
            const char* vs = "#version 300 es\nin vec2 p; void main(){ gl_Position = vec4(p, 0.5, 1.0); }";
            const char* fs = "#version 300 es\nprecision mediump float; out vec4 c; void main(){ c = vec4(1.0); }";
            GLuint prog = glCreateProgram();
            for (auto [type, src] : {std::pair{GLenum(GL_VERTEX_SHADER), vs}, std::pair{GLenum(GL_FRAGMENT_SHADER), fs}}) {
                GLuint s = glCreateShader(type);
                glShaderSource(s, 1, &src, nullptr);
                glCompileShader(s);
                glAttachShader(prog, s);
                glDeleteShader(s);
            }
            glBindAttribLocation(prog, 0, "p");
            glLinkProgram(prog);
            glUseProgram(prog);
            const float quad[] = {-1, 0, 1, 0, -1, 1, 1, 0, 1, 1, -1, 1};
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
            glDisable(GL_CULL_FACE);
            glDrawArrays(GL_TRIANGLES, 0, 6);
            glDisableVertexAttribArray(0);
            glUseProgram(0);
            glDeleteProgram(prog);
        });
        enc->endEncoding();
        cb->commit();
        cb->waitUntilCompleted();
        std::vector<uint8_t> px = pixels(target);
        for (int row = 0; row < n; ++row) {
            bool lit = flipped ? row >= n / 2 : row < n / 2;
            EXPECT_EQ(px[row * n * 4], lit ? 255 : 0) << "row " << row;
        }
        target->release();
    }
}

TEST_F(GlMtlRenderPass, OneEncoderAtATimeAndNoneAfterCommit) {
    AutoreleasePool pool;
    Texture* t = filled(PixelFormatRGBA8Unorm, 2, 2, 0, 0, 0, 0);
    RenderPassDescriptor d;
    d.colorAttachments[0].texture = t;
    CommandBuffer* cb = m_queue->commandBuffer();
    RenderCommandEncoder* first = cb->renderCommandEncoder(d);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cb->blitCommandEncoder(), nullptr);
    first->endEncoding();
    BlitCommandEncoder* blit = cb->blitCommandEncoder();
    ASSERT_NE(blit, nullptr);
    blit->endEncoding();
    cb->commit();
    EXPECT_EQ(cb->renderCommandEncoder(d), nullptr);
    cb->waitUntilCompleted();
    t->release();
}

TEST_F(GlMtlRenderPass, APresentedDrawableBecomesTheLayersImage) {
    AutoreleasePool pool;
    ui::View view(3, 2);
    ui::Layer* layer = view.layer();
    EXPECT_EQ(layer->nextDrawable(), nullptr);  // no device yet
    layer->setDevice(m_device);
    layer->setPixelFormat(PixelFormatBGRA8Unorm);
    Drawable* drawable = layer->nextDrawable();
    ASSERT_NE(drawable, nullptr);
    EXPECT_EQ(drawable->texture()->width(), 3);
    RenderPassDescriptor d;
    d.colorAttachments[0].texture = drawable->texture();
    d.colorAttachments[0].loadAction = LoadAction::Clear;
    d.colorAttachments[0].clearColor = {0.0, 1.0, 0.0, 1.0};
    CommandBuffer* cb = m_queue->commandBuffer();
    cb->renderCommandEncoder(d)->endEncoding();
    cb->presentDrawable(drawable);
    cb->commit();
    cb->waitUntilCompleted();
    ui::LayerImage image = layer->lastImage();
    EXPECT_EQ(layer->frameCount(), 1u);
    ASSERT_EQ(image.width, 3);
    ASSERT_EQ(image.height, 2);
    EXPECT_EQ(image.rgba, solid(6, 0, 255, 0, 255));

    ui::View empty;
    empty.layer()->setDevice(m_device);
    EXPECT_EQ(empty.layer()->nextDrawable(), nullptr);
}

}  // namespace
}  // namespace platform::mtl
