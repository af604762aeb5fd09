#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/Features/GeneralEffect/PutAlgorithmFilter.h"
#include "effect/Features/GeneralEffect/RCResultAlgorithm.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "effect/effect_framework/protocol/tests/ProtocolTestSupport.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Texture.h"

using namespace VQE;

namespace {

class PutAlgorithm : public ::testing::Test {
protected:
    void SetUp() override {
        m_filter.setEffectInterface(&m_effect);
        m_param = new vqe_protocol_param_st();
        m_filter.setParam(m_param);
        m_filter.addTarget(&m_first, 0);
        m_filter.addTarget(&m_second, 1);
        m_input = new VRC::Texture("frame");
        m_filter.setInputTexture(m_input.get(), 0);
    }

    RCResultFacePoints* storeFace(const std::string& name, int faces) {
        algorithm_result_face_st face;
        face.face_info.face_count = faces;
        auto* record = new RCResultFacePoints(name, 0, 0);
        record->setData(&face);
        m_effect.cache.setRenderResult(name, VRC::SharePtr<RCResultBase>(record));
        return record;
    }

    void put(const std::string& name, GFCommandAlgorithmType algorithm) {
        m_filter.pushCommand(new GFCommandPutAlgorithm(name, algorithm, 0, 0));
    }

    std::vector<std::string> m_journal;
    protocol_test::ProbeNode m_first{"first", &m_journal};
    protocol_test::ProbeNode m_second{"second", &m_journal};
    protocol_test::FakeEffect m_effect;
    vqe_protocol_param_st* m_param = nullptr;
    VRC::SharePtr<VRC::Texture> m_input;
    PutAlgorithmFilter m_filter;
};

TEST_F(PutAlgorithm, WritesSnapshotsOfTheMatchingClassOnly) {
    RCResultFacePoints* older = storeFace("faceA", 1);
    RCResultFacePoints* newer = storeFace("faceB", 2);
    put("faceA", GF_ALGORITHM_HAND);  // a face record is no hand snapshot
    put("faceA", GF_ALGORITHM_FACE);
    put("faceB", GF_ALGORITHM_FACE);  // the later write wins
    put("missing", GF_ALGORITHM_FACE);
    m_filter.pushCommand(new GFCommandRemove("faceA"));  // other kinds are dropped
    VRC::CBundle bundle;
    m_filter.processNewFrame(bundle, 0);
    EXPECT_EQ(m_filter.pendingCommandCount(), 0u);
    EXPECT_FALSE(bundle.ContainsKey("handdetect"));
    EXPECT_EQ(bundle.GetHandle("facedetect"), newer->getData());
    EXPECT_NE(older->getData(), newer->getData());
    EXPECT_TRUE(m_effect.cache.hasRenderCache("faceA"));
}

TEST_F(PutAlgorithm, DisabledFilterKeepsItsQueueAndPassesItsInput) {
    storeFace("face", 1);
    put("face", GF_ALGORITHM_FACE);
    m_param->enable = false;
    VRC::CBundle bundle;
    m_filter.processNewFrame(bundle, 0);
    EXPECT_EQ(m_filter.pendingCommandCount(), 1u);
    EXPECT_FALSE(bundle.ContainsKey("facedetect"));
    const std::vector<std::string> expected = {"first input 0 frame", "second input 1 frame", "first process 0",
                                               "second process 1"};
    EXPECT_EQ(m_journal, expected);

    m_param->enable = true;
    m_filter.processNewFrame(bundle, 0);
    EXPECT_EQ(m_filter.pendingCommandCount(), 0u);
    EXPECT_TRUE(bundle.ContainsKey("facedetect"));
}

TEST_F(PutAlgorithm, WithoutACacheTheCommandsWait) {
    PutAlgorithmFilter lonely;
    lonely.setParam(new vqe_protocol_param_st());
    lonely.pushCommand(new GFCommandPutAlgorithm("face", GF_ALGORITHM_FACE, 0, 0));
    VRC::CBundle bundle;
    lonely.processNewFrame(bundle, 0);
    EXPECT_EQ(lonely.pendingCommandCount(), 1u);
}

TEST(RCResultSnapshot, CopiesAreOwnedAndDetached) {
    algorithm_result_face_st face;
    face.face_info.face_count = 1;
    uint8_t pixels[4] = {};
    face.image_data = pixels;
    RCResultFacePoints facePoints("f", 3, 4);
    facePoints.setData(&face);
    ASSERT_NE(facePoints.getData(), nullptr);
    EXPECT_EQ(facePoints.getData()->image_data, nullptr);
    EXPECT_EQ(facePoints.getParam1(), 3);
    facePoints.setData(nullptr);
    EXPECT_EQ(facePoints.getData(), nullptr);

    RCResultHandPoints hands("h", 0, 0);
    {
        algorithm_result_hand_st source;
        source.hand_count = 1;
        uint8_t* seg = source.resizeSegment(0, 2, 2);
        ASSERT_NE(seg, nullptr);
        seg[3] = 200;
        hands.setData(&source);
    }  // the source and its masks are gone
    ASSERT_NE(hands.getData(), nullptr);
    ASSERT_NE(hands.getData()->hands[0].segment_data, nullptr);
    EXPECT_EQ(hands.getData()->hands[0].segment_data[3], 200);
    hands.freeMem();
    EXPECT_EQ(hands.getData(), nullptr);
}

}  // namespace
