// The forward render system without GL: draw order by queue and key, texture
// targets and their enable switch, rings past their capacity, and a frame
// loop that allocates nothing once warm.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "render_core/core/RenderPipeline.h"
#include "second_engine/ForwardRenderSystem.h"
#include "second_engine/Pass.h"
#include "second_engine/Renderer.h"
#include "second_engine/Scene.h"
#include "second_engine/tests/EngineTestSupport.h"

// Allocation counting for this test binary: counted only while enabled.
// Under AddressSanitizer the sanitizer owns operator new; the count is then
// not taken (the plain build takes it).
#if defined(__SANITIZE_ADDRESS__)
#define CALV_COUNT_ALLOCATIONS 0
#else
#define CALV_COUNT_ALLOCATIONS 1
#endif

namespace {
std::atomic<bool> g_countAllocations{false};
std::atomic<long> g_allocations{0};
}  // namespace

#if CALV_COUNT_ALLOCATIONS
void* operator new(std::size_t size) {
    if (g_countAllocations.load(std::memory_order_relaxed)) g_allocations.fetch_add(1);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif

using namespace QuorEngine;

namespace {

// Records which command drew, with the pipeline it drew into; allocations
// made while recording are not the forward render system's.
class RecordingRenderer : public Renderer {
public:
    RecordingRenderer(int id, std::vector<std::pair<int, VRC::RenderPipeline*>>* out)
        : m_id(id), m_out(out) {}
    Renderer* clone() override { return new RecordingRenderer(m_id, m_out); }
    void render(const RenderContext& context, Pass*) override {
        const bool counting = g_countAllocations.exchange(false);
        if (m_out) m_out->emplace_back(m_id, context.pipeline);
        g_countAllocations.store(counting);
    }

private:
    int m_id;
    std::vector<std::pair<int, VRC::RenderPipeline*>>* m_out;
};

class ForwardRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_scene = Scene::create({"ForwardRenderSystem"}, 0);
        m_forward = m_scene->getSystem<ForwardRenderSystem>();
        ASSERT_NE(m_forward, nullptr);
        m_pipeline = new VRC::RenderPipelineSingleAtt("view");
        m_pipeline->m_viewport = VRC::Viewport(0, 0, 64, 32);
        m_context.renderEngine = &m_engine;
        m_context.pipeline = m_pipeline.get();
    }

    Pass* pass(uint32_t queue = 2000, VRC::Texture* target = nullptr) {
        m_passes.emplace_back(new Pass());
        m_passes.back()->m_renderQueue = queue;
        m_passes.back()->m_renderTarget = target;
        return m_passes.back().get();
    }
    RecordingRenderer* renderer(int id) {
        m_renderers.emplace_back(new RecordingRenderer(id, &m_drawn));
        return m_renderers.back().get();
    }
    std::vector<int> drawnIds() const {
        std::vector<int> ids;
        for (const auto& d : m_drawn) ids.push_back(d.first);
        return ids;
    }

    VRC::SharePtr<Scene> m_scene;
    ForwardRenderSystem* m_forward = nullptr;
    se_test::NullRenderEngine m_engine;
    VRC::SharePtr<VRC::RenderPipeline> m_pipeline;
    RenderContext m_context;
    std::vector<VRC::SharePtr<Pass>> m_passes;
    std::vector<std::unique_ptr<RecordingRenderer>> m_renderers;
    std::vector<std::pair<int, VRC::RenderPipeline*>> m_drawn;
};

TEST_F(ForwardRenderTest, QueuesDrainInOrderAndKeyedRingsSort) {
    Pass* opaque = pass(2000);
    Pass* overlay = pass(4000);
    Pass* background = pass(1000);
    m_forward->addCommand(0, renderer(40), overlay);
    m_forward->addCommand(0, renderer(3), opaque, 3.0f);
    m_forward->addCommand(0, renderer(1), opaque, 1.0f);
    m_forward->addCommand(0, renderer(2), opaque, 2.0f);
    m_forward->addCommand(0, renderer(10), background);
    m_forward->addCommand(0, renderer(12), background, 0.5f);  // head unkeyed: no sort
    m_forward->addCommand(0, renderer(11), background, -1.0f);
    m_forward->addCommand(0, nullptr, opaque);                 // dropped
    m_forward->onRender(0, m_context);
    EXPECT_EQ(drawnIds(), (std::vector<int>{10, 12, 11, 1, 2, 3, 40}));
    EXPECT_EQ(m_forward->pendingCommands(0), 0u);
    m_drawn.clear();
    m_forward->onRender(0, m_context);  // nothing carries over
    EXPECT_TRUE(m_drawn.empty());
}

