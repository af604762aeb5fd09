#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "vision/modules/ar_scan/src/DBoW3/DescManip.h"
#include "vision/modules/ar_scan/src/DBoW3/Vocabulary.h"
#include "vision/modules/ar_scan/testing/ArScanWriters.h"
#include "vision/modules/ar_scan/tests/ArScanTestUtil.h"

namespace vorpa {
namespace {

using DBoW3::DescManip;
using DBoW3::Vocabulary;
using arscan_testing::BinaryDescriptor;
using arscan_test::ExpectSameTree;
using arscan_test::RandomDescriptors;
using arscan_test::Rows;

TEST(ArScanTraining, FewerThanKDescriptorsGiveOneLeafEachUnderTheRoot) {
    Vocabulary voc(10, 4, 0, 0);
    voc.create(std::vector<cv::Mat>{RandomDescriptors(3, 1)});
    ASSERT_EQ(voc.getNodes().size(), 4u);
    EXPECT_EQ(voc.getNodes()[0].children, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(voc.size(), 3u);
    for (uint32_t w = 0; w < 3; ++w) {
        EXPECT_EQ(voc.getWordNode(w), w + 1);
        EXPECT_EQ(voc.getNodes()[w + 1].parent, 0u);
        // Each leaf holds its own descriptor, so it finds itself.
        EXPECT_EQ(voc.transform(RandomDescriptors(3, 1).row(int(w))), w);
    }
}

TEST(ArScanTraining, TwelveIdenticalDescriptorsMakeOneNodePerLevelAndOneWord) {
    std::vector<cv::Mat> same(12, BinaryDescriptor(32, 0x5A));
    Vocabulary voc(10, 4, 0, 0);
    voc.create(std::vector<std::vector<cv::Mat>>{same});
    ASSERT_EQ(voc.getNodes().size(), 5u);
    for (uint32_t level = 1; level <= 4; ++level) {
        EXPECT_EQ(voc.getNodes()[level].parent, level - 1);
        EXPECT_TRUE(arscan_test::SameBytes(voc.getNodes()[level].descriptor, same[0]));
    }
    ASSERT_EQ(voc.size(), 1u);
    EXPECT_EQ(voc.getWordNode(0), 4u);
}

TEST(ArScanTraining, BinaryCentreIsTheBitMajorityRoundedUp) {
    cv::Mat centre;
    DescManip::meanValue({BinaryDescriptor(1, 0xF0), BinaryDescriptor(1, 0xCC), BinaryDescriptor(1, 0x00)}, centre);
    ASSERT_EQ(centre.cols, 1);
    EXPECT_EQ(centre.at<uint8_t>(0, 0), 0xC0);
    // Two of four is a majority (N/2 rounded up).
    DescManip::meanValue({BinaryDescriptor(1, 0x01), BinaryDescriptor(1, 0x01), BinaryDescriptor(1, 0x00),
                          BinaryDescriptor(1, 0x00)},
                         centre);
    EXPECT_EQ(centre.at<uint8_t>(0, 0), 0x01);
    // One descriptor is copied; none leaves the centre alone.
    DescManip::meanValue({BinaryDescriptor(4, 0x37)}, centre);
    EXPECT_TRUE(arscan_test::SameBytes(centre, BinaryDescriptor(4, 0x37)));
    DescManip::meanValue({}, centre);
    EXPECT_TRUE(arscan_test::SameBytes(centre, BinaryDescriptor(4, 0x37)));
}

TEST(ArScanTraining, FloatCentreIsTheElementWiseMean) {
    const cv::Mat a = (cv::Mat_<float>(1, 3) << 1, 2, 3);
    const cv::Mat b = (cv::Mat_<float>(1, 3) << 3, 6, -3);
    cv::Mat centre;
    DescManip::meanValue({a, b}, centre);
    ASSERT_EQ(centre.type(), CV_32F);
    EXPECT_FLOAT_EQ(centre.at<float>(0, 0), 2);
    EXPECT_FLOAT_EQ(centre.at<float>(0, 1), 4);
    EXPECT_FLOAT_EQ(centre.at<float>(0, 2), 0);

    // A float vocabulary assigns each descriptor to the nearest centre.
    cv::Mat points(40, 2, CV_32F);
    for (int i = 0; i < 40; ++i) {
        points.at<float>(i, 0) = (i < 20 ? 0.f : 100.f) + float(i % 5);
        points.at<float>(i, 1) = float(i % 3);
    }
    std::srand(5);
    Vocabulary voc(2, 1, 0, 0);
    voc.create(std::vector<cv::Mat>{points});
    ASSERT_EQ(voc.size(), 2u);
    const uint32_t low = voc.transform(points.row(0));
    const uint32_t high = voc.transform(points.row(39));
    EXPECT_NE(low, high);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(voc.transform(points.row(i)), i < 20 ? low : high);
}

TEST(ArScanTraining, WeightOfAWordIsImagesOverImagesWithIt) {
    // Ten images with word A, two of them with word B as well.
    std::vector<std::vector<cv::Mat>> images(10);
    for (int i = 0; i < 10; ++i) {
        images[size_t(i)].push_back(BinaryDescriptor(32, 0x00));
        if (i < 2) images[size_t(i)].push_back(BinaryDescriptor(32, 0xFF));
    }
    for (int weighting : {0, 2}) {
        SCOPED_TRACE(weighting);
        std::srand(3);
        Vocabulary voc(2, 1, weighting, 0);
        voc.create(images);
        ASSERT_EQ(voc.size(), 2u);
        EXPECT_EQ(voc.getWordWeight(voc.transform(BinaryDescriptor(32, 0xFF))), 5.0);
        EXPECT_EQ(voc.getWordWeight(voc.transform(BinaryDescriptor(32, 0x00))), 1.0);
    }
    for (int weighting : {1, 3}) {
        Vocabulary voc(2, 1, weighting, 0);
        voc.create(images);
        EXPECT_EQ(voc.getWordWeight(voc.transform(BinaryDescriptor(32, 0xFF))), 1.0);
    }
}

TEST(ArScanTraining, SameSeedGivesTheSameTreeAndLeavesTheDescriptorsAlone) {
    const std::vector<cv::Mat> images{RandomDescriptors(150, 21), RandomDescriptors(120, 22)};
    const std::vector<cv::Mat> before{images[0].clone(), images[1].clone()};
    std::srand(1234);
    Vocabulary first(5, 3, 0, 0);
    first.create(images);
    std::srand(1234);
    Vocabulary second(5, 3, 0, 0);
    second.create(images);
    ASSERT_GT(first.size(), 25u);
    ExpectSameTree(first, second);
    // Centres start as shared rows of the input; new centres never write into them.
    EXPECT_TRUE(arscan_test::SameBytes(images[0], before[0]));
    EXPECT_TRUE(arscan_test::SameBytes(images[1], before[1]));
    // No leaf sits deeper than L levels, and every internal node has at most k children.
    for (const auto& node : first.getNodes()) {
        EXPECT_LE(node.children.size(), 5u);
        int depth = 0;
        for (uint32_t n = node.id; n != 0; n = first.getNodes()[n].parent) ++depth;
        EXPECT_LE(depth, 3);
    }
}

TEST(ArScanTraining, CreateFormsSetTheirParametersAndRefuseEmptyTrees) {
    Vocabulary voc(10, 4, 0, 0);
    const std::vector<std::vector<cv::Mat>> images{Rows(RandomDescriptors(30, 4))};
    voc.create(images, 3, 2);
    EXPECT_EQ(voc.getBranchingFactor(), 3);
    EXPECT_EQ(voc.getDepthLevels(), 2);
    voc.create(images, 4, 2, 1, 1);
    EXPECT_EQ(voc.getWeightingType(), 1);
    EXPECT_EQ(voc.getScoringType(), 1);
    EXPECT_THROW(voc.create(images, 0, 2), std::runtime_error);
    // Training on nothing leaves a root without words: nothing is found.
    voc.create(std::vector<std::vector<cv::Mat>>{}, 4, 2);
    EXPECT_TRUE(voc.empty());
    std::vector<std::pair<int, double>> words;
    voc.transform_to_word_id(Rows(RandomDescriptors(2, 1)), words);
    EXPECT_TRUE(words.empty());
}

TEST(ArScanTraining, BagOfWordsVectorsFollowTheWeightingAndNorm) {
    std::srand(8);
    Vocabulary voc(4, 2, DBoW3::TF_IDF, DBoW3::L1_NORM);
    const cv::Mat descriptors = RandomDescriptors(60, 31);
    voc.create(std::vector<cv::Mat>{descriptors, RandomDescriptors(50, 32)});
    DBoW3::BowVector v;
    voc.transform(descriptors, v);
    ASSERT_FALSE(v.empty());
    double sum = 0;
    for (const auto& [word, value] : v) sum += value;
    EXPECT_NEAR(sum, 1.0, 1e-9);

    DBoW3::FeatureVector fv;
    voc.transform(Rows(descriptors), v, fv, 1);
    size_t indexed = 0;
    for (const auto& [node, indices] : fv) indexed += indices.size();
    EXPECT_EQ(indexed, 60u);
    EXPECT_EQ(voc.stopWords(1e9), int(voc.size()));
    voc.transform(descriptors, v);
    EXPECT_TRUE(v.empty());
}

}  // namespace
}  // namespace vorpa
