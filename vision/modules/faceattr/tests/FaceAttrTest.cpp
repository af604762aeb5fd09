#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "vision/core/testing/TestNets.h"
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/api/FaceApi.h"
#include "vision/modules/faceattr/src/AttributeSDK.h"
#include "vision/modules/faceattr/src/FaceAttrInterface.h"
#include "vision/modules/faceattr/src/FaceAttrModuleTable.h"

namespace vorpa {
namespace attr {
namespace {

using testing::ModelOf;
using testing::NetForm;
using testing::PackNets;
using testing::TestNet;
using testing::TestNetBuilder;

using Heads = std::vector<std::pair<std::string, std::vector<float>>>;

// Constant heads behind a global pool: the named blobs hold the given values
// whatever the crop.
TestNet ConstNet(int side, const Heads& heads) {
    TestNetBuilder b(NetForm::kInt16, side, side, 3);
    b.GlobalPool("pool", "data");
    std::vector<std::string> names;
    for (const auto& h : heads) {
        b.Constant(h.first, "pool", h.second);
        names.push_back(h.first);
    }
    return b.Build(names);
}

// An age network that reads the frame: "predict_age" is the largest crop
// value minus 128, so a uniform frame of 128 + v reports age 10 v (v <= 10).
TestNet ReadingAgeNet(const std::vector<float>& gender) {
    TestNetBuilder b(NetForm::kInt16, 224, 224, 3);
    b.GlobalPool("predict_age", "data");
    b.Constant("prob_gender", "predict_age", gender);
    return b.Build({"predict_age", "prob_gender"});
}

struct ExpValues {
    float attractive = 90.f;
    std::vector<float> probs = {0.1f, 0.05f, 0.05f, 0.1f, 0.6f, 0.05f, 0.05f};
    float happy = 50.f;
    float valence = 0.5f;
    float arousal = 1.f;
};

std::string MainPackage(const TestNet& age, const ExpValues& e = ExpValues(), bool withConfused = true) {
    const TestNet exp = ConstNet(256, {{"predict_attractive", {e.attractive}},
                                       {"prob_exp", e.probs},
                                       {"predict_happy", {e.happy}},
                                       {"predict_valence", {e.valence}},
                                       {"predict_arousal", {e.arousal}}});
    std::vector<vpack::ModelSpec> models = {ModelOf("agenet", age), ModelOf("expnet", exp)};
    if (withConfused) models.push_back(ModelOf("cfdnet", ConstNet(256, {{"prob_exp_confused", {0.2f, 0.8f}}})));
    return PackNets(models, "faceattr");
}

std::string TypePackage() {
    return PackNets({ModelOf("type", ConstNet(256, {{"prob_type", {0.3f, 0.7f}}, {"predict_quality", {150.f}}}))},
                    "faceattr_type");
}

class Handle {
public:
    explicit Handle(const std::string& pkg) {
        rc = FS_CreateAttrHandlerFromBuf(0, pkg.data(), static_cast<int>(pkg.size()), &h);
    }
    ~Handle() { FS_ReleaseAttrHandle(h); }
    void* h = nullptr;
    int rc = 0;
};

// A uniform grey frame and a face whose eyes sit at (32, 24) and mouth at
// (32, 44).
struct Scene {
    explicit Scene(int value = 129) : pixels(64 * 64 * 4, static_cast<unsigned char>(value)) {
        face = AIFaceInfoBase{};
        face.points_array[55] = {30.f, 24.f};
        face.points_array[58] = {34.f, 24.f};
        face.points_array[84] = {28.f, 44.f};
        face.points_array[90] = {36.f, 44.f};
        face.id = 7;
    }
    void fill(int value) { std::fill(pixels.begin(), pixels.end(), static_cast<unsigned char>(value)); }
    int predict(void* h, int64_t request, AttrInfo& out, int format = 0) {
        return FS_DoAttrPredict(h, pixels.data(), format, 64, 64, 64 * 4, &face, request, &out);
    }
    std::vector<unsigned char> pixels;
    AIFaceInfoBase face;
};

TEST(FaceAttrTest, ArgumentChecksInOrder) {
    Handle handle(MainPackage(ConstNet(224, {{"predict_age", {3.1f}}, {"prob_gender", {0.3f, 0.7f}}})));
    ASSERT_EQ(handle.rc, 0);
    Scene s;
    AttrInfo out;
    struct Case {
        const char* name;
        bool handle, image;
        int format, width, stride;
        bool face;
        int rc;
    };
    const Case cases[] = {
        {"null handle wins", false, false, 9, 0, 0, false, -108},
        {"null image", true, false, 9, 64, 256, true, -104},
        {"zero width", true, true, 9, 0, 256, true, -104},
        {"bad format", true, true, 4, 64, 256, true, -110},
        {"format 5", true, true, 5, 64, 256, true, -110},
        {"short stride", true, true, 0, 64, 255, true, -104},
        {"short stride bgr", true, true, 2, 64, 191, true, -104},
        {"null face", true, true, 0, 64, 256, false, -104},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FS_DoAttrPredict(c.handle ? handle.h : nullptr, c.image ? s.pixels.data() : nullptr, c.format,
                                   c.width, 64, c.stride, c.face ? &s.face : nullptr, 0x4, &out),
                  c.rc)
            << c.name;
    }
    // Nothing asked: 0 and the result untouched.
    for (int64_t request : {int64_t{0}, int64_t{-5}}) {
        std::memset(&out, 0x5a, sizeof(out));
        EXPECT_EQ(s.predict(handle.h, request, out), 0);
        for (size_t i = 0; i < sizeof(out); ++i) ASSERT_EQ(reinterpret_cast<unsigned char*>(&out)[i], 0x5a);
    }
}

TEST(FaceAttrTest, ValuesOfEachGroup) {
    struct Case {
        float arousal;
        float sad, angry, surprise;
    };
    const Case cases[] = {{1.f, 100.f, 20.f, 10.f}, {-1.f, 0.f, 0.f, 0.f}};
    for (const Case& c : cases) {
        ExpValues e;
        e.arousal = c.arousal;
        Handle handle(MainPackage(ConstNet(224, {{"predict_age", {3.1f}}, {"prob_gender", {0.3f, 0.7f}}}), e));
        ASSERT_EQ(handle.rc, 0);
        const std::string type = TypePackage();
        ASSERT_EQ(FS_AttrLoadModelFromBuff(handle.h, 1, type.data(), static_cast<int>(type.size())), 0);
        Scene s;
        AttrInfo out;
        std::memset(&out, 0, sizeof(out));
        ASSERT_EQ(s.predict(handle.h, 0x1 | 0x4 | 0x40 | 0x400, out), 0);
        EXPECT_NEAR(out.age, 31.f, 0.01f);
        EXPECT_NEAR(out.boy_prob, 0.7f, 1e-3f);
        EXPECT_EQ(out.attractive, 100.f);  // 90 + 15, clamped
        EXPECT_NEAR(out.happy_score, 50.f, 1e-2f);
        EXPECT_EQ(out.exp_type, 4);
        EXPECT_NEAR(out.exp_probs[4], 0.6f, 1e-3f);
        EXPECT_NEAR(out.valence, 0.5f, 1e-3f);
        EXPECT_NEAR(out.arousal, c.arousal, 1e-3f);
        EXPECT_NEAR(out.sad_score, c.sad, 0.1f);
        EXPECT_NEAR(out.angry_score, c.angry, 0.1f);
        EXPECT_NEAR(out.surprise_score, c.surprise, 0.1f);
        EXPECT_NEAR(out.type_prob, 0.7f, 1e-3f);
        EXPECT_EQ(out.quality, 100.f);
        EXPECT_NEAR(out.confused_prob, 0.8f, 1e-3f);
        for (int32_t r : out.reserved) EXPECT_EQ(r, 0);
    }
}

TEST(FaceAttrTest, MissingTypeModelKeepsEarlierGroups) {
    Handle handle(MainPackage(ConstNet(224, {{"predict_age", {3.1f}}, {"prob_gender", {0.3f, 0.7f}}})));
    ASSERT_EQ(handle.rc, 0);
    Scene s;
    AttrInfo out;
    std::memset(&out, 0, sizeof(out));
    EXPECT_EQ(s.predict(handle.h, 0x40, out), -1);
    EXPECT_EQ(s.predict(handle.h, 0x4 | 0x40, out), -1);
    EXPECT_EQ(out.attractive, 100.f);  // the expression group ran first
}

TEST(FaceAttrTest, LoadFailures) {
    void* h = nullptr;
    EXPECT_EQ(FS_CreateAttrHandlerFromBuf(0, nullptr, 4, &h), -3);
    // A main package without "cfdnet": -5, and the handle stays not ready.
    const std::string partial = MainPackage(ConstNet(224, {{"predict_age", {1.f}}, {"prob_gender", {0.f, 1.f}}}),
                                            ExpValues(), false);
    ASSERT_EQ(FS_CreateAttrHandlerFromBuf(0, partial.data(), static_cast<int>(partial.size()), &h), -5);
    ASSERT_NE(h, nullptr);
    Scene s;
    AttrInfo out;
    EXPECT_EQ(s.predict(h, 0x4, out), -1);
    FS_ReleaseAttrHandle(h);
    // A model whose network cannot be built fails the load.
    vpack::ModelSpec broken;
    broken.name = "agenet";
    broken.config = "not a network";
    broken.weight = "x";
    const std::string bad = PackNets({broken}, "faceattr");
    h = nullptr;
    EXPECT_EQ(FS_CreateAttrHandlerFromBuf(0, bad.data(), static_cast<int>(bad.size()), &h), -5);
    EXPECT_EQ(s.predict(h, 0x1, out), -1);
    FS_ReleaseAttrHandle(h);
    EXPECT_EQ(FS_CreateAttrHandlerFromBuf(0, "garbage", 7, &h), -5);
    FS_ReleaseAttrHandle(h);
    EXPECT_EQ(FS_CreateAttrHandler(0, "/nonexistent/attr.pkg", &h), -5);
    EXPECT_EQ(FS_AttrLoadModelFromBuff(nullptr, 1, "x", 1), -108);
    EXPECT_EQ(FS_AttrLoadModelFromBuff(nullptr, 1, nullptr, 1), -3);
}

TEST(FaceAttrTest, AgeScheduleAndStillImages) {
    Handle handle(MainPackage(ReadingAgeNet({0.7f, 0.3f})));
    ASSERT_EQ(handle.rc, 0);
    Scene s;
    struct Row {
        int tracking;
        int value;  // frame value 128 + v: the network's age is 10 v
        int64_t extra;
        float age;
    };
    const Row rows[] = {
        {5, 1, 0, 10.f},                   // new face: computed whatever its count
        {7, 5, 0, 10.f},                   // not due: the history's average
        {2, 5, 0, 30.f},                   // count 2 is due
        {12, 9, 0, 50.f},                  // a multiple of the interval
        {13, 1, 0, 50.f},
        {24, 1, 0, 40.f},
        {13, 7, ATTR_STILL_IMAGE, 70.f},   // still: fresh and unsmoothed
        {14, 2, 0, 70.f},                  // the still sample replaced the history
    };
    for (const Row& r : rows) {
        s.face.tracking_cnt = r.tracking;
        s.fill(128 + r.value);
        AttrInfo out;
        ASSERT_EQ(s.predict(handle.h, 0x1 | r.extra, out), 0);
        EXPECT_NEAR(out.age, r.age, 1e-3f) << "tracking " << r.tracking;
        EXPECT_NEAR(out.boy_prob, 0.3f, 1e-3f);
    }
}

TEST(FaceAttrTest, StableFacesStopUnlessTurnedOff) {
    struct Case {
        float gender;
        float stopParam;
        float age;
    };
    const Case cases[] = {
        {1.f, 1.f, 10.f},  // stable after nine samples: the tenth frame is not computed
        {1.f, 0.f, 18.f},  // stop-when-stable off: computed, mean of 9 x 10 and 90
        {0.f, 1.f, 18.f},  // a low gender probability is never stable
    };
    for (const Case& c : cases) {
        Handle handle(MainPackage(ReadingAgeNet({1.f - c.gender, c.gender})));
        ASSERT_EQ(handle.rc, 0);
        FS_AttrSetParam(handle.h, 1, 1.f);
        FS_AttrSetParam(handle.h, 3, c.stopParam);
        Scene s;
        AttrInfo out;
        for (int i = 1; i <= 9; ++i) {
            s.face.tracking_cnt = i;
            ASSERT_EQ(s.predict(handle.h, 0x2, out), 0);
        }
        s.face.tracking_cnt = 10;
        s.fill(128 + 9);
        ASSERT_EQ(s.predict(handle.h, 0x2, out), 0);
        EXPECT_NEAR(out.age, c.age, 1e-3f) << c.gender << " " << c.stopParam;
    }
}

TEST(FaceAttrTest, BatchRecord) {
    Handle handle(MainPackage(ConstNet(224, {{"predict_age", {3.1f}}, {"prob_gender", {0.3f, 0.7f}}})));
    ASSERT_EQ(handle.rc, 0);
    Scene s;
    AIFaceInfoBase faces[11];
    for (int i = 0; i < 11; ++i) {
        faces[i] = s.face;
        faces[i].id = i;
    }
    AttrResult result;
    std::memset(&result, 0xff, sizeof(result));
    ASSERT_EQ(FS_DoAttrPredictBatch(handle.h, s.pixels.data(), 0, 64, 64, 256, faces, 2, 0x1 | 0x4, &result), 0);
    EXPECT_EQ(result.face_count, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(result.results[i].age, 31.f, 0.01f);
        EXPECT_EQ(result.results[i].attractive, 100.f);
        for (int32_t r : result.results[i].reserved) EXPECT_EQ(r, 0);
    }
    const unsigned char* rest = reinterpret_cast<const unsigned char*>(&result.results[2]);
    for (size_t i = 0; i < 8 * sizeof(AttrInfo); ++i) ASSERT_EQ(rest[i], 0);

    // Eleven faces would not fit the record: refused before anything is written.
    std::memset(&result, 0x5a, sizeof(result));
    EXPECT_EQ(FS_DoAttrPredictBatch(handle.h, s.pixels.data(), 0, 64, 64, 256, faces, 11, 0x1, &result), -104);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&result)[0], 0x5a);
    EXPECT_EQ(FS_DoAttrPredictBatch(handle.h, s.pixels.data(), 0, 64, 64, 256, faces, 0, 0x1, &result), 0);
}

