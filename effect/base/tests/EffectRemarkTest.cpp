#include <gtest/gtest.h>

#include <tuple>

#include "effect/base/EffectRemark.h"

using VQE::computeRemark;
using VQE::InputSizeFacts;
using VQE::vqe_effect_remark_st;

namespace {
VqeRequirement bits(std::initializer_list<int> algorithms, std::initializer_list<int> flags = {}) {
    VqeRequirement r;
    for (int b : algorithms) r.setAlgorithm(b);
    for (int f : flags) r.setParam(f);
    return r;
}
vqe_effect_remark_st remarkWith(std::initializer_list<int> bytes) {
    vqe_effect_remark_st r{};
    for (int b : bytes) r.bytes[b] = 1;
    return r;
}
}  // namespace

// (requirement, byte that must be set): one case per source kind and the combined bytes.
class RemarkByteTable : public ::testing::TestWithParam<std::tuple<int, int, bool>> {};

TEST_P(RemarkByteTable, SourceSetsItsByteAndNoOther) {
    const int index = std::get<0>(GetParam());
    const int byte = std::get<1>(GetParam());
    const bool isFlag = std::get<2>(GetParam());
    const VqeRequirement r = isFlag ? bits({}, {index}) : bits({index});
    const vqe_effect_remark_st remark = computeRemark(r);
    for (int b = 0; b < 104; ++b) {
        const bool expectSet = b == byte || (index == 65 && !isFlag && (b == 72 || b == 73)) ||
                               (index == 4 && isFlag && (b == 67 || b == 86));
        EXPECT_EQ(remark.bytes[b] != 0, expectSet) << "byte " << b;
    }
}

INSTANTIATE_TEST_SUITE_P(Remark, RemarkByteTable,
                         ::testing::Values(std::make_tuple(0, 4, false), std::make_tuple(17, 8, false),
                                           std::make_tuple(7, 11, false), std::make_tuple(28, 12, true),
                                           std::make_tuple(38, 21, true), std::make_tuple(40, 21, true),
                                           std::make_tuple(37, 22, true), std::make_tuple(65, 72, false),
                                           std::make_tuple(4, 67, true), std::make_tuple(22, 86, true),
                                           std::make_tuple(83, 92, false), std::make_tuple(90, 102, false),
                                           std::make_tuple(16, 27, false), std::make_tuple(47, 44, false)));

TEST(Remark, RequestedSizeInFirstFourBytes) {
    VqeRequirement r;
    r.blitWidth = 0x12345;  // only the low 16 bits are kept
    r.blitHeight = 640;
    const vqe_effect_remark_st remark = computeRemark(r);
    EXPECT_EQ(VQE::remarkRequestedWidth(remark), 0x2345);
    EXPECT_EQ(VQE::remarkRequestedHeight(remark), 640);
    EXPECT_EQ(remark.bytes[4], 0);
}

TEST(Remark, EmptyRequirementGivesZeroRecord) {
    const vqe_effect_remark_st remark = computeRemark(VqeRequirement());
    for (uint8_t b : remark.bytes) EXPECT_EQ(b, 0);
}

// Rule priorities of the algorithm input size: the first matching rule decides.
struct PriorityCase {
    std::vector<int> bytes;
    int width;
    int height;
};
class InputSizePriority : public ::testing::TestWithParam<PriorityCase> {};

TEST_P(InputSizePriority, FirstMatchingRuleWins) {
    vqe_effect_remark_st remark{};
    for (int b : GetParam().bytes) remark.bytes[b] = 1;
    InputSizeFacts facts;  // no display: no widening
    const AlgorithmPreProcessConfig c = VQE::computeAlgorithmInputSize(remark, facts);
    EXPECT_EQ(c.width, GetParam().width);
    EXPECT_EQ(c.height, GetParam().height);
    EXPECT_TRUE(c.applied);
}

INSTANTIATE_TEST_SUITE_P(
    Remark, InputSizePriority,
    ::testing::Values(PriorityCase{{}, 128, 224}, PriorityCase{{102}, 720, 1280},
                      PriorityCase{{39, 64}, 720, 1280},      // GENDER_GAN before FACE_240
                      PriorityCase{{11, 59}, 720, 1280},      // 720x1280 (59) before CAT_FACE
                      PriorityCase{{7, 13}, 480, 640},        // SLAM before HAND
                      PriorityCase{{53}, 360, 640},           // TRACKING_AR without ObjectTrack
                      PriorityCase{{13, 27}, 360, 640},       // HAND before TARSEL
                      PriorityCase{{23, 41}, 128, 224},       // BASE (41) before HUMAN_3D_FACE
                      PriorityCase{{23}, 180, 320}, PriorityCase{{75}, 324, 576},
                      PriorityCase{{82, 25}, 240, 427},       // SKY_SEG_NEVRA before BUILDINGSEG
                      PriorityCase{{72}, 360, 640}, PriorityCase{{46}, 128, 128}));

