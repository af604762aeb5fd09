// Still-image detection calls of the C interface on an instance without GL,
// with a recording algorithm system behind its image algorithm capability.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "effect/Mosa/Cap/ImageAlgorithmCap.h"
#include "effect/api/ApiFrame.h"
#include "effect/api/vqe_effect_api.h"
#include "effect/api/vqe_effect_render_cache_api.h"
#include "effect/base/AlgorithmSystemInterface.h"
#include "effect/base/EffectManager.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "render_core/core/CBundle.h"

namespace {

struct Seen {
    std::vector<int32_t> formats;
    std::vector<int32_t> orientations;
    int faces = 0;
};

class CountingSystem : public VQE::AlgorithmSystemInterface {
public:
    explicit CountingSystem(Seen* seen) : m_seen(seen) {}
    int init(ResourceFinder*, const std::string&, VQS::VqeEventSystem*) override { return 0; }
    int refreshAlgorithm(const VqeRequirement&) override { return 0; }
    int processWithBuffer(const uint8_t*, int32_t, int32_t, int32_t orientation, int32_t format,
                          VRC::CBundle& bundle, float, float) override {
        m_seen->formats.push_back(format);
        m_seen->orientations.push_back(orientation);
        m_faces.face_info.face_count = m_seen->faces;
        bundle.SetHandle("facedetect", &m_faces);
        return 0;
    }

private:
    Seen* m_seen;
    algorithm_result_face_st m_faces;
};

class PhotoDetectApi : public ::testing::Test {
protected:
    void SetUp() override {
        vqe_effect_create_handle(&handle, false);
        auto guard = VQE::effectManagers->getPointerHandleGuard(VQE::api::slotOf(handle));
        cap = guard.get()->imageAlgorithmCap();
        ASSERT_NE(cap, nullptr);
        cap->setAlgorithmSystemFactory(
            [this] { return std::unique_ptr<VQE::AlgorithmSystemInterface>(new CountingSystem(&seen)); });
        ASSERT_EQ(cap->init(""), 0);
        image.data = pixels.data();
        image.width = 4;
        image.height = 4;
        image.stride = 16;
        image.format = VQE_PIXEL_FORMAT_RGB;  // never handed on
        image.orientation = 2;
    }
    void TearDown() override { vqe_effect_destroy(handle); }

    vqe_effect_handle_t handle = nullptr;
    VQE::ImageAlgorithmCap* cap = nullptr;
    Seen seen;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(64, 1);
    vqe_image_t image{};
};

TEST_F(PhotoDetectApi, FoundFollowsTheCountAndTheImageFormatIsNotPassedOn) {
    for (int faces : {0, 1, 3}) {
        seen.faces = faces;
        bool found = faces == 0;  // the opposite of the answer
        EXPECT_EQ(vqe_effect_detect_photo_content(handle, &image, "face", &found), 0);
        EXPECT_EQ(found, faces > 0) << faces;
    }
    ASSERT_EQ(seen.formats.size(), 3u);
    for (int32_t format : seen.formats) EXPECT_EQ(format, 0);
    EXPECT_EQ(seen.orientations.back(), 2);
}

TEST_F(PhotoDetectApi, CountIsWrittenAndUnknownNamesLeaveItAlone) {
    seen.faces = 2;
    int count = -1;
    EXPECT_EQ(vqe_effect_detect_photo_content_with_num(handle, &image, "face", &count), 0);
    EXPECT_EQ(count, 2);
    count = 7;
    EXPECT_EQ(vqe_effect_detect_photo_content_with_num(handle, &image, "unicorn", &count), 0);
    EXPECT_EQ(count, 7);
    bool found = true;
    EXPECT_EQ(vqe_effect_detect_photo_content(handle, &image, "unicorn", &found), 0);
    EXPECT_FALSE(found);
}

TEST_F(PhotoDetectApi, Refusals) {
    int count = 0;
    bool found = false;
    EXPECT_EQ(vqe_effect_detect_photo_content_with_num(nullptr, &image, "face", &count), -5);
    EXPECT_EQ(vqe_effect_detect_photo_content(nullptr, &image, "face", &found), -5);
    EXPECT_EQ(vqe_effect_detect_photo_content_with_num(handle, nullptr, "face", &count), -47);
    EXPECT_EQ(vqe_effect_detect_photo_content_with_num(handle, &image, nullptr, &count), -47);
    EXPECT_EQ(vqe_effect_detect_photo_content_with_num(handle, &image, "face", nullptr), -47);
    EXPECT_EQ(vqe_effect_detect_photo_content(handle, &image, "face", nullptr), -47);
    image.data = nullptr;
    EXPECT_EQ(vqe_effect_detect_photo_content_with_num(handle, &image, "face", &count), -47);
    EXPECT_TRUE(seen.formats.empty());
    cap->release();
    image.data = pixels.data();
    EXPECT_EQ(vqe_effect_detect_photo_content_with_num(handle, &image, "face", &count), -10);
}

}  // namespace
