// The registry, the scene model, transforms, cameras, views and passes,
// without GL.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "curve_engine/src/foundation2D/CurveInstance.h"
#include "curve_engine/src/foundation2D/CurveListener.h"
#include "curve_engine/src/foundation2D/CurveRegistry.h"
#include "curve_engine/src/foundation2D/Pass2D.h"
#include "curve_engine/src/foundation2D/RectTransform.h"
#include "curve_engine/src/foundation2D/Scene2D.h"
#include "curve_engine/src/foundation2D/Transform2D.h"
#include "curve_engine/src/foundation2D/component/BoundingBox2D.h"
#include "curve_engine/src/foundation2D/component/Camera2D.h"
#include "curve_engine/src/foundation2D/component/RenderSystem2D.h"
#include "curve_engine/src/foundation2D/component/Sprite.h"
#include "curve_engine/src/foundation2D/component/SpriteManager.h"
#include "curve_engine/src/foundation2D/component/SpriteRenderer.h"
#include "curve_engine/src/foundation2D/component/SpriteSystem.h"
#include "curve_engine/src/foundation2D/viewer/View2D.h"
#include "curve_engine/src/foundation2D/viewer/Viewer2D.h"
#include "curve_engine/tests/CurveTestSupport.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/Vec3.h"

using namespace CurveEngine;

namespace {

std::vector<std::string>& journal() {
    static std::vector<std::string> lines;
    return lines;
}

// Systems that write their calls into the journal.
// Journals when the render system executes it.
class JournalRenderer : public Renderer2D {
    CURVE_CLASS_NAMES("JournalRenderer", "Renderer2D")

public:
    void onRender(const RenderContext2D&) override { journal().push_back("RenderSystem2D.render(" + layer + ")"); }
    std::string layer;
};

template <const char* Tag, const char* Base>
class RecordingSystem : public SpriteSystem {
    CURVE_CLASS_NAMES(Tag, Base)

public:
    void onUpdate(unsigned layer, double time) override {
        journal().push_back(std::string(Tag) + ".update(" + std::to_string(layer) + "," + std::to_string(time) + ")");
    }
    // Queues a command, so the render system's pass of the layer shows in the journal.
    void onRender(unsigned layer, const RenderContext2D&) override {
        journal().push_back(std::string(Tag) + ".render(" + std::to_string(layer) + ")");
        auto* render = m_scene ? m_scene->getSystem<RenderSystem2D>() : nullptr;
        if (!render || std::string(Tag) != "RecEffect") return;
        m_marker.layer = std::to_string(layer);
        render->addCommand(layer, &m_marker, 0);
    }

private:
    JournalRenderer m_marker;
};
constexpr char kSprite[] = "RecSprite";
constexpr char kEffect[] = "RecEffect";
constexpr char kRender[] = "RecRender";
constexpr char kSpriteBase[] = "SpriteSystem";
constexpr char kSystemBase[] = "System2D";
using RecSprite = RecordingSystem<kSprite, kSpriteBase>;
using RecEffect = RecordingSystem<kEffect, kSpriteBase>;

class RecRender : public RenderSystem2D {
    CURVE_CLASS_NAMES("RenderSystem2D", "System2D")

public:
    void onRender(unsigned layer, const RenderContext2D&) override {
        journal().push_back("render.render(" + std::to_string(layer) + ")");
    }
};

void registerTestClasses() {
    CurveRegAgent<RecSprite> a(&createCurveObject<RecSprite>);
    CurveRegAgent<RecEffect> b(&createCurveObject<RecEffect>);
}

VRC::Vec2 apply(const VRC::Mat4& m, float x, float y) {
    const VRC::Vec3 p = m * VRC::Vec3(x, y, 0.0f);
    return VRC::Vec2(p.x, p.y);
}

void expectNear(const VRC::Vec2& actual, float x, float y, const char* what) {
    EXPECT_NEAR(actual.x, x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, y, 1e-3f) << what;
}

struct CountingListener : CurveListener {
    void onNotify() override { ++count; }
    int count = 0;
};

}  // namespace

