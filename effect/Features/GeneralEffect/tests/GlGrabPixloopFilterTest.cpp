// The pixel-loop filter end to end on a real engine: the frame read back, the
// mask letterboxed into the filter's viewport, the mesh and the mask texture
// published and removed again.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effect/Features/GeneralEffect/GrabPixloopFilter.h"
#include "effect/Features/GeneralEffect/RCResultAlgorithm.h"
#include "effect/base/AuxiliaryData.h"
#include "effect/base/RenderCache.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHeadSeg.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMatting.h"
#include "effect/effect_framework/algorithm/AlgorithmResultPetFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSkeleton.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "effect/effect_framework/protocol/tests/ProtocolTestSupport.h"
#include "render_core/core/CBundle.h"

using namespace VQE;

namespace {

std::map<std::string, std::string> meshParams(const std::string& grid = "16") {
    return {{"maskAlgorithm", "matting"}, {"attPos", "mesh"}, {"inputTexture", "in"}, {"resultTexture", "mask"},
            {"gridSize", grid},           {"flowX", "1"},     {"flowY", "0"}};
}

class GlGrabPixloopFilter : public chain_test::GlEngineTest {
protected:
    void SetUp() override {
        GlEngineTest::SetUp();
        if (IsSkipped()) return;
        m_filter = std::make_unique<GrabPixloopFilter>();
        prepare(*m_filter, "pixloop", 720, 1280);
        m_filter->setEffectInterface(&m_effect);
        m_filter->setParam(new vqe_protocol_param_st());
        m_filter->setTextureSize(720, 1280);
        m_filter->addTarget(&m_next, 0);
        m_filter->setImageAlgorithmRunner(
            [](int32_t, int32_t, const uint8_t*, int32_t, const VqeAlgorithmArrayExtParam&, VRC::CBundle&) {
                return 0;
            });
        m_frame = empty(8, 8);
        m_filter->setInputTexture(m_frame.get(), 0);
        // A 1280 x 720 landscape frame grabbed earlier.
        m_input = upload(chain_test::pattern(1280, 720), 1280, 720, "in");
        VRC::SharePtr<RCResultTexture> record(new RCResultTexture("in", vqe_rectf_t{0.f, 0.f, 1.f, 1.f}, 1.f, 1.f));
        record->setTexture(m_input.get(), VRC::PF_RGBA8);
        m_effect.cache.setRenderResult("in", VRC::SharePtr<RCResultBase>(record.get()));
    }
    void TearDown() override {
        m_filter.reset();
        m_next.setInputTexture(nullptr, 0);
        m_effect.cache.removeRenderResult("in");
        m_frame = nullptr;
        m_input = nullptr;
        GlEngineTest::TearDown();
    }
    void run(std::map<std::string, std::string> params) {
        m_filter->pushCommand(new GFCommandCPUAlgorithm(std::move(params), VqeAlgorithmArrayExtParam()));
        m_filter->processNewFrame(m_bundle, 0);
    }

