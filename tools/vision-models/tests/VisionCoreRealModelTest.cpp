// The vision core on a real trained network: the selfie segmenter, packed by
// the vision-models script, fed from the demo photo in every pixel format
// through CvtAndResize and the Predictor, and turned with the Rotator.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "inference/core/Thrustor.h"
#include "tools/nnconvert/testing/ModelInputs.h"
#include "tools/vision-models/tests/VisionModelsFixture.h"
#include "vision/core/ImageConvert.h"
#include "vision/core/Predictor.h"
#include "vision/core/Rotator.h"
#include "vision/core/VisionTypes.h"

namespace visionmodels {
namespace {

using vorpa::private_utils::predict::ModelOutput;
using vorpa::private_utils::predict::Predictor;

constexpr int kSide = 256;  // the segmenter's input and mask
const char* const kInput = "input_1";
const char* const kMask = "person_mask";

struct Segmenter {
    std::map<std::string, std::string> entry;
    Predictor predictor;
    bool ready = false;

    Segmenter() {
        if (!ExtractModel("selfie_segmentation.pkg", "matting", "selfie", entry)) return;
        // A float network fed (byte - 0) / 256.
        const int rc = predictor.Init(entry["config"], entry["weight"].data(), static_cast<int>(entry["weight"].size()),
                                      {kInput}, {kMask}, 32, 0);
        EXPECT_EQ(rc, 0);
        ready = rc == 0;
    }