TEST(CurveRegistry, CreatesByCaseInsensitiveNameAndKeepsTheFirstFactory) {
    VRC::SharePtr<CurveClass> camera(CurveRegistry::create("Camera2D"));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->getRefCount(), 1);
    VRC::SharePtr<CurveClass> lower(CurveRegistry::create("camera2d"));
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(&lower->getClassType(), &Camera2D::classTypeStatic());
    EXPECT_EQ(&camera->getClassType(), &lower->getClassType());
    EXPECT_EQ(CurveRegistry::create("NoSuchClass"), nullptr);

    const size_t before = CurveRegistry::getFactortyMapping().size();
    CurveRegAgent<Camera2D> second(&createCurveObject<Camera2D>);
    EXPECT_FALSE(CurveRegistry::registeFactory("Camera2D", new CurveFactoryT<Transform2D>(&createCurveObject<Transform2D>)));
    EXPECT_EQ(CurveRegistry::getFactortyMapping().size(), before);
    VRC::SharePtr<CurveClass> still(CurveRegistry::create("Camera2D"));
    EXPECT_EQ(still->getClassType(), Camera2D::classTypeStatic());
}

TEST(CurveRegistry, DeclaredBaseNamesFollowTheTable) {
    struct Row {
        const char* name;
        const char* base;
    } rows[] = {{"Transform2D", "Component2D"},     {"RectTransform", "Component2D"},
                {"Camera2D", "Component2D"},        {"BoundingBox2D", "SpriteRenderer"},
                {"Canvas", "Component2D"},          {"SpriteRenderer", "Renderer2D"},
                {"SpriteMeshRenderer", "SpriteRenderer"}, {"Point2DSprite", "Component2D"},
                {"AnimTransform2D", "Component2D"}, {"Move2DAnimComponent", "AnimBaseComponent"},
                {"Rotate2DAnimComponent", "AnimBaseComponent"}, {"Scale2DAnimComponent", "AnimBaseComponent"},
                {"SpriteAlphaAnimComponent", "AnimBaseComponent"}, {"RenderSystem2D", "System2D"},
                {"SpriteSystem", "SpriteSystem"},   {"Material2DSystem", "System2D"},
                {"AnimSystem", "System2D"}};
    for (const Row& row : rows) {
        VRC::SharePtr<CurveClass> object(CurveRegistry::create(row.name));
        ASSERT_NE(object, nullptr) << row.name;
        EXPECT_EQ(object->getClassType().getName(), row.name);
        EXPECT_EQ(object->getBaseClassType().getName(), row.base) << row.name;
    }
}

TEST(Scene2D, SystemsLayersAndClock) {
    registerTestClasses();
    VRC::SharePtr<Scene2D> scene(Scene2D::create({"SpriteSystem", "Unregistered", "RenderSystem2D"}));
    ASSERT_EQ(scene->getSystems().size(), 2u);
    EXPECT_EQ(scene->getSystems()[0]->getClassType().getName(), "SpriteSystem");
    EXPECT_EQ(scene->getSystems()[1]->getClassType().getName(), "RenderSystem2D");
    EXPECT_EQ(scene->getSystem<RenderSystem2D>(), scene->getSystems()[1].get());

    EXPECT_EQ(scene->getLayers(), std::vector<unsigned>{0});
    scene->removeLayer(0);
    scene->addLayer(5);
    scene->addLayer(2);
    scene->addLayer(5);
    EXPECT_EQ(scene->getLayers(), (std::vector<unsigned>{0, 2, 5}));

    VRC::SharePtr<Scene2D> rec(Scene2D::create({"RecSprite"}));
    journal().clear();
    rec->onUpdate(0.5);
    rec->onPause();
    rec->onUpdate(0.5);
    rec->onSeek(9.0);
    EXPECT_DOUBLE_EQ(rec->getTime(), 0.5);
    EXPECT_EQ(journal(), (std::vector<std::string>{"RecSprite.update(0,0.500000)", "RecSprite.update(0,0.500000)",
                                                   "RecSprite.update(0,0.500000)"}));
    rec->onResume();
    rec->onSeek(2.0);
    EXPECT_DOUBLE_EQ(rec->getTime(), 2.0);
}

