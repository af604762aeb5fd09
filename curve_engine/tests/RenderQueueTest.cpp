// The render system's per-layer rings: z-order sorting with the fixed order
// of equal keys, wrapped rings, deep inputs on a small stack, full rings, and
// what the sprite system queues.
#include <gtest/gtest.h>

#include <pthread.h>

#include <string>
#include <vector>

#include "curve_engine/src/foundation2D/Scene2D.h"
#include "curve_engine/src/foundation2D/Transform2D.h"
#include "curve_engine/src/foundation2D/component/BoundingBox2D.h"
#include "curve_engine/src/foundation2D/component/Material2DSystem.h"
#include "curve_engine/src/foundation2D/component/Point2DSprite.h"
#include "curve_engine/src/foundation2D/component/RenderSystem2D.h"
#include "curve_engine/src/foundation2D/component/ResManagerInterface.h"
#include "curve_engine/src/foundation2D/component/Sprite.h"
#include "curve_engine/src/foundation2D/component/SpriteMeshRenderer.h"
#include "curve_engine/src/foundation2D/component/SpriteRenderer.h"
#include "curve_engine/src/foundation2D/component/SpriteSystem.h"
#include "curve_engine/tests/CurveTestSupport.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/Material.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/ShaderUniform.h"

using namespace CurveEngine;

namespace {

class Recording : public Renderer2D {
    CURVE_CLASS_NAMES("RecordingRenderer", "Renderer2D")

public:
    Recording(std::vector<std::string>* out, std::string name) : m_out(out), m_name(std::move(name)) {}
    void onRender(const RenderContext2D&) override { m_out->push_back(m_name); }

private:
    std::vector<std::string>* m_out;
    std::string m_name;
};

struct Queued {
    int z;
    const char* name;
};

std::vector<std::string> drawOrder(RenderSystem2D& system, const std::vector<Queued>& commands, size_t startSlot = 0) {
    std::vector<std::string> out;
    std::vector<std::unique_ptr<Recording>> renderers;
    system.queue(1).resetAt(startSlot);
    for (const Queued& q : commands) {
        renderers.push_back(std::make_unique<Recording>(&out, q.name));
        system.addCommand(1, renderers.back().get(), q.z);
    }
    system.onRender(1, RenderContext2D{});
    return out;
}

// Runs `body` on a thread with a 128 KiB stack.
void onSmallStack(void (*body)(void*), void* arg) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 128 * 1024);
    pthread_t thread;
    struct Call {
        void (*body)(void*);
        void* arg;
    } call{body, arg};
    ASSERT_EQ(pthread_create(&thread, &attr,
                             [](void* p) -> void* {
                                 auto* c = static_cast<Call*>(p);
                                 c->body(c->arg);
                                 return nullptr;
                             },
                             &call),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

}  // namespace

TEST(RenderSystem2D, SortsByZOrderWithTheFixedOrderOfEqualKeys) {
    VRC::SharePtr<RenderSystem2D> system(new RenderSystem2D());
    struct Row {
        std::vector<Queued> queued;
        std::vector<std::string> drawn;
        size_t startSlot;
    } rows[] = {
        {{{2, "A"}, {1, "B"}, {2, "C"}}, {"B", "A", "C"}, 0},
        {{{1, "A"}, {1, "B"}, {0, "C"}}, {"C", "B", "A"}, 0},
        {{{5, "first"}, {-1, "minus"}, {5, "second"}}, {"minus", "first", "second"}, 0},
        // Wrapped past the ring's end.
        {{{3, "a"}, {2, "b"}, {1, "c"}, {0, "d"}}, {"d", "c", "b", "a"}, 9998},
        {{{7, "only"}}, {"only"}, 0},
    };
    for (const Row& row : rows) EXPECT_EQ(drawOrder(*system, row.queued, row.startSlot), row.drawn);
    EXPECT_TRUE(system->queue(1).empty());
}

