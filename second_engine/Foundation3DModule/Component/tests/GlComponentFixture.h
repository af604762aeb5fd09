#pragma once
// The 3D components on a real GLES 3 context: a scene with the mesh, morph,
// light, background, material and forward render systems, drawn by a viewer
// into a 64 x 64 texture through an orthographic camera whose world units are
// clip units (world x in [-1, 1] covers the 64 pixels).

#include <GLES3/gl3.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/gl/testing/GlTestFixture.h"
#include "platform/gl/testing/ImageCompare.h"
#include "render_core/core/Material.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderDevice.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderTarget.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/TextureManager.h"
#include "render_core/render/RenderFactory.h"
#include "second_engine/Camera.h"
#include "second_engine/Entity.h"
#include "second_engine/Foundation3DModule/Component/Mesh.h"
#include "second_engine/MaterialComponent.h"
#include "second_engine/MaterialSystem.h"
#include "second_engine/Pass.h"
#include "second_engine/Quorer.h"
#include "second_engine/Scene.h"
#include "second_engine/UniformAutoBinding.h"
#include "second_engine/View.h"
#include "second_engine/Viewer.h"

namespace se3d_test {

constexpr float kCameraZ = 10.0f;

// A position-only program drawn in one colour: uMvp and uColor.
inline constexpr const char* kMvpVertex =
    "attribute vec3 attPosition;\n"
    "uniform mat4 uMvp;\n"
    "void main() { gl_Position = uMvp * vec4(attPosition, 1.0); }\n";
inline constexpr const char* kColorFragment =
    "precision mediump float;\n"
    "uniform vec4 uColor;\n"
    "void main() { gl_FragColor = uColor; }\n";

class GlComponentTest : public platform::testing::GlTest {
protected:
    void SetUp() override {
        platform::testing::GlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_engine = VRC::RenderFactory::getInstance()->createRenderEngine(VRC::ER_GLES30, false);
        ASSERT_TRUE(m_engine);
        ASSERT_TRUE(m_engine->init(true));
    }

    void TearDown() override {
        m_quorer.reset();
        m_scenes.clear();
        m_viewTextures.clear();
        m_engine.reset();
        platform::testing::GlTest::TearDown();
    }

    // A scene drawn by the viewer into its own 64 x 64 texture; the first is m_scene.
    // Further systems (by class name) run before the forward render system,
    // `afterForward` ones after it.
    QuorEngine::Scene* addScene(int version = 0, const std::vector<VRC::Name>& extraSystems = {},
                                const std::vector<VRC::Name>& afterForward = {}) {
        std::vector<VRC::Name> systems = {"MaterialSystem", "MeshMorpherSystem", "LightSystem",
                                          "BackgroundSystem", "MeshSystem"};
        systems.insert(systems.end(), extraSystems.begin(), extraSystems.end());
        systems.push_back("ForwardRenderSystem");
        systems.insert(systems.end(), afterForward.begin(), afterForward.end());
        VRC::SharePtr<QuorEngine::Scene> scene(QuorEngine::Scene::create(systems, version));
        QuorEngine::Entity* cameraEntity = scene->createEntity("camera");
        cameraEntity->getTransform().setPosition(VRC::Vec3(0, 0, kCameraZ));
        auto* camera = cameraEntity->addComponent<QuorEngine::Camera>();
        camera->setCameraType(QuorEngine::Camera::CAMERA_ORTHO);
        camera->setOrthoScale(2.0f);
        VRC::SharePtr<VRC::Texture> target(m_engine->getTextureManager()->createTexture(
            "", VRC::TT_2D, 64, 64, 0, VRC::PF_RGBA8, nullptr, false));
        VRC::SharePtr<VRC::RenderPipeline> pipeline(m_engine->getRenderPipelineManager()->createColorTexturePipeline(
            "se3d_view_" + std::to_string(m_scenes.size()), target.get(), VRC::DEPTH_24));
        static_cast<VRC::RenderPipelineSingleAtt*>(pipeline.get())->m_colorTarget->m_clearColor =
            VRC::Color(0.0f, 0.0f, 0.0f, 1.0f);
        if (!m_viewer) {
            m_viewer = new QuorEngine::ViewerHandheld(64, 64, "MainViewer", 1.0f);
            m_viewer->getRenderLib()->setRenderEngine(m_engine.get());
            m_quorer = new QuorEngine::Quorer({});
            m_quorer->addViewer(m_viewer);
        }
        m_viewer->addView(new QuorEngine::View(scene.get(), pipeline.get()));
        m_scenes.push_back(scene);
        m_viewTextures.push_back(target);
        if (m_scenes.size() == 1) {
            m_scene = scene.get();
            m_camera = camera;
        }
        return scene.get();
    }

    std::vector<unsigned char> read(VRC::Texture* t) {
        std::vector<unsigned char> out(t->getWidth() * t->getHeight() * 4);
        m_engine->getRenderDevice()->readPixels(VRC::Viewport(0, 0, t->getWidth(), t->getHeight()), VRC::PF_RGBA8,
                                                out.data(), t);
        return out;
    }

