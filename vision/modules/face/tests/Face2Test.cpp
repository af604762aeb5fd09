#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"
#include "vision/core/tests/AllocationWatch.h"
#include "vision/core/ssd/Anchor.h"
#include "vision/core/testing/TestNets.h"
#include "vision/modules/face/src/Face2.h"
#include "vision/api/FaceApi.h"
#include "vision/modules/face/src/FaceModuleApi.h"
#include "vision/modules/face/src/FaceUtils.h"
#include "vision/modules/face/src/PredictorContainer.h"

namespace vorpa {
namespace face2 {
namespace {

using testing::ModelOf;
using testing::NetForm;
using testing::PackNets;
using testing::TestNet;
using testing::TestNetBuilder;

std::vector<float> MeanFace256() {
    std::vector<float> m(212);
    for (int i = 0; i < 106; ++i) {
        m[2 * i] = 128 + 70 * std::cos(i * 0.0593f);
        m[2 * i + 1] = 140 + 80 * std::sin(i * 0.0593f);
    }
    return m;
}

std::string MeanWeight(float shift = 0.0f, bool shortEntry = false, int32_t marker = kMeanFaceEndMarker) {
    std::vector<float> all;
    std::vector<float> base = MeanFace256();
    for (float& v : base) v += shift;
    all.insert(all.end(), base.begin(), base.end());
    all.insert(all.end(), 480, 100.0f);
    all.insert(all.end(), 480, 0.0f);
    all.insert(all.end(), base.begin(), base.end());
    all.insert(all.end(), 480, 100.0f);
    all.insert(all.end(), 40, 24.0f);
    if (shortEntry) all.pop_back();
    std::string bytes(all.size() * 4 + 4, '\0');
    std::memcpy(&bytes[0], all.data(), all.size() * 4);
    std::memcpy(&bytes[all.size() * 4], &marker, 4);
    return bytes;
}

TestNet Heads(NetForm form, int side, const std::vector<std::pair<std::string, std::vector<float>>>& heads) {
    TestNetBuilder b(form, side, side, 3);
    b.GlobalPool("g", "data");
    std::vector<std::string> names;
    for (const auto& h : heads) {
        b.Constant(h.first, "g", h.second);
        names.push_back(h.first);
    }
    return b.Build(names);
}

// The video detector: with `face`, one anchor of the first level is positive.
TestNet DetNet(bool face, NetForm form = NetForm::kInt8) {
    std::vector<std::pair<std::string, std::vector<float>>> heads;
    const char* levels[] = {"8s", "16s", "32s"};
    const int anchors[] = {2, 2, 3};
    for (int l = 0; l < 3; ++l) {
        const int n = anchors[l];
        std::vector<float> score(2 * n);
        for (int i = 0; i < 2 * n; ++i) score[i] = i < n ? 1.0f : -1.0f;
        if (face && l == 0) score = {-1.0f, 1.0f, 1.0f, -1.0f};
        // Per anchor (dx, dy, dw, dh): the box moves off the corner towards
        // the middle and grows e^1.2 times.
        std::vector<float> box;
        for (int a = 0; a < n; ++a) box.insert(box.end(), {2.5f, 2.0f, 1.2f, 1.2f});
        heads.push_back({std::string("rpn_bbox_pred/") + levels[l], box});
        heads.push_back({std::string("rpn_cls_score/") + levels[l], score});
    }
    return Heads(form, 64, heads);
}

vpack::ModelSpec MeanModel(const std::string& weight) {
    vpack::ModelSpec m;
    m.name = "mean";
    m.config = "mean";
    m.weight = weight;
    return m;
}

// The five boxes the five-face detector finds, in network input pixels of
// a 320 x 256 frame (160 x 128): 36 px squares, well apart and inside.
const cv::Point2f kFiveCentres[] = {{25, 25}, {80, 25}, {135, 25}, {50, 95}, {110, 95}};
constexpr float kFiveSide = 36;

// The video detector finding five faces: the two anchors of the middle level
// and the three of the coarsest answer one box each.
TestNet FiveFaceDetNet() {
    const int bases[] = {16, 32, 64};
    const std::vector<float> scales[] = {{1.0f, 1.4142f}, {1.0f, 1.4142f}, {1.0f, 1.4142f, 2.0f}};
    std::vector<std::vector<testing::SsdAnchorAnswer>> answers(3);
    int next = 0;
    for (int l = 0; l < 3; ++l) {
        std::vector<private_utils::ssd::Box> anchors;
        private_utils::ssd::Anchor::GenerateAnchors(bases[l], scales[l], {1.3f}, anchors);
        for (const auto& a : anchors) {
            testing::SsdAnchorAnswer x;
            if (l > 0) {
                const float aw = a.x2 - a.x1 + 1, ah = a.y2 - a.y1 + 1;
                const cv::Point2f c = kFiveCentres[next++];
                x = {true, c.x / aw, c.y / ah, std::log(kFiveSide / aw), std::log(kFiveSide / ah)};
            }
            answers[l].push_back(x);
        }
    }
    return testing::ConstantSsdNet(NetForm::kInt8, 64, {"8s", "16s", "32s"}, answers);
}

// The points moved by the similarity that carries their anchors (the
// midpoints of 55/58 and 84/90) onto the 120 crop's canonical anchors
// (60, 42.86) and (60, 77.14): what a part-face network that fits the crop
// answers.
std::vector<float> OnCropAnchors(std::vector<float> p) {
    using C = std::complex<float>;
    const C a1((p[110] + p[116]) / 2, (p[111] + p[117]) / 2), a2((p[168] + p[180]) / 2, (p[169] + p[181]) / 2);
    const C c1(60, 0.357142857f * 120), c2(60, 0.642857143f * 120);
    const C k = (c2 - c1) / (a2 - a1);
    for (size_t i = 0; i + 1 < p.size(); i += 2) {
        const C z = c1 + (C(p[i], p[i + 1]) - a1) * k;
        p[i] = z.real();
        p[i + 1] = z.imag();
    }
    return p;
}

// mismatchedPartFace: the part-face network answers the detection network's
// points, whose anchors lie 1.23 times further apart than the crop's.
std::string Package(bool face, bool withBase = true, const std::string& mean = MeanWeight(), bool still = false,
                    const TestNet* detector = nullptr, bool actions = false, bool mismatchedPartFace = false) {
    std::vector<float> det = MeanFace256();
    for (float& v : det) v *= 0.46875f;
    std::vector<vpack::ModelSpec> models = {
        MeanModel(mean), ModelOf("detect", detector != nullptr ? *detector : DetNet(face)),
        ModelOf("base120det", Heads(NetForm::kInt16, 120,
                                    {{"fc_landmark_s1", det}, {"prob", {0.95f}}, {"fc_pitch", {0}}, {"fc_yaw", {0}}}))};
    if (withBase)
        models.push_back(ModelOf("base120", Heads(NetForm::kInt16, 120,
                                                  {{"fc_landmark_s1", std::vector<float>(212, 0.0f)},
                                                   {"prob", {0.5f, 0, 0}}, {"fc_pitch", {0}}, {"fc_yaw", {0}}})));
    if (still) models.push_back(ModelOf("image", DetNet(face, NetForm::kInt16)));
    // Open eyes and no pout.
    if (actions) {
        models.push_back(ModelOf("eyecls", Heads(NetForm::kInt8, 40, {{"prob", {0.5f, 0.5f}}})));
        models.push_back(ModelOf("pout", Heads(NetForm::kInt8, 56, {{"prob", {0.5f, 0.0f}}})));
    }
    // A face partly outside the frame is tracked by the part-face network.
    models.push_back(ModelOf("partface", Heads(NetForm::kInt16, 120,
                                               {{"fc_landmark_s1", mismatchedPartFace ? det : OnCropAnchors(det)},
                                                {"prob", {0.5f}}, {"fc_pitch", {0}}, {"fc_yaw", {0}}})));
    return PackNets(models, "face");
}

struct Handle {
    explicit Handle(const std::string& bytes, uint64_t flags = 0x200000) {
        pkg = std::make_unique<package::ModelPackage>(package::packageKey("face"));
        EXPECT_EQ(pkg->InitFromBuf(bytes.data(), static_cast<int>(bytes.size())), 0);
        ::testing::internal::CaptureStderr();
        rc = face.Init(flags, *pkg);
        log = ::testing::internal::GetCapturedStderr();
    }
    std::unique_ptr<package::ModelPackage> pkg;
    Face2 face;
    int rc = 0;
    std::string log;
};

InputParameter Param(int w, int h, uint64_t config = 0x1) {
    InputParameter p;
    p.width = w;
    p.height = h;
    p.row_length = w * 3;
    p.stride_bytes = w * 3;
    p.config = config;
    p.pixel_format = kPixelFormat_BGR888;
    p.orientation = kClockwiseRotate_0;
    return p;
}

TEST(FaceMeanEntryTest, TablesAndRefusals) {
    align::Landmark l;
    ASSERT_EQ(ParseMeanFaceEntry(MeanWeight(), l), 0);
    EXPECT_EQ(l.Base120MeanFace.size(), 212u);
    EXPECT_EQ(l.ExtraInfoMapping2.size(), 480u);
    EXPECT_EQ(l.MeanIris.size(), 40u);
    EXPECT_EQ(l.Base120MeanFace[0], MeanFace256()[0]);
    EXPECT_EQ(l.Stage2IrisRight.front(), 260);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ParseMeanFaceEntry(MeanWeight(0, true), l), -5);
    EXPECT_EQ(ParseMeanFaceEntry(MeanWeight(0, false, 7), l), -5);
    ::testing::internal::GetCapturedStderr();
}

TEST(FaceFace2Test, InitChecksThePackage) {
    Handle ok(Package(true));
    EXPECT_EQ(ok.rc, 0) << ok.log;
    Handle noBase(Package(true, false));
    EXPECT_EQ(noBase.rc, -5);
    Handle shortMean(Package(true, true, MeanWeight(0, true)));
    EXPECT_EQ(shortMean.rc, -5);
    Handle noSize(Package(true), 0);
    EXPECT_EQ(noSize.rc, -107);
    Handle noSlow(Package(true), 0x200000 | 0x80000);
    EXPECT_EQ(noSlow.rc, -1);
    Face2 fresh;
    EXPECT_EQ(fresh.SetParam(1, 5), -112);
    const std::vector<unsigned char> frame(160 * 128 * 3, 90);
    EXPECT_EQ(fresh.DoTracking(frame.data(), Param(160, 128)), -112);
}

TEST(FaceFace2Test, SlotCountParameter) {
    Handle h(Package(true));
    ASSERT_EQ(h.rc, 0);
    EXPECT_EQ(h.face.maxFaces(), 5);
    EXPECT_EQ(h.face.SetParam(2, 20), 0);
    EXPECT_EQ(h.face.maxFaces(), 10);
    EXPECT_EQ(h.face.SetParam(2, 0), -1);
    EXPECT_EQ(h.face.SetParam(2, 3), 0);
    EXPECT_EQ(h.face.maxFaces(), 3);
    EXPECT_EQ(h.face.SetParam(1, 0.5f), -1);
    EXPECT_EQ(h.face.SetParam(8, -1), -1);
    EXPECT_EQ(h.face.SetParam(42, 1), 0);
}

TEST(FaceFace2Test, DetectionScheduleWithAFace) {
    Handle h(Package(true));
    ASSERT_EQ(h.rc, 0) << h.log;
    std::vector<unsigned char> frame(320 * 256 * 3);
    cv::Mat m(256, 320, CV_8UC3, frame.data());
    cv::randu(m, 0, 255);
    std::vector<int> runs;
    int last = 0;
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(h.face.DoTracking(frame.data(), Param(320, 256)), 0);
        if (h.face.detectionRuns() != last) runs.push_back(i);
        last = h.face.detectionRuns();
    }
    EXPECT_EQ(runs, (std::vector<int>{0, 24, 48}));
    // The face found on frame 0 is tracked from frame 1 on.
    bool any = false;
    for (int s = 0; s < h.face.maxFaces(); ++s) any = any || h.face.slot(s).active;
    EXPECT_TRUE(any);
    EXPECT_EQ(h.face.slot(0).id, 0);
    EXPECT_EQ(h.face.slot(0).landmarks.size(), 106u);
}

// The face near the corner is tracked by the part-face network; one whose
// points miss the crop's anchors would blow the track up frame by frame.
// Each time the track's scale leaves the bound the face goes back to
// detection: it is found again at its place and never grows.
TEST(FaceFace2Test, AMismatchedPartFaceNetworkIsDetectedAgainInsteadOfGrowing) {
    for (bool mismatched : {false, true}) {
        SCOPED_TRACE(mismatched ? "mismatched" : "matched");
        Handle h(Package(true, true, MeanWeight(), false, nullptr, false, mismatched));
        ASSERT_EQ(h.rc, 0) << h.log;
        std::vector<unsigned char> frame(320 * 256 * 3);
        cv::Mat m(256, 320, CV_8UC3, frame.data());
        cv::randu(m, 0, 255);
        ::testing::internal::CaptureStderr();
        bool part = false;
        float smallest = 1e9f, largest = 0;
        for (int i = 0; i < 24; ++i) {
            ASSERT_EQ(h.face.DoTracking(frame.data(), Param(320, 256)), 0);
            const Face2::Slot& slot = h.face.slot(0);
            if (!slot.active || slot.landmarks.size() != 106) continue;
            part = part || slot.part_face;
            const float span = static_cast<float>(cv::norm((slot.landmarks[55] + slot.landmarks[58]) / 2 -
                                                           (slot.landmarks[84] + slot.landmarks[90]) / 2));
            smallest = std::min(smallest, span);
            largest = std::max(largest, span);
        }
        ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(part);
        // Detection and the first fits may move the scale; beyond them the
        // face keeps its size (24 frames of growth would be 1.23^20 = 60).
        EXPECT_LT(largest / smallest, 2.0f) << smallest << " " << largest;
        if (mismatched) {
            EXPECT_GT(h.face.detectionRuns(), 1);
        } else {
            EXPECT_EQ(h.face.detectionRuns(), 1);
        }
    }
}

std::string FiveFacePackage() {
    const TestNet five = FiveFaceDetNet();
    return Package(true, true, MeanWeight(), false, &five, true);
}

TEST(FaceFace2Test, FiveFacesOnOneHandle) {
    Handle h(FiveFacePackage());
    ASSERT_EQ(h.rc, 0) << h.log;
    std::vector<unsigned char> frame(320 * 256 * 3);
    cv::Mat m(256, 320, CV_8UC3, frame.data());
    cv::randu(m, 0, 255);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(h.face.DoTracking(frame.data(), Param(320, 256)), 0);
    // Each box became a face of its own slot, ID and place; none is a
    // duplicate of another and each is followed by the base network.
    std::vector<int> ids;
    std::vector<bool> found(5, false);
    for (int s = 0; s < h.face.maxFaces(); ++s) {
        const Face2::Slot& slot = h.face.slot(s);
        ASSERT_TRUE(slot.active) << s;
        EXPECT_FALSE(slot.part_face) << s;
        EXPECT_EQ(slot.landmarks.size(), 106u) << s;
        EXPECT_EQ(slot.tracking_count, 3u) << s;
        ids.push_back(slot.id);
        const cv::Point2f centre(slot.box.x + slot.box.width / 2, slot.box.y + slot.box.height / 2);
        // The landmark box sits near its detection box (frame pixels are
        // twice the input's; the faces are 110 px or more apart).
        for (int k = 0; k < 5; ++k)
            if (cv::norm(centre - 2.0f * kFiveCentres[k]) < 30.0f) found[k] = true;
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(found, std::vector<bool>(5, true));
    // A sixth slot stays empty: the detector has no sixth face to give.
    ASSERT_EQ(h.face.SetParam(2, 6), 0);
    for (int i = 0; i < 2; ++i) ASSERT_EQ(h.face.DoTracking(frame.data(), Param(320, 256, 0x1001)), 0);
    int active = 0;
    for (int s = 0; s < h.face.maxFaces(); ++s) active += h.face.slot(s).active ? 1 : 0;
    EXPECT_EQ(active, 5);
}

TEST(FaceFace2Test, NoFaceScheduleThinsOutAndNeverDividesByZero) {
    for (int interval : {24, 2}) {
        Handle h(Package(false));
        ASSERT_EQ(h.rc, 0) << h.log;
        ASSERT_EQ(h.face.SetParam(1, static_cast<float>(interval)), 0);
        const std::vector<unsigned char> frame(160 * 128 * 3, 90);
        std::vector<int> runs;
        int last = 0;
        for (int i = 0; i < 40; ++i) {
            ASSERT_EQ(h.face.DoTracking(frame.data(), Param(160, 128)), 0);
            if (h.face.detectionRuns() != last) runs.push_back(i);
            last = h.face.detectionRuns();
        }
        std::vector<int> want = {0, 2, 4, 6, 8, 12, 16, 20, 24, 28};
        if (interval == 24)
            want.insert(want.end(), {32});
        else
            for (int i = 29; i < 40; ++i)
                if (i != 28) want.push_back(i);
        EXPECT_EQ(runs, want) << interval;
        // The force bit detects on every frame.
        const int before = h.face.detectionRuns();
        for (int i = 0; i < 3; ++i) ASSERT_EQ(h.face.DoTracking(frame.data(), Param(160, 128, 0x1001)), 0);
        EXPECT_EQ(h.face.detectionRuns(), before + 3);
    }
}

TEST(FaceFace2Test, TwoHandlesKeepTheirOwnMeanFaces) {
    Handle a(Package(true, true, MeanWeight(0.0f)));
    Handle b(Package(true, true, MeanWeight(8.0f)));
    ASSERT_EQ(a.rc, 0);
    ASSERT_EQ(b.rc, 0);
    EXPECT_EQ(a.face.container()->landmarks().Base120MeanFace[0], MeanFace256()[0]);
    EXPECT_EQ(b.face.container()->landmarks().Base120MeanFace[0], MeanFace256()[0] + 8.0f);
}

Face2::Slot Face(int id, cv::Rect2f box) {
    Face2::Slot s;
    s.active = true;
    s.id = id;
    s.box = box;
    return s;
}

TEST(FaceFace2Test, DuplicateFilter) {
    // Boxes of 100 x 100 (one-pixel convention: 101 x 101); a shift of
    // 66.5 px gives IoU just above 0.2, 67.5 just below.
    struct Case {
        float shift;
        bool both;
    } cases[] = {{55.0f, false}, {67.5f, true}};
    for (const Case& c : cases) {
        std::vector<Face2::Slot> f = {Face(7, {0, 0, 100, 100}), Face(3, {c.shift, 0, 100, 100})};
        const float iou = Utils::IoU(f[0].box, f[1].box);
        FilterDuplicateFaces(f);
        EXPECT_EQ(f[1].active, true) << iou;    // the smaller ID stays
        EXPECT_EQ(f[0].active, c.both) << iou;  // the larger goes when IoU > 0.2
    }
    // A box inside another and under half its size goes, in either order.
    std::vector<Face2::Slot> f = {Face(0, {0, 0, 200, 200}), Face(1, {20, 20, 60, 150})};
    FilterDuplicateFaces(f);
    EXPECT_TRUE(f[0].active);
    EXPECT_FALSE(f[1].active);
    f = {Face(1, {20, 20, 60, 150}), Face(0, {0, 0, 200, 200})};
    FilterDuplicateFaces(f);
    EXPECT_FALSE(f[0].active);
    EXPECT_TRUE(f[1].active);
}

TEST(FaceFace2Test, ReportingAndShrinkingKeepIds) {
    Handle h(Package(true));
    ASSERT_EQ(h.rc, 0) << h.log;
    std::vector<unsigned char> frame(320 * 256 * 3);
    cv::Mat m(256, 320, CV_8UC3, frame.data());
    cv::randu(m, 0, 255);
    ASSERT_EQ(h.face.DoTracking(frame.data(), Param(320, 256)), 0);
    // New on the detection frame: active with no landmarks yet.
    EXPECT_TRUE(h.face.slot(0).active);
    EXPECT_TRUE(h.face.slot(0).landmarks.empty());
    EXPECT_EQ(h.face.slot(0).tracking_count, 1u);
    ASSERT_EQ(h.face.DoTracking(frame.data(), Param(320, 256)), 0);
    EXPECT_EQ(h.face.slot(0).tracking_count, 2u);
    EXPECT_EQ(h.face.slot(0).landmarks.size(), 106u);
    EXPECT_EQ(h.face.slot(0).id, 0);
    // Shrinking to one slot keeps the face where it is.
    ASSERT_EQ(h.face.SetParam(2, 1), 0);
    EXPECT_TRUE(h.face.slot(0).active);
    EXPECT_EQ(h.face.slot(0).id, 0);
    ASSERT_EQ(h.face.SetParam(2, 4), 0);
    EXPECT_EQ(h.face.maxFaces(), 4);
    EXPECT_FALSE(h.face.slot(3).active);
    ASSERT_EQ(h.face.DoTracking(frame.data(), Param(320, 256)), 0);
    EXPECT_EQ(h.face.slot(0).id, 0);
    EXPECT_EQ(h.face.slot(0).tracking_count, 3u);
}

// A request without landmark bits cannot align a face: the tracked face is
// lost on the next tracking frame and nothing new is taken on detection
// frames until landmarks are asked for again.
TEST(FaceFace2Test, AfterALossTheScheduleThinsOutAndTheNextFaceGetsANewId) {
    Handle h(Package(true));
    ASSERT_EQ(h.rc, 0) << h.log;
    std::vector<unsigned char> frame(320 * 256 * 3);
    cv::Mat m(256, 320, CV_8UC3, frame.data());
    cv::randu(m, 0, 255);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(h.face.DoTracking(frame.data(), Param(320, 256)), 0);
    ASSERT_TRUE(h.face.slot(0).active);
    ASSERT_EQ(h.face.slot(0).id, 0);
    ASSERT_EQ(h.face.detectionRuns(), 1);

    // Counter 10: tracking only, and the face is gone.
    ASSERT_EQ(h.face.DoTracking(frame.data(), Param(320, 256, 0x0)), 0);
    for (int s = 0; s < h.face.maxFaces(); ++s) EXPECT_FALSE(h.face.slot(s).active) << s;
    EXPECT_EQ(h.face.detectionRuns(), 1);

    // Counters 11 to 55 with no face: every second counter for the first 9
    // empty calls, every fourth for the next 20, then every interval / 3.
    std::vector<int> runs;
    int last = h.face.detectionRuns();
    for (int counter = 11; counter < 56; ++counter) {
        ASSERT_EQ(h.face.DoTracking(frame.data(), Param(320, 256, 0x0)), 0);
        if (h.face.detectionRuns() != last) runs.push_back(counter);
        last = h.face.detectionRuns();
    }
    EXPECT_EQ(runs, (std::vector<int>{12, 14, 16, 18, 20, 24, 28, 32, 36, 40, 48}));

    // Landmarks asked for again: counter 56 detects the face anew under the
    // next ID (IDs are never reused) and reports it from the frame after.
    ASSERT_EQ(h.face.DoTracking(frame.data(), Param(320, 256)), 0);
    EXPECT_EQ(h.face.detectionRuns(), last + 1);
    ASSERT_TRUE(h.face.slot(0).active);
    EXPECT_EQ(h.face.slot(0).id, 1);
    EXPECT_TRUE(h.face.slot(0).landmarks.empty());
    ASSERT_EQ(h.face.DoTracking(frame.data(), Param(320, 256)), 0);
    EXPECT_EQ(h.face.slot(0).id, 1);
    EXPECT_EQ(h.face.slot(0).tracking_count, 2u);
    EXPECT_EQ(h.face.slot(0).landmarks.size(), 106u);
    // With a face again, detection is back on the interval: counter 72.
    last = h.face.detectionRuns();
    runs.clear();
    for (int counter = 58; counter < 80; ++counter) {
        ASSERT_EQ(h.face.DoTracking(frame.data(), Param(320, 256)), 0);
        if (h.face.detectionRuns() != last) runs.push_back(counter);
        last = h.face.detectionRuns();
    }
    EXPECT_EQ(runs, (std::vector<int>{72}));
    EXPECT_EQ(h.face.slot(0).id, 1);
}

TEST(FaceApiTest, PredictChecksAndReports) {
    const std::string bytes = Package(true);
    void* h = nullptr;
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(FS_CreateHandlerFromBuf(0x200001, bytes.data(), static_cast<int>(bytes.size()), &h), 0);
    ::testing::internal::GetCapturedStderr();
    std::vector<unsigned char> frame(320 * 256 * 3);
    cv::Mat m(256, 320, CV_8UC3, frame.data());
    cv::randu(m, 0, 255);
    AIFaceInfo info;
    std::memset(static_cast<void*>(&info), 0x5a, sizeof(info));
    const AIFaceInfo untouched = info;
    struct Case {
        int format, stride;
        uint64_t config;
        int rc;
    } refusals[] = {
        {4, 960, 0x1, -110},          // NV12 is not taken here
        {2, 959, 0x1, -104},          // one byte short: refused before the record is touched
        {2, 960, 0x3, -107},          // a request bit the handle was not created with
        {2, 960, 0x1 | 0x300000, -107},  // fast bits without the fast model
        {2, 960, 0x1 | 0x80000, -107},   // slow images not created
        {2, 960, 0x1 | 0x100, -107},     // extra landmarks not created
    };
    for (const Case& c : refusals) {
        const int rc = FS_DoPredict(h, frame.data(), c.format, 320, 256, c.stride, 0, c.config, &info);
        EXPECT_EQ(rc, c.rc) << c.format << " " << c.stride << " " << std::hex << c.config;
        if (c.rc == -104 || c.rc == -110) {
            EXPECT_EQ(std::memcmp(&info, &untouched, sizeof(info)), 0);
        }
    }
    EXPECT_EQ(FS_DoPredict(nullptr, frame.data(), 2, 320, 256, 960, 0, 1, &info), -108);
    // Frame 0 finds the face; it is reported from frame 1 with count 2.
    ASSERT_EQ(FS_DoPredict(h, frame.data(), 2, 320, 256, 960, 0, 0x1, &info), 0);
    EXPECT_EQ(info.face_count, 0);
    ASSERT_EQ(FS_DoPredict(h, frame.data(), 2, 320, 256, 960, 0, 0x1, &info), 0);
    ASSERT_EQ(info.face_count, 1);
    EXPECT_EQ(info.base_infos[0].tracking_cnt, 2);
    EXPECT_EQ(info.base_infos[0].id, 0);
    EXPECT_EQ(info.base_infos[0].eye_dist, 0.0f);
    EXPECT_EQ(info.extra_infos[0].eye_count, -1);
    EXPECT_EQ(info.extra_infos[0].iris_count, -1);
    EXPECT_GT(info.base_infos[0].points_array[55].x, 0.0f);
    // Compact output: box, score and count only.
    ASSERT_EQ(FS_DoPredict(h, frame.data(), 2, 320, 256, 960, 0, 0x1 | 0x10000000, &info), 0);
    ASSERT_EQ(info.face_count, 1);
    EXPECT_EQ(info.base_infos[0].tracking_cnt, 3);
    EXPECT_EQ(info.base_infos[0].points_array[55].x, 0.0f);
    vision::AIFaceOcclusionInfo occ;
    ASSERT_EQ(FS_GetFaceOcclusionInfo(h, &occ), 0);
    EXPECT_EQ(occ.face_count, 1);
    EXPECT_EQ(occ.faces[0].id, 0);
    vision::AIFaceMaskInfo masks;
    ASSERT_EQ(FS_GetMouthMaskResult(h, 0x300, &masks), -107);  // no extra model
    ASSERT_EQ(FS_GetFaceMaskResult(h, 0x1, &masks), 0);
    EXPECT_EQ(masks.face_count, 1);
    EXPECT_EQ(masks.face_mask[0].mask, nullptr);
    EXPECT_EQ(FS_SetParam(nullptr, 1, 5), -108);
    EXPECT_EQ(FS_ReleaseHandle(h), 0);
    EXPECT_EQ(FS_ReleaseHandle(nullptr), 0);
}

TEST(FaceApiTest, ActionBitsWithoutTheirNetworksReadAsUnavailable) {
    // A package without the eye-closed and pout networks still makes a
    // handle for the effect side's creation bits; faces are found and
    // those two actions are never set.
    const std::string bytes = Package(true);
    void* h = nullptr;
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(FS_CreateHandlerFromBuf(0x20007F, bytes.data(), static_cast<int>(bytes.size()), &h), 0);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("eye closure is unavailable"), std::string::npos) << log;
    EXPECT_NE(log.find("pout is unavailable"), std::string::npos) << log;
    std::vector<unsigned char> frame(320 * 256 * 3);
    cv::Mat m(256, 320, CV_8UC3, frame.data());
    cv::randu(m, 0, 255);
    AIFaceInfo info;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(FS_DoPredict(h, frame.data(), 2, 320, 256, 960, 0, 0x7F, &info), 0);
    ASSERT_EQ(info.face_count, 1);
    EXPECT_EQ(info.base_infos[0].action & (0x2u | 0x40u), 0u);
    FS_ReleaseHandle(h);
}

TEST(FaceApiTest, CreationAndSmallFunctions) {
    void* h = nullptr;
    ::testing::internal::CaptureStderr();
    const std::string noBase = Package(true, false);
    EXPECT_EQ(FS_CreateHandlerFromBuf(0x200001, noBase.data(), static_cast<int>(noBase.size()), &h), -5);
    EXPECT_NE(h, nullptr);  // handed out; released by the caller
    FS_ReleaseHandle(h);
    h = nullptr;
    EXPECT_EQ(FS_CreateHandlerFromBuf(0x200001, nullptr, 0, &h), -109);
    FS_ReleaseHandle(h);
    h = nullptr;
    const std::string bytes = Package(true);
    EXPECT_EQ(FS_CreateHandlerFromBuf(0x280001, bytes.data(), static_cast<int>(bytes.size()), &h), -1);  // no slowimage
    FS_ReleaseHandle(h);
    h = nullptr;
    ASSERT_EQ(FS_CreateHandlerFromBuf(0x200001, bytes.data(), static_cast<int>(bytes.size()), &h), 0);
    for (uint64_t bad : {0x200ull, 0x0ull, 0x1ull})
        EXPECT_EQ(FS_AddExtraModelFromBuf(h, bad, bytes.data(), static_cast<int>(bytes.size())), -107) << bad;
    EXPECT_EQ(FS_AddExtraModelFromBuf(h, 0x900, nullptr, 0), -109);
    EXPECT_EQ(FS_AddExtraModelFromBuf(h, 0x900, bytes.data(), static_cast<int>(bytes.size())), -5);  // wrong key
    EXPECT_EQ(FS_CreateHandler(0x200001, "/nonexistent/face.model", &h), -5);
    ::testing::internal::GetCapturedStderr();
    vision::FaceRuntimeInfo rt;
    EXPECT_EQ(FS_GetRuntimeInfo(nullptr, &rt), -108);
    EXPECT_EQ(FS_GetRuntimeInfo(h, nullptr), -16);
    ASSERT_EQ(FS_GetRuntimeInfo(h, &rt), 0);
    EXPECT_EQ(rt.a, 16.0f);
    FS_ReleaseHandle(h);

    struct Roll {
        float roll;
        int orientation;
    } rolls[] = {{-44, 0}, {46, 1}, {180, 2}, {-90, 3}, {0, 0}, {359, 0}};
    for (const Roll& r : rolls) {
        AIFaceInfoBase face;
        face.roll = r.roll;
        EXPECT_EQ(FS_GetFrameFaceOrientation(&face), r.orientation) << r.roll;
    }
}

TEST(FaceApiTest, TheRegisteredTableReachesTheModule) {
    const vision::FaceApi* before = vision::ModuleRegistry<vision::FaceApi>::get();
    RegisterFaceModule();
    const std::string bytes = Package(true);
    void* h = nullptr;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(vision::callModule(&vision::FaceApi::FS_CreateHandlerFromBuf, vision::kVisionNoModule,
                                 static_cast<int64_t>(0x200001), bytes.data(), static_cast<int64_t>(bytes.size()), &h),
              0);
    ::testing::internal::GetCapturedStderr();
    std::vector<unsigned char> frame(320 * 256 * 3, 77);
    AIFaceInfo info;
    EXPECT_EQ(vision::callModule(&vision::FaceApi::FS_DoPredict, vision::kVisionNoModule, h,
                                 static_cast<const void*>(frame.data()), 2, 320, 256, 960, 0, uint64_t{1}, &info),
              0);
    EXPECT_EQ(vision::callModule(&vision::FaceApi::FS_ReleaseHandle, vision::kVisionNoModule, h), 0);
    vision::ModuleRegistry<vision::FaceApi>::set(before);
}

TEST(FaceApiTest, StillImages) {
    const std::string bytes = Package(true, true, MeanWeight(), true);
    void* h = nullptr;
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(FS_CreateHandlerFromBuf(0x240001, bytes.data(), static_cast<int>(bytes.size()), &h), 0);
    ::testing::internal::GetCapturedStderr();
    std::vector<unsigned char> frame(320 * 256 * 3);
    cv::Mat m(256, 320, CV_8UC3, frame.data());
    cv::randu(m, 0, 255);
    AIFaceInfo info;
    // Detected, then two refinement rounds: count 3, reported at once.
    ASSERT_EQ(FS_DoPredict(h, frame.data(), 2, 320, 256, 960, 0, 0x40001, &info), 0);
    ASSERT_EQ(info.face_count, 1);
    EXPECT_EQ(info.base_infos[0].tracking_cnt, 3);
    EXPECT_EQ(info.base_infos[0].id, 0);
    // Boxes only: the detector's box and score, no landmarks.
    ASSERT_EQ(FS_DoPredict(h, frame.data(), 2, 320, 256, 960, 0, 0xF0040001ull, &info), 0);
    ASSERT_EQ(info.face_count, 1);
    EXPECT_GT(info.base_infos[0].score, 0.6f);
    EXPECT_GT(info.base_infos[0].rect.right, info.base_infos[0].rect.left);
    EXPECT_EQ(info.base_infos[0].points_array[10].x, 0.0f);
    // A new still image gets a new ID.
    ASSERT_EQ(FS_DoPredict(h, frame.data(), 2, 320, 256, 960, 0, 0x40001, &info), 0);
    ASSERT_EQ(info.face_count, 1);
    EXPECT_EQ(info.base_infos[0].id, 1);
    FS_ReleaseHandle(h);
}

TEST(FaceApiTest, TurnedFramesReportTheUprightLandmarksTurned) {
    const std::string bytes = Package(true);
    cv::Mat upright(256, 320, CV_8UC3);
    cv::randu(upright, 0, 255);
    auto run = [&](const cv::Mat& frame, int orientation, AIFaceInfo& info) {
        void* h = nullptr;
        ::testing::internal::CaptureStderr();
        ASSERT_EQ(FS_CreateHandlerFromBuf(0x200001, bytes.data(), static_cast<int>(bytes.size()), &h), 0);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(FS_DoPredict(h, frame.data, 2, frame.cols, frame.rows, static_cast<int>(frame.step[0]),
                                   orientation, 1, &info),
                      0);
        ::testing::internal::GetCapturedStderr();
        FS_ReleaseHandle(h);
    };
    AIFaceInfo want;
    run(upright, 0, want);
    ASSERT_EQ(want.face_count, 1);
    const int W = upright.cols, H = upright.rows;
    // Orientation 3 turns the frame into the mirror image of the upright one,
    // so only a mirror-symmetric face would give the same points there.
    for (int o = 1; o < 3; ++o) {
        SCOPED_TRACE(o);
        cv::Mat turned;
        if (o == 1) cv::rotate(upright, turned, cv::ROTATE_90_COUNTERCLOCKWISE);
        if (o == 2) cv::rotate(upright, turned, cv::ROTATE_180);
        AIFaceInfo got;
        run(turned, o, got);
        ASSERT_EQ(got.face_count, 1);
        for (int i = 0; i < 106; i += 5) {
            const float x = want.base_infos[0].points_array[i].x, y = want.base_infos[0].points_array[i].y;
            float ex = x, ey = y;
            if (o == 1) ex = y, ey = W - 1 - x;
            if (o == 2) ex = W - 1 - x, ey = H - 1 - y;
            // Quarter turns truncate the detection's points to whole pixels,
            // which the next fits carry along: within 1.6 px.
            const float tol = o == 2 ? 1.0f : 1.6f;
            EXPECT_NEAR(got.base_infos[0].points_array[i].x, ex, tol) << i;
            EXPECT_NEAR(got.base_infos[0].points_array[i].y, ey, tol) << i;
        }
    }
}

TEST(FaceApiTest, ExtraModelFlagsAndGrowingSlots) {
    const std::string bytes = Package(true);
    const TestNet extra = Heads(NetForm::kInt16, 256,
                                {{"fc", std::vector<float>(480, 0.0f)},
                                 {"prob", std::vector<float>(4 * 128 * 128, 0.5f)},
                                 {"prob2", std::vector<float>(2 * 256 * 256, 0.5f)}});
    const TestNet iris = Heads(NetForm::kInt16, 48, {{"pred_landmark", std::vector<float>(40, 0.0f)}});
    const std::string stage2 = PackNets({ModelOf("extra", extra), ModelOf("iris", iris)}, "face_extra");
    struct Case {
        uint64_t flags;
        int rc;
    } cases[] = {{0x100, 0}, {0x800, 0}, {0x900, 0}, {0x300100, 0}, {0x300900, 0}, {0x200, -107}, {0x901, -107}};
    for (const Case& c : cases) {
        void* h = nullptr;
        ::testing::internal::CaptureStderr();
        ASSERT_EQ(FS_CreateHandlerFromBuf(0x200001, bytes.data(), static_cast<int>(bytes.size()), &h), 0);
        EXPECT_EQ(FS_AddExtraModelFromBuf(h, c.flags, stage2.data(), static_cast<int>(stage2.size())), c.rc)
            << std::hex << c.flags;
        if (c.rc == 0 && c.flags == 0x900) {
            // New slots get their extra initialisation: a 0x900 request
            // runs on all ten.
            EXPECT_EQ(FS_SetParam(h, 2, 10), 0);
            std::vector<unsigned char> frame(320 * 256 * 3, 60);
            AIFaceInfo info;
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(FS_DoPredict(h, frame.data(), 2, 320, 256, 960, 0, 0x901, &info), 0);
        }
        ::testing::internal::GetCapturedStderr();
        FS_ReleaseHandle(h);
    }
}

}  // namespace
}  // namespace face2
}  // namespace vorpa