TEST(RenderSystem2D, DeepInputsSortOnASmallStackAndAFullRingRefuses) {
    struct Work {
        std::vector<int> zs;
        std::vector<int> drawn;
    };
    auto run = [](void* p) {
        auto* w = static_cast<Work*>(p);
        VRC::SharePtr<RenderSystem2D> system(new RenderSystem2D());
        struct ZRenderer : Renderer2D {
            CURVE_CLASS_NAMES("ZRenderer", "Renderer2D")
        public:
            void onRender(const RenderContext2D&) override { out->push_back(z); }
            int z = 0;
            std::vector<int>* out = nullptr;
        };
        std::vector<ZRenderer> renderers(w->zs.size());
        for (size_t i = 0; i < w->zs.size(); ++i) {
            renderers[i].z = w->zs[i];
            renderers[i].out = &w->drawn;
            system->addCommand(0, &renderers[i], w->zs[i]);
        }
        system->onRender(0, RenderContext2D{});
    };
    Work reversed, largestFirst;
    for (int i = 0; i < 9999; ++i) reversed.zs.push_back(9999 - i);
    largestFirst.zs.push_back(100000);
    for (int i = 1; i < 9999; ++i) largestFirst.zs.push_back(i);
    for (Work* w : {&reversed, &largestFirst}) {
        onSmallStack(run, w);
        ASSERT_EQ(w->drawn.size(), 9999u);
        EXPECT_TRUE(std::is_sorted(w->drawn.begin(), w->drawn.end()));
    }

    VRC::SharePtr<RenderSystem2D> system(new RenderSystem2D());
    std::vector<std::string> drawn;
    Recording r(&drawn, "r");
    for (int i = 0; i < 9999; ++i) ASSERT_TRUE(system->addCommand(2, &r, 0));
    static int lines = 0;
    lines = 0;
    VQEBasic::VQELog::GetSingleton()->addLogFunc("curve_test", [](int, const char* text) {
        if (std::string(text).find("RenderSystem2D::addCommand") != std::string::npos) ++lines;
        return 0;
    });
    EXPECT_FALSE(system->addCommand(2, &r, -5));
    EXPECT_FALSE(system->addCommand(2, &r, -6));
    VQEBasic::VQELog::GetSingleton()->remvLogFunc("curve_test");
    EXPECT_EQ(lines, 1);
    system->onRender(2, RenderContext2D{});
    EXPECT_EQ(drawn.size(), 9999u);
}

TEST(SpriteSystem, QueuesVisibleEnabledRenderersOfTheLayer) {
    curve_test::NullRenderEngine engine;
    VRC::SharePtr<Scene2D> scene(Scene2D::create({"SpriteSystem", "RenderSystem2D"}));
    auto* sprites = scene->getSystem<SpriteSystem>();
    auto* render = scene->getSystem<RenderSystem2D>();
    Entity2D* root = scene->createEntity("root");
    root->setOrderInLayer(2);
    Entity2D* child = scene->createEntity("child");
    child->setOrderInLayer(3);
    root->getTransform()->addChild(child->getTransform());
    auto* childRenderer = child->addComponent<SpriteRenderer>();
    childRenderer->setOrderOffset(4);
    EXPECT_EQ(childRenderer->getZOrder(), 2007);
    Entity2D* hidden = scene->createEntity("hidden");
    hidden->addComponent<SpriteRenderer>();
    hidden->setVisible(false);
    Entity2D* disabled = scene->createEntity("disabled");
    disabled->addComponent<SpriteRenderer>()->setEnable(false);
    Entity2D* upper = scene->createEntity("upper");
    upper->addComponent<SpriteRenderer>();
    upper->setLayer(1);
    Entity2D* boxed = scene->createEntity("boxed");
    boxed->getComponent<BoundingBox2D>()->setEnable(true);
    Entity2D* mesh = scene->createEntity("mesh");
    mesh->addComponent<SpriteMeshRenderer>();
    Entity2D* point = scene->createEntity("point");
    auto* points = point->addComponent<Point2DSprite>();

    const RenderContext2D context{&engine, nullptr, nullptr};
    sprites->onRender(0, context);
    auto& ring = render->queue(0);
    std::vector<Component2D*> queued;
    for (size_t i = ring.head(); i != ring.tail(); i = (i + 1) % RenderSystem2D::kQueueSlots)
        queued.push_back(ring.slot(i).renderer);
    EXPECT_EQ(queued, (std::vector<Component2D*>{childRenderer, mesh->getComponent<SpriteMeshRenderer>(),
                                                 boxed->getComponent<BoundingBox2D>(), points}));
    EXPECT_NE(childRenderer->getMaterial(), nullptr);
    ring.clear();
    sprites->onRender(1, context);
    EXPECT_EQ(render->queue(1).size(), 1u);

    // Three points: a line loop of three positions.
    points->setPoints({VRC::Vec2(0, 0), VRC::Vec2(1, 0), VRC::Vec2(0, 1)});
    ASSERT_NE(points->getPoints(), nullptr);
    EXPECT_EQ(points->getPoints()->getBeginMode(), VRC::BM_LINE_LOOP);
    EXPECT_EQ(points->getPoints()->getAttributeBuffer("attPosition")->getDataSize(), 3 * 2 * sizeof(float));
}

