// Head segmentation on a real trained network: the selfie segmenter grafted
// as the head network (packed by the vision-models script as "headseg.pkg"),
// run through the module's C interface on the demo photo with the face that
// the face pipeline finds there (the grafted face mesh, as in the face test).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "inference/core/CpuFeatures.h"
#include "inference/core/Thrustor.h"
#include "tools/nnconvert/testing/PhotoCopies.h"
#include "tools/vision-models/support/FacePackage.h"
#include "tools/vision-models/tests/VisionModelsFixture.h"
#include "vision/core/VisionTypes.h"
#include "vision/modules/face/src/FaceModuleApi.h"
#include "vision/modules/headseg/src/HeadSegInterface.h"

namespace visionmodels {
namespace {

constexpr int kCrop = 128;  // the crop size every caller of the module sets
constexpr int kFaceId = 7;

// The 106 points the face pipeline reports after a few frames of a copy of
// the photo (PhotoCopies.h; its face box comes from the committed
// references); empty (with a failure) when no single face is found.
std::vector<cv::Point2f> TrackedLandmarks(const cv::Mat& image, const std::string& copyName) {
    std::vector<cv::Point2f> out;
    FaceReferences refs;
    std::string error;
    if (image.empty() || !LoadFaceReferences(refs, error)) {
        ADD_FAILURE() << "no photo or face references: " << error;
        return out;
    }
    const FaceReference* ref = refs.find(copyName);
    if (!ref || ref->width != image.cols || ref->height != image.rows) {
        ADD_FAILURE() << "no face reference for " << copyName << " at its size";
        return out;
    }
    const FaceMeshNets nets{ReadPackageFile("face_mesh.txt"), ReadPackageFile("face_mesh.bin"),
                            ReadPackageFile("face_mesh_det.txt"), ReadPackageFile("face_mesh_det.bin")};
    const std::string package = FacePackage(nets, refs.meanFace, ref->box, image.cols, image.rows);
    void* handle = nullptr;
    if (package.empty() ||
        FS_CreateHandlerFromBuf(0x200001, package.data(), static_cast<int>(package.size()), &handle) != 0) {
        ADD_FAILURE() << "the face package does not load";
        return out;
    }
    AIFaceInfo info{};
    for (int f = 0; f < 4; ++f) {
        if (FS_DoPredict(handle, image.data, kPixelFormat_BGR888, image.cols, image.rows,
                         static_cast<int>(image.step[0]), 0, 0x1, &info) != 0) {
            ADD_FAILURE() << "FS_DoPredict fails on frame " << f;
            break;
        }
    }
    if (info.face_count == 1) {
        for (int i = 0; i < 106; ++i)
            out.emplace_back(info.base_infos[0].points_array[i].x, info.base_infos[0].points_array[i].y);
    } else {
        ADD_FAILURE() << copyName << ": the face pipeline reports " << info.face_count << " faces";
    }
    FS_ReleaseHandle(handle);
    return out;
}

const std::vector<cv::Point2f>& AstronautLandmarks() {
    static const std::vector<cv::Point2f> points = TrackedLandmarks(AstronautBgr(), "original");
    return points;
}

// One head of a frame: the mask, the crop and the frame-to-crop matrix.
struct Head {
    cv::Mat alpha;  // kCrop x kCrop, 8 bits
    cv::Mat crop;   // kCrop x kCrop, BGR
    cv::Matx23d matrix;
};

// A head segmentation handle for one face, loaded from the packed graft.
class HeadSegRun {
public:
    explicit HeadSegRun(bool tracking = true) {
        ok_ = HSeg_CreateHandler(&handle_) == 0;
        const HeadSegConfig config{kCrop, kCrop};
        ok_ = ok_ && HSeg_SetConfig(handle_, &config) == 0 && HSeg_SetParam(handle_, 1, tracking ? 1.0f : 0.0f) == 0 &&
              HSeg_SetParam(handle_, 2, 1.0f) == 0;
        const std::string bytes = ReadPackageFile("headseg.pkg");
        ok_ = ok_ && !bytes.empty() &&
              HSeg_SetModelFromBuff(handle_, bytes.data(), static_cast<int>(bytes.size())) == 0;
    }
    ~HeadSegRun() { HSeg_ReleaseHandle(handle_); }
    bool ok() const { return ok_; }

