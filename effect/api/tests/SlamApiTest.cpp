// The SLAM and AR hook slots, the release notice of the built-in plane
// tracker and the plane and circle record helpers.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "effect/api/vqe_effect_api.h"
#include "effect/base/SlamCameraEventHandler.h"
#include "effect/base/SlamCameraFactory.h"
#include "render_core/util/device/DeviceInfo.h"
#include "render_core/util/message/MessageCenter.h"

namespace {

int intrinsics(void*, float* fx, float* fy, float* cx, float* cy) {
    *fx = 100.f;
    *fy = 200.f;
    *cx = 50.f;
    *cy = 40.f;
    return 0;
}
int state(void*) { return 3; }
int count(void*) { return 2; }
int supported() { return 1; }
void* creator(int, float, float) { return nullptr; }
void deallocator(void*) {}
void updater(const char*, const float*) {}

class SlamApi : public ::testing::Test {
protected:
    void TearDown() override {
        vqe_register_slam_camera_callback(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr);
        vqe_register_slam_camera_factory_callback(nullptr, nullptr, nullptr);
        vqe_register_slam_entity_transform_update_callback(nullptr);
        vqe_set_use_buildin_slam_if_possible_switch(false);
        VRC::CCameraInfo::reset();
    }
};

TEST_F(SlamApi, TheThirdCallbackIsBothIntrinsicsSources) {
    vqe_register_slam_camera_callback(&state, nullptr, &intrinsics, nullptr, nullptr, &count, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(VQE::SlamCameraEventHandler::cameraIntrinsicsGetter.load(), &intrinsics);
    EXPECT_EQ(VQE::SlamCameraEventHandler::cameraStateGetter.load(), &state);
    EXPECT_EQ(VQE::SlamCameraEventHandler::planeDetectedCountGetter.load(), &count);
    EXPECT_EQ(VQE::SlamCameraEventHandler::cameraPoseGetter.load(), nullptr);
    float k[9] = {};
    ASSERT_TRUE(VRC::CCameraInfo::getCamIntrinsic(k, 100.f, 400.f)) << "the render core reads the same function";
    EXPECT_FLOAT_EQ(k[0], 1.f);   // fx / width
    EXPECT_FLOAT_EQ(k[4], 0.5f);  // fy / height

    vqe_register_slam_camera_factory_callback(&supported, &creator, &deallocator);
    EXPECT_EQ(VQE::SlamCameraFactory::supportChecker.load(), &supported);
    EXPECT_EQ(VQE::SlamCameraFactory::cameraCreator.load(), &creator);
    EXPECT_EQ(VQE::SlamCameraFactory::cameraDeallocator.load(), &deallocator);
    vqe_set_use_buildin_slam_if_possible_switch(true);
    EXPECT_TRUE(VQE::SlamCameraFactory::useBuildInARIfPossible.load());
    vqe_register_slam_entity_transform_update_callback(&updater);
    EXPECT_EQ(VQE::SlamCameraEventHandler::transformUpdater.load(), &updater);
}

TEST(SlamRecords, CleaningCirclesAndPlanes) {
    vqe_circle circle;
    std::memset(&circle, 0x5a, sizeof(circle));
    EXPECT_EQ(clean_circle(&circle), &circle);
    EXPECT_EQ(circle.flag, 0);
    EXPECT_EQ(circle.id, -1);
    EXPECT_EQ(std::vector<float>(circle.center, circle.center + 3), std::vector<float>(3, 0.f));
    EXPECT_EQ(std::vector<float>(circle.normal, circle.normal + 3), (std::vector<float>{0.f, 1.f, 0.f}));
    EXPECT_EQ(circle.radius, 0.f);
    EXPECT_EQ(clean_circle(nullptr), nullptr);

    vqe_plane plane{};
    std::strcpy(plane.name, "floor");
    plane.offset = 4.0f;
    EXPECT_TRUE(is_plane_valid(&plane));
    clean_plane(&plane);
    EXPECT_FALSE(is_plane_valid(&plane));
    EXPECT_EQ(plane.offset, 0.0f);
    EXPECT_EQ(std::vector<float>(plane.normal, plane.normal + 3), (std::vector<float>{0.f, 1.f, 0.f}));
    EXPECT_FALSE(is_plane_valid(nullptr));
    clean_plane(nullptr);
    // A name without a terminator is cleared within the record.
    std::memset(plane.name, 'a', sizeof(plane.name));
    clean_plane(&plane);
    EXPECT_FALSE(is_plane_valid(&plane));
}

struct Received {
    unsigned id = 0;
    long first = -1, second = -1;
    bool textNull = false;
    int count = 0;
};
Received g_received;

class ReleaseReceiver : public VRC::Receiver {
public:
    bool Update(unsigned int id, long first, long second, const char* text) override {
        g_received = {id, first, second, text == nullptr, g_received.count + 1};
        return false;
    }
};

TEST(SlamRelease, TheReleaseNoticeIsMessage769WithTheHandle) {
    ASSERT_TRUE(VRC::MessageCenter::init());
    ReleaseReceiver receiver;
    g_received = {};
    ASSERT_TRUE(VRC::MessageCenter::attachMsgReceiver(769, &receiver));
    vqe_buildin_slam_handler_will_release(0x1234);
    VRC::MessageCenter::detachMsgReceiver(769, &receiver);
    EXPECT_EQ(g_received.count, 1);
    EXPECT_EQ(g_received.id, 769u);
    EXPECT_EQ(g_received.first, 0x1234);
    EXPECT_EQ(g_received.second, 0);
    EXPECT_TRUE(g_received.textNull);
}

}  // namespace