TEST(Scene2D, EntitiesComponentsAndRemoval) {
    VRC::SharePtr<Scene2D> scene(Scene2D::create({}));
    Entity2D* sticker = scene->createEntity("Sticker");
    ASSERT_EQ(sticker->getComponents().size(), 2u);
    EXPECT_EQ(sticker->getComponents()[0]->getClassType(), Transform2D::classTypeStatic());
    EXPECT_EQ(sticker->getComponents()[1]->getClassType(), BoundingBox2D::classTypeStatic());
    EXPECT_EQ(sticker->addComponent("Transform2D"), sticker->getTransform());
    EXPECT_EQ(sticker->addComponent("NoSuchComponent"), nullptr);
    EXPECT_EQ(sticker->getComponents().size(), 2u);
    EXPECT_FALSE(sticker->removeComponent("Transform2D"));
    EXPECT_FALSE(sticker->removeComponent("BoundingBox2D"));
    EXPECT_NE(sticker->addComponent<Camera2D>(), nullptr);
    EXPECT_TRUE(sticker->removeComponent("Camera2D"));
    EXPECT_FALSE(sticker->removeComponent("Camera2D"));
    EXPECT_EQ(scene->getEntity("sticker"), nullptr);
    EXPECT_EQ(scene->getEntity("Sticker"), sticker);

    // Descendants created before their parent still go with it.
    Entity2D* grandchild = scene->createEntity("grandchild");
    Entity2D* child = scene->createEntity("child");
    Entity2D* root = scene->createEntity("root");
    Entity2D* other = scene->createEntity("other");
    ASSERT_TRUE(root->getTransform()->addChild(child->getTransform()));
    ASSERT_TRUE(child->getTransform()->addChild(grandchild->getTransform()));
    EXPECT_FALSE(other->getTransform()->addChild(child->getTransform()));
    EXPECT_EQ(child->getTransform()->getParent(), root->getTransform());
    // No loops: a transform never goes under itself or its own descendant.
    EXPECT_FALSE(grandchild->getTransform()->addChild(root->getTransform()));
    EXPECT_FALSE(root->getTransform()->addChild(root->getTransform()));
    EXPECT_EQ(root->getTransform()->getParent(), nullptr);

    root->setOrderInLayer(2);
    child->setOrderInLayer(5);
    grandchild->setOrderInLayer(1);
    EXPECT_EQ(grandchild->getInheriteOrderInLayer(), 2006);
    root->setLayer(1);
    grandchild->setLayer(3);
    EXPECT_EQ(grandchild->getInheriteLayer(), 1u);
    EXPECT_EQ(scene->getLayers(), (std::vector<unsigned>{0, 1, 3}));
    root->setVisible(false);
    EXPECT_FALSE(grandchild->isInheriteVisible());
    static int invisibleLines = 0;
    VQEBasic::VQELog::GetSingleton()->addLogFunc("curve_invisible", [](int, const char* text) {
        if (std::string(text).find("setVisible: infosticker set root invisible.") != std::string::npos) ++invisibleLines;
        return 0;
    });
    Entity2D* marked = scene->createEntity("sticker_test_invisible_1");
    marked->setVisible(false);
    marked->setVisible(true);
    VQEBasic::VQELog::GetSingleton()->remvLogFunc("curve_invisible");
    EXPECT_EQ(invisibleLines, 1);
    EXPECT_TRUE(marked->isVisible());
    scene->removeEntity(marked);
    EXPECT_TRUE(other->isInheriteVisible());

    scene->removeEntity(root);
    ASSERT_EQ(scene->getEntities().size(), 2u);
    EXPECT_EQ(scene->getEntities()[0].get(), sticker);
    EXPECT_EQ(scene->getEntities()[1].get(), other);
    scene->removeEntity("absent");
    EXPECT_EQ(scene->getEntities().size(), 2u);
}

