#include <gtest/gtest.h>

#include <string>

#include "vision/modules/skeleton/src/BoxGeometry.h"
#include "vision/modules/skeleton/src/KeypointSets.h"

namespace vorpa {
namespace skeleton {
namespace {

KeypointNameMap cpmNames() {
    std::vector<std::string> names;
    std::vector<float> sigmas;
    EXPECT_EQ(0, tracker_keypoint_set("cpm", names, sigmas));
    KeypointNameMap m;
    for (size_t i = 0; i < names.size(); ++i) m[names[i]] = int(i);
    return m;
}

KeypointList person(const std::vector<std::pair<int, cv::Point>>& points) {
    KeypointList k(18);
    for (const auto& p : points) k[size_t(p.first)] = {p.second.x, p.second.y, 0.9f, 1};
    return k;
}

TEST(BoxGeometryTest, NoseAndNeckOnlyGrowDownForLegsAndUpForTheHead) {
    const KeypointList k = person({{0, {200, 100}}, {1, {230, 160}}});
    cv::Rect box(0, 0, 100, 50);  // the previous box: wide
    cv::Point2f centre;
    ASSERT_EQ(0, updateBoxCenterOfKeypoints(k, box, centre, BoxGeometryParams(), 640, 480, cpmNames()));
    // Points' box (200, 100, 31, 61) is tall: x margin 0.4, y margin 0.2
    // gives (187, 87, 56, 86); no ankles: bottom + 0.6 x 86 -> 224; no
    // knees: top = max(0, 160 - 5 x 60) = 0.  Centre x is the neck's.
    EXPECT_EQ(cv::Rect(187, 0, 56, 224), box);
    EXPECT_FLOAT_EQ(230.f, centre.x);
    EXPECT_FLOAT_EQ(112.f, centre.y);
}

TEST(BoxGeometryTest, HipsCentreTheBoxWhenBothAreFound) {
    KeypointList k = person({{1, {100, 50}}, {8, {90, 150}}, {11, {121, 150}}, {10, {95, 250}}, {13, {120, 250}},
                             {9, {92, 200}}, {12, {118, 200}}});
    cv::Rect box(0, 0, 10, 100);
    cv::Point2f centre;
    ASSERT_EQ(0, updateBoxCenterOfKeypoints(k, box, centre, BoxGeometryParams(), 640, 480, cpmNames()));
    EXPECT_FLOAT_EQ(105.5f, centre.x);
    EXPECT_FLOAT_EQ(float(box.y) + 0.5f * float(box.height), centre.y);
}

TEST(BoxGeometryTest, PointsBoxNeedsTwoDistinctColumnsAndRows) {
    cv::Rect box;
    EXPECT_EQ(-1, pointsToBox(KeypointList(18), box, 100, 100));
    EXPECT_EQ(cv::Rect(-1, -1, -1, -1), box);
    EXPECT_EQ(-1, pointsToBox(person({{0, {10, 10}}, {1, {10, 40}}}), box, 100, 100));
    EXPECT_EQ(0, pointsToBox(person({{0, {-5, 10}}, {1, {150, 40}}}), box, 100, 100));
    EXPECT_EQ(cv::Rect(0, 10, 100, 31), box);
}

TEST(BoxGeometryTest, EnlargementClipsAtTheBorderAndFailsWhenEmpty) {
    cv::Rect out;
    ASSERT_EQ(0, enlargeBox(cv::Rect(5, 10, 20, 20), out, 30, 100, 0.5f, 0.5f));
    EXPECT_EQ(cv::Rect(0, 0, 30, 40), out);  // left and right clipped, bottom kept at 10 + 20 + 10
    EXPECT_EQ(-1, enlargeBox(cv::Rect(10, 0, 5, 5), out, 10, 10, 0.f, 0.f));
    ASSERT_EQ(0, padSlimBox(cv::Rect(4, 0, 10, 100), out, 200, 0.5f));
    EXPECT_EQ(cv::Rect(0, 0, 18, 100), out);  // pad limited by the left border
}

TEST(BoxGeometryTest, SideBySidePeopleAreSplitAtTheirMeanNeck) {
    const KeypointNameMap names = cpmNames();
    std::vector<KT_TrackedKeypointObject> people(2);
    people[0].keypoints = person({{1, {200, 120}}});
    people[0].trackBox = cv::Rect(150, 100, 100, 200);
    people[0].center = {200.f, 200.f};
    people[1].keypoints = person({{1, {150, 120}}});
    people[1].trackBox = cv::Rect(100, 100, 100, 200);
    people[1].center = {150.f, 200.f};
    for (auto& p : people) p.valid = 1;
    rearrangeBoxForMultiObjects(people, 32, 32, 0.3f, names);
    // Sorted by centre x; split at 175 keeping 0.3 x 100 of overlap.
    EXPECT_EQ(cv::Rect(100, 100, 90, 200), people[0].trackBox);
    EXPECT_EQ(cv::Rect(160, 100, 90, 200), people[1].trackBox);
}

TEST(BoxGeometryTest, NestedSmallBoxIsNotCutAndNarrowBoxesAreDropped) {
    const KeypointNameMap names = cpmNames();
    std::vector<KT_TrackedKeypointObject> people(2);
    people[0].trackBox = cv::Rect(0, 0, 400, 400);
    people[0].center = {200.f, 200.f};
    people[1].trackBox = cv::Rect(100, 100, 50, 50);
    people[1].center = {125.f, 125.f};
    for (auto& p : people) p.valid = 1;
    rearrangeBoxForMultiObjects(people, 32, 32, 0.3f, names);
    EXPECT_EQ(cv::Rect(100, 100, 50, 50), people[0].trackBox);
    EXPECT_EQ(cv::Rect(0, 0, 400, 400), people[1].trackBox);

    const struct {
        int width;
        int valid;
    } cases[] = {{31, 0}, {32, 1}};
    for (const auto& c : cases) {
        std::vector<KT_TrackedKeypointObject> one(1);
        one[0].trackBox = cv::Rect(0, 0, c.width, 100);
        one[0].valid = 1;
        rearrangeBoxForMultiObjects(one, 32, 32, 0.3f, names);
        EXPECT_EQ(c.valid, one[0].valid) << c.width;
    }
}

TEST(BoxGeometryTest, FailingPersonIsDroppedWhereverItStands) {
    const KeypointNameMap names = cpmNames();
    std::vector<KT_TrackedKeypointObject> people(3);
    people[0].keypoints = person({{0, {50, 50}}});  // one point: no box
    people[1].keypoints = person({{0, {200, 100}}, {1, {230, 160}}});
    people[2].keypoints = KeypointList(18);  // nothing found
    for (auto& p : people) p.valid = 1;
    EXPECT_EQ(0, updateBoxCenterOfObjects(people, 640, 480, BoxGeometryParams(), names));
    EXPECT_EQ(0, people[0].valid);
    EXPECT_EQ(1, people[1].valid);
    EXPECT_EQ(0, people[2].valid);
}

TEST(BoxGeometryTest, BoxesAndCentresMustLieInTheImage) {
    const struct {
        cv::Rect box;
        std::vector<cv::Point2f> centres;
        int ok;
        const char* line;
    } cases[] = {
        {{0, 0, 100, 50}, {}, 1, ""},
        {{0, 0, 101, 50}, {}, 0, "box out of scope"},
        {{-1, 0, 10, 10}, {}, 0, "box out of scope"},
        {{0, 0, 10, 10}, {{5.f, 5.f}, {6.f, 6.f}}, 0, "unmatched box and center number"},
        {{0, 0, 10, 10}, {{100.f, 5.f}}, 0, "center out of scope"},
        {{0, 0, 10, 10}, {{99.9f, 49.9f}}, 1, ""},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(c.ok, checkBoxesCenters({c.box}, c.centres, 0, 0, 100, 50));
        const std::string log = ::testing::internal::GetCapturedStderr();
        if (!c.ok) {
            EXPECT_NE(std::string::npos, log.find(std::string("VORPA_E_LOG ") + c.line)) << log;
        }
    }
}

}  // namespace
}  // namespace skeleton
}  // namespace vorpa