TEST(InputSize, WidensToDisplayAspect) {
    InputSizeFacts facts;
    facts.displayWidth = 1280;
    facts.displayHeight = 720;
    const AlgorithmPreProcessConfig c = VQE::computeAlgorithmInputSize(remarkWith({12}), facts);
    EXPECT_EQ(c.width, 1137);  // 1280/720 * 640, truncated
    EXPECT_EQ(c.height, 640);

    facts.displayWidth = 720;
    facts.displayHeight = 1600;  // taller display: the height grows
    const AlgorithmPreProcessConfig t = VQE::computeAlgorithmInputSize(remarkWith({12}), facts);
    EXPECT_EQ(t.width, 360);
    EXPECT_EQ(t.height, 800);
}

TEST(InputSize, ZeroSizesAreNotWidened) {
    EXPECT_EQ(VQE::widenToDisplay(VQE::PreProcess::make(360, 640), 0, 720).width, 360);
    EXPECT_EQ(VQE::widenToDisplay(VQE::PreProcess::make(0, 640), 1280, 720).width, 0);
    EXPECT_EQ(VQE::widenToDisplay(VQE::PreProcess::make(360, 0), 1280, 720).height, 0);
}

TEST(InputSize, GraphThenRequestedThenExternalThenHorizontal) {
    vqe_effect_remark_st remark = computeRemark([] {
        VqeRequirement r;
        r.blitWidth = 200;
        r.blitHeight = 300;
        return r;
    }());
    InputSizeFacts facts;
    EXPECT_EQ(VQE::computeAlgorithmInputSize(remark, facts).width, 200);  // requested size
    facts.graphConfig = VQE::PreProcess::make(100, 150);
    EXPECT_EQ(VQE::computeAlgorithmInputSize(remark, facts).width, 100);  // graph wins over requested
    facts.external = VQE::PreProcess::make(400, 500);
    AlgorithmPreProcessConfig c = VQE::computeAlgorithmInputSize(remark, facts);
    EXPECT_EQ(c.width, 400);  // larger external area
    EXPECT_EQ(c.height, 500);
    facts.horizontalRefact = true;
    facts.displayWidth = 1000;
    facts.displayHeight = 500;
    c = VQE::computeAlgorithmInputSize(remark, facts);
    EXPECT_EQ(c.width, 800);  // swapped to 500x400, then widened to 2:1
    EXPECT_EQ(c.height, 400);
}

TEST(InputSize, SlamGraphWidensSlamSize) {
    InputSizeFacts facts;
    facts.graphWantsSlam = true;
    facts.displayWidth = 1280;
    facts.displayHeight = 720;
    const AlgorithmPreProcessConfig c = VQE::computeAlgorithmInputSize(remarkWith({}), facts);
    EXPECT_EQ(c.width, 1137);
    EXPECT_EQ(c.height, 640);
}

TEST(EffectPaths, StickerIdentifier) {
    const std::string id(32, 'a');
    EXPECT_EQ(VQE::getStickerMD5("/p/" + id), id);
    EXPECT_EQ(VQE::getStickerMD5("/p/" + id + "/"), id);
    EXPECT_EQ(VQE::getStickerMD5("/pp/" + std::string(31, 'a')), "fake_md5");
    EXPECT_EQ(VQE::getStickerMD5("short"), "fake_md5");
    EXPECT_EQ(VQE::getStickerMD5(id + "b"), "fake_md5");
}

TEST(EffectPaths, ComposerIdentifier) {
    EXPECT_EQ(VQE::getMD5fromComposerPath("plainid"), "plainid");
    EXPECT_EQ(VQE::getMD5fromComposerPath("/a/b/id;tag1;tag2"), "id;tag1;tag2");
    EXPECT_EQ(VQE::getMD5fromComposerPath("/a/b/id/;tag"), "id/;tag");
    EXPECT_EQ(VQE::getMD5fromComposerPath("/a/b/id"), "id");
}

TEST(EffectPaths, CheckEffectPath) {
    std::string a = "/x/y", b = "/x/y/", c;
    VQE::checkEffectPath(a);
    VQE::checkEffectPath(b);
    VQE::checkEffectPath(c);
    EXPECT_EQ(a, "/x/y/");
    EXPECT_EQ(b, "/x/y/");
    EXPECT_EQ(c, "");
}

TEST(FaceIOU, OverlapAndDisjointBoxes) {
    // Unit boxes shifted: overlap 0.75 of width -> IoU 0.75/1.25 = 0.6.
    EXPECT_NEAR(VQE::getFaceIOU(0, 1, 0, 1, 0.25f, 1.25f, 0, 1), 0.6f, 1e-5f);
    // Boxes apart on both axes: two negative extents must not count as overlap.
    EXPECT_EQ(VQE::getFaceIOU(0, 1, 0, 1, 2, 3, 2, 3), 0.0f);
    EXPECT_EQ(VQE::getFaceIOU(0, 1, 0, 1, 1, 2, 0, 1), 0.0f);
}