    // Runs one frame; the first scene's image.
    std::vector<unsigned char> frame() { return frameAfter(1.0 / 30.0); }

    // Runs one frame that advances time by `seconds`; the first scene's image.
    std::vector<unsigned char> frameAfter(double seconds) {
        m_engine->getRenderDevice()->prepare();
        m_quorer->onUpdateFrame(seconds);
        m_engine->render();
        CALV_EXPECT_NO_GL_ERROR();
        return read(m_viewTextures[0].get());
    }

    VRC::SharePtr<VRC::Program> program(const std::string& name, const char* vertex, const char* fragment) {
        return m_engine->getProgramManager()->getOrCreateProgram(name, vertex, fragment);
    }

    // A pass with uMvp bound to the model-view-projection and a colour.
    VRC::SharePtr<QuorEngine::Pass> pass(VRC::Program* p, VRC::Vec4 colour = VRC::Vec4(1, 1, 1, 1)) {
        VRC::SharePtr<QuorEngine::Pass> result(new QuorEngine::Pass());
        result->m_program = p;
        result->addUniform(QuorEngine::UniformAutoBinding::create("uMvp", QuorEngine::BT_MODEL_VIEW_PROJECTION_MATRIX));
        result->addUniform(VRC::ShaderUniform::create("uColor", colour));
        return result;
    }

    // A material whose current technique holds the passes.
    static VRC::SharePtr<VRC::Material> material(const std::vector<VRC::SharePtr<QuorEngine::Pass>>& passes) {
        VRC::SharePtr<VRC::Material> result(new VRC::Material());
        VRC::SharePtr<VRC::Technique> technique(new VRC::Technique());
        for (const auto& p : passes) technique->addRenderState(p.get());
        result->addTechnique(technique.get());
        return result;
    }

    void giveMaterial(QuorEngine::Entity* e, const std::vector<VRC::SharePtr<QuorEngine::Pass>>& passes) {
        auto* mc = e->addComponent<QuorEngine::MaterialComponent>();
        mc->setMaterial(material(passes).get());
    }

    // A mesh entity with the given geometry and its world-space box.
    QuorEngine::Mesh* mesh(QuorEngine::Scene* scene, VRC::RenderObject* object, const VRC::BoundingBox& box) {
        QuorEngine::Entity* e = scene->createEntity();
        auto* m = e->addComponent<QuorEngine::Mesh>();
        m->setRenderObject(object);
        m->setOriginBoundingBox(box);
        return m;
    }

    static VRC::RenderObject* quad(float x0, float y0, float x1, float y1, float z = 0.0f) {
        return VRC::RenderObject::create(
            {VRC::Vec3(x0, y0, z), VRC::Vec3(x1, y0, z), VRC::Vec3(x1, y1, z), VRC::Vec3(x0, y1, z)},
            {0, 1, 2, 0, 2, 3}, {}, {}, {});
    }

    std::unique_ptr<VRC::RenderEngine> m_engine;
    std::vector<VRC::SharePtr<QuorEngine::Scene>> m_scenes;
    std::vector<VRC::SharePtr<VRC::Texture>> m_viewTextures;
    VRC::SharePtr<QuorEngine::Quorer> m_quorer;
    QuorEngine::Viewer* m_viewer = nullptr;
    QuorEngine::Scene* m_scene = nullptr;
    QuorEngine::Camera* m_camera = nullptr;
};

// Pixel (x, y) of an RGBA image of width w, GL rows bottom up.
inline const unsigned char* pixel(const std::vector<unsigned char>& image, int w, int x, int y) {
    return &image[(static_cast<size_t>(y) * w + x) * 4];
}

struct P2 {
    float x, y;
};

// Pixel-centre coverage of triangles given in world units ([-1, 1] over 64 pixels).
inline std::vector<bool> rasterise(const std::vector<std::array<P2, 3>>& triangles) {
    std::vector<bool> covered(64 * 64, false);
    auto edge = [](P2 a, P2 b, P2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const P2 p{(x + 0.5f) / 32.0f - 1.0f, (y + 0.5f) / 32.0f - 1.0f};
            for (const auto& t : triangles) {
                const float e0 = edge(t[0], t[1], p), e1 = edge(t[1], t[2], p), e2 = edge(t[2], t[0], p);
                if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0)) covered[y * 64 + x] = true;
            }
        }
    return covered;
}

// Pixels whose drawn coverage differs from the reference with no neighbour
// of the reference agreeing: a difference beyond one pixel of an edge.
inline int coverageErrors(const std::vector<unsigned char>& image, const std::vector<bool>& expected) {
    int errors = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool drawn = pixel(image, 64, x, y)[0] > 127;
            if (drawn == expected[y * 64 + x]) continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < 64 && ny < 64 && expected[ny * 64 + nx] == drawn) near = true;
                }
            if (!near) ++errors;
        }
    return errors;
}

inline int litPixels(const std::vector<unsigned char>& image) {
    int n = 0;
    for (size_t i = 0; i < image.size(); i += 4) n += image[i] > 127;
    return n;
}

}  // namespace se3d_test
