// The view and layer stand-in on a real context: storage of the drawable
// size, refusal at 0×0, and presenting a renderbuffer into the layer.

#include <gtest/gtest.h>

#include "platform/gl/testing/GlTestFixture.h"
#include "platform/ui/View.h"

namespace {

class GlLayerTest : public platform::testing::GlTest {};

TEST_F(GlLayerTest, StorageHasTheDrawableSizeAndAZeroLayerRefuses) {
    platform::ui::View view;
    GLuint renderbuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    EXPECT_FALSE(view.layer()->allocateRenderbufferStorage(GL_RENDERBUFFER));
    view.layer()->setDrawableSize(6, 3);
    ASSERT_TRUE(view.layer()->allocateRenderbufferStorage(GL_RENDERBUFFER));
    GLint width = 0, height = 0, format = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
    EXPECT_EQ(width, 6);
    EXPECT_EQ(height, 3);
    EXPECT_EQ(format, GL_RGBA8);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    EXPECT_FALSE(view.layer()->allocateRenderbufferStorage(GL_RENDERBUFFER));  // nothing bound
    glDeleteRenderbuffers(1, &renderbuffer);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlLayerTest, PresentingKeepsTheImageTopRowFirstAndCountsFrames) {
    platform::ui::View view(2, 2);
    platform::ui::Layer* layer = view.layer();
    GLuint renderbuffer = 0, framebuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    ASSERT_TRUE(layer->allocateRenderbufferStorage(GL_RENDERBUFFER));
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 1, 2, 1);  // GL's top row
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    EXPECT_EQ(layer->frameCount(), 0u);
    ASSERT_TRUE(layer->presentRenderbuffer(GL_RENDERBUFFER));
    EXPECT_EQ(layer->frameCount(), 1u);
    const platform::ui::LayerImage image = layer->lastImage();
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 2);
    EXPECT_EQ(image.rgba[0], 255);  // first row kept is GL's top: red
    EXPECT_EQ(image.rgba[2], 0);
    EXPECT_EQ(image.rgba[8 + 2], 255);  // then blue
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(framebuffer));  // bindings left as they were

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glDeleteRenderbuffers(1, &renderbuffer);
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