    std::vector<std::string> m_journal;
    protocol_test::ProbeNode m_next{"next", &m_journal};
    protocol_test::FakeEffect m_effect;
    std::unique_ptr<GrabPixloopFilter> m_filter;
    VRC::SharePtr<VRC::Texture> m_frame;
    VRC::SharePtr<VRC::Texture> m_input;
    VRC::CBundle m_bundle;
};

TEST_F(GlGrabPixloopFilter, DefaultMaskIsLetterboxedAndPublished) {
    run(meshParams());
    const GrabCpuImage& mask = m_filter->maskImage();
    // 1280 x 720 into 720 x 1280: 405 rows padded by 437 above and below.
    ASSERT_EQ(mask.width, 720);
    ASSERT_EQ(mask.height, 1279);
    auto alphaAt = [&](int x, int y) { return mask.pixels[(static_cast<size_t>(y) * 720 + x) * 4 + 3]; };
    EXPECT_EQ(alphaAt(360, 436), 0);
    EXPECT_EQ(alphaAt(360, 437), 255);
    EXPECT_EQ(alphaAt(360, 841), 255);
    EXPECT_EQ(alphaAt(360, 842), 0);

    auto* mesh = dynamic_cast<RCResultPixloopVertex*>(m_effect.cache.getRenderResult("mesh").get());
    ASSERT_NE(mesh, nullptr);
    ASSERT_FALSE(mesh->m_indices.empty());
    // Every interior point lies in the content band.
    for (size_t i = 4; i < mesh->m_positions.size() / 3; ++i) {
        const float y = mesh->m_positions[3 * i + 1] * 1280.f;
        EXPECT_GE(y, 437.f - 1e-2f);
        EXPECT_LE(y, 842.f);
    }
    auto* maskRecord = dynamic_cast<RCResultTexture*>(m_effect.cache.getRenderResult("mask").get());
    ASSERT_NE(maskRecord, nullptr);
    VRC::SharePtr<VRC::Texture> texture = maskRecord->getTexturePtr();
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->getWidth(), 720u);
    EXPECT_EQ(texture->getHeight(), 1279u);
    EXPECT_EQ(read(texture.get()), mask.pixels);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The same record is reused by the next command.
    run(meshParams());
    EXPECT_EQ(m_effect.cache.getRenderResult("mesh").get(), mesh);

    m_filter.reset();
    for (const char* name : {"mesh", "mask", "in"}) EXPECT_FALSE(m_effect.cache.getRenderResult(name)) << name;
}

TEST_F(GlGrabPixloopFilter, MattingMaskShapesTheMesh) {
    auto matting = std::make_unique<algorithm_result_matting_st>();
    matting->mask_width = 64;
    matting->mask_height = 36;
    // The left half of the frame is the person.
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 32; ++x) matting->mask[y * 64 + x] = 255;
    m_bundle.SetHandle("matting", matting.get());
    run(meshParams());
    auto* mesh = dynamic_cast<RCResultPixloopVertex*>(m_effect.cache.getRenderResult("mesh").get());
    ASSERT_NE(mesh, nullptr);
    size_t interior = 0;
    for (size_t i = 4; i < mesh->m_positions.size() / 3; ++i) {
        if (mesh->m_flow[2 * i] == 0.f) continue;  // boundary points
        ++interior;
        EXPECT_LT(mesh->m_positions[3 * i], 0.5f);
    }
    EXPECT_GT(interior, 10u);
    m_bundle.SetHandle("matting", nullptr);
}

TEST_F(GlGrabPixloopFilter, TheAppBridgeResultIsNotReadAsAMattingMask) {
    auto meshWith = [&](void* handle, const char* tag) {
        if (tag)
            m_bundle.SetHandle("matting", handle, tag);
        else
            m_bundle.SetHandle("matting", handle);
        run(meshParams());
        auto* mesh = dynamic_cast<RCResultPixloopVertex*>(m_effect.cache.getRenderResult("mesh").get());
        return mesh ? mesh->m_positions : std::vector<float>();
    };
    const std::vector<float> without = meshWith(nullptr, nullptr);
    // Far smaller than a mask record: read as one, its mask would run past it.
    VQE::BridgeMattingResult bridge;
    EXPECT_EQ(meshWith(&bridge, VQE::BridgeMattingResult::kTypeTag), without);
    m_bundle.SetHandle("matting", nullptr);
}

TEST_F(GlGrabPixloopFilter, IncompleteCommandsPublishNothing) {
    auto missing = meshParams();
    missing.erase("flowX");
    run(missing);
    run(meshParams("0"));
    run(meshParams("big"));
    EXPECT_FALSE(m_effect.cache.getRenderResult("mesh"));
    EXPECT_FALSE(m_effect.cache.getRenderResult("mask"));
}

}  // namespace
