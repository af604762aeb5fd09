#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/api/HeadSegApi.h"
#include "vision/core/testing/TestNets.h"
#include "vision/modules/headseg/src/HeadSegHandler.h"
#include "vision/modules/headseg/src/HeadSegInterface.h"

namespace vorpa {
namespace {

using beautyengine3::HeadSegHandler;
using beautyengine3::ReferenceFace;
using testing::ModelOf;
using testing::NetForm;
using testing::PackNets;
using testing::TestNetBuilder;

// Per-pixel network: head = (red - 128) / 64, so red 192 is head 1 (255) and
// red 128 or less is no head.
std::string HeadPackage() {
    const testing::TestNet net = TestNetBuilder(NetForm::kInt8, 128, 128, 3)
                                     .Shift("prob", "data", {{0, 0, 0, 1.0f / 64}, {2, 0, 0, 1.0f / 64}}, 0)
                                     .Build({"prob"});
    return PackNets({ModelOf("base", net)}, "headseg");
}

// The reference face scaled by `scale` and placed at `origin`.
HeadSegFace Face(int id, float scale, cv::Point2f origin) {
    HeadSegFace f{};
    f.face_id = id;
    for (int i = 0; i < 106; ++i) {
        f.points[i].x = origin.x + scale * ReferenceFace()[i].x;
        f.points[i].y = origin.y + scale * ReferenceFace()[i].y;
    }
    return f;
}

// RGBA frame with head rectangles (red 192) on a neutral ground.
std::vector<uint8_t> Frame(int w, int h, const std::vector<cv::Rect>& heads) {
    std::vector<uint8_t> px(size_t(w) * h * 4, 128);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            for (const cv::Rect& r : heads)
                if (r.contains(cv::Point(x, y))) px[(size_t(y) * w + x) * 4] = 192;
            px[(size_t(y) * w + x) * 4 + 3] = 255;
        }
    return px;
}

struct Handle {
    void* h = nullptr;
    explicit Handle(float maxFaces = 2, bool tracking = true) {
        EXPECT_EQ(HSeg_CreateHandler(&h), 0);
        const HeadSegConfig config{128, 128};
        EXPECT_EQ(HSeg_SetConfig(h, &config), 0);
        EXPECT_EQ(HSeg_SetParam(h, 1, tracking ? 1.0f : 0.0f), 0);
        if (maxFaces > 0) {
            EXPECT_EQ(HSeg_SetParam(h, 2, maxFaces), 0);
        }
        const std::string bytes = HeadPackage();
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(HSeg_SetModelFromBuff(h, bytes.data(), int(bytes.size())), 0);
        ::testing::internal::GetCapturedStdout();
    }
    ~Handle() { HSeg_ReleaseHandle(h); }
    HeadSegHandler& handler() { return *static_cast<HeadSegHandler*>(h); }
    HeadSegOutput Run(const std::vector<uint8_t>& px, int w, int hh, const std::vector<HeadSegFace>& faces) {
        const HeadSegInput in{px.data(), w, hh, w * 4, kPixelFormat_RGBA8888, 0, faces.data(), int(faces.size())};
        HeadSegOutput out{};
        EXPECT_EQ(HSeg_DoHeadSeg(h, &in, &out), 0);
        return out;
    }
};

std::vector<uint8_t> Alpha(const HeadSegItem& item) {
    return std::vector<uint8_t>(item.alpha, item.alpha + item.width * item.height);
}

TEST(HeadSegTest, CropTransformFitsTheReferenceFaceWithMargins) {
    cv::Mat M;
    beautyengine3::getCropFaceBestAffine(ReferenceFace(), 128, 1.2f, M);
    ASSERT_EQ(M.size(), cv::Size(3, 2));
    EXPECT_NEAR(M.at<float>(0, 0), 37.647f, 1e-3);
    EXPECT_NEAR(M.at<float>(1, 1), 37.647f, 1e-3);
    EXPECT_NEAR(M.at<float>(0, 1), 0.0f, 1e-4);
    EXPECT_NEAR(M.at<float>(0, 2), 45.176f, 1e-3);
    EXPECT_NEAR(M.at<float>(1, 2), 45.176f, 1e-3);
    EXPECT_THROW(beautyengine3::getCropFaceBestAffine(std::vector<cv::Point2f>(5), 128, 1.2f, M), cv::Exception);
    EXPECT_THROW(beautyengine3::getCropFaceBestAffine(ReferenceFace(), 128, -0.1f, M), cv::Exception);
}

TEST(HeadSegTest, MaskSitsWhereTheFaceIsAndCarriesItsMatrix) {
    Handle s;
    const std::vector<uint8_t> frame = Frame(300, 300, {cv::Rect(100, 100, 100, 100)});
    const HeadSegOutput out = s.Run(frame, 300, 300, {Face(7, 100.0f, {100, 100})});
    ASSERT_EQ(out.count, 1);
    const HeadSegItem& item = out.heads[0];
    EXPECT_EQ(item.face_id, 7);
    EXPECT_EQ(item.width, 128);
    EXPECT_EQ(item.channels, 1);
    // Frame to crop: scale 0.37647, the unit square's corner at 45.18.
    EXPECT_NEAR(item.matrix[0], 0.37647, 1e-4);
    EXPECT_NEAR(item.matrix[2], 45.176 - 37.647, 1e-2);
    const cv::Rect box = cv::boundingRect(cv::Mat(128, 128, CV_8UC1, item.alpha) > 127);
    EXPECT_NEAR(box.x, 46, 1);
    EXPECT_NEAR(box.y, 46, 1);
    EXPECT_NEAR(box.br().x, 83, 1);
    EXPECT_NEAR(box.br().y, 83, 1);
    // The crop is BGR: red 192 in the third byte.
    EXPECT_EQ(item.image[(64 * 128 + 64) * 3 + 2], 192);
}

TEST(HeadSegTest, PoolAndParameterRows) {
    {
        Handle s(0);  // no maximum set: no tracking objects
        EXPECT_EQ(s.handler().poolSize(), 0);
        const std::vector<uint8_t> frame = Frame(300, 300, {});
        EXPECT_EQ(s.Run(frame, 300, 300, {Face(1, 100, {100, 100})}).count, 0);
    }
    const struct {
        float value;
        int stored;
    } rows[] = {{0.5f, 1}, {1.7f, 1}, {2.0f, 2}, {3.9f, 3}};
    for (const auto& r : rows) {
        Handle s(r.value);
        EXPECT_EQ(s.handler().maxFaces(), r.stored) << r.value;
        EXPECT_EQ(s.handler().poolSize(), r.stored) << r.value;
    }
    void* h = nullptr;
    ASSERT_EQ(HSeg_CreateHandler(&h), 0);
    const HeadSegConfig zeroHeight{0, 0}, zeroWidth{128, 0}, zeroW{0, 128};
    EXPECT_EQ(HSeg_SetConfig(h, &zeroHeight), -107);
    EXPECT_EQ(HSeg_SetConfig(h, &zeroWidth), -107);
    EXPECT_EQ(HSeg_SetConfig(h, &zeroW), -107);
    EXPECT_EQ(HSeg_SetConfig(nullptr, &zeroW), -108);
    EXPECT_EQ(HSeg_ReleaseHandle(h), 0);
}

TEST(HeadSegTest, UnchangedFaceReusesItsMaskAndTrackingOffRunsEveryFrame) {
    const std::vector<uint8_t> first = Frame(300, 300, {cv::Rect(100, 100, 100, 100)});
    const std::vector<uint8_t> second = Frame(300, 300, {cv::Rect(100, 100, 50, 100)});
    const std::vector<HeadSegFace> faces = {Face(3, 100, {100, 100})};
    {
        Handle s;
        const std::vector<uint8_t> a = Alpha(s.Run(first, 300, 300, faces).heads[0]);
        // Same landmarks, other pixels: the old mask is kept.
        const std::vector<uint8_t> b = Alpha(s.Run(second, 300, 300, faces).heads[0]);
        EXPECT_EQ(s.handler().networkRuns(), 1);
        EXPECT_EQ(a, b);
    }
    {
        Handle s(2, false);
        s.Run(first, 300, 300, faces);
        const std::vector<uint8_t> b = Alpha(s.Run(second, 300, 300, faces).heads[0]);
        EXPECT_EQ(s.handler().networkRuns(), 2);
        // No blending: exactly the new network mask (right half gone).
        EXPECT_EQ(b[64 * 128 + 80], 0);
        EXPECT_EQ(b[64 * 128 + 50], 255);
    }
}

TEST(HeadSegTest, TwoFacesAreEachTrackedAgainstTheirOwnPast) {
    Handle s;
    const std::vector<uint8_t> frame = Frame(400, 200, {cv::Rect(20, 20, 100, 100), cv::Rect(250, 40, 100, 100)});
    const std::vector<HeadSegFace> faces = {Face(1, 100, {20, 20}), Face(2, 100, {250, 40})};
    ASSERT_EQ(s.Run(frame, 400, 200, faces).count, 2);
    EXPECT_EQ(s.handler().networkRuns(), 2);
    const HeadSegOutput out = s.Run(frame, 400, 200, faces);
    ASSERT_EQ(out.count, 2);
    EXPECT_EQ(s.handler().networkRuns(), 2);
    EXPECT_EQ(out.heads[0].face_id, 1);
    EXPECT_EQ(out.heads[1].face_id, 2);
    // A face that leaves and comes back starts afresh.
    s.Run(frame, 400, 200, {faces[0]});
    s.Run(frame, 400, 200, faces);
    EXPECT_EQ(s.handler().networkRuns(), 3);
}

TEST(HeadSegTest, LongHairFadeNeedsTenBottomPixels) {
    for (int count : {9, 10}) {
        cv::Mat mask(20, 20, CV_8UC1, cv::Scalar(0));
        mask.rowRange(15, 20).colRange(0, count).setTo(240);
        const cv::Mat before = mask.clone();
        beautyengine3::processLongHair(mask);
        if (count == 9) {
            EXPECT_EQ(cv::norm(mask, before, cv::NORM_INF), 0.0);
        } else {
            EXPECT_EQ(mask.at<uint8_t>(19, 0), 40);   // trunc(240 x 0.166667)
            EXPECT_EQ(mask.at<uint8_t>(15, 0), 200);  // trunc(240 x 0.833335)
            EXPECT_EQ(mask.at<uint8_t>(14, 0), 0);
        }
    }
}

TEST(HeadSegTest, NetworkStageReshapesPerCropAndRefusesWhatItCannotRead) {
    beautyengine3::HeadSegmentation net;
    const std::string bytes = HeadPackage();
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(net.InitModelFromBuff(reinterpret_cast<const unsigned char*>(bytes.data()), unsigned(bytes.size())), 0);
    ::testing::internal::GetCapturedStdout();
    // Red 192 is head 1 (255), red 128 head 0; a new crop size reshapes.
    for (const cv::Size size : {cv::Size(32, 40), cv::Size(50, 50), cv::Size(50, 50)}) {
        cv::Mat crop(size, CV_8UC3, cv::Scalar(128, 128, 128));
        crop.col(3).setTo(cv::Scalar(128, 128, 192));
        std::vector<uint8_t> mask(size.area(), 7);
        ASSERT_EQ(net.ProcessInt8(crop, 0, mask.data()), 0) << size;
        EXPECT_EQ(mask[3], 255) << size;
        EXPECT_EQ(mask[4], 0) << size;
    }
    cv::Mat crop(8, 8, CV_8UC3, cv::Scalar::all(128)), empty;
    std::vector<uint8_t> mask(64, 7);
    EXPECT_EQ(net.ProcessInt8(crop, 0, nullptr), -1);
    EXPECT_EQ(net.ProcessInt8(empty, 0, mask.data()), -1);

    // An output without two values per pixel: -1 and the mask untouched.
    const testing::TestNet three = TestNetBuilder(NetForm::kInt8, 8, 8, 3).Shift("prob", "data", {{0}, {1}, {2}}, 0)
                                       .Build({"prob"});
    const std::string threeBytes = PackNets({ModelOf("base", three)}, "headseg");
    beautyengine3::HeadSegmentation bad;
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(bad.InitModelFromBuff(reinterpret_cast<const unsigned char*>(threeBytes.data()),
                                    unsigned(threeBytes.size())),
              0);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(bad.ProcessInt8(crop, 0, mask.data()), -1);
    EXPECT_EQ(mask, std::vector<uint8_t>(64, 7));

    // A package without "base": the missing-model message and -5.
    const std::string other = PackNets({ModelOf("other", three)}, "headseg");
    beautyengine3::HeadSegmentation missing;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(missing.InitModelFromBuff(reinterpret_cast<const unsigned char*>(other.data()), unsigned(other.size())),
              -5);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Model name your want to get is not exist"), std::string::npos) << log;
}

TEST(HeadSegTest, RefusesBadCallsWithCodes) {
    const std::vector<uint8_t> frame = Frame(64, 64, {});
    const HeadSegFace face = Face(1, 30, {10, 10});
    void* h = nullptr;
    ASSERT_EQ(HSeg_CreateHandler(&h), 0);
    HeadSegInput in{frame.data(), 64, 64, 256, kPixelFormat_RGBA8888, 0, &face, 1};
    HeadSegOutput out{};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(HSeg_DoHeadSeg(h, &in, &out), -1);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("VORPA_E_LOG handel has not been init success yet!\n"), std::string::npos);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(HSeg_SetModelFromBuff(h, "junk", 4), -109);
    EXPECT_EQ(HSeg_InitModel(h, nullptr), -109);
    ::testing::internal::GetCapturedStderr();
    HSeg_ReleaseHandle(h);

