// The engine on a real GLES 3 context: a Quorer whose viewer draws a scene of
// layers, passes and render targets into a 64 x 64 texture pipeline through
// an orthographic camera.  A test render system queues coloured quads through
// the forward render system; the pixels read back are compared with a CPU
// painter that applies the expected draw order, depth tests and per-layer
// depth clears.
#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/gl/testing/GlTestFixture.h"
#include "platform/gl/testing/ImageCompare.h"
#include "render_core/core/Command.h"
#include "render_core/core/Material.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderDevice.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/TextureManager.h"
#include "render_core/core/VertexIndexSource.h"
#include "render_core/render/RenderFactory.h"
#include "second_engine/Camera.h"
#include "second_engine/Entity.h"
#include "second_engine/ForwardRenderSystem.h"
#include "second_engine/MaterialComponent.h"
#include "second_engine/MaterialSystem.h"
#include "second_engine/Pass.h"
#include "second_engine/QuorRegistry.h"
#include "second_engine/Quorer.h"
#include "second_engine/RenderData.h"
#include "second_engine/Renderer.h"
#include "second_engine/Scene.h"
#include "second_engine/UniformAutoBinding.h"
#include "second_engine/View.h"
#include "second_engine/Viewer.h"
#include "second_engine/WalkList.h"

using namespace QuorEngine;

namespace {

const char* kVertex =
    "attribute vec3 attPosition;\n"
    "uniform mat4 uMvp;\n"
    "void main() { gl_Position = uMvp * vec4(attPosition, 1.0); }\n";
const char* kColor =
    "precision mediump float;\n"
    "uniform vec4 uColor;\n"
    "void main() { gl_FragColor = uColor; }\n";
const char* kTinted =
    "precision mediump float;\n"
    "uniform vec4 uSharedTint;\n"
    "void main() { gl_FragColor = uSharedTint; }\n";
// Green when the bound render width is 400, red otherwise.
const char* kWidthCheck =
    "precision highp float;\n"
    "uniform float uWidth;\n"
    "void main() { float ok = step(abs(uWidth - 400.0), 0.5);\n"
    "  gl_FragColor = vec4(1.0 - ok, ok, 0.0, 1.0); }\n";

// Draws a unit quad (-0.5 .. 0.5 in x and y) with the entity's world matrix.
class QuadRenderer : public Renderer {
public:
    explicit QuadRenderer(Entity* entity) : m_entity(entity) {}
    Renderer* clone() override { return new QuadRenderer(m_entity); }
    void render(const RenderContext& context, Pass* pass) override {
        if (!m_source) {
            m_source = context.renderEngine->getVertexIndexSourceManager()->createVertexIndexSource(
                {VRC::Vec3(-0.5f, -0.5f, 0), VRC::Vec3(0.5f, -0.5f, 0), VRC::Vec3(0.5f, 0.5f, 0),
                 VRC::Vec3(-0.5f, 0.5f, 0)},
                {0, 1, 2, 0, 2, 3}, {}, {}, {});
        }
        RenderData data;
        data.context = &context;
        data.modelMatrix = m_entity->getTransform().getWorldMatrix();
        pass->apply(data);
        VRC::RenderCommand command(pass, m_source.get(), context.pipeline);
        context.renderEngine->pushCommand(&command, VRC::RenderCommandQueue::RT_OPAQUE);
    }