    // The mask of a prepared 256 x 256 BGR image.
    std::vector<float> Segment(const cv::Mat& bgr) {
        EXPECT_EQ(predictor.Predict(bgr), 0);
        const ModelOutput out = predictor.GetRawOutput(kMask);
        EXPECT_EQ(out.element_size, 4);
        EXPECT_EQ(out.height * out.width * out.channels, kSide * kSide);
        if (out.element_size != 4 || out.height * out.width * out.channels != kSide * kSide) return {};
        const float* p = static_cast<const float*>(out.data);
        return std::vector<float>(p, p + kSide * kSide);
    }
};

// The same network run by the engine alone on the image normalised by hand.
std::vector<float> DirectRun(const std::map<std::string, std::string>& entry, const cv::Mat& bgr) {
    brevalto::Thrustor t;
    const std::string& weight = entry.at("weight");
    EXPECT_EQ(t.CreateNet(entry.at("config").c_str(), reinterpret_cast<const signed char*>(weight.data()),
                          static_cast<int64_t>(weight.size()), {kMask}),
              0);
    std::vector<float> input(bgr.total() * 3);
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<float>(bgr.data[i]) * (1.0f / 256.0f);
    EXPECT_EQ(t.SetInput(kInput, input.data(), static_cast<int>(input.size() * sizeof(float))), 0);
    EXPECT_EQ(t.Inference(), 0);
    const brevalto::LayerOutput v = t.Extract(kMask);
    if (!v.data) return {};
    const float* p = static_cast<const float*>(v.data);
    return std::vector<float>(p, p + int64_t{v.num} * v.height * v.width * v.channel);
}

void ExpectPersonSeparated(const std::vector<float>& mask, const std::string& what) {
    ASSERT_EQ(mask.size(), static_cast<size_t>(kSide * kSide)) << what;
    EXPECT_GT(nnconvert::testing::MeanInside(mask, kSide, nnconvert::testing::kAstronautOnPerson), 0.8) << what;
    EXPECT_LT(nnconvert::testing::MeanInside(mask, kSide, nnconvert::testing::kAstronautOnWall), 0.2) << what;
}

TEST(VisionCoreRealModelTest, EveryPixelFormatSegmentsTheAstronautLikeTheEngineAlone) {
    const cv::Mat& bgr = AstronautBgr();
    ASSERT_FALSE(bgr.empty());
    Segmenter seg;
    ASSERT_TRUE(seg.ready);
    cv::Mat rgba, bgra;
    cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
    cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
    struct Case {
        const char* name;
        const cv::Mat* image;
        PixelFormatType format;
    };
    const Case cases[] = {
        {"RGBA", &rgba, kPixelFormat_RGBA8888},
        {"BGRA", &bgra, kPixelFormat_BGRA8888},
        {"BGR", &bgr, kPixelFormat_BGR888},
    };
    for (const Case& c : cases) {
        cv::Mat resized;
        ASSERT_EQ(vorpa::CvtAndResize(c.image->data, c.format, c.image->cols, c.image->rows,
                                      static_cast<int>(c.image->step[0]), resized, kPixelFormat_BGR888, kSide, kSide,
                                      cv::INTER_LINEAR),
                  0)
            << c.name;
        ASSERT_EQ(resized.type(), CV_8UC3) << c.name;
        const std::vector<float> mask = seg.Segment(resized);
        const std::vector<float> direct = DirectRun(seg.entry, resized);
        ASSERT_EQ(mask.size(), direct.size()) << c.name;
        EXPECT_EQ(std::memcmp(mask.data(), direct.data(), mask.size() * sizeof(float)), 0) << c.name;
        ExpectPersonSeparated(mask, c.name);
    }

    // NV12: OpenCV's I420 with its chroma planes interleaved.
    cv::Mat i420;
    cv::cvtColor(bgr, i420, cv::COLOR_BGR2YUV_I420);
    const int w = bgr.cols, h = bgr.rows, quarter = (w / 2) * (h / 2);
    std::vector<unsigned char> nv12(static_cast<size_t>(w) * h * 3 / 2);
    std::memcpy(nv12.data(), i420.data, static_cast<size_t>(w) * h);
    const unsigned char* u = i420.data + w * h;
    const unsigned char* v = u + quarter;
    for (int k = 0; k < quarter; ++k) {
        nv12[static_cast<size_t>(w) * h + 2 * k] = u[k];
        nv12[static_cast<size_t>(w) * h + 2 * k + 1] = v[k];
    }
    cv::Mat resized;
    ASSERT_EQ(vorpa::CvtAndResize(nv12.data(), kPixelFormat_NV12, w, h, w, resized, kPixelFormat_BGR888, kSide, kSide,
                                  cv::INTER_LINEAR),
              0);
    ExpectPersonSeparated(seg.Segment(resized), "NV12");
}

// A frame given turned 90 degrees anticlockwise with orientation 1: the
// Rotator turns it upright for the network and the mask back into the
// frame; that is the upright photo's mask turned the same way.
TEST(VisionCoreRealModelTest, TurnedFrameGivesTheUprightMaskTurned) {
    const cv::Mat& bgr = AstronautBgr();
    ASSERT_FALSE(bgr.empty());
    Segmenter seg;
    ASSERT_TRUE(seg.ready);
    cv::Mat upright;
    ASSERT_EQ(vorpa::CvtAndResize(bgr.data, kPixelFormat_BGR888, bgr.cols, bgr.rows, static_cast<int>(bgr.step[0]),
                                  upright, kPixelFormat_BGR888, kSide, kSide, cv::INTER_LINEAR),
              0);
    const std::vector<float> uprightMask = seg.Segment(upright);
    ASSERT_EQ(uprightMask.size(), static_cast<size_t>(kSide * kSide));
    cv::Mat expected;
    cv::rotate(cv::Mat(kSide, kSide, CV_32F, const_cast<float*>(uprightMask.data())), expected,
               cv::ROTATE_90_COUNTERCLOCKWISE);

    cv::Mat turnedPhoto;
    cv::rotate(bgr, turnedPhoto, cv::ROTATE_90_COUNTERCLOCKWISE);
    cv::Mat turned;
    ASSERT_EQ(vorpa::CvtAndResize(turnedPhoto.data, kPixelFormat_BGR888, turnedPhoto.cols, turnedPhoto.rows,
                                  static_cast<int>(turnedPhoto.step[0]), turned, kPixelFormat_BGR888, kSide, kSide,
                                  cv::INTER_LINEAR),
              0);
    vorpa::utils::Rotator rotator;
    cv::Mat straightened = rotator.Rotate(turned, kClockwiseRotate_90).clone();
    const std::vector<float> mask = seg.Segment(straightened);
    ASSERT_EQ(mask.size(), static_cast<size_t>(kSide * kSide));
    cv::Mat back = cv::Mat(kSide, kSide, CV_32F, const_cast<float*>(mask.data())).clone();
    rotator.RotateBackInplace(back, kClockwiseRotate_90);
    ASSERT_EQ(back.size(), expected.size());
    int agree = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) agree += (back.at<float>(y, x) > 0.5f) == (expected.at<float>(y, x) > 0.5f);
    EXPECT_GE(agree, kSide * kSide * 99 / 100);
    // The person still stands where the turned frame shows her.
    std::vector<float> backUpright(static_cast<size_t>(kSide) * kSide);
    cv::Mat upr(kSide, kSide, CV_32F, backUpright.data());
    cv::rotate(back, upr, cv::ROTATE_90_CLOCKWISE);
    ExpectPersonSeparated(backUpright, "turned back");
}

}  // namespace
}  // namespace visionmodels