namespace vorpa {
namespace face2 {
namespace {

// After warm-up a tracking frame works in buffers the handle already holds:
// the frame path itself never touches the heap.
TEST(FaceTrackingAllocationTest, HundredTrackingCallsAllocateNothing) {
    const std::string bytes = FiveFacePackage();
    // Each pixel format takes its own warp and conversion into the crop;
    // bits 0x2 and 0x40 add the eye and mouth crops and their classifiers.
    // Interval 1000 leaves only tracking frames; interval 1 runs the box
    // detector on every frame as well.
    struct Case {
        int format, channels;
        uint64_t config;
        int interval;
    } cases[] = {{kPixelFormat_BGR888, 3, 0x1, 1000},
                 {kPixelFormat_RGBA8888, 4, 0x1, 1000},
                 {kPixelFormat_RGB888, 3, 0x1, 1000},
                 {kPixelFormat_BGR888, 3, 0x1, 1},
                 {kPixelFormat_BGR888, 3, 0x43, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "format " << c.format << ", interval " << c.interval << ", config "
                                          << c.config);
        void* h = nullptr;
        ASSERT_EQ(FS_CreateHandlerFromBuf(0x200000 | c.config, bytes.data(), static_cast<int>(bytes.size()), &h), 0);
        ASSERT_EQ(FS_SetParam(h, 1, static_cast<float>(c.interval)), 0);
        const int width = 320, height = 256, stride = width * c.channels;
        std::vector<unsigned char> frame(static_cast<size_t>(stride) * height);
        cv::Mat m(height, width, CV_8UC(c.channels), frame.data());
        cv::randu(m, 0, 255);
        AIFaceInfo info;
        for (int i = 0; i < 30; ++i)
            ASSERT_EQ(FS_DoPredict(h, frame.data(), c.format, width, height, stride, 0, c.config, &info), 0);
        ASSERT_EQ(info.face_count, 5);
        const AIFaceInfoBase before = info.base_infos[0];
        long allocations;
        {
            // CALV_ALLOC_TRACE=1 prints the stack of every allocation counted.
            const char* trace = std::getenv("CALV_ALLOC_TRACE");
            testing::AllocationWatch watch(trace != nullptr ? 2 : -1);
            for (int i = 0; i < 100; ++i)
                FS_DoPredict(h, frame.data(), c.format, width, height, stride, 0, c.config, &info);
            allocations = watch.count();
        }
        EXPECT_EQ(allocations, 0);
        ASSERT_EQ(info.face_count, 5);
        // Still faces stay where they were (the smoothers only settle).
        EXPECT_EQ(info.base_infos[0].id, before.id);
        for (int k = 0; k < 106; ++k) {
            EXPECT_NEAR(info.base_infos[0].points_array[k].x, before.points_array[k].x, 0.05f) << k;
            EXPECT_NEAR(info.base_infos[0].points_array[k].y, before.points_array[k].y, 0.05f) << k;
        }
        FS_ReleaseHandle(h);
    }
}

}  // namespace
}  // namespace face2
}  // namespace vorpa