    Entity* m_entity;
    VRC::SharePtr<VRC::VertexIndexSource> m_source;
};

// A quad drawn with every pass of its entity's material.
class TestQuad : public Component {
    QUOR_CLASS_NAMES("TestQuad", "Component")

public:
    Component* clone() override { return QuorRegistry::create<TestQuad>(); }
    void onNotifyAttachedToEntity() override { m_renderer = std::make_unique<QuadRenderer>(m_entity); }
    float m_sortKey = VRC::Math::FLOAT_MAX;
    std::unique_ptr<QuadRenderer> m_renderer;
};

class TestQuadSystem : public RenderSystem {
    QUOR_CLASS_NAMES("TestQuadSystem", "RenderSystem")

public:
    void onUpdate(unsigned int, double) override {}
    void onRender(unsigned int layer, const RenderContext&) override {
        auto* forward = m_scene->getSystem<ForwardRenderSystem>();
        if (!forward) return;
        m_quads.forEach([&](TestQuad* quad) {
            if (!quad->isActiveOn(layer)) return;
            auto* mc = quad->getEntity()->getComponent<MaterialComponent>();
            VRC::Technique* technique =
                mc && mc->getMaterial() ? mc->getMaterial()->getCurrentTechnique() : nullptr;
            if (!technique) return;
            for (size_t i = 0; i < technique->getRenderStateCount(); ++i) {
                auto* pass = static_cast<Pass*>(technique->getRenderState(i));
                if (quad->m_sortKey == VRC::Math::FLOAT_MAX)
                    forward->addCommand(layer, quad->m_renderer.get(), pass);
                else
                    forward->addCommand(layer, quad->m_renderer.get(), pass, quad->m_sortKey);
            }
        });
    }
    void onNotifyComponentAdded(Component* c) override {
        if (c->getClassType() == TestQuad::classTypeStatic()) m_quads.add(static_cast<TestQuad*>(c));
    }
    void onNotifyComponentRemoved(Component* c) override {
        if (c->getClassType() == TestQuad::classTypeStatic()) m_quads.remove(static_cast<TestQuad*>(c));
    }

private:
    WalkList<TestQuad> m_quads;
};

struct Rgba {
    unsigned char r, g, b, a;
};
constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kYellow{255, 255, 0, 255};
constexpr Rgba kCyan{0, 255, 255, 255};
constexpr Rgba kMagenta{255, 0, 255, 255};
constexpr Rgba kWhite{255, 255, 255, 255};

VRC::Vec4 toVec4(const Rgba& c) { return VRC::Vec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f); }

// A rectangle of pixels [x0, x1) x [y0, y1) (GL rows, bottom up) at world depth z.
struct Rect {
    int x0, y0, x1, y1;
};

// The CPU painter: rectangles in draw order, a depth buffer of eye distances.
class Painter {
public:
    Painter(int w, int h, Rgba clear) : m_w(w), m_h(h), m_pixels(w * h * 4), m_depth(w * h, 1e30f) {
        for (int i = 0; i < w * h; ++i) set(i, clear);
    }
    void clearDepth() { std::fill(m_depth.begin(), m_depth.end(), 1e30f); }
    void paint(const Rect& r, Rgba c, float distance = 0.0f, bool depthTest = false) {
        for (int y = std::max(0, r.y0); y < std::min(m_h, r.y1); ++y)
            for (int x = std::max(0, r.x0); x < std::min(m_w, r.x1); ++x) {
                const int i = y * m_w + x;
                if (depthTest) {
                    if (!(distance <= m_depth[i])) continue;
                    m_depth[i] = distance;
                }
                set(i, c);
            }
    }
    const std::vector<unsigned char>& pixels() const { return m_pixels; }

private:
    void set(int i, Rgba c) {
        m_pixels[i * 4 + 0] = c.r;
        m_pixels[i * 4 + 1] = c.g;
        m_pixels[i * 4 + 2] = c.b;
        m_pixels[i * 4 + 3] = c.a;
    }
    int m_w, m_h;
    std::vector<unsigned char> m_pixels;
    std::vector<float> m_depth;
};

constexpr float kCameraZ = 10.0f;

class GlQuorer : public platform::testing::GlTest {
protected:
    void SetUp() override {
        platform::testing::GlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QuorRegAgent<TestQuad> quad(&createQuorObject<TestQuad>);
        QuorRegAgent<TestQuadSystem> system(&createQuorObject<TestQuadSystem>);
        m_engine = VRC::RenderFactory::getInstance()->createRenderEngine(VRC::ER_GLES30, false);
        ASSERT_TRUE(m_engine);
        ASSERT_TRUE(m_engine->init(true));
        auto* programs = m_engine->getProgramManager();
        m_colorProgram = programs->getOrCreateProgram("quor_test_color", kVertex, kColor);
        m_tintedProgram = programs->getOrCreateProgram("quor_test_tinted", kVertex, kTinted);
        m_widthProgram = programs->getOrCreateProgram("quor_test_width", kVertex, kWidthCheck);
        m_scene = Scene::create({"BehaviorSystem", "EventSystem", "MaterialSystem", "TestQuadSystem",
                                 "ForwardRenderSystem"},
                                0);
        ASSERT_NE(m_scene->getSystem<TestQuadSystem>(), nullptr);
        Entity* cameraEntity = m_scene->createEntity("camera");
        cameraEntity->getTransform().setPosition(VRC::Vec3(0, 0, kCameraZ));
        m_camera = cameraEntity->addComponent<Camera>();
        m_camera->setCameraType(Camera::CAMERA_ORTHO);
        m_camera->setOrthoScale(2.0f);  // world units are clip units
    }