    // The head of the face with `points` on a BGR frame, passed in `format`
    // (RGBA or BGRA); false when the module reports no head.
    bool run(const cv::Mat& bgr, const std::vector<cv::Point2f>& points, PixelFormatType format, Head& head) {
        cv::Mat frame;
        cv::cvtColor(bgr, frame, format == kPixelFormat_RGBA8888 ? cv::COLOR_BGR2RGBA : cv::COLOR_BGR2BGRA);
        HeadSegFace face{};
        face.face_id = kFaceId;
        for (int i = 0; i < 106; ++i) face.points[i] = AIPoint{points[i].x, points[i].y};
        const HeadSegInput input{frame.data, frame.cols, frame.rows, static_cast<int>(frame.step[0]), format, 0, &face,
                                 1};
        HeadSegOutput output{};
        if (HSeg_DoHeadSeg(handle_, &input, &output) != 0 || output.count != 1) return false;
        const HeadSegItem& item = output.heads[0];
        if (item.face_id != kFaceId || item.width != kCrop || item.height != kCrop || item.channels != 1) return false;
        head.alpha = cv::Mat(kCrop, kCrop, CV_8U, item.alpha).clone();
        head.crop = cv::Mat(kCrop, kCrop, CV_8UC3, item.image).clone();
        for (int i = 0; i < 6; ++i) head.matrix.val[i] = item.matrix[i];
        return true;
    }

private:
    void* handle_ = nullptr;
    bool ok_ = false;
};

// The convex hull of the landmarks mapped into the crop, filled.
cv::Mat HullMask(const std::vector<cv::Point2f>& points, const cv::Matx23d& m) {
    std::vector<cv::Point2f> mapped;
    for (const auto& p : points)
        mapped.emplace_back(static_cast<float>(m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2)),
                            static_cast<float>(m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2)));
    std::vector<cv::Point2f> hull;
    cv::convexHull(mapped, hull);
    std::vector<cv::Point> corners;
    for (const auto& p : hull) corners.emplace_back(cvRound(p.x), cvRound(p.y));
    cv::Mat mask = cv::Mat::zeros(kCrop, kCrop, CV_8U);
    cv::fillConvexPoly(mask, corners, cv::Scalar(255));
    return mask;
}

double Share(const cv::Mat& inside, const cv::Mat& of) {
    cv::Mat both;
    cv::bitwise_and(inside, of, both);
    const int n = cv::countNonZero(of);
    return n == 0 ? 0.0 : static_cast<double>(cv::countNonZero(both)) / n;
}

double Coverage(const Head& head, const std::vector<cv::Point2f>& points, const std::string& what) {
    const cv::Mat hull = HullMask(points, head.matrix);
    const double hullShare = static_cast<double>(cv::countNonZero(hull)) / (kCrop * kCrop);
    // The crop fits the face to about 38 of its 128 pixels whatever the
    // face's size and turn: the hull is a small central part of it.
    EXPECT_GT(hullShare, 0.05) << what;
    EXPECT_LT(hullShare, 0.3) << what;
    const cv::Mat fg = head.alpha > 127;
    const double coverage = Share(fg, hull);
    const double background = 1.0 - Share(fg, 255 - hull);
    std::printf("[ figures  ] %s: head mask covers %.2f %% of the face's landmark hull (hull %.1f %%, mask %.1f %% "
                "of the crop; %.1f %% of the crop outside the hull is background)\n",
                what.c_str(), 100 * coverage, 100 * hullShare, 100.0 * cv::countNonZero(fg) / (kCrop * kCrop),
                100 * background);
    // A mask of the whole crop would cover any hull: the head leaves part of
    // the crop as background.
    EXPECT_GT(background, 0.3) << what;
    return coverage;
}

TEST(HeadSegRealModelTest, HeadMaskCoversTheFaceLandmarkHull) {
    const cv::Mat& photo = AstronautBgr();
    ASSERT_FALSE(photo.empty());
    const std::vector<cv::Point2f>& points = AstronautLandmarks();
    ASSERT_EQ(points.size(), 106u);
    std::vector<cv::Mat> masks;
    for (PixelFormatType format : {kPixelFormat_BGRA8888, kPixelFormat_RGBA8888}) {
        const std::string what = std::string("astronaut.png, ") + (format == kPixelFormat_BGRA8888 ? "BGRA" : "RGBA");
        HeadSegRun run;
        ASSERT_TRUE(run.ok());
        Head head;
        ASSERT_TRUE(run.run(photo, points, format, head)) << what;
        EXPECT_GE(Coverage(head, points, what), 0.9);
        masks.push_back(head.alpha);
    }
    ASSERT_EQ(masks.size(), 2u);
    // Both pixel formats give the same crop colours, hence the same mask.
    EXPECT_EQ(cv::countNonZero(masks[0] != masks[1]), 0);
}

