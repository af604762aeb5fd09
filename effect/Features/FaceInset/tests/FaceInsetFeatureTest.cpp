// The "FaceInset" and "FaceStretch" features as the registration list and a
// package make them: the example packages load, intensity reaches the filter.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "effect/Features/FaceInset/FaceInsetFeature.h"
#include "effect/Features/FaceInset/FaceInsetFilter.h"
#include "effect/Features/FaceInset/parser/FaceInsetParser.h"
#include "effect/Features/FaceStretch/FaceStretchFeature.h"
#include "effect/Features/FaceStretch/FaceStretchFilter.h"
#include "effect/Features/FaceStretch/parser/FaceStretchParser.h"
#include "effect/base/FeatureRegisterConfig.h"
#include "effect/base/VQEFeatureFactory.h"

namespace {

const std::string kInsets = std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceInset/resources/";
const std::string kStretch = std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceStretch/resources/";

TEST(FaceInsetFeature, ExamplePackagesLoadAndIntensityReachesTheFilter) {
    VQE::FeatureRegisterConfig::registerFaceInset();
    VQE::FeatureRegisterConfig::registerFaceStretch();
    struct Package {
        const char* folder;
        const char* key;
        size_t outline;
    } packages[] = {{"faceinset_mouth/inset", "inset_mouth", 12}, {"faceinset_face/inset", "inset_face", 43}};
    for (const Package& p : packages) {
        std::unique_ptr<VQE::VQEBaseFeature> feature(VQE::VQEFeatureFactory::createFeature("FaceInset"));
        ASSERT_NE(feature, nullptr);
        EXPECT_EQ(feature->setIntensity(0.5f), -8) << "no filter yet";
        ASSERT_EQ(feature->initWithFile(kInsets + p.folder), 0) << p.folder;
        auto* filter = dynamic_cast<VQE::FaceInsetFilter*>(feature->getRenderProtocol());
        ASSERT_NE(filter, nullptr) << p.folder;
        EXPECT_NE(filter->getReuseForbidLevel() & 4, 0);
        auto* record = dynamic_cast<VQE::vqe_filter_face_inset_st*>(filter->getParam());
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(record->insets.size(), 1u);
        EXPECT_EQ(record->insets[0].keyname, p.key);
        EXPECT_EQ(record->insets[0].srcPoints.size(), p.outline);
        EXPECT_EQ(record->insets[0].positions.size(), 2u);
        EXPECT_EQ(feature->setIntensity(0.5f), 0);
        EXPECT_FLOAT_EQ(filter->getIntensity(), 0.5f);
    }
}

TEST(FaceStretchFeature, ExamplePackageLoads) {
    VQE::FeatureRegisterConfig::registerFaceInset();
    VQE::FeatureRegisterConfig::registerFaceStretch();
    std::unique_ptr<VQE::VQEBaseFeature> feature(VQE::VQEFeatureFactory::createFeature("FaceStretch"));
    ASSERT_NE(feature, nullptr);
    ASSERT_EQ(feature->initWithFile(kStretch + "facestretch_mouth/stretch"), 0);
    auto* filter = dynamic_cast<VQE::FaceStretchFilter*>(feature->getRenderProtocol());
    ASSERT_NE(filter, nullptr);
    auto* record = dynamic_cast<VQE::vqe_filter_face_stretch_st*>(filter->getParam());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->info.face.size(), 212u);
    EXPECT_EQ(record->info.src.size(), static_cast<size_t>(2 * record->info.count));
    EXPECT_EQ(record->info.dst.size(), record->info.src.size());
    EXPECT_EQ(record->info.type, 0);
    EXPECT_EQ(record->info.normalized, 1);
    EXPECT_EQ(feature->setIntensity(0.25f), 0);
}

}  // namespace