    void TearDown() override {
        m_quorer.reset();
        m_scene.reset();
        m_viewTexture.reset();
        m_colorProgram.reset();
        m_tintedProgram.reset();
        m_widthProgram.reset();
        m_engine.reset();
        platform::testing::GlTest::TearDown();
    }

    // The viewer of width x height drawing into a texture of that size.
    void makeViewer(unsigned width = 64, unsigned height = 64) {
        m_width = width;
        m_height = height;
        m_viewTexture = texture(width, height);
        VRC::SharePtr<VRC::RenderPipeline> pipeline(
            m_engine->getRenderPipelineManager()->createColorTexturePipeline("quor_view",
                                                                             m_viewTexture.get(),
                                                                             VRC::DEPTH_24));
        static_cast<VRC::RenderPipelineSingleAtt*>(pipeline.get())->m_colorTarget->m_clearColor =
            VRC::Color(0.0f, 0.0f, 0.0f, 1.0f);
        auto* viewer = new ViewerHandheld(width, height, "MainViewer", 1.0f);
        viewer->addView(new View(m_scene.get(), pipeline.get()));
        viewer->getRenderLib()->setRenderEngine(m_engine.get());
        m_quorer = new Quorer({});
        m_quorer->addViewer(viewer);
    }

    VRC::SharePtr<VRC::Texture> texture(unsigned w, unsigned h) {
        return VRC::SharePtr<VRC::Texture>(m_engine->getTextureManager()->createTexture(
            "", VRC::TT_2D, w, h, 0, VRC::PF_RGBA8, nullptr, false));
    }

    VRC::SharePtr<Pass> pass(Rgba color, uint32_t queue = 2000, bool depth = false,
                             VRC::Program* program = nullptr) {
        VRC::SharePtr<Pass> p(new Pass());
        p->m_program = program ? program : m_colorProgram.get();
        p->m_renderQueue = queue;
        p->m_graphicsState.m_depthTest = depth;
        p->m_graphicsState.m_depthWrite = depth;
        p->addUniform(UniformAutoBinding::create("uMvp", BT_MODEL_VIEW_PROJECTION_MATRIX));
        p->addUniform(VRC::ShaderUniform::create("uColor", toVec4(color)));
        return p;
    }

    // An entity with a quad over the pixel rectangle at depth z, drawn with the passes.
    Entity* quad(const Rect& r, const std::vector<VRC::SharePtr<Pass>>& passes, unsigned layer = 0,
                 float z = 0.0f, float key = VRC::Math::FLOAT_MAX) {
        Entity* e = m_scene->createEntity();
        e->m_layer = layer;
        const float half = static_cast<float>(m_width) / 2.0f;
        const float halfH = static_cast<float>(m_height) / 2.0f;
        e->getTransform().setPosition(VRC::Vec3((r.x0 + r.x1) / 2.0f / half - 1.0f,
                                                (r.y0 + r.y1) / 2.0f / halfH - 1.0f, z));
        e->getTransform().setScale(VRC::Vec3((r.x1 - r.x0) / half, (r.y1 - r.y0) / halfH, 1.0f));
        auto* mc = e->addComponent<MaterialComponent>();
        VRC::SharePtr<VRC::Material> material(new VRC::Material());
        VRC::SharePtr<VRC::Technique> technique(new VRC::Technique());
        for (const auto& p : passes) technique->addRenderState(p.get());
        material->addTechnique(technique.get());
        mc->setMaterial(material.get());
        e->addComponent<TestQuad>()->m_sortKey = key;
        return e;
    }

    std::vector<unsigned char> read(VRC::Texture* t) {
        std::vector<unsigned char> out(t->getWidth() * t->getHeight() * 4);
        m_engine->getRenderDevice()->readPixels(VRC::Viewport(0, 0, t->getWidth(), t->getHeight()),
                                                VRC::PF_RGBA8, out.data(), t);
        return out;
    }

    std::vector<unsigned char> frame() {
        m_engine->getRenderDevice()->prepare();
        m_quorer->onUpdateFrame(1.0 / 30.0);
        m_engine->render();
        CALV_EXPECT_NO_GL_ERROR();
        return read(m_viewTexture.get());
    }

    void expectImage(const std::vector<unsigned char>& actual, const std::vector<unsigned char>& expected,
                     int w, int h, const std::string& name) {
        const auto result = platform::testing::compareRgba(actual, expected, w, h, 1, name);
        EXPECT_TRUE(result.match) << name << ": " << result.mismatched << " pixels differ (max "
                                  << result.maxDiff << "), see " << result.actualPath;
    }

