#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "inference/core/Thrustor.h"
#include "vision/api/CatFaceApi.h"
#include "vision/core/ImageConvert.h"
#include "vision/core/testing/InputProbe.h"
#include "vision/imgproc/ZvWarpAffine.h"
#include "vision/core/testing/PackageFixtures.h"
#include "vision/modules/catface/CatFaceModule.h"
#include "vision/modules/catface/src/CatFace.h"
#include "vision/modules/catface/src/CatUtils.h"
#include "vision/modules/catface/tests/AnimalTestNets.h"

namespace vorpa {
namespace catface {
namespace {

using testing::LandmarkNet;
using testing::ModelOf;
using testing::NetForm;
using testing::PackNets;

std::string Package(bool with360 = true) {
    std::vector<vpack::ModelSpec> models{ModelOf("detection", testing::CatDetectorOneBox()),
                                         ModelOf("cat_30", LandmarkNet(NetForm::kInt16, {0.75f, 0.25f}, 164))};
    if (with360) models.push_back(ModelOf("cat_360", LandmarkNet(NetForm::kInt8, {0.625f, 0.375f}, 164)));
    return PackNets(models, "catface");
}

cv::Mat Texture(int rows, int cols, int type) {
    cv::Mat m(rows, cols, type);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            for (int c = 0; c < m.channels(); ++c) m.ptr<uchar>(y)[x * m.channels() + c] = uchar(x * 3 + y * 5 + c * 40);
    return m;
}

struct Handle {
    void* h = nullptr;
    explicit Handle(const std::string& bytes, unsigned max_faces = 10) {
        rc = CF_CreateHandlerFromBuf(bytes.data(), static_cast<int>(bytes.size()), max_faces, &h);
    }
    ~Handle() { CF_ReleaseHandle(h); }
    CatFace& face() { return *static_cast<CatFace*>(h); }
    int Run(const cv::Mat& frame, int orientation = 0, PixelFormatType format = kPixelFormat_RGBA8888) {
        result = AICatFaceResult();
        return CF_DoPredict(h, frame.data, format, frame.cols, frame.rows, static_cast<int>(frame.step[0]), orientation,
                            &result);
    }
    int rc = 0;
    AICatFaceResult result;
};

TEST(CatFaceModuleTest, CreationAndArguments) {
    const std::string bytes = Package();
    void* h = nullptr;
    EXPECT_EQ(CF_CreateHandlerFromBuf(nullptr, 10, 10, &h), -3);
    EXPECT_EQ(h, nullptr);
    struct Row {
        unsigned asked;
        int kept;
    } rows[] = {{0, 1}, {1, 1}, {10, 10}, {11, 10}, {0xffffffffu, 10}};
    for (const Row& r : rows) {
        Handle handle(bytes, r.asked);
        ASSERT_EQ(handle.rc, 0);
        EXPECT_EQ(handle.face().maxFaces(), r.kept) << r.asked;
    }
    // Without "cat_360" the handle is stored, answers -1 and is released.
    Handle missing(Package(false));
    EXPECT_EQ(missing.rc, -1);
    ASSERT_NE(missing.h, nullptr);
    const cv::Mat frame = Texture(64, 64, CV_8UC4);
    EXPECT_EQ(missing.Run(frame), -1);
    EXPECT_EQ(CF_CreateHandler("/no/such/model", 10, &h), -5);
    const std::string path = testing::writeTestFile("catface.model", bytes);
    ASSERT_EQ(CF_CreateHandler(path.c_str(), 3, &h), 0);
    EXPECT_EQ(static_cast<CatFace*>(h)->maxFaces(), 3);
    EXPECT_EQ(CF_ReleaseHandle(h), 0);
    h = nullptr;

    Handle ok(bytes);
    AICatFaceResult result;
    struct Call {
        const unsigned char* image;
        int format, width, height, stride, orientation;
        AICatFaceResult* result;
        int rc;
    } calls[] = {
        {frame.data, 0, 0, 64, 256, 0, &result, -15},   {frame.data, 0, 64, 0, 256, 0, &result, -15},
        {frame.data, 0, 64, 64, 0, 0, &result, -15},    {frame.data, 0, 64, 64, 255, 0, &result, -15},
        {frame.data, 2, 64, 64, 191, 0, &result, -15},  {frame.data, 0, 64, 64, 256, 4, &result, -8},
        {frame.data, 0, 64, 64, 256, -1, &result, -8},  {nullptr, 0, 64, 64, 256, 0, &result, -1},
        {frame.data, 0, 64, 64, 256, 0, nullptr, -1},   {frame.data, 5, 64, 64, 256, 0, &result, -1},
        {frame.data, 4, 64, 64, 256, 0, &result, -1},   {frame.data, 0, 64, 64, 256, 0, &result, 0},
    };
    for (const Call& c : calls)
        EXPECT_EQ(CF_DoPredict(ok.h, c.image, static_cast<PixelFormatType>(c.format), c.width, c.height, c.stride,
                               c.orientation, c.result),
                  c.rc)
            << c.format << " " << c.width << " " << c.height << " " << c.stride << " " << c.orientation;
    EXPECT_EQ(CF_DoPredict(nullptr, frame.data, kPixelFormat_RGBA8888, 64, 64, 256, 0, &result), -1);
    EXPECT_EQ(CF_ReleaseHandle(nullptr), 0);
}

TEST(CatFaceModuleTest, ScheduleFirstDetectionAndReporting) {
    Handle handle(Package());
    ASSERT_EQ(handle.rc, 0);
    const cv::Mat frame = Texture(240, 320, CV_8UC4);
    // Frames 1-9 never look at the pixels: one byte stands for the frame.
    unsigned char byte = 0;
    for (int i = 1; i <= 9; ++i) {
        AICatFaceResult result;
        result.face_count = 7;
        ASSERT_EQ(CF_DoPredict(handle.h, &byte, kPixelFormat_RGBA8888, 320, 240, 1280, 0, &result), 0);
        EXPECT_EQ(result.face_count, 0);
    }
    EXPECT_TRUE(handle.face().workImage().empty());
    // Frame 10 detects and initialises a slot; it is reported from frame 12.
    ASSERT_EQ(handle.Run(frame), 0);
    EXPECT_EQ(handle.result.face_count, 0);
    ASSERT_TRUE(handle.face().tracked()[0]);
    EXPECT_EQ(handle.face().slots()[0].tracking_count, 1);
    // Landmarks of the first frame: the mean face on the detected box, and
    // the network saw the crop around it (RGBA frames become RGB work images).
    cv::Mat work;
    cv::cvtColor(frame, work, cv::COLOR_RGBA2RGB);
    std::vector<cv::Rect_<float>> boxes;
    std::vector<float> conf;
    ASSERT_EQ(handle.face().detector().detect(work, boxes, conf, 256), 0);
    ASSERT_EQ(boxes.size(), 1u);
    const cv::Rect_<float> box = boxes[0];
    const std::vector<float>& p = handle.face().landmarks()[0];
    ASSERT_EQ(p.size(), 164u);
    const float* mean = AlignmentConfig::mean_landmarks_locations;
    // The crop's corners are the input's.
    const cv::Rect crop = CropImageRect(work, box, 1.4f);
    for (int i = 0; i < 82; ++i) {
        EXPECT_NEAR(p[2 * i], crop.x + mean[2 * i] * 160 * (crop.width - 1) / 159, 1e-3f) << i;
        EXPECT_NEAR(p[2 * i + 1], crop.y + mean[2 * i + 1] * 160 * (crop.height - 1) / 159, 1e-3f) << i;
    }
    cv::Mat resized;
    cv::resize(work(crop), resized, cv::Size(160, 160), 0, 0, cv::INTER_NEAREST);
    EXPECT_EQ(testing::CompareInputWithCrop(handle.face().net360()->Extract("data"), resized, 8), "");

    ASSERT_EQ(handle.Run(frame), 0);
    EXPECT_EQ(handle.result.face_count, 0);
    ASSERT_EQ(handle.Run(frame), 0);
    ASSERT_EQ(handle.result.face_count, 1);
    const AICatFaceInfo& f = handle.result.faces[0];
    EXPECT_EQ(f.id, 0);
    EXPECT_NEAR(f.score, 0.75f, 1e-3f);
    EXPECT_EQ(f.action, 1 | 2);  // the mean face: eyes open, mouth closed
    for (const AIPoint& q : f.points_array) {
        EXPECT_GE(q.x, 0);
        EXPECT_LT(q.x, 320);
        EXPECT_GE(q.y, 0);
        EXPECT_LT(q.y, 240);
    }
    // The box spans points 0-18, truncated.
    EXPECT_EQ(f.rect.left, static_cast<int>(handle.face().slots()[0].box.x));
    EXPECT_EQ(f.rect.right, static_cast<int>(handle.face().slots()[0].box.x + handle.face().slots()[0].box.width));
    // Pose values in the record's order and signs.
    float first, second, third;
    CatUtils::get_3d_pose(handle.face().landmarks()[0], first, second, third);
    EXPECT_EQ(f.yaw, second);
    EXPECT_EQ(f.pitch, first);
    EXPECT_EQ(f.roll, -third);
}

TEST(CatFaceModuleTest, ThreeChannelFramesWithPaddedRows) {
    Handle handle(Package());
    ASSERT_EQ(handle.rc, 0);
    // RGB rows of 320 pixels in 1000-byte rows: the stride, not the width,
    // says where a row starts.
    const cv::Mat rgb = Texture(240, 320, CV_8UC3);
    std::vector<unsigned char> padded(1000 * 240, 0xee);
    for (int y = 0; y < 240; ++y) std::memcpy(&padded[size_t(y) * 1000], rgb.ptr(y), 960);
    cv::Mat used;  // the crop transform of the last frame
    for (int i = 1; i <= 12; ++i) {
        if (i == 12) used = handle.face().alignment(0).transform().forward().clone();
        ASSERT_EQ(CF_DoPredict(handle.h, padded.data(), kPixelFormat_RGB888, 320, 240, 1000, 0, &handle.result), 0);
        if (i == 10) {
            cv::Mat bgr;
            cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
            EXPECT_EQ(cv::norm(handle.face().workImage(), bgr, cv::NORM_INF), 0.0);
        }
    }
    ASSERT_EQ(handle.result.face_count, 1);
    // The tracking network saw the warped frame in BGR (RGB input).
    cv::Mat warped, want;
    cv::zv_warpAffine(rgb, warped, used, cv::Size(160, 160));
    cv::cvtColor(warped, want, cv::COLOR_RGB2BGR);
    EXPECT_EQ(testing::CompareInputWithCrop(handle.face().net30()->Extract("data"), want, 16), "");
}

TEST(CatFaceModuleTest, FourChannelRowsFollowTheCallersStride) {
    Handle handle(Package());
    ASSERT_EQ(handle.rc, 0);
    const cv::Mat rgba = Texture(120, 160, CV_8UC4);
    std::vector<unsigned char> padded(643 * 120, 0xee);
    for (int y = 0; y < 120; ++y) std::memcpy(&padded[size_t(y) * 643], rgba.ptr(y), 640);
    for (int i = 1; i <= 10; ++i)
        ASSERT_EQ(CF_DoPredict(handle.h, padded.data(), kPixelFormat_RGBA8888, 160, 120, 643, 0, &handle.result), 0);
    cv::Mat rgb;
    cv::cvtColor(rgba, rgb, cv::COLOR_RGBA2RGB);
    EXPECT_EQ(cv::norm(handle.face().workImage(), rgb, cv::NORM_INF), 0.0);
}

TEST(CatFaceModuleTest, DuplicatesAboveThreeTenthsOverlapAreDropped) {
    Handle handle(Package());
    ASSERT_EQ(handle.rc, 0);
    // One-pixel-high boxes: overlaps of 31 of 100 and 3 of 10 pixels.
    struct Row {
        cv::Rect_<float> a, b;
        bool both;
    } rows[] = {{{0, 0, 64, 0}, {34, 0, 65, 0}, false}, {{0, 0, 5, 0}, {3, 0, 6, 0}, true}};
    for (const Row& r : rows) {
        EXPECT_NEAR(CatUtils::RegionIOU(r.a, r.b), r.both ? 0.3f : 0.31f, 1e-6f);
        CatFace& face = handle.face();
        face.tracked().assign(10, false);
        face.tracked()[2] = face.tracked()[5] = true;
        face.slots()[2].box = r.a;
        face.slots()[5].box = r.b;
        face.filter_dup();
        EXPECT_TRUE(face.tracked()[2]);
        EXPECT_EQ(face.tracked()[5], r.both);
    }
}

TEST(CatFaceModuleTest, QuarterTurnReportsPointsInTheCallersFrame) {
    Handle handle(Package());
    ASSERT_EQ(handle.rc, 0);
    const cv::Mat frame = Texture(240, 320, CV_8UC4);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(handle.Run(frame, 1), 0);
    ASSERT_TRUE(handle.face().tracked()[0]);
    // The work image is the frame turned clockwise (240 wide, 320 high).
    cv::Mat work;
    cv::cvtColor(frame, work, cv::COLOR_RGBA2RGB);
    cv::rotate(work, work, cv::ROTATE_90_CLOCKWISE);
    std::vector<cv::Rect_<float>> boxes;
    std::vector<float> conf;
    ASSERT_EQ(handle.face().detector().detect(work, boxes, conf, 256), 0);
    ASSERT_EQ(boxes.size(), 1u);
    const cv::Rect_<float> box = boxes[0];
    const std::vector<float>& p = handle.face().landmarks()[0];
    const float* mean = AlignmentConfig::mean_landmarks_locations;
    const cv::Rect crop = CropImageRect(work, box, 1.4f);
    for (int i = 0; i < 82; ++i) {
        const float wx = crop.x + mean[2 * i] * 160 * (crop.width - 1) / 159;
        const float wy = crop.y + mean[2 * i + 1] * 160 * (crop.height - 1) / 159;
        EXPECT_NEAR(p[2 * i], wy, 1e-3f) << i;
        EXPECT_NEAR(p[2 * i + 1], 239 - wx, 1e-3f) << i;
    }
    for (int i = 0; i < 2; ++i) ASSERT_EQ(handle.Run(frame, 1), 0);
    ASSERT_EQ(handle.result.face_count, 1);
    for (const AIPoint& q : handle.result.faces[0].points_array) {
        EXPECT_GE(q.x, 0);
        EXPECT_LT(q.x, 320);
        EXPECT_GE(q.y, 0);
        EXPECT_LT(q.y, 240);
    }
    // The face is turned in the caller's frame: its eyes lie on a vertical.
    const AIPoint* q = handle.result.faces[0].points_array;
    EXPECT_NEAR(q[80].x, q[81].x, 0.5f);
}

TEST(CatFaceModuleTest, DetectionFrameWithoutABoxKeepsPoseAndActions) {
    Handle handle(Package());
    ASSERT_EQ(handle.rc, 0);
    const cv::Mat frame = Texture(240, 320, CV_8UC4);
    for (int i = 1; i <= 29; ++i) ASSERT_EQ(handle.Run(frame), 0);
    ASSERT_EQ(handle.result.face_count, 1);
    // From here the detector finds nothing; frame 30 is a detection frame.
    const testing::TestNet none = testing::CatDetectorNoBox();
    ASSERT_TRUE(handle.face().detector().init(none.config, none.weight.data(), int64_t(none.weight.size())));
    CatFace::Slot& slot = handle.face().slots()[0];
    slot.pose[0] = 11, slot.pose[1] = 22, slot.pose[2] = 33;
    slot.left_eye_open = slot.right_eye_open = false;
    slot.mouth_open = true;
    handle.face().landmarks()[0].assign(164, -1.0f);
    ASSERT_EQ(handle.Run(frame), 0);
    ASSERT_EQ(handle.result.face_count, 1);
    const AICatFaceInfo& f = handle.result.faces[0];
    EXPECT_EQ(f.yaw, 22);
    EXPECT_EQ(f.pitch, 11);
    EXPECT_EQ(f.roll, -33);
    EXPECT_EQ(f.action, 4);
    EXPECT_GT(f.points_array[0].x, 0.0f);  // the points were followed
    // The next frame measures again.
    ASSERT_EQ(handle.Run(frame), 0);
    EXPECT_NE(handle.result.faces[0].yaw, 22.0f);
    EXPECT_EQ(handle.result.faces[0].action, 3);
}

TEST(CatFaceModuleTest, RegisteredTableReachesTheModule) {
    const vision::CatFaceApi* before = vision::ModuleRegistry<vision::CatFaceApi>::get();
    RegisterCatFaceModule();
    const std::string bytes = Package();
    void* h = nullptr;
    EXPECT_EQ(vision::callModule(&vision::CatFaceApi::CF_CreateHandlerFromBuf, vision::kVisionNoModule, bytes.data(),
                                 int64_t(bytes.size()), 10, &h),
              0);
    const cv::Mat frame = Texture(64, 64, CV_8UC4);
    vision::CatFaceResult result;
    EXPECT_EQ(vision::callModule(&vision::CatFaceApi::CF_DoPredict, vision::kVisionNoModule, h,
                                 static_cast<const void*>(frame.data), 0, 64, 64, 256, 0, &result),
              0);
    EXPECT_EQ(vision::callModule(&vision::CatFaceApi::CF_DoPredict, vision::kVisionNoModule, h,
                                 static_cast<const void*>(frame.data), 9, 64, 64, 256, 0, &result),
              -1);
    EXPECT_EQ(vision::callModule(&vision::CatFaceApi::CF_ReleaseHandle, vision::kVisionNoModule, h), 0);
    vision::ModuleRegistry<vision::CatFaceApi>::set(before);
}

// The cat photo of the image library's sample data, when set-up fetched it.
std::string CatPhoto() {
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.cache/calvorine/photos/chelsea.png";
}

TEST(CatFaceModuleTest, PhotoThroughTheWholePipeline) {
    const cv::Mat photo = cv::imread(CatPhoto(), cv::IMREAD_COLOR);
    if (photo.empty()) GTEST_SKIP() << "no " << CatPhoto() << " (scripts/setup-deps fetches it)";
    Handle handle(Package());
    ASSERT_EQ(handle.rc, 0);
    for (int i = 0; i < 12; ++i) ASSERT_EQ(handle.Run(photo, 0, kPixelFormat_BGR888), 0);
    EXPECT_EQ(std::min(handle.face().detector().inputSize().width, handle.face().detector().inputSize().height), 256);
    ASSERT_EQ(handle.result.face_count, 1);
    for (const AIPoint& q : handle.result.faces[0].points_array) {
        EXPECT_GE(q.x, 0);
        EXPECT_LT(q.x, photo.cols);
        EXPECT_GE(q.y, 0);
        EXPECT_LT(q.y, photo.rows);
    }
}

}  // namespace
}  // namespace catface
}  // namespace vorpa