TEST_F(ForwardRenderTest, TargetsDrawFirstIntoTheirOwnPipelineSizedToTheView) {
    VRC::SharePtr<se_test::SizedTexture> texture(new se_test::SizedTexture());
    Pass* toTexture = pass(2000, texture.get());
    Pass* disabled = pass(2000, texture.get());
    disabled->m_renderPassEnabled = false;
    Pass* plain = pass(2000);
    plain->m_renderPassEnabled = false;  // only consulted for targets
    m_forward->addCommand(0, renderer(1), plain);
    m_forward->addCommand(0, renderer(2), toTexture);
    m_forward->addCommand(0, renderer(3), disabled);
    m_forward->onRender(0, m_context);
    ASSERT_EQ(drawnIds(), (std::vector<int>{2, 1}));
    EXPECT_NE(m_drawn[0].second, m_pipeline.get());
    EXPECT_EQ(m_drawn[1].second, m_pipeline.get());
    EXPECT_EQ(texture->getWidth(), 64u);
    EXPECT_EQ(m_drawn[0].second->m_viewport, m_pipeline->m_viewport);

    // The view grows: the texture and its pipeline follow.
    m_drawn.clear();
    m_pipeline->m_viewport = VRC::Viewport(0, 0, 128, 16);
    m_forward->addCommand(0, renderer(4), toTexture);
    m_forward->onRender(0, m_context);
    EXPECT_EQ(texture->getWidth(), 128u);
    EXPECT_EQ(texture->getHeight(), 16u);
    EXPECT_EQ(m_drawn[0].second->m_viewport, VRC::Viewport(0, 0, 128, 16));
}

// More than a ring holds in one frame: nothing lost, order kept (unkeyed) or
// sorted (keyed).
TEST_F(ForwardRenderTest, RingsPastCapacityDrawEverything) {
    Pass* p = pass();
    RecordingRenderer* r = renderer(0);
    std::vector<std::unique_ptr<RecordingRenderer>> many;
    for (int i = 0; i < 12000; ++i) {
        many.emplace_back(new RecordingRenderer(i, &m_drawn));
        m_forward->addCommand(0, many.back().get(), p);
    }
    m_forward->onRender(0, m_context);
    ASSERT_EQ(m_drawn.size(), 12000u);
    for (int i = 0; i < 12000; ++i) ASSERT_EQ(m_drawn[i].first, i);

    m_drawn.clear();
    for (int i = 0; i < 12000; ++i)
        m_forward->addCommand(0, many[i].get(), p, static_cast<float>(12000 - i));
    m_forward->onRender(0, m_context);
    ASSERT_EQ(m_drawn.size(), 12000u);
    for (int i = 0; i < 12000; ++i) ASSERT_EQ(m_drawn[i].first, 11999 - i);
    (void)r;
}

TEST_F(ForwardRenderTest, AWarmFrameLoopAllocatesNothing) {
    if (!CALV_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocations are counted in the plain build";
    VRC::SharePtr<se_test::SizedTexture> texture(new se_test::SizedTexture());
    Pass* passes[] = {pass(1000), pass(2000), pass(3000), pass(4000), pass(2000, texture.get())};
    std::vector<RecordingRenderer*> renderers;
    for (int i = 0; i < 500; ++i) {
        m_renderers.emplace_back(new RecordingRenderer(i, nullptr));
        renderers.push_back(m_renderers.back().get());
    }
    m_scene->addLayer(2);
    auto frame = [&] {
        for (int i = 0; i < 500; ++i) {
            Pass* p = passes[i % 5];
            const unsigned layer = (i % 7 == 0) ? 2u : 0u;
            if (p->m_renderQueue == 3000)
                m_forward->addCommand(layer, renderers[i], p, -static_cast<float>(i % 13));
            else if (i % 2)
                m_forward->addCommand(layer, renderers[i], p, static_cast<float>(i % 5));
            else
                m_forward->addCommand(layer, renderers[i], p);
        }
        m_forward->onRender(0, m_context);
        m_forward->onRender(2, m_context);
    };
    frame();  // warm-up: rings, maps and the target pipeline are made here
    // The counter sees allocations at all.
    g_allocations = 0;
    g_countAllocations = true;
    ::operator delete(::operator new(16));  // a direct call is never elided
    g_countAllocations = false;
    ASSERT_EQ(g_allocations.load(), 1);
    g_allocations = 0;
    g_countAllocations = true;
    for (int f = 0; f < 100; ++f) frame();
    g_countAllocations = false;
    EXPECT_EQ(g_allocations.load(), 0);
}

}  // namespace