    Handle s;
    ::testing::internal::CaptureStderr();
    const struct {
        const char* name;
        HeadSegInput in;
        int want;
    } cases[] = {
        {"null faces", {frame.data(), 64, 64, 256, kPixelFormat_RGBA8888, 0, nullptr, 1}, -104},
        {"negative count", {frame.data(), 64, 64, 256, kPixelFormat_RGBA8888, 0, &face, -1}, -104},
        {"3-byte format", {frame.data(), 64, 64, 256, kPixelFormat_BGR888, 0, &face, 1}, -110},
        {"short stride", {frame.data(), 64, 64, 255, kPixelFormat_RGBA8888, 0, &face, 1}, -104},
        {"null image", {nullptr, 64, 64, 256, kPixelFormat_RGBA8888, 0, &face, 1}, -104},
    };
    for (const auto& c : cases) {
        HeadSegOutput o{};
        EXPECT_EQ(HSeg_DoHeadSeg(s.h, &c.in, &o), c.want) << c.name;
        EXPECT_EQ(o.count, 0) << c.name;
    }
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(HSeg_DoHeadSeg(nullptr, &in, &out), -108);
    EXPECT_EQ(HSeg_ReleaseHandle(nullptr), -108);
}

TEST(HeadSegTest, RegisteredTableReachesTheModule) {
    beautyengine3::RegisterHeadSegModule();
    const vision::HeadSegApi* api = vision::ModuleRegistry<vision::HeadSegApi>::get();
    ASSERT_NE(api, nullptr);
    void* h = nullptr;
    ASSERT_EQ(api->HSeg_CreateHandler(&h), 0);
    ASSERT_EQ(api->HSeg_SetConfig(h, 128, 128), 0);
    ASSERT_EQ(api->HSeg_SetParam(h, 2, 2), 0);
    const std::string bytes = HeadPackage();
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(api->HSeg_SetModelFromBuff(h, bytes.data(), int64_t(bytes.size())), 0);
    ::testing::internal::GetCapturedStdout();
    const std::vector<uint8_t> frame = Frame(300, 300, {cv::Rect(100, 100, 100, 100)});
    vision::HeadSegFace face{};
    face.face_id = 4;
    const HeadSegFace ours = Face(4, 100, {100, 100});
    for (int i = 0; i < 106; ++i) face.points[i] = vision::AIPoint{ours.points[i].x, ours.points[i].y};
    const vision::HeadSegInput in{frame.data(), 300, 300, 1200, 0, 0, &face, 1};
    vision::HeadSegOutput out{};
    ASSERT_EQ(api->HSeg_DoHeadSeg(h, &in, &out), 0);
    ASSERT_EQ(out.count, 1);
    EXPECT_EQ(out.results[0].face_id, 4);
    EXPECT_EQ(out.results[0].mask[64 * 128 + 64], 255);
    EXPECT_EQ(api->HSeg_ReleaseHandle(h), 0);
    vision::ModuleRegistry<vision::HeadSegApi>::set(nullptr);
}

}  // namespace
}  // namespace vorpa