TEST(SpriteSystem, UpdatesSpriteRenderersOncePerLayerThroughTheResourceProvider) {
    struct Provider : ResManagerInterface {
        bool loadTexture(const std::string&) override { return true; }
        bool loadTextureAsync(const std::string& path) override {
            requested = path;
            return true;
        }
        VRC::Texture* getTexture(const std::string& name) override {
            ++asked;
            lastName = name;
            return nullptr;
        }
        std::string getAbsPath(const std::string& name) override { return "/package/" + name; }
        int asked = 0;
        std::string requested, lastName;
    } provider;
    VRC::SharePtr<Scene2D> scene(Scene2D::create({"SpriteSystem", "RenderSystem2D"}));
    scene->addLayer(3);
    Entity2D* e = scene->createEntity("e");
    Sprite* sprite = e->addComponent<SpriteRenderer>()->getSprite();
    // Without a provider nothing is asked and nothing breaks.
    sprite->setAssetPath("a.png");
    EXPECT_EQ(sprite->getAssetPath(), "");
    scene->getSystem<SpriteSystem>()->m_resourceInterface = &provider;
    sprite->setAssetPath("a.png");
    EXPECT_EQ(provider.requested, "/package/a.png");
    scene->onUpdate(0.1);
    EXPECT_EQ(provider.asked, 2);
    EXPECT_EQ(provider.lastName, "a.png");
}

TEST(SpriteSystem, SetAlphaReachesDescendantRenderersAndGlobalUniformsStayUnique) {
    VRC::SharePtr<Scene2D> scene(Scene2D::create({"SpriteSystem", "Material2DSystem", "RenderSystem2D"}));
    Entity2D* root = scene->createEntity("root");
    Entity2D* child = scene->createEntity("child");
    Entity2D* bare = scene->createEntity("bare");  // no renderer: skipped
    Entity2D* grandchild = scene->createEntity("grandchild");
    root->getTransform()->addChild(child->getTransform());
    child->getTransform()->addChild(bare->getTransform());
    bare->getTransform()->addChild(grandchild->getTransform());
    auto* rootRenderer = root->addComponent<SpriteRenderer>();
    auto* childRenderer = child->addComponent<SpriteRenderer>();
    auto* deepRenderer = grandchild->addComponent<SpriteRenderer>();
    childRenderer->getSprite()->setAlpha(0.3f);
    EXPECT_FLOAT_EQ(rootRenderer->getAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(childRenderer->getAlpha(), 0.3f);
    EXPECT_FLOAT_EQ(deepRenderer->getAlpha(), 0.3f);

    auto* materials = scene->getSystem<Material2DSystem>();
    ASSERT_NE(materials, nullptr);
    EXPECT_TRUE(materials->addGlobalUniforms(VRC::ShaderUniform::create("uTime", 1.0f)));
    EXPECT_FALSE(materials->addGlobalUniforms(VRC::ShaderUniform::create("uTime", 2.0f)));
    EXPECT_TRUE(materials->addGlobalUniforms(VRC::ShaderUniform::create("uTimeScale", 2.0f)));
    EXPECT_EQ(materials->getGlobalUniforms().size(), 2u);
}
