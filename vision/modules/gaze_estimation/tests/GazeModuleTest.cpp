#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "inference/core/Thrustor.h"
#include "vision/core/VisionCommon.h"
#include "vision/core/testing/TestNets.h"
#include "vision/modules/gaze_estimation/src/GazeEstimation.h"
#include "vision/modules/gaze_estimation/src/ModuleHandler.h"

namespace vorpa {
namespace {

using module::gaze_estimation::ModuleHandler;
using testing::ModelOf;
using testing::NetForm;
using testing::PackNets;
using testing::TestNetBuilder;

const std::vector<float> kFeature = {0.5f, -0.25f, 0.125f, 1.0f};
const std::vector<float> kFused = {0.25f, -0.125f, 0.5f, 0.0625f};  // left yaw, pitch; right -yaw, pitch

// Constant networks: the eye network's values whatever the eye, the fusion
// network's angles whatever the features; both keep their input readable.
std::string GazePackage(bool withFusion = true) {
    const auto eye = TestNetBuilder(NetForm::kInt8, 64, 96, 3)
                         .GlobalPool("g", "data")
                         .Constant("fcn/conv", "g", kFeature)
                         .Shift("keep", "data", {{0}}, 0)
                         .Build({"fcn/conv"});
    const auto fusion = TestNetBuilder(NetForm::kFloat, 1, 1, 2 * int(kFeature.size()) + 4)
                            .Constant("fc2", "data", kFused)
                            .Shift("keep", "data", {{0}}, 0)
                            .Build({"fc2"});
    std::vector<vpack::ModelSpec> models = {ModelOf("net0", eye)};
    if (withFusion) models.push_back(ModelOf("net1", fusion));
    return PackNets(models, "gaze");
}

const std::vector<cv::Point3f>& Model() {
    static const std::vector<cv::Point3f> m = {{-45.0967681f, -0.483773045f, 2.39702984f},
                                               {-21.3128582f, 0.483773045f, -2.39702984f},
                                               {21.3128582f, 0.483773045f, -2.39702984f},
                                               {45.0967681f, -0.483773045f, 2.39702984f},
                                               {-26.2995769f, 68.5950353f, 0.0f},
                                               {26.2995769f, 68.5950353f, 0.0f}};
    return m;
}

constexpr int kW = 720, kH = 1280;

struct Fixture {
    void* handle = nullptr;
    cv::Mat frame = cv::Mat(kH, kW, CV_8UC4);
    AIFaceInfo faces{};
    GazeEstimationRet ret{};
    cv::Vec3d rvec{0.05, 0.1, 0.02}, tvec{15, -10, 450};

    explicit Fixture(const std::string& package = GazePackage()) {
        EXPECT_EQ(GazeEstimation_CreateHandle(&handle), 0);
        if (!package.empty()) {
            EXPECT_EQ(GazeEstimation_LoadModelFromBuff(handle, kGazeEstimationModel_Default, package.data(),
                                                       int(package.size())),
                      0);
        }
        cv::RNG(3).fill(frame, cv::RNG::UNIFORM, 0, 256);
    }
    ~Fixture() { GazeEstimation_ReleaseHandle(handle); }
    ModuleHandler& handler() { return *static_cast<ModuleHandler*>(handle); }

    // One face whose six landmarks are the model posed by (rvec, tvec) and
    // projected with the camera of a 60-degree view.
    void AddFace(int id, uint32_t action = 0) {
        const float f = float(640.0 / std::tan(60 * 0.0027777778f * 3.1415f));
        const cv::Matx33d K(f, 0, kW / 2.0, 0, f, kH / 2.0, 0, 0, 1);
        std::vector<cv::Point2f> p;
        cv::projectPoints(Model(), rvec, tvec, K, cv::Mat(), p);
        AIFaceInfoBase& face = faces.base_infos[faces.face_count++];
        face = AIFaceInfoBase{};
        face.id = id;
        face.action = action;
        const int idx[6] = {52, 55, 58, 61, 84, 90};
        for (int k = 0; k < 6; ++k) face.points_array[idx[k]] = {p[size_t(k)].x, p[size_t(k)].y};
    }
    GazeEstimationArgs Args() {
        GazeEstimationArgs a{};
        a.base = ModuleBaseArgs{frame.data, kPixelFormat_RGBA8888, kW, kH, int(frame.step[0]), kClockwiseRotate_0};
        a.face_info = &faces;
        a.gaze_length = 0.0f;
        return a;
    }
    int Run() {
        const GazeEstimationArgs a = Args();
        return GazeEstimation_DO(handle, &a, &ret);
    }
};

TEST(GazeModuleTest, FaceIsEstimatedFromTheEyeAndFusionNetworks) {
    Fixture f;
    f.AddFace(42);
    ASSERT_EQ(f.Run(), 0);
    ASSERT_EQ(f.ret.face_count, 1);
    ASSERT_NE(f.ret.gaze_infos, nullptr);
    const AIGazeInfoBase& e = f.ret.gaze_infos[0];
    EXPECT_TRUE(e.valid);
    EXPECT_EQ(e.face_id, 42);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(e.head_r[k], f.rvec[k], 1e-3) << k;
        EXPECT_NEAR(e.head_t[k], f.tvec[k], 0.5) << k;
    }
    const float len = std::sqrt(e.mid_gaze[0] * e.mid_gaze[0] + e.mid_gaze[1] * e.mid_gaze[1] +
                                e.mid_gaze[2] * e.mid_gaze[2]);
    EXPECT_NEAR(len, 1.0f, 1e-4f);
    // The fusion network's angles, the right eye's yaw turned back.
    const auto& eye = f.handler().eye(0);
    EXPECT_FLOAT_EQ(eye.leye_gaze_ang.x, kFused[0]);
    EXPECT_FLOAT_EQ(eye.leye_gaze_ang.y, kFused[1]);
    EXPECT_FLOAT_EQ(eye.reye_gaze_ang.x, -kFused[2]);
    EXPECT_FLOAT_EQ(eye.reye_gaze_ang.y, kFused[3]);

