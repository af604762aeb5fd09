// The chain on a real context: a pattern through "pass-through" and "tint",
// the switch table, render-target names, render-cache hand-over, the
// image-process filters' programs, uniforms and two-input waiting, and the
// command builder.

#include "effect/Features/Base/VQEImageProcessFilterV2.h"
#include "effect/base/RCResultTexture.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "effect/effect_framework/protocol/tests/ProtocolTestSupport.h"
#include "render_core/core/Command.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/util/message/MessageCenter.h"

using chain_test::GlEngineTest;
using chain_test::pattern;
using chain_test::TintFilter;
using chain_test::tinted;

namespace {

constexpr unsigned W = 16;
constexpr unsigned H = 8;
const VRC::Vec4 kTint(0.5f, 1.0f, 0.25f, 1.0f);

using GlChain = GlEngineTest;

TEST_F(GlChain, PatternThroughPassThroughAndTint) {
    const auto src = pattern(W, H);
    auto input = upload(src, W, H);
    VQE::VQEImageProcessFilter pass;
    TintFilter tint(kTint);
    prepare(pass, "pass-through", W, H);
    prepare(tint, "tint", W, H);
    pass.addTarget(&tint, 0);
    pass.setInputTexture(input.get(), 0);
    VRC::CBundle bundle;
    pass.processNewFrame(bundle, 0);
    ASSERT_NE(pass.getOutputTexture(), nullptr);
    ASSERT_NE(tint.getOutputTexture(), nullptr);
    EXPECT_EQ(tint.getMainInputTexture(), pass.getOutputTexture());
    expectImage(read(pass.getOutputTexture()), src, W, H, 1, "chain_pass");
    expectImage(read(tint.getOutputTexture()), tinted(src, kTint), W, H, 2, "chain_tint");

    // Targets are named after the node and the texture size.
    EXPECT_NE(m_engine->getRenderTarget("pass-through_16_8"), nullptr);
    EXPECT_NE(m_engine->getRenderTarget("tint_16_8"), nullptr);
    // A new size renames the target on the next draw.
    pass.setViewport(VRC::Viewport(0, 0, 8, 4));
    pass.processNewFrame(bundle, 0);
    EXPECT_EQ(m_engine->getRenderTarget("pass-through_16_8"), nullptr);
    EXPECT_NE(m_engine->getRenderTarget("pass-through_8_4"), nullptr);
    EXPECT_EQ(pass.getOutputTexture()->getWidth(), 8u);
    CALV_EXPECT_NO_GL_ERROR();
}

// What a tint node sends on in each state, seen in the next node's output.
struct SwitchCase {
    const char* name;
    bool enable;
    bool exclusive;
    bool missingInput;
    int expect;  // 0: tinted, 1: pattern passed through, 2: next node not run
};

class GlChainSwitch : public GlEngineTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(GlChainSwitch, TableOfStates) {
    const SwitchCase c = GetParam();
    const auto src = pattern(W, H);
    auto input = upload(src, W, H);
    TintFilter tint(kTint);
    VQE::VQEImageProcessFilter next;
    prepare(tint, "tint", W, H);
    prepare(next, "next", W, H);
    tint.addTarget(&next, 0);
    tint.setInputTexture(input.get(), 0);
    tint.getParam()->enable = c.enable;
    if (c.exclusive) tint.setExclusive(VQE::EXCLUSIVE_ALL_PARAM, true);
    if (c.missingInput) tint.insertRequiresInputsIndex(2);
    VRC::CBundle bundle;
    tint.processNewFrame(bundle, 0);
    if (c.expect == 2) {
        EXPECT_EQ(next.getOutputTexture(), nullptr);  // never drew
        EXPECT_EQ(tint.getOutputTexture(), nullptr);
        return;
    }
    ASSERT_NE(next.getOutputTexture(), nullptr);
    expectImage(read(next.getOutputTexture()), c.expect == 0 ? tinted(src, kTint) : src, W, H, 2,
                std::string("switch_") + c.name);
    if (c.expect == 1) EXPECT_EQ(next.getMainInputTexture(), input.get());
}

INSTANTIATE_TEST_SUITE_P(GlChain, GlChainSwitch,
                         ::testing::Values(SwitchCase{"Enabled", true, false, false, 0},
                                           SwitchCase{"Disabled", false, false, false, 1},
                                           SwitchCase{"Exclusive", true, true, false, 1},
                                           SwitchCase{"MissingInput", true, false, true, 2}),
                         [](const ::testing::TestParamInfo<SwitchCase>& i) { return std::string(i.param.name); });

TEST_F(GlChain, ScaledViewportDrawsIntoPartOfFullSizeTexture) {
    const auto src = pattern(W, H);
    auto input = upload(src, W, H);
    TintFilter tint(kTint);
    tint.getParam()->viewportScale.x = 0.25f;
    tint.getParam()->viewportScale.width = 0.5f;
    prepare(tint, "tint", W, H);
    tint.setInputTexture(input.get(), 0);
    VRC::CBundle bundle;
    tint.processNewFrame(bundle, 0);
    ASSERT_NE(tint.getOutputTexture(), nullptr);
    EXPECT_EQ(tint.getOutputTexture()->getWidth(), W);
    EXPECT_EQ(tint.getViewport(), VRC::Viewport(4, 0, 8, H));
    const auto out = read(tint.getOutputTexture());
    // Columns 0..3 and 12..15 stay cleared; the middle holds the whole input squeezed.
    for (unsigned y = 0; y < H; ++y) {
        EXPECT_EQ(out[(y * W + 0) * 4 + 3], 0);
        EXPECT_EQ(out[(y * W + 15) * 4 + 3], 0);
        EXPECT_EQ(out[(y * W + 8) * 4 + 3], 255);
    }
}

TEST_F(GlChain, PublishedResultIsReadByAnotherNode) {
    protocol_test::FakeEffect effect;
    const auto src = pattern(W, H);
    auto input = upload(src, W, H);
    TintFilter producer(kTint);
    prepare(producer, "producer", W, H);
    producer.setEffectInterface(&effect);
    producer.setCacheTargetKey("tinted_frame");
    producer.setInputTexture(input.get(), 0);
    VRC::CBundle bundle;
    producer.processNewFrame(bundle, 0);
    ASSERT_TRUE(effect.cache.hasRenderCache("tinted_frame"));
    EXPECT_EQ(effect.cache.getRenderCacheTexture("tinted_frame").get(), producer.getOutputTexture());
    EXPECT_EQ(producer.getReuseForbidLevel() & 1, 1);

    // The reader takes the result as its input 1 and draws it.
    class SecondInput : public VQE::VQEImageProcessFilter {
    public:
        SecondInput() {
            m_fragmentShader =
                "precision highp float;\nvarying vec2 textureCoordinate;\nuniform sampler2D inputImageTexture1;\n"
                "uniform sampler2D inputImageTexture2;\n"
                "void main() { gl_FragColor = texture2D(inputImageTexture2, textureCoordinate); }\n";
        }
        bool draw(VRC::CBundle& b) override {
            if (!validDraw()) return false;
            updateSampler("inputImageTexture2", getInputTextureFromMap(1), m_second);
            return VQE::VQEImageProcessFilter::draw(b);
        }
        bool m_second = false;
    } reader;
    prepare(reader, "reader", W, H);
    reader.setEffectInterface(&effect);
    reader.setInputRenderCache("tinted_frame", 1);
    reader.insertRequiresInputsIndex(1);
    reader.setInputTexture(input.get(), 0);
    reader.processNewFrame(bundle, 0);
    ASSERT_NE(reader.getOutputTexture(), nullptr);
    expectImage(read(reader.getOutputTexture()), tinted(src, kTint), W, H, 2, "cache_reader");
}

TEST_F(GlChain, ProgramsAreSharedPerClassAndTag) {
    VQE::VQEImageProcessFilter a, b, c;
    prepare(a, "same", W, H);
    prepare(b, "same", W, H);
    prepare(c, "other", W, H);
    a.initialize();
    b.initialize();
    c.initialize();
    ASSERT_TRUE(a.isInitialized() && b.isInitialized() && c.isInitialized());
    EXPECT_EQ(a.getRenderState()->m_program.get(), b.getRenderState()->m_program.get());
    EXPECT_NE(a.getRenderState()->m_program.get(), c.getRenderState()->m_program.get());
    EXPECT_NE(m_engine->getProgramManager()->getProgram("VQEImageProcessFilter: same"), nullptr);
    EXPECT_NE(m_engine->getProgramManager()->getProgram("VQEImageProcessFilter: other"), nullptr);
}

TEST_F(GlChain, UniformsBeforeAndAfterInitialisation) {
    VQE::VQEImageProcessFilter f;
    prepare(f, "uniforms", W, H);
    f.setFloat(1.5f, "uValue");  // no render state yet: nothing
    EXPECT_EQ(f.getRenderState(), nullptr);
    VQE::VQEImageProcessFilter noEngine;
    noEngine.initialize();
    EXPECT_FALSE(noEngine.isInitialized());
    f.initialize();
    ASSERT_NE(f.getRenderState(), nullptr);
    EXPECT_EQ(f.getRenderState()->getShaderUniform("uValue"), nullptr);
    f.setFloat(2.5f, "uValue");
    VRC::ShaderUniform* u = f.getRenderState()->getShaderUniform("uValue");
    ASSERT_NE(u, nullptr);
    f.setFloat(3.5f, "uValue");
    EXPECT_EQ(f.getRenderState()->getShaderUniform("uValue"), u);  // updated in place
    const int values[3] = {1, 2, 3};
    f.setIntegerArray(values, 3, "uArray");
    EXPECT_NE(f.getRenderState()->getShaderUniform("uArray"), nullptr);
}

// Draws input 0 + input 1 per channel.
class SumFilter : public VQE::VQEImageProcessTwoInputFilter {
public:
    SumFilter() {
        m_fragmentShader =
            "precision highp float;\nvarying vec2 textureCoordinate;\nuniform sampler2D inputImageTexture1;\n"
            "uniform sampler2D inputImageTexture2;\n"
            "void main() { gl_FragColor = texture2D(inputImageTexture1, textureCoordinate) * 0.5 +\n"
            "                            texture2D(inputImageTexture2, textureCoordinate) * 0.5; }\n";
    }
    bool draw(VRC::CBundle& b) override {
        ++draws;
        return VQE::VQEImageProcessTwoInputFilter::draw(b);
    }
    int draws = 0;
};

TEST_F(GlChain, TwoInputFilterDrawsOnceBothInputsArrived) {
    const auto a = pattern(W, H);
    std::vector<unsigned char> b(W * H * 4, 100);
    auto ta = upload(a, W, H), tb = upload(b, W, H);
    SumFilter sum;
    prepare(sum, "sum", W, H);
    VRC::CBundle bundle;
    sum.setInputTexture(tb.get(), 1);
    sum.processNewFrame(bundle, 1);
    EXPECT_EQ(sum.draws, 0);
    sum.setInputTexture(ta.get(), 0);
    sum.processNewFrame(bundle, 0);
    EXPECT_EQ(sum.draws, 1);
    sum.processNewFrame(bundle, 0);  // the next frame needs both again
    EXPECT_EQ(sum.draws, 1);
    std::vector<unsigned char> expected(a.size());
    for (size_t i = 0; i < a.size(); ++i) expected[i] = static_cast<unsigned char>(std::lround((a[i] + b[i]) * 0.5));
    expectImage(read(sum.getOutputTexture()), expected, W, H, 2, "two_input");
}

class CommandBuilder : public VQE::VQEImageProcessFilterV2 {
public:
    void initialize() override {}
};

TEST_F(GlChain, CommandBuilderMakesAndReusesTargetTexture) {
    CommandBuilder builder;
    prepare(builder, "builder", W, H);
    auto quad = m_engine->getVertexIndexSourceManager()->createVertexIndexSource(
        VQE::VQEImageProcessFilter::vertexList(), VQE::VQEImageProcessFilter::indexList(),
        VQE::VQEImageProcessFilter::uvList(), {}, {});
    VRC::SharePtr<VRC::Texture> target;
    std::unique_ptr<VRC::RenderCommand> first(builder.createRenderCmd(
        VRC::Viewport(0, 0, 8, 4), "pass1", target, quad.get(), VQE::VQEImageProcessFilter::kDefaultVertexShader,
        VQE::VQEImageProcessFilter::kDefaultFragmentShader));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->getName(), "pass1_texture");
    EXPECT_EQ(target->getWidth(), 8u);
    VRC::Texture* made = target.get();
    std::unique_ptr<VRC::RenderCommand> second(builder.createRenderCmd(
        VRC::Viewport(0, 0, 8, 4), "pass1", target, quad.get(), VQE::VQEImageProcessFilter::kDefaultVertexShader,
        VQE::VQEImageProcessFilter::kDefaultFragmentShader));
    EXPECT_EQ(target.get(), made);
    EXPECT_EQ(first->m_renderState->m_program.get(), second->m_renderState->m_program.get());