TEST(Transform2D, AnglesAnchorsAndMatrices) {
    VRC::SharePtr<Scene2D> scene(Scene2D::create({}));
    Transform2D* t = scene->createEntity("e")->getTransform();
    t->setRotation(90.0f);
    EXPECT_FLOAT_EQ(t->getRotation(), 90.0f);
    t->rotate(30.0f);
    EXPECT_NEAR(t->getRotation(), 120.0f, 1e-4f);
    t->setAnchor(VRC::Vec2(-0.2f, 1.7f));
    EXPECT_EQ(t->getAnchor(), VRC::Vec2(0.0f, 1.0f));

    struct Row {
        VRC::Vec2 position, scale;
        float degrees;
        bool flipX;
        VRC::Vec2 in, out;
    } rows[] = {{{10, 20}, {2, 1}, 90.0f, false, {1, 0}, {10, 22}},
                {{0, 0}, {1, 1}, 0.0f, true, {1, 0}, {-1, 0}}};
    for (const Row& r : rows) {
        Transform2D* u = scene->createEntity("row")->getTransform();
        u->setPosition(r.position);
        u->setScale(r.scale);
        u->setRotation(r.degrees);
        u->setFlipX(r.flipX);
        expectNear(apply(u->getLocalMatrix(), r.in.x, r.in.y), r.out.x, r.out.y, "local matrix row");
    }

    // Anchor (0, 0) on a content box (-50, -25)..(50, 25): the lower-left corner stays at the position.
    Entity2D* boxed = scene->createEntity("boxed");
    boxed->getComponent<BoundingBox2D>()->setLocalBox2D(VRC::Box2D(VRC::Vec2(-50, -25), VRC::Vec2(50, 25)));
    boxed->getTransform()->setPosition(VRC::Vec2(7, 9));
    boxed->getTransform()->setAnchor(VRC::Vec2(0, 0));
    boxed->getTransform()->setRotation(90.0f);
    expectNear(apply(boxed->getTransform()->getLocalMatrix(), -50, -25), 7, 9, "anchor corner");
    expectNear(apply(boxed->getTransform()->getLocalMatrix(), 50, -25), 7, 109, "rotated about the corner");
}

TEST(Transform2D, ChangesReachDescendantsBeforeTheParentsListeners) {
    VRC::SharePtr<Scene2D> scene(Scene2D::create({}));
    Transform2D* parent = scene->createEntity("p")->getTransform();
    Transform2D* child = scene->createEntity("c")->getTransform();
    ASSERT_TRUE(parent->addChild(child));
    std::vector<std::string> order;
    struct Recorder : CurveListener {
        Recorder(std::vector<std::string>* o, const char* n) : out(o), name(n) {}
        void onNotify() override { out->push_back(name); }
        std::vector<std::string>* out;
        const char* name;
    } parentListener(&order, "parent"), childListener(&order, "child");
    parent->addListener(&parentListener);
    child->addListener(&childListener);
    order.clear();
    parent->getWorldMatrix();
    child->getWorldMatrix();
    parent->setPosition(VRC::Vec2(3, 4));
    EXPECT_EQ(order, (std::vector<std::string>{"child", "parent"}));
    EXPECT_TRUE(child->getDirtyFlags() & Transform2D::DIRTY_WORLD);
    expectNear(apply(child->getWorldMatrix(), 0, 0), 3, 4, "child follows parent");

    CountingListener counting;
    child->addListener(&counting);
    EXPECT_EQ(counting.count, 1);
    child->removeListener(&counting);
    EXPECT_EQ(counting.count, 2);
    child->setPosition(VRC::Vec2(1, 1));
    EXPECT_EQ(counting.count, 2);
    EXPECT_EQ(parent->getChild(5), nullptr);
}