TEST(FaceAttrTest, RegisteredTableReachesTheModule) {
    using vision::FaceAttrApi;
    const FaceAttrApi* before = vision::ModuleRegistry<FaceAttrApi>::get();
    RegisterFaceAttrModule();
    const std::string pkg = MainPackage(ConstNet(224, {{"predict_age", {3.1f}}, {"prob_gender", {0.3f, 0.7f}}}));
    void* h = nullptr;
    ASSERT_EQ(vision::callModule(&FaceAttrApi::FS_CreateAttrHandlerFromBuf, vision::kVisionNoModule, 0, pkg.data(),
                                 static_cast<int64_t>(pkg.size()), &h),
              0);
    const std::string type = TypePackage();
    ASSERT_EQ(vision::callModule(&FaceAttrApi::FS_AttrLoadModelFromBuff, vision::kVisionNoModule, h, 1, type.data(),
                                 static_cast<int64_t>(type.size())),
              0);
    Scene s;
    vision::AIFaceAttrResult result;
    std::memset(&result, 0xff, sizeof(result));
    ASSERT_EQ(vision::callModule(&FaceAttrApi::FS_DoAttrPredict, vision::kVisionNoModule, h,
                                 static_cast<const void*>(s.pixels.data()), 0, 64, 64, 256, &s.face,
                                 uint64_t{0x1 | 0x4 | 0x40}, &result),
              0);
    EXPECT_EQ(result.face_count, 1);
    EXPECT_NEAR(result.attr_info[0].age, 31.f, 0.01f);
    EXPECT_EQ(result.attr_info[0].attractive, 100.f);
    EXPECT_EQ(result.attr_info[0].exp_type, 4);
    EXPECT_NEAR(result.attr_info[0].extra0, 0.7f, 1e-3f);
    AIFaceInfoBase faces[2] = {s.face, s.face};
    faces[1].id = 8;
    ASSERT_EQ(vision::callModule(&FaceAttrApi::FS_DoAttrPredictBatch, vision::kVisionNoModule, h,
                                 static_cast<const void*>(s.pixels.data()), 0, 64, 64, 256, faces, 2, uint64_t{0x4},
                                 &result),
              0);
    EXPECT_EQ(result.face_count, 2);
    EXPECT_EQ(result.attr_info[1].attractive, 100.f);
    EXPECT_EQ(vision::callModule(&FaceAttrApi::FS_CreateAttrHandlerFromBuf, vision::kVisionNoModule, 0, pkg.data(),
                                 int64_t{1} << 40, &h),
              -104);
    vision::callModule(&FaceAttrApi::FS_ReleaseAttrHandle, vision::kVisionNoModule, h);
    vision::ModuleRegistry<FaceAttrApi>::set(before);
}