// The photo turned and scaled: the landmarks the face pipeline finds on
// each copy align the crop, and the head still covers the hull.
TEST(HeadSegRealModelTest, TurnedAndScaledCopiesKeepTheHullCovered) {
    const cv::Mat& photo = AstronautBgr();
    ASSERT_FALSE(photo.empty());
    int measured = 0;
    for (const auto& copy : nnconvert::testing::PhotoTestCopies(photo)) {
        if (copy.name == "original") continue;
        SCOPED_TRACE(copy.name);
        const std::vector<cv::Point2f> points = TrackedLandmarks(copy.image, copy.name);
        ASSERT_EQ(points.size(), 106u);
        HeadSegRun run;
        ASSERT_TRUE(run.ok());
        Head head;
        ASSERT_TRUE(run.run(copy.image, points, kPixelFormat_BGRA8888, head));
        EXPECT_GE(Coverage(head, points, copy.name), 0.9);
        ++measured;
    }
    EXPECT_EQ(measured, 4);
}

// The same face landmarks on a flat grey frame: nothing in the crop looks
// like a person.  The bound is half the share the face's landmark hull takes
// of the crop (about 10 %): a false head would fill at least the face, so
// foreground under 5 % of the crop is no head.
TEST(HeadSegRealModelTest, FlatGreyFrameWithTheSameFaceGivesLittleForeground) {
    const cv::Mat& photo = AstronautBgr();
    ASSERT_FALSE(photo.empty());
    const std::vector<cv::Point2f>& points = AstronautLandmarks();
    ASSERT_EQ(points.size(), 106u);
    const cv::Mat grey(photo.size(), CV_8UC3, cv::Scalar(128, 128, 128));
    HeadSegRun run;
    ASSERT_TRUE(run.ok());
    Head head;
    ASSERT_TRUE(run.run(grey, points, kPixelFormat_BGRA8888, head));
    const double fg = static_cast<double>(cv::countNonZero(head.alpha > 127)) / (kCrop * kCrop);
    const double hull = static_cast<double>(cv::countNonZero(HullMask(points, head.matrix))) / (kCrop * kCrop);
    std::printf("[ figures  ] grey frame: head mask %.2f %% of the crop (the face hull takes %.2f %%)\n", 100 * fg,
                100 * hull);
    EXPECT_LT(fg, 0.05);
}

// The grafted head network run by the engine alone on a BGR crop: the head
// channel of "prob", 128 x 128, by the portable kernels or the vector ones.
cv::Mat BareHeadNetwork(const cv::Mat& crop, bool portable) {
    const std::string text = ReadPackageFile("head.txt");
    const std::string weights = ReadPackageFile("head.bin");
    brevalto::ForcePortableKernels(portable);
    brevalto::Thrustor t;
    const bool created = t.CreateNet(text.c_str(), reinterpret_cast<const signed char*>(weights.data()),
                                     static_cast<int64_t>(weights.size()), {"prob"}) == 0;
    std::vector<signed char> input(crop.total() * 3);
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<signed char>(crop.data[i] - 128);
    const bool ran = created && t.SetInput("data", input.data(), static_cast<int>(input.size())) == 0 &&
                     t.Inference() == 0;
    brevalto::ForcePortableKernels(false);
    EXPECT_TRUE(ran) << "the engine refuses or fails the grafted head network";
    if (!ran) return cv::Mat();
    const brevalto::LayerOutput v = t.Extract("prob");
    if (!v.data || v.height != kCrop || v.width != kCrop || v.channel != 2) return cv::Mat();
    cv::Mat both(kCrop, kCrop, CV_32FC2, v.data);
    cv::Mat channels[2];
    cv::split(both, channels);
    // The graft's two channels are (1 - p, p).
    EXPECT_LE(cv::norm(channels[0] + channels[1], cv::Mat::ones(kCrop, kCrop, CV_32F), cv::NORM_INF), 1e-4);
    return channels[1];
}

