// Render states: defaults, rect resolution, conversion into the device's
// pipeline state, change events through the render state, stencil faces and
// colour-blend attachments, reflection and a text file round trip.

#include <string>
#include <vector>

#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/RenderState.h"
#include "scene_engine/tests/FileFixture.h"

namespace calv_testing {
namespace {

using PV = LTGPortValueType;

// Counts event 1000 on the objects it listens to, in order.
struct EventLog {
    std::vector<void*> senders;
    static void hear(void* self, void* sender, int eventId) {
        if (eventId == 1000) static_cast<EventLog*>(self)->senders.push_back(sender);
    }
    void listen(Object* o) { o->addListener(1000, &EventLog::hear, this); }
    void forget(Object* o) { o->removeListener(1000, &EventLog::hear, this); }
};

class RenderStateTest : public FileTest {};

TEST_F(RenderStateTest, FreshStatesHoldTheDefaults) {
    SharePtr<DepthStencilState> ds = make<DepthStencilState>();
    EXPECT_FALSE(ds->getDepthTestEnable());
    EXPECT_TRUE(ds->getDepthWriteEnable());
    EXPECT_EQ(ds->getDepthCompareOp(), LTGCompareOp::LESS);
    EXPECT_FALSE(ds->getStencilTestEnable());
    EXPECT_EQ(ds->getStencilFront(), nullptr);
    SharePtr<ColorBlendAttachmentState> a = make<ColorBlendAttachmentState>();
    EXPECT_FALSE(a->getBlendEnable());
    EXPECT_EQ(a->getSrcColorBlendFactor(), LTGBlendFactor::ONE);
    EXPECT_EQ(a->getDstColorBlendFactor(), LTGBlendFactor::ZERO);
    EXPECT_EQ(a->getColorBlendOp(), LTGBlendOp::ADD);
    EXPECT_EQ(a->getAlphaBlendOp(), LTGBlendOp::ADD);
    EXPECT_EQ(a->getColorWriteMask(), 15u);
    SharePtr<StencilOpState> s = make<StencilOpState>();
    EXPECT_EQ(s->getFailOp(), LTGStencilOp::KEEP);
    EXPECT_EQ(s->getPassOp(), LTGStencilOp::KEEP);
    EXPECT_EQ(s->getDepthFailOp(), LTGStencilOp::KEEP);
    EXPECT_EQ(s->getCompareOp(), LTGCompareOp::ALWAYS);
    EXPECT_EQ(s->getCompareMask(), 0xFFFFFFFFu);
    EXPECT_EQ(s->getWriteMask(), 0xFFFFFFFFu);
    EXPECT_EQ(s->getReference(), 0u);
    SharePtr<RasterizationState> r = make<RasterizationState>();
    EXPECT_EQ(r->getCullMode(), LTGCullFace::NONE);
    EXPECT_EQ(r->getFrontFace(), LTGFrontFace::COUNTER_CLOCKWISE);
    EXPECT_EQ(r->getDepthBiasClamp(), 1.0f);
    EXPECT_EQ(r->getLineWidth(), 1.0f);
    SharePtr<ViewportState> v = make<ViewportState>();
    EXPECT_EQ(v->getValueType(), PV::PERCENT);
    EXPECT_EQ(v->getMinDepth(), 0.0f);
    EXPECT_EQ(v->getMaxDepth(), 1.0f);
    EXPECT_TRUE(v->m_rectName.isEmpty());
}

TEST_F(RenderStateTest, RectsResolveAgainstTheTargetSize) {
    struct Case {
        PV type;
        Rect rect;
        float w, h;
        bool present;
        Rect out;
    } cases[] = {
        {PV::PERCENT, Rect(0, 0, 1, 1), 720, 1280, true, Rect(0, 0, 720, 1280)},
        {PV::PERCENT, Rect(0.25f, 0.5f, 0.5f, 0.5f), 400, 200, true, Rect(100, 100, 200, 100)},
        {PV::PERCENT, Rect(0.25f, 0.5f, 0.5f, 0.5f), 0, 0, true, Rect(0.25f, 0.5f, 0.5f, 0.5f)},
        {PV::PIXEL, Rect(3, 4, 50, 60), 400, 200, true, Rect(3, 4, 50, 60)},
        {PV::PIXEL, Rect(3, 4, 50, 60), 1, 1, true, Rect(3, 4, 50, 60)},
        {PV::NONE, Rect(0.5f, 0, 1, 1), 400, 200, false, Rect()},
        {PV::NONE, Rect(0.5f, 0, 1, 1), 0, 0, true, Rect(0.5f, 0, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.type)) + " " + std::to_string(c.w));
        SharePtr<ViewportState> v = make<ViewportState>();
        SharePtr<ScissorState> s = make<ScissorState>();
        v->setValueType(c.type);
        v->setRect(c.rect);
        s->setValueType(c.type);
        s->setRect(c.rect);
        SharePtr<RenderState> rs = make<RenderState>();
        rs->setViewportState(v.get());
        rs->setScissorState(s.get());
        SharePtr<PipelineRenderState> p = rs->getPixelSizeState(c.w, c.h);
        ASSERT_TRUE(p);
        ASSERT_EQ(p->viewport.has_value(), c.present);
        ASSERT_EQ(p->scissor.has_value(), c.present);
        if (!c.present) continue;
        EXPECT_EQ(p->viewport->x, c.out.x);
        EXPECT_EQ(p->viewport->y, c.out.y);
        EXPECT_EQ(p->viewport->width, c.out.width);
        EXPECT_EQ(p->viewport->height, c.out.height);
        EXPECT_EQ(p->viewport->near, 0.0f);
        EXPECT_EQ(p->viewport->far, 1.0f);
        EXPECT_EQ(p->scissor->x, c.out.x);
        EXPECT_EQ(p->scissor->width, c.out.width);
        EXPECT_EQ(p->scissor->height, c.out.height);
    }
}

TEST_F(RenderStateTest, ConversionReusesOneRecordAndFollowsTheSubStates) {
    SharePtr<RenderState> rs = make<RenderState>();
    SharePtr<PipelineRenderState> first = rs->getPixelSizeState(10, 10);
    EXPECT_FALSE(first->viewport || first->scissor || first->rasterization || first->depthstencil ||
                 first->colorBlend);
    SharePtr<ColorBlendState> blend = make<ColorBlendState>();
    blend->setBlendConstants(Vector4f(0.1f, 0.2f, 0.3f, 0.4f));
    rs->setColorBlendState(blend.get());
    rs->setDynamicStateMask(3);
    SharePtr<PipelineRenderState> second = rs->getPixelSizeState(10, 10);
    EXPECT_EQ(second.get(), first.get());
    ASSERT_TRUE(second->colorBlend);
    EXPECT_EQ(second->colorBlend->blendConstants[2], 0.3f);
    EXPECT_EQ(second->dynamic, 3);
    rs->setColorBlendState(nullptr);
    EXPECT_FALSE(rs->getPixelSizeState(10, 10)->colorBlend) << "the slot clears at the next conversion";
}

TEST_F(RenderStateTest, SubStateEventsReachTheRenderStateUntilReplaced) {
    SharePtr<RenderState> rs = make<RenderState>();
    SharePtr<RasterizationState> raster = make<RasterizationState>();
    rs->setRasterizationState(raster.get());
    EventLog log;
    log.listen(raster.get());
    log.listen(rs.get());
    raster->setCullMode(LTGCullFace::BACK);
    // Listeners run in the order they were added: the render state's came first.
    EXPECT_EQ(log.senders, (std::vector<void*>{rs.get(), raster.get()}));
    EXPECT_EQ(rs->getPixelSizeState(1, 1)->rasterization->cullMode, LTGCullFace::BACK);

    // Stencil faces raise on themselves only; the next conversion has their values.
    SharePtr<DepthStencilState> ds = make<DepthStencilState>();
    rs->setDepthStencilState(ds.get());
    SharePtr<StencilOpState> face = make<StencilOpState>();
    ds->setStencilFront(face);
    log.senders.clear();
    log.listen(face.get());
    face->setReference(7);
    ASSERT_EQ(log.senders.size(), 1u);
    EXPECT_EQ(log.senders[0], face.get());
    SharePtr<PipelineRenderState> p = rs->getPixelSizeState(1, 1);
    ASSERT_TRUE(p->depthstencil && p->depthstencil->stencilFront);
    EXPECT_EQ(p->depthstencil->stencilFront->reference, 7u);
    EXPECT_FALSE(p->depthstencil->stencilBack);
    ds->setStencilFront(SharePtr<StencilOpState>());
    EXPECT_FALSE(rs->getPixelSizeState(1, 1)->depthstencil->stencilFront) << "unlinked";

    // Companions go through the plain member binding: no event.
    log.senders.clear();
    raster->getRTTI()->getProperty(Name("cullModeName"), true)->set(raster.get(), Variant(Name("u_cull")));
    EXPECT_EQ(raster->m_cullModeName.str(), "u_cull");
    EXPECT_TRUE(log.senders.empty());

    SharePtr<RasterizationState> other = make<RasterizationState>();
    rs->setRasterizationState(other.get());
    log.senders.clear();
    raster->setLineWidth(2.0f);
    ASSERT_EQ(log.senders.size(), 1u) << "the old sub-state no longer reaches the render state";
    EXPECT_EQ(log.senders[0], raster.get());
    log.forget(raster.get());
    log.forget(face.get());
    log.forget(rs.get());
}

TEST_F(RenderStateTest, SharedSubStateOutlivesItsRenderState) {
    SharePtr<ViewportState> shared = make<ViewportState>();
    {
        SharePtr<RenderState> a = make<RenderState>();
        a->setViewportState(shared.get());
    }
    EXPECT_FALSE(shared->hasListener(1000)) << "the destroyed render state left no listener behind";
    shared->setMinDepth(0.5f);
}

TEST_F(RenderStateTest, AttachmentsKeepTheirOrderAndShareTheCallersList) {
    SharePtr<ColorBlendState> blend = make<ColorBlendState>();
    SharePtr<ColorBlendAttachmentState> a = make<ColorBlendAttachmentState>();
    SharePtr<ColorBlendAttachmentState> b = make<ColorBlendAttachmentState>();
    a->setDstColorBlendFactor(LTGBlendFactor::ONE_MINUS_SRC_ALPHA);
    blend->pushAttachment(a, false);
    blend->pushAttachment(b, true);
    ASSERT_EQ(blend->getAttachments().size(), 2);
    EXPECT_EQ(blend->getAttachments()[0].getObject(), b.get());
    EXPECT_EQ(blend->getAttachments()[1].getObject(), a.get());
    PipelineColorBlend r = blend->record();
    ASSERT_EQ(r.attachments.size(), 2u);
    EXPECT_EQ(r.attachments[0].dstColorBlendFactor, LTGBlendFactor::ZERO);
    EXPECT_EQ(r.attachments[1].dstColorBlendFactor, LTGBlendFactor::ONE_MINUS_SRC_ALPHA);

    Vector mine{Variant(static_cast<Object*>(a.get()))};
    blend->setAttachments(mine);
    blend->pushAttachment(b, false);
    EXPECT_EQ(mine.size(), 2) << "the caller's list is the state's list";
    blend->pushAttachment(b, false);
    EXPECT_EQ(blend->record().attachments.size(), 3u) << "the same state twice is listed twice";

    // Elements that are not attachment states are never listed.
    SharePtr<StencilOpState> stranger = make<StencilOpState>();
    blend->setAttachments(Vector{Variant(3), Variant(static_cast<Object*>(nullptr)),
                                 Variant(static_cast<Object*>(stranger.get())),
                                 Variant(static_cast<Object*>(a.get()))});
    EXPECT_EQ(blend->record().attachments.size(), 1u);

    Method* push = blend->getRTTI()->getMethod(Name("pushAttachment"), true);
    ASSERT_NE(push, nullptr);
    push->call(blend.get(), Variant(static_cast<Object*>(b.get())), Variant(true));
    EXPECT_EQ(blend->getAttachments()[0].getObject(), b.get());
}

TEST_F(RenderStateTest, ReflectionNamesTheClassesAndEnumerations) {
    for (const char* name : {"ViewportState", "ScissorState", "RasterizationState", "MultisampleState",
                             "StencilOpState", "DepthStencilState", "ColorBlendAttachmentState", "ColorBlendState",
                             "RenderState", "PortValueType", "PolygonMode", "FrontFace", "CullFace", "CompareOp",
                             "StencilOp", "BlendFactor", "BlendOp", "ColorMask", "LogicOp", "SampleCountFlagBits"})
        EXPECT_NE(RTTI::getRTTI(name), nullptr) << name;
    EXPECT_EQ(std::string(RTTI::getRTTI("RenderState")->getTypeName().c_str()), "LustrinEngine::RenderState");
    for (const char* p : {"ColorBlendOp", "AlphaBlendOp", "colorWriteMask", "srcAlphaBlendFactor"})
        EXPECT_NE(ColorBlendAttachmentState::getRTTIStatic()->getProperty(Name(p), true), nullptr) << p;
    Property* depthWrite = DepthStencilState::getRTTIStatic()->getProperty(Name("depthWriteEnable"), true);
    ASSERT_NE(depthWrite, nullptr);
    EXPECT_EQ(depthWrite->getFlags(), 7);
}

TEST_F(RenderStateTest, TextFileRoundTripKeepsValuesCompanionsAndAttachmentOrder) {
    SharePtr<RenderState> rs = make<RenderState>();
    SharePtr<ViewportState> v = make<ViewportState>();
    v->setRect(Rect(0, 0, 0.5f, 1));
    v->setValueType(PV::PIXEL);
    v->m_rectName = Name("u_viewport");
    rs->setViewportState(v.get());
    SharePtr<DepthStencilState> ds = make<DepthStencilState>();
    ds->setDepthTestEnable(true);
    ds->setStencilTestEnable(true);
    ds->m_depthCompareOpName = Name("u_cmp");
    SharePtr<StencilOpState> front = make<StencilOpState>();
    front->setPassOp(LTGStencilOp::REPLACE);
    front->setReference(5);
    ds->setStencilFront(front);
    rs->setDepthStencilState(ds.get());
    SharePtr<ColorBlendState> blend = make<ColorBlendState>();
    SharePtr<ColorBlendAttachmentState> a = make<ColorBlendAttachmentState>();
    SharePtr<ColorBlendAttachmentState> b = make<ColorBlendAttachmentState>();
    a->setBlendEnable(true);
    a->setSrcColorBlendFactor(LTGBlendFactor::SRC_ALPHA);
    b->setColorWriteMask(3);
    blend->pushAttachment(a, false);
    blend->pushAttachment(b, false);
    blend->m_blendOpName = Name("u_op");
    rs->setColorBlendState(blend.get());

    // Render states are stored inside the document that holds them (a pass's).
    SharePtr<TestAsset> holder = make<TestAsset>();
    holder->setSecond(Variant(static_cast<Object*>(rs.get())));
    place(holder.get(), "states/a.scene", 1);
    persistent()->writeFile(Name("states/a.scene"), true);
    SharePtr<AssetManager> fresh(create<AssetManager>());
    fresh->setRootDir(m_root);
    SharePtr<Object> back(fresh->SyncLoad("states/a.scene"));
    auto* readHolder = dynamic_cast<TestAsset*>(back.get());
    ASSERT_NE(readHolder, nullptr);
    auto* read = dynamic_cast<RenderState*>(readHolder->getSecond().getObject());
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read, rs.get());
    ASSERT_NE(read->getViewportState(), nullptr);
    EXPECT_EQ(read->getViewportState()->getRect().width, 0.5f);
    EXPECT_EQ(read->getViewportState()->getValueType(), PV::PIXEL);
    EXPECT_EQ(read->getViewportState()->m_rectName.str(), "u_viewport");
    DepthStencilState* rds = read->getDepthStencilState();
    ASSERT_NE(rds, nullptr);
    EXPECT_TRUE(rds->getDepthTestEnable());
    EXPECT_EQ(rds->m_depthCompareOpName.str(), "u_cmp");
    ASSERT_NE(rds->getStencilFront(), nullptr);
    EXPECT_EQ(rds->getStencilFront()->getReference(), 5u);
    EXPECT_EQ(rds->getStencilFront()->getPassOp(), LTGStencilOp::REPLACE);
    ColorBlendState* rb = read->getColorBlendState();
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->m_blendOpName.str(), "u_op");
    PipelineColorBlend record = rb->record();
    ASSERT_EQ(record.attachments.size(), 2u) << "listed for the device as after the script calls";
    EXPECT_TRUE(record.attachments[0].blendEnable);
    EXPECT_EQ(record.attachments[0].srcColorBlendFactor, LTGBlendFactor::SRC_ALPHA);
    EXPECT_EQ(record.attachments[1].colorWriteMask, 3);

    // Loaded sub-states are wired to the loaded render state.
    EventLog log;
    log.listen(read);
    read->getViewportState()->setMinDepth(0.25f);
    EXPECT_EQ(log.senders.size(), 1u);
    log.forget(read);
    EXPECT_TRUE(read->getPixelSizeState(8, 8)->depthstencil->stencilFront);
}

}  // namespace
}  // namespace calv_testing