TEST(RectTransform, AnchorsMarginsAndReparenting) {
    VRC::SharePtr<Scene2D> scene(Scene2D::create({}));
    auto* parent = scene->createEntity("p")->addComponent<RectTransform>();
    parent->setWidth(200);
    parent->setHeight(100);
    auto* stretched = scene->createEntity("s")->addComponent<RectTransform>();
    ASSERT_TRUE(parent->addTransform(stretched));
    stretched->setAnchorMin(VRC::Vec2(0, 0));
    stretched->setAnchorMax(VRC::Vec2(1, 1));
    stretched->setRect(10, 10, 10, 10);
    stretched->getLocalMatrix();
    expectNear(stretched->getAnchoredPosition(), 0, 0, "stretched anchored position");
    const VRC::Vec4 r = stretched->updateAutoRect();
    EXPECT_EQ(r, VRC::Vec4(-90, -40, 90, 40));
    // New margins move the rectangle.
    stretched->setRect(30, 10, 10, 10);
    expectNear(apply(stretched->getWorldMatrix(), 0, 0), 10, 0, "margins move it");

    auto* pinned = scene->createEntity("k")->addComponent<RectTransform>();
    ASSERT_TRUE(parent->addTransform(pinned));
    pinned->setAnchor(VRC::Vec2(0, 1));
    pinned->setPosition(VRC::Vec3(5, 5, 0));
    pinned->getLocalMatrix();
    expectNear(pinned->getAnchoredPosition(), -95, 55, "pinned anchored position");
    pinned->setAnchorMax(VRC::Vec2(1, 1));
    pinned->setAnchorMin(VRC::Vec2(1, 1));
    expectNear(apply(pinned->getWorldMatrix(), 0, 0), 105, 55, "anchor change shows in the world matrix");

    auto* other = scene->createEntity("o")->addComponent<RectTransform>();
    ASSERT_TRUE(other->addTransform(pinned));
    EXPECT_FALSE(pinned->addTransform(other));  // would loop
    EXPECT_FALSE(other->addTransform(other));
    EXPECT_EQ(parent->findTransform(pinned), -1);
    EXPECT_EQ(pinned->getParentTransform(), other);
}

TEST(Camera2D, ProjectionViewAndDirtyBits) {
    VRC::SharePtr<Scene2D> scene(Scene2D::create({}));
    Entity2D* e = scene->createEntity("camera");
    auto* camera = e->addComponent<Camera2D>();
    EXPECT_EQ(camera->getProjectionMatrix(), VRC::Mat4::ZERO);
    camera->setZoomX(720);
    camera->setZoomY(1280);
    const VRC::Mat4 vp = camera->getProjectionMatrix() * camera->getViewMatrix();
    expectNear(apply(vp, 360, 640), 1, 1, "corner maps to (1, 1)");
    e->getTransform()->setPosition(VRC::Vec2(100, 0));
    const VRC::Mat4 moved = camera->getProjectionMatrix() * camera->getViewMatrix();
    expectNear(apply(moved, 0, 0), -100.0f / 360.0f, 0, "origin moves left");
    camera->setZoomX(720);  // same value: no recomputation needed
    EXPECT_EQ(camera->getProjectionMatrix(), VRC::Mat4::ortho(-360, 360, -640, 640, 0, 1000));
}

TEST(Viewer2D, DrivesDrawingSystemsLayerByLayerAndOwnsItsViews) {
    registerTestClasses();
    CurveRegAgent<RecRender> render(&createCurveObject<RecRender>);  // refused: the engine's stays
    curve_test::NullRenderEngine engine;
    VRC::SharePtr<Scene2D> scene(Scene2D::create({"RecSprite", "RecEffect", "RenderSystem2D"}));
    scene->addLayer(5);
    Entity2D* camEntity = scene->createEntity("camera");
    auto* camera = camEntity->addComponent<Camera2D>();
    VRC::SharePtr<VRC::RenderPipeline> pipeline(new VRC::RenderPipelineSingleAtt("view"));
    auto* viewer = new Viewer2D("viewer", &engine, 720, 1280);
    EXPECT_EQ(SpriteManager::getRenderEngine(), &engine);
    auto* view = new View2D(scene.get(), pipeline.get());
    ASSERT_TRUE(viewer->addView(view));
    EXPECT_FALSE(viewer->addView(view));
    EXPECT_EQ(viewer->getView(1), nullptr);
    viewer->removeViews(7);
    VRC::SharePtr<CurveInstance> instance(new CurveInstance());
    instance->addViewer(viewer);

    journal().clear();
    instance->onUpdateFrame(0.25);
    // No camera: updated, not drawn.
    EXPECT_EQ(journal(), (std::vector<std::string>{"RecSprite.update(0,0.250000)", "RecEffect.update(0,0.250000)",
                                                   "RecSprite.update(5,0.250000)", "RecEffect.update(5,0.250000)"}));
    view->setCamera(camera);
    // A second view of the same scene: one update per frame.
    auto* second = new View2D(scene.get(), pipeline.get());
    viewer->addView(second);
    journal().clear();
    instance->onUpdateFrame(0.25);
    const std::vector<std::string> drawn(journal().begin() + 4, journal().end());
    EXPECT_EQ(drawn, (std::vector<std::string>{"RecSprite.render(0)", "RecEffect.render(0)", "RenderSystem2D.render(0)",
                                               "RecSprite.render(5)", "RecEffect.render(5)",
                                               "RenderSystem2D.render(5)"}));
    EXPECT_EQ(pipeline->m_viewport, VRC::Viewport(0, 0, 720, 1280));
    pipeline->m_viewport = VRC::Viewport(0, 0, 10, 10);
    instance->onSeekFrame(3.0);
    EXPECT_EQ(pipeline->m_viewport, VRC::Viewport(0, 0, 10, 10));
    EXPECT_DOUBLE_EQ(scene->getTime(), 3.0);
    viewer->removeViews(1);
    EXPECT_EQ(viewer->getViewCount(), 1u);
    // The touch entry points change nothing.
    viewer->onClickEvent(1, 2);
    viewer->onPanEvent(1, 2, 3);
    viewer->onScaleEvent(1, 2, 3);
    viewer->onRotationEvent(1, 2);
    EXPECT_EQ(viewer->getViewCount(), 1u);
}