TEST(FaceAttrTest, CropsLandTheFaceAnchorsOnTheNetworkAnchors) {
    // A smooth BGRA frame (neighbouring pixels differ by at most 1, so the
    // nearest-pixel warp and the reference may pick neighbours); eyes
    // midpoint (100, 80), mouth midpoint (100, 130).
    cv::Mat frame(200, 200, CV_8UC4);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) frame.at<cv::Vec4b>(y, x) = cv::Vec4b(x, y, (x + y) / 2, 255);
    AIFaceInfoBase face;
    face = AIFaceInfoBase{};
    face.points_array[55] = {96.f, 80.f};
    face.points_array[58] = {104.f, 80.f};
    face.points_array[84] = {94.f, 130.f};
    face.points_array[90] = {106.f, 130.f};
    struct Case {
        int size;
        float anchors[4];
    };
    const Case cases[] = {
        {224, {112.0f, 75.7f, 112.0f, 147.87f}},      // age and gender
        {256, {126.74f, 76.148f, 126.74f, 179.25f}},  // expression, confusion
        {256, {126.74f, 91.7f, 126.74f, 163.87f}},    // type
    };
    for (const Case& c : cases) {
        cv::Mat crop;
        CropFaceBGR(frame, 1, face, c.size, c.anchors, crop);
        ASSERT_EQ(crop.type(), CV_8UC3);
        ASSERT_EQ(crop.rows, c.size);
        // CPU reference: the scale-and-shift that maps the two anchors.
        const double s = (c.anchors[3] - c.anchors[1]) / 50.0;
        const cv::Mat m = (cv::Mat_<double>(2, 3) << s, 0, c.anchors[0] - s * 100.0, 0, s, c.anchors[1] - s * 80.0);
        cv::Mat bgr, want;
        cv::cvtColor(frame, bgr, cv::COLOR_BGRA2BGR);
        cv::warpAffine(bgr, want, m, cv::Size(c.size, c.size), cv::INTER_NEAREST, cv::BORDER_CONSTANT);
        // Compare away from the frame's border, where edge handling may differ.
        const cv::Rect inner(c.size / 4, c.size / 4, c.size / 2, c.size / 2);
        cv::Mat diff;
        cv::absdiff(crop(inner), want(inner), diff);
        double worst = 0;
        cv::minMaxLoc(diff.reshape(1), nullptr, &worst);
        EXPECT_LE(worst, 2.0) << c.size;
    }

    // The module runs the age network on that crop.
    Handle handle(MainPackage(ConstNet(224, {{"predict_age", {3.1f}}, {"prob_gender", {0.3f, 0.7f}}})));
    ASSERT_EQ(handle.rc, 0);
    AttrInfo out;
    ASSERT_EQ(FS_DoAttrPredict(handle.h, frame.data, 1, 200, 200, static_cast<int>(frame.step), &face, 0x1, &out), 0);
    EXPECT_NEAR(out.age, 31.f, 0.01f);
}

