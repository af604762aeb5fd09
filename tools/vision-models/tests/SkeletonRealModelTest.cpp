// The skeleton module on a real trained network: the pose landmark model's
// heat maps, packed by the vision-models script as the single-person
// detector, on the demo photo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "tools/vision-models/tests/VisionModelsFixture.h"
#include "vision/core/VisionTypes.h"
#include "vision/modules/skeleton/src/ImgRotator.h"
#include "vision/modules/skeleton/src/KeypointDetector.h"
#include "vision/modules/skeleton/src/KeypointSets.h"

extern "C" {
int32_t SK_CreateHandle(void** handle);
int32_t SK_InitModelFromBuf(void* handle, const char* data, int64_t size);
int32_t SK_ReleaseHandle(void* handle);
}

namespace visionmodels {
namespace {

using vorpa::skeleton::KD_Keypoint;
using vorpa::skeleton::KeypointDetector;
using vorpa::skeleton::KeypointList;

// "coco" joints the photo shows clearly, with their positions in the 512 x
// 512 photo marked once by hand (the person's left is the image's right):
// pupils, nose tip, and the outer shoulder points of the suit.
struct Mark {
    const char* name;
    int joint;
    float x, y;
    float tolerance;  // fraction of the image side
};
// This model puts the shoulders of the astronaut's bulky suit at the edge of
// the helmet ring (about 90 pixels inside the marks), as its own landmark
// output does: the shoulder bound only catches mapping faults (sides
// swapped, scaled or shifted coordinates).
const Mark kMarks[] = {
    {"nose", 0, 225.0f, 126.0f, 0.04f},
    {"left eye", 1, 246.0f, 104.0f, 0.04f},
    {"right eye", 2, 203.0f, 100.0f, 0.04f},
    {"left shoulder", 5, 345.0f, 258.0f, 0.2f},
    {"right shoulder", 6, 95.0f, 255.0f, 0.2f},
};

// The detector as the package's "single" entry configures it, with the
// pruning minimum lowered to 5 joints: the photo shows the upper body only.
bool MakeDetector(KeypointDetector& d) {
    std::map<std::string, std::string> entry;
    if (!ExtractModel("skeleton.pkg", "skeleton", "single", entry)) return false;
    KeypointDetector::PackageConfig c;
    c.heatmapName = "heatmap";
    c.heatmapChannels = 17;
    c.modelKptsSet = "coco";
    c.resultKptsSet = "coco";
    c.keypointNum = 17;
    c.bitType = 2;
    c.inputWidth = 256;
    c.inputHeight = 256;
    EXPECT_EQ(d.init("single-person", 1, c), 0);
    EXPECT_EQ(d.loadModelFromBuf(entry["config"], entry["weight"]), 0);
    d.setPruning(0.6f, 5, 0);
    return true;
}

KeypointList DetectWhole(KeypointDetector& d, const cv::Mat& image) {
    std::vector<KeypointList> people;
    std::vector<cv::Rect> boxes;
    EXPECT_EQ(d.detectKeypoint(image, kPixelFormat_BGR888, people, boxes, {cv::Rect(0, 0, image.cols, image.rows)}, {}),
              0);
    EXPECT_EQ(people.size(), 1u);
    return people.empty() ? KeypointList() : people[0];
}

TEST(SkeletonRealModelTest, SinglePersonDetectorFindsTheAstronautsFaceAndShoulders) {
    const cv::Mat& photo = AstronautBgr();
    ASSERT_FALSE(photo.empty());
    KeypointDetector d;
    ASSERT_TRUE(MakeDetector(d));
    const KeypointList person = DetectWhole(d, photo);
    ASSERT_EQ(person.size(), 17u);
    const float side = static_cast<float>(std::max(photo.cols, photo.rows));
    for (const Mark& m : kMarks) {
        const KD_Keypoint& p = person[static_cast<size_t>(m.joint)];
        EXPECT_EQ(p.is_detect, 1) << m.name;
        EXPECT_LE(std::hypot(p.x - m.x, p.y - m.y), m.tolerance * side) << m.name << " at " << p.x << ", " << p.y;
    }
    const KD_Keypoint& nose = person[0];
    const KD_Keypoint& left = person[5];
    const KD_Keypoint& right = person[6];
    EXPECT_GT(left.x, nose.x);
    EXPECT_LT(right.x, nose.x);
    EXPECT_GT(std::min(left.y, right.y), nose.y);

    // The neck of the "cpm" set is made from the shoulders: between them.
    std::vector<KeypointList> people = {person};
    ASSERT_EQ(vorpa::skeleton::convertKpts(people, "coco", "cpm"), 0);
    ASSERT_EQ(people.size(), 1u);
    ASSERT_GE(people[0].size(), 2u);
    const KD_Keypoint& neck = people[0][1];
    EXPECT_EQ(neck.is_detect, 1);
    EXPECT_GT(neck.x, right.x);
    EXPECT_LT(neck.x, left.x);
    EXPECT_GE(neck.y, std::min(left.y, right.y) - 1);
    EXPECT_LE(neck.y, std::max(left.y, right.y) + 1);
}

// A frame turned 90 degrees anticlockwise with orientation 1: the tracker's
// rotator turns it upright and the points map back into the frame where the
// upright photo's points lie once turned the same way.
TEST(SkeletonRealModelTest, TurnedFrameGivesTheSamePointsMappedBack) {
    const cv::Mat& photo = AstronautBgr();
    ASSERT_FALSE(photo.empty());
    KeypointDetector d;
    ASSERT_TRUE(MakeDetector(d));
    const KeypointList upright = DetectWhole(d, photo);
    ASSERT_EQ(upright.size(), 17u);

    cv::Mat frame;
    cv::rotate(photo, frame, cv::ROTATE_90_COUNTERCLOCKWISE);
    vorpa::skeleton::ImgRotator rotator;
    const cv::Mat straightened = rotator.Rotate(frame, kClockwiseRotate_90).clone();
    ASSERT_EQ(straightened.size(), photo.size());
    const KeypointList found = DetectWhole(d, straightened);
    ASSERT_EQ(found.size(), 17u);
    const int W = straightened.cols, H = straightened.rows;
    for (const Mark& m : kMarks) {
        const KD_Keypoint& p = found[static_cast<size_t>(m.joint)];
        const KD_Keypoint& u = upright[static_cast<size_t>(m.joint)];
        ASSERT_EQ(p.is_detect, 1) << m.name;
        const cv::Point back = vorpa::skeleton::unrotate_xy(p.x, p.y, W, H, kClockwiseRotate_90);
        // Where the upright point lies in the anticlockwise-turned frame.
        const cv::Point want(u.y, photo.cols - 1 - u.x);
        EXPECT_LE(std::abs(back.x - want.x), 2) << m.name;
        EXPECT_LE(std::abs(back.y - want.y), 2) << m.name;
    }
}

// The whole package (net_param, the multi-person stand-in, the converted
// single-person model) loads through the module's C interface.
TEST(SkeletonRealModelTest, WholePackageLoadsThroughTheInterface) {
    // Its "net_param" describes the single-person detector the other tests
    // configure: the 17 "coco" heat maps of "heatmap", int16, 256 x 256.
    std::map<std::string, std::string> netParam;
    ASSERT_TRUE(ExtractModel("skeleton.pkg", "skeleton", "net_param", netParam));
    std::vector<std::string> lines;
    std::string line;
    for (std::istringstream in(netParam["config"]); std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[1], "1");          // single-person network type
    EXPECT_EQ(lines[6], "heatmap");    // its heat-map output
    EXPECT_EQ(lines[7], "17");         // channels
    EXPECT_EQ(lines[11], "coco");      // its key-point set
    EXPECT_EQ(lines[13], "17");        // joints
    EXPECT_EQ(lines[15], "2");         // bit type
    EXPECT_EQ(lines[18] + "x" + lines[19], "256x256");

    const std::string bytes = ReadPackageFile("skeleton.pkg");
    ASSERT_FALSE(bytes.empty());
    void* handle = nullptr;
    ASSERT_EQ(SK_CreateHandle(&handle), 0);
    EXPECT_EQ(SK_InitModelFromBuf(handle, bytes.data(), static_cast<int64_t>(bytes.size())), 0);
    EXPECT_EQ(SK_ReleaseHandle(handle), 0);
}

}  // namespace
}  // namespace visionmodels
