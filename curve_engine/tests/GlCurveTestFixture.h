#pragma once
// A curve engine drawing on a real GLES 3 context: one instance, one viewer
// of w x h pixels over a texture, one scene, and a camera at the origin whose
// zoom equals the output size, so one world unit is one pixel and the world
// origin sits in the middle of the output.  A CPU painter composes the
// expected image with premultiplied "over".

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "curve_engine/src/foundation2D/CurveInstance.h"
#include "curve_engine/src/foundation2D/Scene2D.h"
#include "curve_engine/src/foundation2D/Transform2D.h"
#include "curve_engine/src/foundation2D/component/Camera2D.h"
#include "curve_engine/src/foundation2D/viewer/View2D.h"
#include "curve_engine/src/foundation2D/viewer/Viewer2D.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "platform/gl/testing/ImageCompare.h"
#include "render_core/core/RenderDevice.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderTarget.h"
#include "render_core/core/TextureManager.h"
#include "render_core/render/RenderFactory.h"

namespace curve_test {

struct Rgba {
    float r, g, b, a;  // premultiplied, 0..1
};

// Expected images in GL row order (bottom row first).
class Painter {
public:
    Painter(int w, int h, Rgba clear) : m_w(w), m_h(h), m_px(static_cast<size_t>(w) * h, clear) {}
    // Premultiplied "over" of `c` on the pixels whose centres lie in the
    // world rectangle [x0, x1) x [y0, y1) (origin at the output's centre).
    void over(float x0, float y0, float x1, float y1, Rgba c) {
        for (int y = 0; y < m_h; ++y)
            for (int x = 0; x < m_w; ++x) {
                const float wx = x + 0.5f - m_w / 2.0f, wy = y + 0.5f - m_h / 2.0f;
                if (wx < x0 || wx >= x1 || wy < y0 || wy >= y1) continue;
                Rgba& d = m_px[static_cast<size_t>(y) * m_w + x];
                d = Rgba{c.r + d.r * (1 - c.a), c.g + d.g * (1 - c.a), c.b + d.b * (1 - c.a), c.a + d.a * (1 - c.a)};
            }
    }
    std::vector<unsigned char> bytes() const {
        std::vector<unsigned char> out;
        for (const Rgba& p : m_px)
            for (float v : {p.r, p.g, p.b, p.a})
                out.push_back(static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)));
        return out;
    }

private:
    int m_w, m_h;
    std::vector<Rgba> m_px;
};

class GlCurveFixture : public platform::testing::GlTest {
protected:
    void SetUp() override {
        platform::testing::GlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_engine = VRC::RenderFactory::getInstance()->createRenderEngine(VRC::ER_GLES30, false);
        ASSERT_TRUE(m_engine);
        ASSERT_TRUE(m_engine->init(true));
    }

    void TearDown() override {
        m_instance.reset();
        m_scene.reset();
        m_pipeline.reset();
        m_target.reset();
        m_textures.clear();
        if (m_engine) m_engine->getTextureManager()->clear();
        m_engine.reset();
        platform::testing::GlTest::TearDown();
    }

    // Scene of the given systems, viewed through a camera at the origin.
    void makeScene(int w, int h, const std::vector<VRC::Name>& systems = {"SpriteSystem", "Material2DSystem",
                                                                            "RenderSystem2D", "AnimSystem"}) {
        m_w = w;
        m_h = h;
        m_scene = CurveEngine::Scene2D::create(systems);
        m_target = texture(w, h, nullptr);
        m_pipeline = m_engine->getRenderPipelineManager()->createColorTexturePipeline("curve_view", m_target.get(),
                                                                                      VRC::DEPTH_NONE);
        auto* single = static_cast<VRC::RenderPipelineSingleAtt*>(m_pipeline.get());
        single->m_colorTarget->m_clearColor = VRC::Color(0.0f, 0.0f, 0.0f, 1.0f);
        m_camera = m_scene->createEntity("camera")->addComponent<CurveEngine::Camera2D>();
        m_camera->setZoomX(static_cast<float>(w));
        m_camera->setZoomY(static_cast<float>(h));
        auto* view = new CurveEngine::View2D(m_scene.get(), m_pipeline.get());
        view->setCamera(m_camera);
        auto* viewer = new CurveEngine::Viewer2D("viewer", m_engine.get(), static_cast<unsigned>(w),
                                                 static_cast<unsigned>(h));
        viewer->addView(view);
        m_instance = new CurveEngine::CurveInstance();
        m_instance->addViewer(viewer);
    }

    // A w x h RGBA8 texture (rows top first), or filled with one premultiplied colour.
    VRC::SharePtr<VRC::Texture> texture(int w, int h, const unsigned char* rgba) {
        VRC::SharePtr<VRC::Texture> t(m_engine->getTextureManager()->createTexture(
            "", VRC::TT_2D, static_cast<unsigned>(w), static_cast<unsigned>(h), 0, VRC::PF_RGBA8, rgba, false));
        m_textures.push_back(t);
        return t;
    }
    VRC::SharePtr<VRC::Texture> solid(int w, int h, Rgba c) {
        std::vector<unsigned char> px;
        for (int i = 0; i < w * h; ++i)
            for (float v : {c.r, c.g, c.b, c.a}) px.push_back(static_cast<unsigned char>(std::lround(v * 255.0f)));
        return texture(w, h, px.data());
    }

    std::vector<unsigned char> frame(double dt = 1.0 / 30.0) {
        m_engine->getRenderDevice()->prepare();
        m_instance->onUpdateFrame(dt);
        m_engine->render();
        CALV_EXPECT_NO_GL_ERROR();
        std::vector<unsigned char> out(static_cast<size_t>(m_w) * m_h * 4);
        m_engine->getRenderDevice()->readPixels(VRC::Viewport(0, 0, m_w, m_h), VRC::PF_RGBA8, out.data(),
                                                m_target.get());
        return out;
    }

    void expectImage(const std::vector<unsigned char>& actual, const Painter& expected, const std::string& name,
                     int tolerance = 2) {
        const auto result = platform::testing::compareRgba(actual, expected.bytes(), m_w, m_h, tolerance, name);
        EXPECT_TRUE(result.match) << name << ": " << result.mismatched << " pixels differ (max " << result.maxDiff
                                  << "), see " << result.actualPath;
    }

    // The pixel at world point (x, y).
    std::vector<int> pixel(const std::vector<unsigned char>& image, float x, float y) const {
        const int px = static_cast<int>(std::floor(x + m_w / 2.0f)), py = static_cast<int>(std::floor(y + m_h / 2.0f));
        const size_t i = (static_cast<size_t>(py) * m_w + px) * 4;
        return {image[i], image[i + 1], image[i + 2], image[i + 3]};
    }

    std::unique_ptr<VRC::RenderEngine> m_engine;
    VRC::SharePtr<CurveEngine::Scene2D> m_scene;
    VRC::SharePtr<CurveEngine::CurveInstance> m_instance;
    VRC::SharePtr<VRC::RenderPipeline> m_pipeline;
    VRC::SharePtr<VRC::Texture> m_target;
    std::vector<VRC::SharePtr<VRC::Texture>> m_textures;
    CurveEngine::Camera2D* m_camera = nullptr;
    int m_w = 0, m_h = 0;
};

}  // namespace curve_test
