// Initialisation through the C interface on a real GL context.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/api/ApiFrame.h"
#include "effect/api/vqe_effect_api.h"
#include "effect/base/EffectManager.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "render_core/testing/LogCapture.h"

namespace {

using VQE::AsynMsgTarget;

class GlApiInit : public platform::testing::GlTest {};

size_t lineOf(const std::vector<std::string>& lines, const std::string& part) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(part) != std::string::npos) return i;
    }
    return std::string::npos;
}

TEST_F(GlApiInit, BuiltinsAreAddedInOrderAndOnlyBuiltClassesExist) {
    vqe_effect_handle_t h = nullptr;
    ASSERT_EQ(vqe_effect_create(&h), 0);
    std::vector<std::string> lines;
    {
        calv_test::LogCapture log;
        ASSERT_EQ(vqe_effect_init(h, 64, 48, CALV_SOURCE_DIR, "test-device"), 0);
        lines = log.all();
    }
    {
        auto guard = VQE::effectManagers->getPointerHandleGuard(VQE::api::slotOf(h));
        ASSERT_TRUE(guard);
        EXPECT_TRUE(guard->isInitialized());
        EXPECT_TRUE(guard.info()->m_initialized.load());
        const uint64_t filter = guard->builtinFeatureHandle(AsynMsgTarget::kFilter);
        EXPECT_NE(filter, 0u);
        EXPECT_TRUE(guard->hasFeature(filter));
        EXPECT_EQ(filter & 0xffffffffull, VQE::api::slotOf(h));  // a feature handle of this engine
        EXPECT_TRUE(guard->hasFeature(guard->builtinFeatureHandle(AsynMsgTarget::kFaceBeauty)));
        EXPECT_TRUE(guard->hasFeature(guard->builtinFeatureHandle(AsynMsgTarget::kSkinTone)));
        EXPECT_TRUE(guard->hasFeature(guard->builtinFeatureHandle(AsynMsgTarget::kFaceReshape)));
        EXPECT_TRUE(guard->hasFeature(guard->builtinFeatureHandle(AsynMsgTarget::kFaceMakeupV2)));
        EXPECT_TRUE(guard->hasFeature(guard->builtinFeatureHandle(AsynMsgTarget::kHdrnet)));
    }
    // The fixed order: beauty, filter, skin tone, reshape, makeup, HDR.
    const std::vector<std::string> order = {"Face_Beauty added", "Filter added", "SkinTone added",
                                            "FaceReshape added", "FaceMakeupV2 added",
                                            "Hdrnet added"};
    size_t previous = 0;
    for (const std::string& step : order) {
        const size_t at = lineOf(lines, "built-in feature " + step);
        ASSERT_NE(at, std::string::npos) << step;
        EXPECT_GE(at, previous) << step;
        previous = at;
    }
    vqe_effect_destroy(h);
}

TEST_F(GlApiInit, ASecondInitReplacesTheFirst) {
    vqe_effect_handle_t h = nullptr;
    ASSERT_EQ(vqe_effect_create(&h), 0);
    ASSERT_EQ(vqe_effect_init(h, 64, 48, CALV_SOURCE_DIR, nullptr), 0);
    uint64_t first = 0;
    {
        auto guard = VQE::effectManagers->getPointerHandleGuard(VQE::api::slotOf(h));
        first = guard->builtinFeatureHandle(AsynMsgTarget::kFilter);
    }
    ASSERT_EQ(vqe_effect_init(h, 32, 32, CALV_SOURCE_DIR, nullptr), 0);
    {
        auto guard = VQE::effectManagers->getPointerHandleGuard(VQE::api::slotOf(h));
        const uint64_t second = guard->builtinFeatureHandle(AsynMsgTarget::kFilter);
        EXPECT_NE(second, 0u);
        EXPECT_TRUE(guard->hasFeature(second));
        if (second != first) {
            EXPECT_FALSE(guard->hasFeature(first));
        }
        // The model folder is still registered for the file finder.
        EXPECT_EQ(ResourceFinder::getEffectHandleDir(h), CALV_SOURCE_DIR);
    }
    vqe_effect_destroy(h);
    EXPECT_EQ(ResourceFinder::getEffectHandleDir(h), "");
}

}  // namespace
