#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/api/PetFaceApi.h"
#include "vision/core/testing/PackageFixtures.h"
#include "vision/core/testing/TestNets.h"
#include "vision/modules/catface/tests/AnimalTestNets.h"
#include "vision/modules/petface/PetFaceModule.h"
#include "vision/modules/petface/src/PetFace.h"

namespace vorpa {
namespace petface {
namespace {

using testing::LandmarkNet;
using testing::ModelOf;
using testing::NetForm;
using testing::PackNets;

// The "pet" network classifies every box as `dog` or not.
std::string Package(bool dog_kind, bool with_dog = true) {
    const std::vector<float> pet = dog_kind ? std::vector<float>{0.3f, 0.05f, 0.65f} : std::vector<float>{0.65f, 0.05f, 0.3f};
    std::vector<vpack::ModelSpec> models{ModelOf("detection", testing::PetDetectorOneBox()),
                                         ModelOf("pet", LandmarkNet(NetForm::kInt16, pet, 180)),
                                         ModelOf("cat", LandmarkNet(NetForm::kInt16, {0.75f, 0.25f}, 180))};
    if (with_dog) models.push_back(ModelOf("dog", LandmarkNet(NetForm::kInt16, {0.625f, 0.375f}, 180)));
    return PackNets(models, "petface");
}

cv::Mat Texture(int rows, int cols, int type = CV_8UC4) {
    cv::Mat m(rows, cols, type);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            for (int c = 0; c < m.channels(); ++c) m.ptr<uchar>(y)[x * m.channels() + c] = uchar(x * 3 + y * 5 + c * 40);
    return m;
}

struct Handle {
    void* h = nullptr;
    int rc = 0;
    AIPetFaceResult result;
    Handle(std::string bytes, int64_t config, unsigned max_faces = 10) {
        rc = PF_CreateHandlerFromBuf(&bytes[0], static_cast<int>(bytes.size()), max_faces, config, &h);
    }
    ~Handle() { PF_ReleaseHandle(h); }
    PetFace& face() { return *static_cast<PetFace*>(h); }
    int Run(const cv::Mat& frame, int orientation = 0, PixelFormatType format = kPixelFormat_RGBA8888) {
        result = AIPetFaceResult();
        return PF_DoPredict(h, frame.data, format, frame.cols, frame.rows, static_cast<int>(frame.step[0]), orientation,
                            &result);
    }
};

TEST(PetFaceModuleTest, CreationAndArguments) {
    void* h = reinterpret_cast<void*>(1);
    std::string missing = Package(false, false);
    EXPECT_EQ(PF_CreateHandlerFromBuf(&missing[0], static_cast<int>(missing.size()), 10, 3, &h), -1);
    EXPECT_EQ(h, nullptr);
    h = reinterpret_cast<void*>(1);
    EXPECT_EQ(PF_CreateHandlerFromBuf(nullptr, 10, 10, 3, &h), -1);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(PF_CreateHandler("/no/such/model", 10, 3, &h), -5);
    const std::string path = testing::writeTestFile("petface.model", Package(false));
    ASSERT_EQ(PF_CreateHandler(path.c_str(), 2, 3, &h), 0);
    EXPECT_EQ(static_cast<PetFace*>(h)->maxFaces(), 2);
    EXPECT_EQ(PF_ReleaseHandle(h), 0);
    for (unsigned asked : {0u, 11u}) {
        Handle handle(Package(false), 3, asked);
        ASSERT_EQ(handle.rc, 0);
        EXPECT_EQ(handle.face().maxFaces(), asked == 0 ? 1 : 10);
    }

    Handle ok(Package(false), 3);
    ASSERT_EQ(ok.rc, 0);
    const cv::Mat frame = Texture(64, 64);
    AIPetFaceResult result;
    struct Call {
        void* handle;
        const unsigned char* image;
        int format, width, stride;
        AIPetFaceResult* result;
        int rc;
    } calls[] = {
        {nullptr, frame.data, 0, 64, 256, &result, -1}, {ok.h, frame.data, 0, 0, 256, &result, -15},
        {ok.h, frame.data, 0, 64, 0, &result, -15},     {ok.h, frame.data, 0, 64, 255, &result, -15},
        {ok.h, nullptr, 0, 64, 256, &result, -1},       {ok.h, frame.data, 0, 64, 256, nullptr, -1},
        {ok.h, frame.data, 5, 64, 256, &result, -1},    {ok.h, frame.data, 4, 64, 256, &result, -1},
        {ok.h, frame.data, 0, 64, 256, &result, 0},
    };
    for (const Call& c : calls) {
        EXPECT_EQ(PF_DoPredict(c.handle, c.image, static_cast<PixelFormatType>(c.format), c.width, 64, c.stride, 0,
                               c.result),
                  c.rc)
            << c.format << " " << c.width << " " << c.stride;
        EXPECT_EQ(PF_DoDetect(c.handle, c.image, static_cast<PixelFormatType>(c.format), c.width, 64, c.stride, 0,
                              c.result),
                  c.rc);
    }
    EXPECT_EQ(PF_SetParam(nullptr, 0, 1), 0);
    EXPECT_EQ(PF_ReleaseHandle(nullptr), 0);
}

TEST(PetFaceModuleTest, ConfigurationWordChoosesTheKinds) {
    const cv::Mat frame = Texture(240, 320);
    struct Row {
        bool dog;
        int64_t config;
        int reported_type;  // 0: never reported
    } rows[] = {{true, 1, 0}, {true, 2, 2}, {true, 3, 2}, {false, 1, 1}, {false, 2, 0}, {false, 3, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << (r.dog ? "dog" : "cat") << " config " << r.config);
        Handle handle(Package(r.dog), r.config);
        ASSERT_EQ(handle.rc, 0);
        // Found and aligned on the first frame whatever the word says.
        ASSERT_EQ(handle.Run(frame), 0);
        EXPECT_TRUE(handle.face().tracked()[0]);
        EXPECT_EQ(handle.result.face_count, 0);
        ASSERT_EQ(handle.Run(frame), 0);
        // A kind the word does not follow is dropped on its first tracking frame.
        EXPECT_EQ(handle.face().tracked()[0], r.reported_type != 0);
        for (int i = 3; i <= 5; ++i) ASSERT_EQ(handle.Run(frame), 0);
        if (r.reported_type == 0) {
            EXPECT_EQ(handle.result.face_count, 0);
            continue;
        }
        ASSERT_EQ(handle.result.face_count, 1);
        const AIPetFaceInfo& f = handle.result.p_faces[0];
        EXPECT_EQ(f.face_pet_type, r.reported_type);
        EXPECT_EQ(f.id, 0);
        for (int k = 0; k < 76; ++k) {
            EXPECT_GE(f.points_array[k].x, 0);
            EXPECT_LT(f.points_array[k].x, 320);
            EXPECT_GE(f.points_array[k].y, 0);
            EXPECT_LT(f.points_array[k].y, 240);
        }
        if (r.reported_type == 2) {
            EXPECT_EQ(f.yaw, 0.0f);
            EXPECT_EQ(f.pitch, 0.0f);
            EXPECT_NEAR(f.score, 0.625f, 1e-3f);
        } else {
            EXPECT_NEAR(f.score, 0.75f, 1e-3f);
        }
        // Mean faces: eyes level, both open, mouth closed.
        EXPECT_NEAR(f.roll, 0.0f, 0.5f);
        EXPECT_EQ(f.action, 3);
    }
}

TEST(PetFaceModuleTest, BothKindsAtOnceAndTheWordDropsOne) {
    // Left half red, right half blue: the left box is a dog, the right a cat.
    cv::Mat frame(240, 320, CV_8UC4, cv::Scalar(255, 0, 0, 255));
    frame.colRange(160, 320).setTo(cv::Scalar(0, 0, 255, 255));
    const std::string bytes = PackNets({ModelOf("detection", testing::PetDetectorTwoBoxes()),
                                        ModelOf("pet", testing::PetColourNet()),
                                        ModelOf("cat", LandmarkNet(NetForm::kInt16, {0.75f, 0.25f}, 180)),
                                        ModelOf("dog", LandmarkNet(NetForm::kInt16, {0.625f, 0.375f}, 180))},
                                       "petface");
    struct Row {
        int64_t config;
        std::vector<int> types;  // reported, in slot order
    } rows[] = {{3, {2, 1}}, {1, {1}}, {2, {2}}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.config);
        Handle handle(bytes, r.config);
        ASSERT_EQ(handle.rc, 0);
        ASSERT_EQ(handle.Run(frame), 0);
        ASSERT_TRUE(handle.face().tracked()[0] && handle.face().tracked()[1]);
        const cv::Rect_<float>& a = handle.face().slots()[0].box;
        const cv::Rect_<float>& b = handle.face().slots()[1].box;
        ASSERT_LT(a.x + a.width, b.x) << "the boxes overlap";
        for (int i = 0; i < 2; ++i) ASSERT_EQ(handle.Run(frame), 0);
        ASSERT_EQ(handle.result.face_count, static_cast<int>(r.types.size()));
        for (size_t k = 0; k < r.types.size(); ++k) EXPECT_EQ(handle.result.p_faces[k].face_pet_type, r.types[k]);
        EXPECT_EQ(handle.result.p_faces[0].id, r.types[0] == 2 ? 0 : 1);
    }
}

TEST(PetFaceModuleTest, StillModeReportsOnOneCall) {
    const cv::Mat frame = Texture(240, 320);
    Handle moving(Package(false), 1);
    ASSERT_EQ(moving.rc, 0);
    ASSERT_EQ(moving.Run(frame), 0);
    EXPECT_EQ(moving.result.face_count, 0);

    Handle still(Package(false), 1 | 8);
    ASSERT_EQ(still.rc, 0);
    EXPECT_TRUE(still.face().stillMode());
    ASSERT_EQ(still.Run(frame), 0);
    ASSERT_EQ(still.result.face_count, 1);
    EXPECT_EQ(still.result.p_faces[0].face_pet_type, 1);
    EXPECT_EQ(still.result.p_faces[0].id, 0);
    // Each call starts from fresh slots; identifiers keep growing.
    ASSERT_EQ(still.Run(frame), 0);
    ASSERT_EQ(still.result.face_count, 1);
    EXPECT_EQ(still.result.p_faces[0].id, 1);
    // Kind 0 with any value but 1 switches it off; 1 on again.
    EXPECT_EQ(PF_SetParam(still.h, 0, 2), 0);
    EXPECT_FALSE(still.face().stillMode());
    EXPECT_EQ(PF_SetParam(still.h, 7, 1), 0);
    EXPECT_FALSE(still.face().stillMode());
    EXPECT_EQ(PF_SetParam(still.h, 0, 1), 0);
    EXPECT_TRUE(still.face().stillMode());
}

TEST(PetFaceModuleTest, RollFollowsTheOrientation) {
    Handle handle(Package(false), 3);
    ASSERT_EQ(handle.rc, 0);
    PetFace& face = handle.face();
    struct Row {
        int kind;
        float dx, dy;  // second roll point from the first
        int orientation;
        float roll;
    } rows[] = {{0, 10, 0, 0, 0},     {0, 10, 0, 1, 90},       {0, -1.7365f, 9.848f, 1, -170}, {0, 10, 0, 2, -180},
                {0, 0, 10, 2, -90},   {0, 10, 0, 3, -90},      {0, 0, -10, 3, 180},            {1, 10, 0, 1, 90},
                {1, 0, 10, 0, 90}};
    for (const Row& r : rows) {
        face.tracked().assign(10, false);
        face.tracked()[0] = true;
        PetFace::Slot& s = face.slots()[0];
        s.kind = r.kind;
        s.tracking_count = 3;
        std::vector<float>& p = face.landmarks()[0];
        p.assign(180, 50.0f);
        const int a = r.kind == 1 ? 74 : 80;
        p[2 * (a + 1)] = 50.0f + r.dx;
        p[2 * (a + 1) + 1] = 50.0f + r.dy;
        AIPetFaceResult result;
        ASSERT_EQ(face.Report(result, r.orientation), 0);
        ASSERT_EQ(result.face_count, 1);
        EXPECT_NEAR(result.p_faces[0].roll, r.roll, 1e-2f) << r.kind << " " << r.dx << " " << r.dy << " "
                                                           << r.orientation;
        if (r.kind == 1) {
            EXPECT_EQ(result.p_faces[0].yaw, 0.0f);
        }
    }
}

TEST(PetFaceModuleTest, DetectionOnlyThenPredictContinuesTheSlots) {
    const cv::Mat frame = Texture(240, 320);
    Handle handle(Package(false), 3);
    ASSERT_EQ(handle.rc, 0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(handle.Run(frame), 0);
    ASSERT_EQ(handle.result.face_count, 1);
    AIPetFaceResult detected;
    for (AIPetFaceInfo& f : detected.p_faces) f.id = f.face_pet_type = f.action = 9, f.yaw = 9;
    ASSERT_EQ(PF_DoDetect(handle.h, frame.data, kPixelFormat_RGBA8888, 320, 240, 1280, 0, &detected), 0);
    ASSERT_EQ(detected.face_count, 1);
    const AIPetFaceInfo& d = detected.p_faces[0];
    EXPECT_NEAR(d.score, 0.982f, 1e-3f);
    EXPECT_GT(d.rect.right, d.rect.left);
    EXPECT_GT(d.rect.bottom, d.rect.top);
    EXPECT_EQ(d.face_pet_type, 0);
    EXPECT_EQ(d.id, 0);
    EXPECT_EQ(d.action, 0);
    EXPECT_EQ(d.yaw, 0.0f);
    EXPECT_EQ(d.points_array[10].x, 0.0f);
    EXPECT_EQ(detected.p_faces[1].id, 0);
    // The detected slot is followed on: same identifier, no new one.
    ASSERT_EQ(handle.Run(frame), 0);
    ASSERT_EQ(handle.result.face_count, 1);
    EXPECT_EQ(handle.result.p_faces[0].id, 0);
    EXPECT_EQ(handle.face().slots()[0].tracking_count, 4);
}

TEST(PetFaceModuleTest, RegisteredTableReachesTheModule) {
    const vision::PetFaceApi* before = vision::ModuleRegistry<vision::PetFaceApi>::get();
    RegisterPetFaceModule();
    const std::string bytes = Package(true);
    void* h = nullptr;
    ASSERT_EQ(vision::callModule(&vision::PetFaceApi::PF_CreateHandlerFromBuf, vision::kVisionNoModule, bytes.data(),
                                 int64_t(bytes.size()), 10, 3, &h),
              0);
    EXPECT_EQ(vision::callModule(&vision::PetFaceApi::PF_SetParam, vision::kVisionNoModule, h, 0, 1), 0);
    const cv::Mat frame = Texture(240, 320);
    vision::PetFaceResult result;
    EXPECT_EQ(vision::callModule(&vision::PetFaceApi::PF_DoPredict, vision::kVisionNoModule, h,
                                 static_cast<const void*>(frame.data), 0, 320, 240, 1280, 0, &result),
              0);
    EXPECT_EQ(result.face_count, 1);
    EXPECT_EQ(result.p_faces[0].face_pet_type, 2);
    EXPECT_EQ(vision::callModule(&vision::PetFaceApi::PF_DoDetect, vision::kVisionNoModule, h,
                                 static_cast<const void*>(frame.data), 12, 320, 240, 1280, 0, &result),
              -1);
    EXPECT_EQ(vision::callModule(&vision::PetFaceApi::PF_ReleaseHandle, vision::kVisionNoModule, h), 0);
    vision::ModuleRegistry<vision::PetFaceApi>::set(before);
}

TEST(PetFaceModuleTest, PhotoThroughTheWholePipeline) {
    const char* home = std::getenv("HOME");
    const std::string path = std::string(home ? home : "") + "/.cache/calvorine/photos/chelsea.png";
    const cv::Mat photo = cv::imread(path, cv::IMREAD_COLOR);
    if (photo.empty()) GTEST_SKIP() << "no " << path << " (scripts/setup-deps fetches it)";
    Handle handle(Package(false), 1 | 8);
    ASSERT_EQ(handle.rc, 0);
    ASSERT_EQ(handle.Run(photo, 0, kPixelFormat_BGR888), 0);
    // The shorter side at 176, on the detector's stride grid.
    const int side = std::min(handle.face().detector().inputWidth(), handle.face().detector().inputHeight());
    EXPECT_GE(side, 176 - 31);
    EXPECT_LE(side, 176);
    ASSERT_EQ(handle.result.face_count, 1);
    for (int k = 0; k < 82; ++k) {
        EXPECT_GE(handle.result.p_faces[0].points_array[k].x, 0);
        EXPECT_LT(handle.result.p_faces[0].points_array[k].x, photo.cols);
        EXPECT_GE(handle.result.p_faces[0].points_array[k].y, 0);
        EXPECT_LT(handle.result.p_faces[0].points_array[k].y, photo.rows);
    }
}

}  // namespace
}  // namespace petface
}  // namespace vorpa