    // The eye network last read the mirrored right eye: its top 64 rows,
    // three channels, minus 128.
    cv::Mat right;
    cv::cvtColor(eye.reye_img, right, cv::COLOR_BGRA2BGR);
    cv::flip(right, right, 1);
    const brevalto::LayerOutput in = f.handler().featureNet()->Extract("data");
    ASSERT_EQ(in.type, 1);
    const int8_t* v = static_cast<const int8_t*>(in.data);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96 * 3; ++x) ASSERT_EQ(v[y * 96 * 3 + x], right.ptr<uint8_t>(y)[x] - 128) << y << ", " << x;
}

TEST(GazeModuleTest, ZeroFacesAnswerTheArrayWithCountZero) {
    Fixture f;
    ASSERT_EQ(f.Run(), 0);
    EXPECT_EQ(f.ret.face_count, 0);
    EXPECT_NE(f.ret.gaze_infos, nullptr);
}

TEST(GazeModuleTest, UnusableEyesKeepTheEntrysOtherFields) {
    Fixture f;
    f.AddFace(7);
    ASSERT_EQ(f.Run(), 0);
    const AIGazeInfoBase before = f.ret.gaze_infos[0];
    f.faces.base_infos[0].points_array[84].x = -5;  // a landmark outside the frame
    ASSERT_EQ(f.Run(), 0);
    const AIGazeInfoBase& after = f.ret.gaze_infos[0];
    EXPECT_FALSE(after.valid);
    EXPECT_EQ(std::memcmp(after.head_r, before.head_r, sizeof after - offsetof(AIGazeInfoBase, head_r)), 0);
    EXPECT_EQ(after.face_id, before.face_id);
}

TEST(GazeModuleTest, CameraIsFixedByTheFirstFrame) {
    Fixture f;
    f.AddFace(1);
    ASSERT_EQ(f.Run(), 0);
    const cv::Mat K = f.handler().normalizer().camera().clone();
    ASSERT_EQ(GazeEstimation_SetParamF(f.handle, GAZE_ESTIMATION_CAMERA_FOV, 90.0f), 0);
    ASSERT_EQ(f.Run(), 0);
    EXPECT_EQ(cv::norm(f.handler().normalizer().camera(), K, cv::NORM_INF), 0.0);
}

TEST(GazeModuleTest, ParametersAndTheirLogLines) {
    Fixture f("");
    struct Row {
        int kind;
        float value;
        const char* line;
        float fov, divergence;
    } rows[] = {
        {GAZE_ESTIMATION_CAMERA_FOV, 0.0f, "ERROR: camera fov set nagetive, we set it as 60!", 60, 0},
        {GAZE_ESTIMATION_CAMERA_FOV, 75.0f, nullptr, 75, 0},
        {GAZE_ESTIMATION_CAMERA_FOV, -3.0f, "ERROR: camera fov set nagetive, we set it as 60!", 60, 0},
        {GAZE_ESTIMATION_DIVERGENCE, 1.5f, "Divergence must be [0,1]!", 60, 1},
        {GAZE_ESTIMATION_DIVERGENCE, 0.25f, nullptr, 60, 0.25f},
        {GAZE_ESTIMATION_DIVERGENCE, -0.5f, "Divergence must be [0,1]!", 60, 0},
        {GAZE_ESTIMATION_DIVERGENCE, NAN, nullptr, 60, 0},
    };
    for (const Row& r : rows) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(GazeEstimation_SetParamF(f.handle, static_cast<GazeEstimationParamType>(r.kind), r.value), 0);
        const std::string log = ::testing::internal::GetCapturedStderr();
        if (r.line)
            EXPECT_NE(log.find(r.line), std::string::npos) << r.value;
        else
            EXPECT_EQ(log, "") << r.value;
        EXPECT_FLOAT_EQ(f.handler().cameraFov(), r.fov);
        EXPECT_FLOAT_EQ(f.handler().divergence(), r.divergence);
    }
    EXPECT_EQ(GazeEstimation_SetParamF(f.handle, GAZE_ESTIMATION_EDGE_MODE, 0.0f), 0);
    EXPECT_EQ(f.handler().param().edge_mode, 0);
    EXPECT_EQ(GazeEstimation_SetParamF(f.handle, static_cast<GazeEstimationParamType>(4), 1), VORPA_ERR_INVALID_ARG);
    EXPECT_EQ(GazeEstimation_SetParamS(f.handle, 1, "x"), VORPA_ERR_NOT_IMPLEMENTED);
    EXPECT_EQ(GazeEstimation_SetParamS(nullptr, 1, "x"), VORPA_ERR_NULL_HANDLE);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(GazeEstimation_DbgPretty(f.handle), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "VORPA_E_LOG [Param] edge_mode = 0\n");
}