// The segmenter converted without a graft (float BGR bytes / 256 at its own
// 256 x 256) on the crop resized, its person map brought back to crop size.
cv::Mat RawSegmenter(const cv::Mat& crop) {
    const std::string text = ReadPackageFile("selfie.txt");
    const std::string weights = ReadPackageFile("selfie.bin");
    brevalto::Thrustor t;
    if (t.CreateNet(text.c_str(), reinterpret_cast<const signed char*>(weights.data()),
                    static_cast<int64_t>(weights.size()), {"person_mask"}) != 0) {
        ADD_FAILURE() << "the engine refuses the plain segmenter";
        return cv::Mat();
    }
    // Resized in floats, as the graft's own resize does: bytes would round.
    cv::Mat resized;
    crop.convertTo(resized, CV_32FC3, 1.0 / 256.0);
    cv::resize(resized, resized, cv::Size(256, 256), 0, 0, cv::INTER_LINEAR);
    EXPECT_EQ(t.SetInput("input_1", resized.ptr<float>(), static_cast<int>(resized.total() * 3 * sizeof(float))), 0);
    EXPECT_EQ(t.Inference(), 0);
    const brevalto::LayerOutput v = t.Extract("person_mask");
    if (!v.data || v.height != 256 || v.width != 256 || v.channel != 1) return cv::Mat();
    cv::Mat back;
    cv::resize(cv::Mat(256, 256, CV_32F, v.data), back, cv::Size(kCrop, kCrop), 0, 0, cv::INTER_LINEAR);
    return back;
}

// The module's head on the demo photo (BGRA) with the face the pipeline
// finds there; false (with a failure) when any step fails.
bool HeadOfAstronaut(Head& head) {
    const cv::Mat& photo = AstronautBgr();
    const std::vector<cv::Point2f>& points = AstronautLandmarks();
    if (photo.empty() || points.size() != 106) {
        ADD_FAILURE() << "no photo or no face on it";
        return false;
    }
    HeadSegRun run;
    if (!run.ok()) {
        ADD_FAILURE() << "the head package does not load";
        return false;
    }
    return run.run(photo, points, kPixelFormat_BGRA8888, head);
}

// What the module returns is the grafted network's head channel on the crop
// it returns (255 x p, truncated; the bottom five rows may be faded), and
// that channel is the plain segmenter's person probability: the graft's
// scale, offset, colour order, resizes and channel order all hold.
TEST(HeadSegRealModelTest, MaskIsTheSegmenterOnTheReturnedCrop) {
    Head head;
    ASSERT_TRUE(HeadOfAstronaut(head));

    const cv::Mat p = BareHeadNetwork(head.crop, false);
    ASSERT_FALSE(p.empty());
    const cv::Rect upper(0, 0, kCrop, kCrop - 5);
    cv::Mat want;
    p.convertTo(want, CV_32F, 255.0);
    int off = 0;
    for (int y = 0; y < upper.height; ++y)
        for (int x = 0; x < kCrop; ++x) {
            const int expected = static_cast<int>(std::min(255.0f, std::max(0.0f, want.at<float>(y, x))));
            off += std::abs(expected - head.alpha.at<unsigned char>(y, x)) > 1;
        }
    EXPECT_EQ(off, 0) << "pixels where the module's mask is not the network's";

    const cv::Mat raw = RawSegmenter(head.crop);
    ASSERT_FALSE(raw.empty());
    cv::Mat diff;
    cv::absdiff(p, raw, diff);
    const double mean = cv::mean(diff)[0];
    const int far = cv::countNonZero(diff > 0.05f);
    const int flipped = cv::countNonZero((p > 0.5f) != (raw > 0.5f));
    std::printf("[ figures  ] grafted head channel against the plain segmenter: mean difference %.5f, %d pixels "
                "differ by more than 0.05, %d change side at 0.5 (of %d)\n",
                mean, far, flipped, kCrop * kCrop);
    // The folded offset treats the first convolution's zero padding as mid
    // grey rather than black, and the graft resizes inside the network: near
    // the crop's edges and along steep mask edges a few pixels differ more.
    EXPECT_LT(mean, 0.005);
    EXPECT_LT(far, kCrop * kCrop / 100);
    EXPECT_LT(flipped, kCrop * kCrop / 200);
}

TEST(HeadSegRealModelTest, PortableAndVectorKernelsAgreeOnTheHeadNetwork) {
    Head head;
    ASSERT_TRUE(HeadOfAstronaut(head));
    const cv::Mat portable = BareHeadNetwork(head.crop, true);
    const cv::Mat vector = BareHeadNetwork(head.crop, false);
    ASSERT_FALSE(portable.empty());
    ASSERT_FALSE(vector.empty());
    const double worst = cv::norm(portable, vector, cv::NORM_INF);
    std::printf("[ figures  ] head network, portable against %s kernels: largest difference %g\n",
                brevalto::CpuHasAvx2Fma() ? "AVX2" : "the same portable", worst);
    EXPECT_LE(worst, 1e-4);
}

}  // namespace
}  // namespace visionmodels
