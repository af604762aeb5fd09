#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "vision/core/testing/TestNets.h"
#include "vision/api/FaceBeautyApi.h"
#include "vision/modules/faceattr/src/FaceBeautyInterface.h"
#include "vision/modules/faceattr/src/FaceBeautyModuleTable.h"

namespace vorpa {
namespace beauty {
namespace {

using testing::ModelOf;
using testing::NetForm;
using testing::PackNets;
using testing::TestNet;
using testing::TestNetBuilder;

TEST(FaceBeautyItemsTest, FaceLength) {
    struct Case {
        std::vector<float> probs;
        float value;
    };
    const Case cases[] = {
        {{0.f, 0.f, 0.f, 0.f, 0.8f, 0.1f, 0.1f}, 0.772f},
        {{0.f, 0.1f, 0.8f, 0.1f, 0.f, 0.f, 0.f}, 0.238f},
        {{0.9f, 0.1f, 0.f, 0.f, 0.f, 0.f, 0.f}, 0.f},
        {{0.1f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.3f}, 1.f},
        {{0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f}, 0.f},
        {{0.f, 0.5f, 0.f, 0.f, 0.f, 0.5f, 0.f}, 0.01f + 0.19f * 0.5f},  // first maximum: k = 1, q = 1 - m
    };
    for (const Case& c : cases) EXPECT_NEAR(FaceLengthValue(c.probs.data()), c.value, 1e-5f);
}

TEST(FaceBeautyItemsTest, PoseWeights) {
    struct Case {
        float yaw, pitch, score, weight;
    };
    const Case cases[] = {
        {4.f, 9.f, 0.8f, 0.8f},
        {-4.9f, -9.9f, 1.f, 1.f},
        {15.f, 0.f, 1.f, std::exp(-0.24f)},
        {0.f, 20.f, 0.5f, 0.5f * std::exp(-0.24f)},
        {5.f, 10.f, 1.f, 1.f},  // at the threshold the factor is exp(0) = 1
    };
    for (const Case& c : cases) EXPECT_NEAR(FaceWeight(c.yaw, c.pitch, c.score), c.weight, 1e-5f) << c.yaw;
    EXPECT_NEAR(std::exp(-0.24f), 0.787f, 1e-3f);
}

TEST(FaceBeautyItemsTest, VideoStrategy) {
    VideoStrategy empty;
    EXPECT_EQ(empty.GetValue(), 0.f);
    EXPECT_EQ(empty.GetScore(), 0.f);

    // A full list of weights about 1 drops a new pair of weight 0.5.
    VideoStrategy full;
    for (int i = 0; i < 10; ++i) full.Update(0.1f * i, 1.f);
    full.Update(0.99f, 0.5f);
    ASSERT_EQ(full.pairs().size(), 10u);
    for (const auto& p : full.pairs()) EXPECT_NE(p.first, 0.99f);

    // Nine pairs: appended at the end.
    VideoStrategy nine;
    for (int i = 0; i < 9; ++i) nine.Update(0.1f * i, 1.f);
    nine.Update(0.99f, 0.5f);
    ASSERT_EQ(nine.pairs().size(), 10u);
    EXPECT_EQ(nine.pairs().back().first, 0.99f);

    // Eleven updates of weight 1: each new pair goes first, the oldest is dropped.
    VideoStrategy eleven;
    for (int i = 0; i < 11; ++i) eleven.Update(static_cast<float>(i), 1.f);
    ASSERT_EQ(eleven.pairs().size(), 10u);
    EXPECT_EQ(eleven.pairs().front().first, 10.f);
    EXPECT_EQ(eleven.pairs().back().first, 1.f);
    EXPECT_NEAR(eleven.pairs().back().second, std::pow(0.994f, 9.f), 1e-5f);
    for (size_t i = 1; i < eleven.pairs().size(); ++i)
        EXPECT_GE(eleven.pairs()[i - 1].second, eleven.pairs()[i].second);

    VideoStrategy two;
    two.Update(0.2f, 1.f);
    two.Update(0.8f, 1.f);  // the first decays to 0.994
    const float s = 1.994f;
    EXPECT_NEAR(two.GetValue(), (0.994f * 0.2f + 0.8f) / s, 1e-6f);
    EXPECT_NEAR(two.GetScore(), (0.994f * 0.994f + 1.f) * 2.f / (s * 10.f), 1e-6f);

    VideoStrategy light;
    light.Update(0.7f, 0.005f);  // total weight not above 0.01
    EXPECT_EQ(light.GetValue(), 0.f);
    EXPECT_EQ(light.GetScore(), 0.f);
}

// "prob_eye" reads the frame (largest crop value minus 128 per channel), so
// a uniform frame of 128 + v gives the eye item 1.5 v; the other heads are
// constants.
TestNet Attr6Net() {
    TestNetBuilder b(NetForm::kInt16, 224, 224, 3);
    b.GlobalPool("prob_eye", "data");
    b.Constant("prob_facelong", "prob_eye", {0.f, 0.f, 0.f, 0.f, 0.8f, 0.1f, 0.1f});
    for (const char* name : {"prob_facewidth", "prob_facesmooth", "prob_nosewidth", "prob_forehead"})
        b.Constant(name, "prob_eye", {0.f, 0.f, 1.f});
    return b.Build({"prob_facelong", "prob_eye", "prob_facewidth", "prob_facesmooth", "prob_nosewidth",
                    "prob_forehead"});
}

TestNet V3Net() {
    TestNetBuilder b(NetForm::kInt16, 224, 224, 3);
    b.GlobalPool("pool", "data");
    std::vector<std::string> names = {"prob_chin",      "prob_leyebag",     "prob_reyebag", "prob_lwrinkle",
                                      "prob_rwrinkle",  "prob_faceratio",   "prob_eyebrowdist", "prob_eyedist",
                                      "prob_eyeshape",  "prob_mouthwidth"};
    for (const auto& n : names) b.Constant(n, "pool", {0.f, 1.f, 0.f});
    return b.Build(names);
}

struct Frame {
    explicit Frame(int value) : pixels(64 * 64 * 4, static_cast<unsigned char>(value)) {
        for (auto& f : faces) {
            f = AIFaceInfoBase{};
            f.points_array[55] = {30.f, 24.f};
            f.points_array[58] = {34.f, 24.f};
            f.points_array[84] = {28.f, 44.f};
            f.points_array[90] = {36.f, 44.f};
            f.score = 1.f;
        }
        for (int i = 0; i < 3; ++i) faces[i].id = i;
    }
    void fill(int value) { std::fill(pixels.begin(), pixels.end(), static_cast<unsigned char>(value)); }
    int predict(void* h, int count, AIFaceBeauty* out) {
        return FS_DoFaceBeautyPredict(h, pixels.data(), static_cast<PixelFormatType>(0), 64, 64, 256, faces, count,
                                      out);
    }
    std::vector<unsigned char> pixels;
    AIFaceInfoBase faces[3];
};

class Handle {
public:
    Handle(const std::string& pkg, unsigned config) {
        rc = FS_CreateFaceBeautyHandlerFromBuf(config, pkg.data(), static_cast<unsigned>(pkg.size()), &h);
    }
    ~Handle() { FS_ReleaseFaceBeautyHandle(h); }
    void* h = nullptr;
    int rc = 0;
};

TEST(FaceBeautyTest, FrameGating) {
    Handle handle(PackNets({ModelOf("attr6", Attr6Net())}, "facebeauty"), 4);
    ASSERT_EQ(handle.rc, 0);
    Frame frame(129);
    AIFaceBeauty out[3];
    struct Row {
        int faces;
        int value;
        bool computed;
    };
    const Row rows[] = {
        {2, 1, true},  {2, 3, false}, {2, 3, false}, {2, 3, false},  // counter 0 computes, 1-3 reuse
        {2, 3, true},                                                // counter 4
        {3, 5, true},                                                // a third face: at once
        {3, 7, false},
    };
    float last = -1.f;
    for (const Row& r : rows) {
        frame.fill(128 + r.value);
        ASSERT_EQ(frame.predict(handle.h, r.faces, out), 0);
        const float eye = out[0].items[2].value;
        if (r.computed)
            EXPECT_NE(eye, last) << "value " << r.value;
        else
            EXPECT_EQ(eye, last) << "value " << r.value;
        last = eye;
    }
}

TEST(FaceBeautyTest, RecordLayout) {
    Handle plain(PackNets({ModelOf("attr6", Attr6Net())}, "facebeauty"), 0);
    ASSERT_EQ(plain.rc, 0);
    Frame frame(130);
    AIFaceBeauty out[1];
    std::memset(out, 0xff, sizeof(out));
    ASSERT_EQ(frame.predict(plain.h, 1, out), 0);
    EXPECT_EQ(out[0].count, 8);
    const char* names[8] = {"face", "facelong", "eye", "jaw", "facewidth", "facesmooth", "nosewidth", "forehead"};
    for (int j = 0; j < 8; ++j) EXPECT_STREQ(out[0].items[j].name, names[j]);
    EXPECT_NEAR(out[0].items[0].value, 0.5f, 1e-6f);
    EXPECT_NEAR(out[0].items[1].value, 0.772f, 1e-3f);
    EXPECT_NEAR(out[0].items[2].value, 3.f, 1e-3f);  // 1.5 x 2
    EXPECT_NEAR(out[0].items[4].value, 1.f, 1e-3f);
    EXPECT_NEAR(out[0].items[0].score, 0.1f, 1e-6f);  // one pair of weight 1
    const unsigned char* rest = reinterpret_cast<const unsigned char*>(&out[0].items[8]);
    for (size_t i = 0; i < 24 * sizeof(AIFaceBeauty::Item); ++i) ASSERT_EQ(rest[i], 0);

    // Extended: the sign bit, interval in the low bits.
    Handle extended(PackNets({ModelOf("attr6", Attr6Net()), ModelOf("v3", V3Net())}, "facebeauty"), 0x80000004u);
    ASSERT_EQ(extended.rc, 0);
    ASSERT_EQ(frame.predict(extended.h, 1, out), 0);
    EXPECT_EQ(out[0].count, 18);
    EXPECT_STREQ(out[0].items[17].name, "mouthwidth");
    EXPECT_NEAR(out[0].items[8].value, 0.5f, 1e-3f);
    EXPECT_EQ(static_cast<BeautySDK*>(extended.h)->interval(), 4u);
    Handle extendedZero(PackNets({ModelOf("attr6", Attr6Net()), ModelOf("v3", V3Net())}, "facebeauty"), 0x80000000u);
    ASSERT_EQ(extendedZero.rc, 0);
    EXPECT_EQ(static_cast<BeautySDK*>(extendedZero.h)->interval(), 4u);
}

TEST(FaceBeautyTest, ChecksAndLoadFailures) {
    Handle handle(PackNets({ModelOf("attr6", Attr6Net())}, "facebeauty"), 4);
    ASSERT_EQ(handle.rc, 0);
    Frame frame(129);
    AIFaceBeauty out[1];
    const auto fmt = [](int f) { return static_cast<PixelFormatType>(f); };
    EXPECT_EQ(FS_DoFaceBeautyPredict(nullptr, nullptr, fmt(9), 0, 0, 0, nullptr, 1, out), -108);
    EXPECT_EQ(FS_DoFaceBeautyPredict(handle.h, nullptr, fmt(9), 64, 64, 256, frame.faces, 1, out), -104);
    EXPECT_EQ(FS_DoFaceBeautyPredict(handle.h, frame.pixels.data(), fmt(4), 64, 64, 256, frame.faces, 1, out), -110);
    EXPECT_EQ(FS_DoFaceBeautyPredict(handle.h, frame.pixels.data(), fmt(0), 64, 64, 255, frame.faces, 1, out), -104);
    EXPECT_EQ(FS_DoFaceBeautyPredict(handle.h, frame.pixels.data(), fmt(0), 64, 64, 256, nullptr, 1, out), -104);
    std::memset(out, 0x5a, sizeof(out));
    EXPECT_EQ(FS_DoFaceBeautyPredict(handle.h, frame.pixels.data(), fmt(0), 64, 64, 256, frame.faces, 0, out), 0);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(out)[0], 0x5a);

