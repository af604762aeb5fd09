// The part polygons in clip space: landmark order, box from the unscaled
// positions, and the policy factory.
#include "effect/Features/BigMouth/PartsPick/PartsPickPolicy.h"

#include <gtest/gtest.h>

#include <memory>

#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"

namespace VQE {
namespace {

// Landmark i at (10 i, 5 i + 3) pixels.
AIFaceInfoBase rampFace() {
    AIFaceInfoBase face{};
    for (int i = 0; i < 106; ++i) {
        face.points_array[i].x = 10.f * i;
        face.points_array[i].y = 5.f * i + 3.f;
    }
    return face;
}

TEST(PartsPickPolicyTest, MouthPolygonInClipSpace) {
    MouthPickPolicy mouth;
    mouth.init();
    const int w = 2000, h = 1000;
    mouth.apply(rampFace(), w, h);
    ASSERT_EQ(mouth.getVertexCount(), 13);
    const auto& pos = mouth.getPartsPointPos();
    const auto& uv = mouth.getPartsPointUV();
    ASSERT_EQ(pos.size(), 13u);
    // The fan starts at landmark 84 and ends at 96.
    EXPECT_FLOAT_EQ(pos.front().x, 2.f * 840.f / w - 1.f);
    EXPECT_FLOAT_EQ(pos.front().y, 2.f * 423.f / h - 1.f);
    EXPECT_FLOAT_EQ(pos.back().x, 2.f * 960.f / w - 1.f);
    EXPECT_FLOAT_EQ(uv.back().x, 960.f / w);
    EXPECT_FLOAT_EQ(uv.back().y, 483.f / h);
    EXPECT_EQ(mouth.getPartsVertexIndex(), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(mouth.getDrawMode(), 6);
    EXPECT_TRUE(mouth.needBlur());
    EXPECT_TRUE(mouth.isAlphaPick());

    const float* box = mouth.getPartsBoundBox();
    EXPECT_FLOAT_EQ(box[0], pos.front().x);
    EXPECT_FLOAT_EQ(box[1], pos.front().y);
    EXPECT_FLOAT_EQ(box[2], pos.back().x);
    EXPECT_FLOAT_EQ(box[3], pos.back().y);
    EXPECT_FLOAT_EQ(mouth.getFaceWidth(), box[2] - box[0]);
    EXPECT_FLOAT_EQ(mouth.getFaceHeight(), box[3] - box[1]);
    EXPECT_FLOAT_EQ(mouth.getPartsCenter().x, (box[0] + box[2]) / 2.f);
    EXPECT_FLOAT_EQ(mouth.getPartsCenter().y, (box[1] + box[3]) / 2.f);
}

TEST(PartsPickPolicyTest, NoseLandmarkOrderAndBox) {
    NosePickPolicy nose;
    nose.init();
    nose.apply(rampFace(), 1000, 1000);
    const int expected[7] = {80, 82, 47, 49, 51, 83, 81};
    ASSERT_EQ(nose.getPartsPointPos().size(), 7u);
    for (int k = 0; k < 7; ++k) EXPECT_FLOAT_EQ(nose.getPartsPointUV()[k].x, 10.f * expected[k] / 1000.f) << k;
    // Box over all seven: x from landmark 47 to 83.
    EXPECT_FLOAT_EQ(nose.getPartsBoundBox()[0], 2.f * 470.f / 1000.f - 1.f);
    EXPECT_FLOAT_EQ(nose.getPartsBoundBox()[2], 2.f * 830.f / 1000.f - 1.f);
}

TEST(PartsPickPolicyTest, FactoryByType) {
    MouthPickPolicy::registerPartsPickPolicy();
    NosePickPolicy::registerPartsPickPolicy();
    std::unique_ptr<PartsPickPolicy> mouth(PartsPickPolicyFactory::makePartsPickPolicy(2));
    std::unique_ptr<PartsPickPolicy> nose(PartsPickPolicyFactory::makePartsPickPolicy(1));
    EXPECT_TRUE(dynamic_cast<MouthPickPolicy*>(mouth.get()));
    EXPECT_TRUE(dynamic_cast<NosePickPolicy*>(nose.get()));
    for (int type : {0, 3, 4, 8}) EXPECT_EQ(PartsPickPolicyFactory::makePartsPickPolicy(type), nullptr) << type;
}

}  // namespace
}  // namespace VQE