TEST(Viewer2D, ViewsWithoutPipelineOrRenderSystemAreSkipped) {
    registerTestClasses();
    curve_test::NullRenderEngine engine;
    VRC::SharePtr<Scene2D> scene(Scene2D::create({"RecSprite"}));
    auto* camera = scene->createEntity("camera")->addComponent<Camera2D>();
    VRC::SharePtr<VRC::RenderPipeline> pipeline(new VRC::RenderPipelineSingleAtt("view"));
    Viewer2D viewer("viewer", &engine, 64, 64);
    viewer.Ref();
    auto* noRender = new View2D(scene.get(), pipeline.get());
    noRender->setCamera(camera);
    auto* noPipeline = new View2D(scene.get(), nullptr);
    noPipeline->setCamera(camera);
    viewer.addView(noRender);
    viewer.addView(noPipeline);
    journal().clear();
    viewer.onRender();
    EXPECT_TRUE(journal().empty());
}

TEST(Pass2D, BindingsAndUniformTable) {
    VRC::SharePtr<Scene2D> scene(Scene2D::create({}));
    Entity2D* e = scene->createEntity("camera");
    auto* camera = e->addComponent<Camera2D>();
    camera->setZoomX(720);
    camera->setZoomY(1280);
    VRC::SharePtr<VRC::RenderPipeline> pipeline(new VRC::RenderPipelineSingleAtt("view"));
    pipeline->m_viewport = VRC::Viewport(0, 0, 720, 1280);
    RenderData2D data{RenderContext2D{nullptr, camera, pipeline.get()}, VRC::Mat4::IDENTITY};

    VRC::SharePtr<UniformAutoBinding2D> mvp(UniformAutoBinding2D::create("mvp", UniformAutoBinding2D::MODEL_VIEW_PROJECTION_MATRIX));
    mvp->bind(data);
    expectNear(apply(*static_cast<const VRC::Mat4*>(mvp->getData()), 360, 640), 1, 1, "type 7");

    VRC::SharePtr<UniformAutoBinding2D> width(UniformAutoBinding2D::create("w", UniformAutoBinding2D::RENDER_WIDTH));
    width->bind(data);
    EXPECT_FLOAT_EQ(*static_cast<const float*>(width->getData()), 720.0f);
    pipeline->m_viewport = VRC::Viewport(20, 0, 720, 1280);
    width->bind(data);
    EXPECT_FLOAT_EQ(*static_cast<const float*>(width->getData()), 700.0f);

    e->getTransform()->setPosition(VRC::Vec2(30, 40));
    VRC::SharePtr<UniformAutoBinding2D> pos(UniformAutoBinding2D::create("p", UniformAutoBinding2D::CAMERA_WORLD_POS));
    VRC::SharePtr<UniformAutoBinding2D> inv(UniformAutoBinding2D::create("i", UniformAutoBinding2D::INV_VIEW_MATRIX));
    pos->bind(data);
    inv->bind(data);
    const auto* p = static_cast<const float*>(pos->getData());
    const auto* m = static_cast<const VRC::Mat4*>(inv->getData());
    EXPECT_FLOAT_EQ(p[0], m->m[12]);
    EXPECT_FLOAT_EQ(p[1], m->m[13]);
    EXPECT_FLOAT_EQ(p[0], 30.0f);

    VRC::SharePtr<Pass2D> pass(new Pass2D());
    pass->addUniform(mvp.get());
    pass->addUniformAutoBinding2D(mvp.get());
    pass->addUniformAutoBinding2D(mvp.get());
    EXPECT_EQ(pass->getAutoBindings().size(), 1u);
    VRC::ShaderUniform* first = VRC::ShaderUniform::create("diffuse", 1.0f);
    EXPECT_TRUE(pass->addUniform(first));
    EXPECT_FALSE(pass->addUniform(VRC::ShaderUniform::create("diffuse", 2.0f)));
    EXPECT_EQ(pass->getUniform("diffuse"), first);
    pass->removeUniform("diffuse");
    EXPECT_EQ(pass->getAutoBindings().size(), 1u);
    pass->removeUniform(mvp.get());
    EXPECT_TRUE(pass->getAutoBindings().empty());
    pass->removeUniform(static_cast<VRC::Uniform*>(nullptr));
}