    std::unique_ptr<VRC::RenderEngine> m_engine;
    VRC::SharePtr<VRC::Program> m_colorProgram, m_tintedProgram, m_widthProgram;
    VRC::SharePtr<Scene> m_scene;
    VRC::SharePtr<Quorer> m_quorer;
    VRC::SharePtr<VRC::Texture> m_viewTexture;
    Camera* m_camera = nullptr;
    unsigned m_width = 64, m_height = 64;
};

TEST_F(GlQuorer, CommandsDrawByQueueThenKeyOrQueuingOrder) {
    makeViewer();
    const Rect o{40, 0, 56, 64}, k3{0, 32, 30, 48}, k1{10, 32, 40, 48}, k2{20, 32, 50, 48};
    const Rect u1{0, 0, 30, 16}, u2{10, 0, 40, 16}, u3{20, 0, 50, 16};
    quad(o, {pass(kMagenta, 4000)});             // queued first, drawn last
    quad(k3, {pass(kRed)}, 0, 0.0f, 3.0f);
    quad(k1, {pass(kGreen)}, 0, 0.0f, 1.0f);
    quad(k2, {pass(kBlue)}, 0, 0.0f, 2.0f);
    quad(u1, {pass(kYellow, 1000)});             // unkeyed head: queuing order
    quad(u2, {pass(kCyan, 1000)}, 0, 0.0f, 5.0f);
    quad(u3, {pass(kWhite, 1000)}, 0, 0.0f, 1.0f);
    Painter expected(64, 64, kBlack);
    expected.paint(u1, kYellow);
    expected.paint(u2, kCyan);
    expected.paint(u3, kWhite);
    expected.paint(k1, kGreen);
    expected.paint(k2, kBlue);
    expected.paint(k3, kRed);
    expected.paint(o, kMagenta);
    for (int f = 0; f < 2; ++f) expectImage(frame(), expected.pixels(), 64, 64, "quor_order");
}

TEST_F(GlQuorer, RenderTargetPassesDrawIntoTheirTextureSizedToTheView) {
    makeViewer();
    VRC::SharePtr<VRC::Texture> target = texture(16, 16);
    VRC::SharePtr<Pass> toTarget = pass(kRed);
    toTarget->m_renderTarget = target;
    VRC::SharePtr<Pass> disabled = pass(kGreen);
    disabled->m_renderTarget = target;
    disabled->m_renderPassEnabled = false;
    const Rect inTarget{8, 8, 24, 24}, dropped{30, 30, 40, 40}, onView{0, 0, 8, 8};
    quad(inTarget, {toTarget});
    quad(dropped, {disabled});
    quad(onView, {pass(kBlue)});
    Painter view(64, 64, kBlack);
    view.paint(onView, kBlue);
    expectImage(frame(), view.pixels(), 64, 64, "quor_target_view");
    ASSERT_EQ(target->getWidth(), 64u);
    ASSERT_EQ(target->getHeight(), 64u);
    Painter drawn(64, 64, Rgba{0, 0, 0, 0});
    drawn.paint(inTarget, kRed);
    expectImage(read(target.get()), drawn.pixels(), 64, 64, "quor_target_texture");
}

TEST_F(GlQuorer, EachLayerStartsWithAClearedDepthBuffer) {
    makeViewer();
    m_scene->addLayer(1);
    m_scene->addLayer(3);
    const Rect nearRed{0, 0, 40, 40}, farGreen{20, 20, 60, 60}, farBlue{10, 10, 30, 30};
    quad(nearRed, {pass(kRed, 2000, true)}, 0, 5.0f);
    quad(farGreen, {pass(kGreen, 2000, true)}, 0, -5.0f);
    // Layer 1 draws only into a texture, which stays bound when layer 3 begins.
    VRC::SharePtr<VRC::Texture> target = texture(64, 64);
    VRC::SharePtr<Pass> offscreen = pass(kWhite, 2000, true);
    offscreen->m_renderTarget = target;
    quad({0, 0, 64, 64}, {offscreen}, 1, 8.0f);
    quad(farBlue, {pass(kBlue, 2000, true)}, 3, -5.0f);
    Painter expected(64, 64, kBlack);
    expected.paint(nearRed, kRed, kCameraZ - 5.0f, true);
    expected.paint(farGreen, kGreen, kCameraZ + 5.0f, true);
    expected.clearDepth();
    expected.paint(farBlue, kBlue, kCameraZ + 5.0f, true);
    expectImage(frame(), expected.pixels(), 64, 64, "quor_layers");
}