TEST(FaceAttrTest, ExpressionClassIsTheMostCommonOfTheLastTenFrames) {
    // "prob_exp" reads the frame: classes 0, 1 and 2 are the crop's largest
    // blue, green and red values, the other four are 0; so a frame whose
    // blue, green or red channel is brightest picks class 0, 1 or 2.
    TestNetBuilder b(NetForm::kInt16, 256, 256, 3);
    b.Shift("s", "data", {{0}, {1}, {2}, {0, 0, 0, 0.f}, {0, 0, 0, 0.f}, {0, 0, 0, 0.f}, {0, 0, 0, 0.f}}, 0);
    b.GlobalPool("prob_exp", "s");
    for (const char* name : {"predict_attractive", "predict_happy", "predict_valence", "predict_arousal"})
        b.Constant(name, "prob_exp", {0.f});
    const TestNet exp =
        b.Build({"predict_attractive", "prob_exp", "predict_happy", "predict_valence", "predict_arousal"});
    const TestNet age = ConstNet(224, {{"predict_age", {3.1f}}, {"prob_gender", {0.3f, 0.7f}}});
    const TestNet cfd = ConstNet(256, {{"prob_exp_confused", {0.2f, 0.8f}}});
    const std::string pkg =
        PackNets({ModelOf("agenet", age), ModelOf("expnet", exp), ModelOf("cfdnet", cfd)}, "faceattr");
    Handle handle(pkg);
    ASSERT_EQ(handle.rc, 0);
    Scene s;
    std::vector<unsigned char> bgr(64 * 64 * 3);
    struct Row {
        int cls;       // the frame's class
        int reported;  // the most common of the last ten
    };
    const Row rows[] = {
        {0, 0}, {0, 0}, {0, 0},
        {1, 0}, {1, 0}, {1, 0},  // three each: the smaller class
        {1, 1},
        {2, 1}, {2, 1}, {2, 1},  // window: 0 0 0 1 1 1 1 2 2 2
        {2, 1},                  // the first 0 leaves: 0 0 1 1 1 1 2 2 2 2 -> tie of 1 and 2
        {2, 2},
    };
    for (const Row& r : rows) {
        for (size_t i = 0; i < bgr.size(); ++i)
            bgr[i] = static_cast<unsigned char>(static_cast<int>(i % 3) == r.cls ? 200 : 130);
        AttrInfo out;
        ASSERT_EQ(FS_DoAttrPredict(handle.h, bgr.data(), 2, 64, 64, 64 * 3, &s.face, 0x4, &out), 0);
        EXPECT_EQ(out.exp_type, r.reported) << "class " << r.cls;
        EXPECT_GT(out.exp_probs[r.cls], out.exp_probs[(r.cls + 1) % 3]);
    }
}

}  // namespace
}  // namespace attr
}  // namespace vorpa
