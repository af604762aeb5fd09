// Feature-handle calls through the C interface on an initialised instance
// (no drawing): add, find, delete, the object behind a handle and typed
// intensities with their kind check.
#include <gtest/gtest.h>

#include <cstdint>

#include "effect/Features/GlobalFilter/VQEGlobalFeatureV2.h"
#include "effect/api/ApiFrame.h"
#include "effect/api/tests/ApiTestSupport.h"
#include "effect/api/vqe_effect_feature_api.h"
#include "effect/base/EffectManager.h"

namespace {

char* noFinder(void*, const char*, const char*) { return nullptr; }

class ApiFeatureHandles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(vqe_effect_create(&handle), 0);
        ASSERT_EQ(vqe_effect_init_with_resource_finder_v2(handle, 64, 48, &noFinder, nullptr, "dev"), 0);
        ASSERT_EQ(vqe_effect_get_feature(handle, "Filter", &filterHandle), 0);
        ASSERT_NE(filterHandle, 0u);
    }
    void TearDown() override { vqe_effect_destroy(handle); }
    VQE::VQEGlobalFeatureV2* filter() {
        void* pointer = nullptr;
        if (vexod_get_feature_pointer_by_handle(filterHandle, &pointer) != 0) return nullptr;
        return dynamic_cast<VQE::VQEGlobalFeatureV2*>(static_cast<VQE::VQEBaseFeature*>(pointer));
    }
    VQE::EffectManager& manager() {
        auto guard = VQE::effectManagers->getPointerHandleGuard(VQE::api::slotOf(handle));
        return *guard.get();
    }

    vqe_effect_handle_t handle = nullptr;
    uint64_t filterHandle = 0;
};

TEST_F(ApiFeatureHandles, AddFindAndPointerByHandle) {
    uint64_t again = 0;
    EXPECT_EQ(vqe_effect_add_feature(handle, "Filter", &again), 0);
    EXPECT_EQ(again, filterHandle);
    EXPECT_EQ(vqe_effect_add_feature(handle, "NoSuchBuiltin", &again), -1);
    uint64_t none = 99;
    EXPECT_EQ(vqe_effect_get_feature(handle, "NoSuchType", &none), -7);
    EXPECT_EQ(none, 0u);
    ASSERT_NE(filter(), nullptr);

    // A handle of this instance naming no feature slot.
    void* pointer = reinterpret_cast<void*>(1);
    const uint64_t noFeature = (uint64_t{0x7fff} << 32) | VQE::api::slotOf(handle);
    EXPECT_EQ(vexod_get_feature_pointer_by_handle(noFeature, &pointer), -8);
    EXPECT_EQ(pointer, nullptr);
    EXPECT_EQ(vexod_get_feature_pointer_by_handle(0, &pointer), -7);
    EXPECT_EQ(vexod_get_feature_pointer_by_handle(filterHandle, nullptr), -5);
    EXPECT_EQ(vexod_get_feature_pointer_by_handle(uint64_t{5} << 32, &pointer), -6);
}

TEST_F(ApiFeatureHandles, HandleCodes) {
    EXPECT_EQ(vqe_effect_beautify_set_width_height(handle, 320, 240), 0);
    EXPECT_EQ(manager().getInputWidth(), 320);
    for (auto call : {+[](vqe_effect_handle_t h) { return vqe_effect_beautify_set_width_height(h, 1, 1); },
                      +[](vqe_effect_handle_t h) {
                          uint64_t out = 0;
                          return vqe_effect_add_feature(h, "Filter", &out);
                      },
                      +[](vqe_effect_handle_t h) {
                          uint64_t out = 0;
                          return vqe_effect_get_feature(h, "Filter", &out);
                      }}) {
        EXPECT_EQ(call(nullptr), -5);
        EXPECT_EQ(call(api_test::neverUsedHandle()), -6);
    }
    EXPECT_EQ(vqe_effect_set_param(0, 10, 1.f), -7);
    EXPECT_EQ(vqe_effect_set_param(uint64_t{5} << 32, 10, 1.f), -6);
}

TEST_F(ApiFeatureHandles, SetParamFollowsItsTypeTableAndChecksTheKind) {
    ASSERT_NE(filter(), nullptr);
    ASSERT_EQ(vqe_effect_set_param(filterHandle, 10, 0.25f), 0);
    EXPECT_FLOAT_EQ(filter()->getIntensityValue(), 0.25f);
    // Unknown types and rows naming the beauty or reshape feature leave a
    // colour filter alone, and still answer 0.
    for (int type : {7, 0, -1, 1, 2, 9, 3, 4, 5, 12}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(vqe_effect_set_param(filterHandle, type, 0.9f), 0);
        EXPECT_FLOAT_EQ(filter()->getIntensityValue(), 0.25f);
    }
    EXPECT_EQ(vqe_effect_set_param(filterHandle, 11, 0.5f), 0);
    EXPECT_FLOAT_EQ(filter()->getIntensityValue(), 0.5f);
}

TEST_F(ApiFeatureHandles, DeleteDetachesOnceAndClearsTheBuiltinSlot) {
    vqe_effect_delete_feature(filterHandle);
    void* pointer = reinterpret_cast<void*>(1);
    EXPECT_EQ(vexod_get_feature_pointer_by_handle(filterHandle, &pointer), -8);
    EXPECT_EQ(pointer, nullptr);
    EXPECT_EQ(manager().builtinFeatureHandle(VQE::AsynMsgTarget::kFilter), 0u);
    // The deleted feature's handle is harmless everywhere.
    EXPECT_EQ(vqe_effect_set_param(filterHandle, 10, 1.f), 0);
    vqe_effect_delete_feature(filterHandle);
    vqe_effect_delete_feature(0);
    vqe_effect_delete_feature(uint64_t{3} << 32);
    uint64_t found = 0;
    EXPECT_EQ(vqe_effect_get_feature(handle, "Filter", &found), -7);
    // A new built-in filter can be made in its place.
    EXPECT_EQ(vqe_effect_add_feature(handle, "Filter", &found), 0);
    EXPECT_NE(found, filterHandle);
}

}  // namespace