    void* h = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(FS_CreateFaceBeautyHandlerFromBuf(4, nullptr, 10, &h), -3);
    EXPECT_EQ(FS_CreateFaceBeautyHandlerFromBuf(4, "x", 0, &h), -3);
    EXPECT_EQ(FS_CreateFaceBeautyHandlerFromBuf(4, "garbage", 7, &h), -5);
    // Extended mode without "v3", and a package without "attr6": nothing stored.
    const std::string noV3 = PackNets({ModelOf("attr6", Attr6Net())}, "facebeauty");
    EXPECT_EQ(FS_CreateFaceBeautyHandlerFromBuf(0x80000004u, noV3.data(), static_cast<unsigned>(noV3.size()), &h), -5);
    const std::string noAttr6 = PackNets({ModelOf("v3", V3Net())}, "facebeauty");
    EXPECT_EQ(FS_CreateFaceBeautyHandlerFromBuf(4, noAttr6.data(), static_cast<unsigned>(noAttr6.size()), &h), -5);
    EXPECT_EQ(h, reinterpret_cast<void*>(0x1));
    EXPECT_EQ(FS_CreateFaceBeautyHandler(4, "/nonexistent/beauty.pkg", &h), -5);
}

TEST(FaceBeautyTest, RegisteredTableReachesTheModule) {
    using vision::FaceBeautyApi;
    const FaceBeautyApi* before = vision::ModuleRegistry<FaceBeautyApi>::get();
    RegisterFaceBeautyModule();
    const std::string pkg = PackNets({ModelOf("attr6", Attr6Net())}, "facebeauty");
    void* h = nullptr;
    ASSERT_EQ(vision::callModule(&FaceBeautyApi::FS_CreateFaceBeautyHandlerFromBuf, vision::kVisionNoModule, 4,
                                 pkg.data(), static_cast<int64_t>(pkg.size()), &h),
              0);
    Frame frame(130);
    vision::FaceBeautyOutput out;
    std::memset(&out, 0xff, sizeof(out));
    ASSERT_EQ(vision::callModule(&FaceBeautyApi::FS_DoFaceBeautyPredict, vision::kVisionNoModule, h,
                                 static_cast<const void*>(frame.pixels.data()), 0, 64, 64, 256, frame.faces, 2, &out),
              0);
    EXPECT_EQ(out.faces[1].count, 8);
    EXPECT_STREQ(out.faces[1].entries[2].name, "eye");
    EXPECT_NEAR(out.faces[1].entries[2].value, 3.f, 1e-3f);
    std::vector<AIFaceInfoBase> many(11, frame.faces[0]);
    EXPECT_EQ(vision::callModule(&FaceBeautyApi::FS_DoFaceBeautyPredict, vision::kVisionNoModule, h,
                                 static_cast<const void*>(frame.pixels.data()), 0, 64, 64, 256, many.data(), 11, &out),
              -104);
    vision::callModule(&FaceBeautyApi::FS_ReleaseFaceBeautyHandle, vision::kVisionNoModule, h);
    vision::ModuleRegistry<FaceBeautyApi>::set(before);
}

}  // namespace
}  // namespace beauty
}  // namespace vorpa