TEST(GazeModuleTest, LoadingAndProcessingBeforeALoad) {
    {
        Fixture f("");
        f.AddFace(1);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(f.Run(), VORPA_ERR_MODEL_MISSING);
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("Model not init!"), std::string::npos);
        EXPECT_EQ(f.ret.gaze_infos, nullptr);
        EXPECT_EQ(f.ret.face_count, 0);
    }
    const std::string noFusion = GazePackage(false);
    const std::string garbage(64, 'g');
    struct Case {
        const char* what;
        const char* data;
        int length;
        int code;
    } cases[] = {
        {"no net1", noFusion.data(), int(noFusion.size()), VORPA_ERR_MODEL_LOAD},
        {"not a package", garbage.data(), int(garbage.size()), VORPA_ERR_MODEL_LOAD},
        {"null buffer", nullptr, 5, VORPA_ERR_NULL_BUFFER},
    };
    for (const Case& c : cases) {
        Fixture f("");
        EXPECT_EQ(GazeEstimation_LoadModelFromBuff(f.handle, kGazeEstimationModel_Default, c.data, c.length), c.code)
            << c.what;
        EXPECT_FALSE(f.handler().loaded()) << c.what;
    }
    Fixture f("");
    EXPECT_EQ(GazeEstimation_LoadModel(f.handle, kGazeEstimationModel_Default, "/nonexistent/gaze"),
              VORPA_ERR_MODEL_LOAD);
    EXPECT_EQ(GazeEstimation_LoadModelFromBuff(nullptr, kGazeEstimationModel_Default, garbage.data(), 3),
              VORPA_ERR_NULL_HANDLE);
    // A second load rebuilds the networks on the same run objects.
    const std::string good = GazePackage();
    ASSERT_EQ(GazeEstimation_LoadModelFromBuff(f.handle, kGazeEstimationModel_Default, good.data(), int(good.size())), 0);
    ASSERT_EQ(GazeEstimation_LoadModelFromBuff(f.handle, kGazeEstimationModel_Default, good.data(), int(good.size())), 0);
    f.AddFace(2);
    EXPECT_EQ(f.Run(), 0);
    EXPECT_TRUE(f.ret.gaze_infos[0].valid);
}

TEST(GazeModuleTest, BadArgumentsAreRefused) {
    Fixture f;
    f.AddFace(1);
    struct Case {
        const char* what;
        void (*edit)(GazeEstimationArgs&, AIFaceInfo&);
        int code;
    } cases[] = {
        {"null faces", [](GazeEstimationArgs& a, AIFaceInfo&) { a.face_info = nullptr; }, VORPA_ERR_INVALID_ARG},
        {"11 faces", [](GazeEstimationArgs&, AIFaceInfo& fi) { fi.face_count = 11; }, VORPA_ERR_INVALID_ARG},
        {"stride below a row", [](GazeEstimationArgs& a, AIFaceInfo&) { a.base.image_stride = kW * 3; },
         VORPA_ERR_INVALID_ARG},
        {"zero width", [](GazeEstimationArgs& a, AIFaceInfo&) { a.base.image_width = 0; }, VORPA_ERR_INVALID_ARG},
        {"null pixels", [](GazeEstimationArgs& a, AIFaceInfo&) { a.base.image = nullptr; }, VORPA_ERR_PIXEL_FORMAT},
    };
    for (const Case& c : cases) {
        AIFaceInfo faces = f.faces;
        GazeEstimationArgs a = f.Args();
        a.face_info = &faces;
        c.edit(a, faces);
        EXPECT_EQ(GazeEstimation_DO(f.handle, &a, &f.ret), c.code) << c.what;
        EXPECT_EQ(f.ret.face_count, 0) << c.what;
    }
    const GazeEstimationArgs a = f.Args();
    EXPECT_EQ(GazeEstimation_DO(f.handle, &a, nullptr), VORPA_ERR_INVALID_ARG);
    EXPECT_EQ(GazeEstimation_DO(f.handle, nullptr, &f.ret), VORPA_ERR_INVALID_ARG);
    EXPECT_EQ(GazeEstimation_DO(nullptr, &a, &f.ret), VORPA_ERR_NULL_HANDLE);
    EXPECT_EQ(GazeEstimation_ReleaseHandle(nullptr), VORPA_ERR_NULL_HANDLE);
}

}  // namespace
}  // namespace vorpa