TEST(BoundingBox2D, ContentLocalWorldBoxesAndFrustum) {
    curve_test::NullRenderEngine engine;
    VRC::SharePtr<Scene2D> scene(Scene2D::create({"SpriteSystem", "RenderSystem2D"}));
    Entity2D* e = scene->createEntity("e");
    auto* box = e->getComponent<BoundingBox2D>();
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(box->getOutlineColor().g, 1.0f);
    // No renderer, no children: a degenerate box at the origin.
    EXPECT_FALSE(box->getLocalBox2D().isValid());
    EXPECT_EQ(box->width(), 0.0f);
    EXPECT_EQ(box->height(), 0.0f);

    auto* renderer = e->addComponent<SpriteRenderer>();
    renderer->getSprite()->onUpdateDefaultGeometry(100, 50);
    e->getTransform()->setPosition(VRC::Vec2(10, 0));
    EXPECT_EQ(box->getOriginalBox2D().m_min, VRC::Vec2(-50, -25));
    EXPECT_EQ(box->getWorldBox2d().m_min, VRC::Vec2(-40, -25));
    EXPECT_EQ(box->getWorldBox2d().m_max, VRC::Vec2(60, 25));

    Entity2D* child = scene->createEntity("child");
    child->addComponent<SpriteRenderer>()->getSprite()->onUpdateDefaultGeometry(10, 10);
    child->getTransform()->setPosition(VRC::Vec2(200, 0));
    e->getTransform()->addChild(child->getTransform());
    EXPECT_EQ(box->getLocalBox2D().m_max, VRC::Vec2(215, 25));
    EXPECT_EQ(child->getComponent<BoundingBox2D>()->getWorldBox2d().m_max, VRC::Vec2(215, 5));
    box->setLocalBox2D(VRC::Box2D(VRC::Vec2(-1, -1), VRC::Vec2(1, 1)));
    EXPECT_EQ(box->getLocalBox2D().m_max, VRC::Vec2(11, 1));
    EXPECT_FLOAT_EQ(box->width(), 2.0f);

    Entity2D* camEntity = scene->createEntity("camera");
    auto* camera = camEntity->addComponent<Camera2D>();
    camera->setZoomX(720);
    camera->setZoomY(1280);
    Entity2D* probe = scene->createEntity("probe");
    auto* probeBox = probe->getComponent<BoundingBox2D>();
    probeBox->setLocalBox2D(VRC::Box2D(VRC::Vec2(-10, -10), VRC::Vec2(10, 10)));
    EXPECT_FALSE(probeBox->isOutOfFrustum(camera));
    probe->getTransform()->setPosition(VRC::Vec2(1000, 1000));
    EXPECT_TRUE(probeBox->isOutOfFrustum(camera));
    // Scaled only: no rotation or translation enters the box with scale.
    probe->getTransform()->setScale(VRC::Vec2(2, 3));
    probe->getTransform()->setRotation(45);
    EXPECT_EQ(probeBox->getLocalBox2DWithScale().m_max, VRC::Vec2(20, 30));
}