TEST_F(GlQuorer, RenderWidthBindingIsTheViewportWidthMinusItsX) {
    makeViewer(640, 64);
    m_camera->setViewport({100.0f / 640.0f, 600.0f / 640.0f, 0.0f, 1.0f});
    quad({0, 0, 640, 64}, {pass(kWhite, 2000, false, m_widthProgram.get())});
    VRC::SharePtr<Pass> p = pass(kWhite, 2000, false, m_widthProgram.get());
    p->addUniform(UniformAutoBinding::create("uWidth", BT_RENDER_WIDTH));
    m_scene->getEntities().back()->getComponent<MaterialComponent>()->getMaterial()
        ->getCurrentTechnique()->setRenderState(p.get(), 0);
    const std::vector<unsigned char> image = frame();
    auto at = [&](int x, int y, int c) { return image[(y * 640 + x) * 4 + c]; };
    EXPECT_EQ(at(350, 32, 1), 255) << "green: uWidth was 400";
    EXPECT_EQ(at(350, 32, 0), 0);
    EXPECT_EQ(at(50, 32, 1), 0) << "outside the viewport nothing is drawn";
}

TEST_F(GlQuorer, ModelViewProjectionBindingPutsAVertexOnItsPixel) {
    makeViewer();
    m_camera->setCameraType(Camera::CAMERA_PERSPECTIVE);
    Entity* e = quad({0, 0, 2, 2}, {pass(kWhite)});
    const VRC::Vec3 centre(1.5f, -1.0f, 0.0f);
    e->getTransform().setPosition(centre);
    e->getTransform().setScale(VRC::Vec3(0.5f, 0.5f, 1.0f));
    const VRC::Vec2 s = m_camera->convertWorldCoordsToScreenCoords(centre);
    const VRC::Vec2 corner = m_camera->convertWorldCoordsToScreenCoords(centre + VRC::Vec3(0.25f, 0.25f, 0));
    const std::vector<unsigned char> image = frame();
    auto white = [&](float fx, float fy) {
        const int x = static_cast<int>(fx * 64), y = static_cast<int>(fy * 64);
        return image[(y * 64 + x) * 4 + 0] == 255 && image[(y * 64 + x) * 4 + 1] == 255;
    };
    EXPECT_TRUE(white(s.x, s.y)) << "centre at " << s.x * 64 << ", " << s.y * 64;
    EXPECT_TRUE(white(corner.x - 1.0f / 64, corner.y - 1.0f / 64));
    EXPECT_FALSE(white(corner.x + 2.0f / 64, corner.y + 2.0f / 64));
    EXPECT_FALSE(white(0.5f, 0.5f));
}

TEST_F(GlQuorer, ASharedUniformReachesNamingPassesOnEveryLayer) {
    makeViewer();
    m_scene->addLayer(3);
    const Rect a{0, 0, 20, 20}, b{30, 30, 50, 50}, c{40, 0, 60, 20};
    quad(a, {pass(kBlack, 2000, false, m_tintedProgram.get())}, 0);
    // A program of its own: GL keeps uniform values per program, so sharing
    // A's would show A's value whether or not B's pass holds the uniform.
    VRC::SharePtr<VRC::Program> tintedB =
        m_engine->getProgramManager()->getOrCreateProgram("quor_test_tinted_b", kVertex, kTinted);
    quad(b, {pass(kBlack, 2000, false, tintedB.get())}, 3);
    quad(c, {pass(kRed)}, 0);
    // Another shared uniform from the start, so every component is applied
    // in frames 1 and 2 and only the change can bring the new one.
    m_scene->getSystem<MaterialSystem>()->addUniform(VRC::ShaderUniform::create("uOther", 1.0f));
    Painter before(64, 64, kBlack);
    before.paint(a, Rgba{0, 0, 0, 0});  // the unset uniform reads zero
    before.paint(b, Rgba{0, 0, 0, 0});
    before.paint(c, kRed);
    expectImage(frame(), before.pixels(), 64, 64, "quor_shared_1");
    expectImage(frame(), before.pixels(), 64, 64, "quor_shared_2");
    m_scene->getSystem<MaterialSystem>()->addUniform(
        VRC::ShaderUniform::create("uSharedTint", toVec4(kGreen)));
    Painter after(64, 64, kBlack);
    after.paint(a, kGreen);
    after.paint(b, kGreen);
    after.paint(c, kRed);
    expectImage(frame(), after.pixels(), 64, 64, "quor_shared_3");
}

}  // namespace