    // Drawing the command copies a source into the target.
    const auto src = pattern(8, 4);
    auto input = upload(src, 8, 4);
    VQE::VQEImageProcessFilterV2::addSampler(first.get(), "inputImageTexture1", input.get());
    VQE::VQEImageProcessFilterV2::addSampler(first.get(), "inputImageTexture1", input.get());
    EXPECT_EQ(first->m_renderState->textureStates().size(), 1u);
    m_engine->pushCommand(first.get(), VRC::RenderCommandQueue::RT_OPAQUE);
    m_engine->render();
    expectImage(read(target.get()), src, 8, 4, 1, "builder");
}

}  // namespace

namespace {

// Keeps what is posted; reads the full debug image behind a capture's text.
class RecordingSender : public VRC::MessageSender {
public:
    struct Post {
        int id;
        long first;
        long second;
        std::vector<unsigned char> image;
    };
    static std::vector<Post>& posts() {
        static std::vector<Post> p;
        return p;
    }
    bool postMsg(int msgId, long first, long second, const char* text) override {
        Post p{msgId, first, second, {}};
        if (msgId == VRC::MSG_ID_DEBUG_IMAGE && text)
            p.image.assign(reinterpret_cast<const unsigned char*>(text),
                           reinterpret_cast<const unsigned char*>(text) + VRC::DebugImage::kByteCount);
        posts().push_back(std::move(p));
        return true;
    }
};

TEST_F(GlChain, CaptureIsPostedOnceAsAnOwnedFullImage) {
    RecordingSender::posts().clear();
    VRC::MessageCenter::setSender(new RecordingSender());
    const auto src = pattern(W, H);
    auto input = upload(src, W, H);
    TintFilter tint(kTint);
    prepare(tint, "capture", W, H);
    tint.setInputTexture(input.get(), 0);
    tint.setCaptureFlag(2);
    VRC::CBundle bundle;
    tint.processNewFrame(bundle, 0);
    tint.processNewFrame(bundle, 0);
    VRC::MessageCenter::releaseSender();
    EXPECT_EQ(tint.getCaptureFlag(), -1);
    std::vector<RecordingSender::Post> captures;
    for (auto& p : RecordingSender::posts())
        if (p.id == VRC::MSG_ID_DEBUG_IMAGE) captures.push_back(p);  // other ids: memory accounting
    ASSERT_EQ(captures.size(), 1u);
    const auto& post = captures[0];
    EXPECT_EQ(post.id, 37);
    EXPECT_EQ(post.first, 3);
    EXPECT_EQ(post.second, 0);
    const auto expected = tinted(src, kTint);
    ASSERT_EQ(tint.getCaptureBuffer().size(), expected.size());
    expectImage(tint.getCaptureBuffer(), expected, W, H, 2, "capture_buffer");
    // The posted image holds the capture's rows at the message's own stride.
    for (unsigned y = 0; y < H; ++y)
        for (unsigned x = 0; x < W * 4; ++x)
            EXPECT_NEAR(post.image[y * VRC::DebugImage::kStride + x], expected[y * W * 4 + x], 2);
    EXPECT_EQ(post.image[W * 4], 0);  // beyond the capture: zero
}

}  // namespace
