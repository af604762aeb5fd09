#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vision/modules/head3d/src/FittingSolver.h"
#include "vision/modules/head3d/src/Head3d.h"
#include "vision/modules/head3d/src/ModuleHandler.h"
#include "vision/modules/head3d/tests/HeadFixture.h"

namespace vorpa {
namespace module {
namespace head3d {
namespace testing {
namespace {

constexpr int kW = 720, kH = 1280;

// The 79 points of the synthetic head with a pose, seen with the module's
// default camera on a kW x kH frame.
std::vector<float> renderHead(const FittingModelBase& model, double yaw, double tx, const cv::Mat& coeffs) {
    const double rotation[3] = {0.0, yaw, 0.0}, translation[3] = {tx, 0.0, -0.5};
    return renderHeadLandmarks(model, rotation, translation, coeffs, kW, kH);
}

struct Frame {
    std::unique_ptr<AIFaceInfo> faces = std::make_unique<AIFaceInfo>();
    std::vector<Head3dOutlineRecord> outlines = std::vector<Head3dOutlineRecord>(10);
    Head3dArgs args{};
    Head3dExternalArgs external{};

    Frame() {
        *faces = AIFaceInfo{};
        args.width = kW;
        args.height = kH;
        args.faces = faces.get();
        external.outlines = outlines.data();
    }
    void add(int32_t id, const std::vector<float>& points) {
        const int i = faces->face_count++;
        faces->base_infos[i].id = id;
        outlines[i].ID = id;
        scatterHeadLandmarks(points, faces->base_infos[i], outlines[i].points);
    }
};

class Head3dHandle : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Head3d_CreateHandle(&handle), 0);
        ASSERT_EQ(Head3d_LoadModelFromBuff(handle, Head3dModelObj, headBytes().data(), int32_t(headBytes().size())), 0);
        ASSERT_EQ(Head3d_LoadModelFromBuff(handle, Head3dModelFittingObj, fittingBytes().data(),
                                           int32_t(fittingBytes().size())),
                  0);
        result = Head3d_MallocResultMemory(handle, 5);
        ASSERT_NE(result, nullptr);
    }
    void TearDown() override {
        if (result) EXPECT_EQ(Head3d_FreeResultMemory(result), 0);
        EXPECT_EQ(Head3d_ReleaseHandle(handle), 0);
    }
    ModuleHandler& handler() { return *static_cast<ModuleHandler*>(handle); }
    std::vector<float> head(double yaw, double tx = 0.0) {
        return renderHead(handler().model(), yaw, tx, cv::Mat::zeros(kParams, 1, CV_32F));
    }
    void* handle = nullptr;
    Head3dRet* result = nullptr;
};

TEST_F(Head3dHandle, FitsASyntheticHeadAndPlacesItsMesh) {
    Frame frame;
    const std::vector<float> points = head(0.3, 0.02);
    frame.add(7, points);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Head3d_Fitting(handle, &frame.args, &frame.external, result), 0);
    ASSERT_EQ(result->faceCount, 1);
    const Head3dFaceResult& f = result->faces[0];
    EXPECT_EQ(f.ID, 7);
    EXPECT_EQ(f.valid, 1);
    double worst = 0;
    for (int l = 0; l < kLandmarks; ++l) {
        EXPECT_EQ(f.landmarks2D[2 * l], points[2 * l]);
        worst = std::max<double>(worst, std::hypot(f.project2D[2 * l] - points[2 * l], f.project2D[2 * l + 1] - points[2 * l + 1]));
    }
    EXPECT_LT(worst, 1.0);
    // View identity, mvp = projection x model.
    const cv::Matx44f M(f.modelMatrix), V(f.viewMatrix), P(f.projectMatrix), mvp(f.mvp);
    EXPECT_EQ(cv::norm(V - cv::Matx44f::eye()), 0.0);
    EXPECT_LT(cv::norm(mvp - P * M), 1e-5);
    EXPECT_LT(M(1, 3), 0.1f);
    EXPECT_NEAR(M(2, 3), -0.5f, 0.01f);
    EXPECT_FLOAT_EQ(P(3, 2), -1.0f);
    // uv: 0 -> 0.0 and 65535 -> 1.0 exactly.
    EXPECT_EQ(f.uv[0], 0.0f);
    EXPECT_EQ(f.uv[2 * 120], 1.0f);
    EXPECT_EQ(f.uv[HEAD3D_UV_FLOATS - 1], 1.0f);
    // Output vertex 0 = its embedding of the reconstructed head.
    const auto& obj = handler().states().at(7)->object();
    const auto& e = handler().model().head.embedding;
    for (int c = 0; c < 3; ++c) {
        double v = 0;
        for (int j = 0; j < 3; ++j) v += e[4 + j] / 65535.0 * obj.mesh.at<float>(e[1 + j], c);
        EXPECT_FLOAT_EQ(f.vertexes[c], static_cast<float>(v));
    }
    EXPECT_NEAR(std::hypot(std::hypot(f.normals[30], f.normals[31]), f.normals[32]), 1.0, 1e-4);
    EXPECT_EQ(f.triangle[5], handler().model().head.triangles[5]);
}

TEST_F(Head3dHandle, NoFacesReturnsZeroAndDropsTheStates) {
    Frame frame;
    frame.add(1, head(0.0));
    ASSERT_EQ(Head3d_Fitting(handle, &frame.args, &frame.external, result), 0);
    EXPECT_EQ(handler().states().size(), 1u);
    Frame empty;
    ASSERT_EQ(Head3d_Fitting(handle, &empty.args, nullptr, result), 0);
    EXPECT_EQ(result->faceCount, 0);
    EXPECT_TRUE(handler().states().empty());
}

TEST_F(Head3dHandle, SixFacesWithCapacityFiveWriteFive) {
    Frame frame;
    for (int i = 0; i < 6; ++i) frame.add(10 + i, head(0.05 * i, -0.1 + 0.04 * i));
    ASSERT_EQ(Head3d_Fitting(handle, &frame.args, &frame.external, result), 0);
    EXPECT_EQ(result->faceCount, 5);
    EXPECT_EQ(handler().states().size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(result->faces[i].ID, 10 + i);
}

TEST_F(Head3dHandle, TheCameraIsRebuiltOnlyForANewSizeOrFieldOfView) {
    Frame frame;
    frame.add(1, head(0.0));
    ASSERT_EQ(Head3d_Fitting(handle, &frame.args, &frame.external, result), 0);
    ASSERT_EQ(Head3d_Fitting(handle, &frame.args, &frame.external, result), 0);
    EXPECT_EQ(handler().cameraInitialisations(), 1);
    frame.args.width = kW + 2;
    ASSERT_EQ(Head3d_Fitting(handle, &frame.args, &frame.external, result), 0);
    EXPECT_EQ(handler().cameraInitialisations(), 2);
    EXPECT_EQ(Head3d_SetParamF(handle, Head3dParamFov, 119.9f), 0);
    EXPECT_TRUE(handler().states().empty());
    ASSERT_EQ(Head3d_Fitting(handle, &frame.args, &frame.external, result), 0);
    EXPECT_EQ(handler().cameraInitialisations(), 3);
    EXPECT_NEAR(handler().camera().focal, kH * 0.5f / std::tan(119.9 * CV_PI / 360), 1e-2);
}

TEST_F(Head3dHandle, AFaceWithoutAFreeStateGetsAnUntrackedHead) {
    Frame first;
    for (int i = 0; i < 5; ++i) first.add(20 + i, head(0.0, -0.1 + 0.05 * i));
    ASSERT_EQ(Head3d_Fitting(handle, &first.args, &first.external, result), 0);
    Frame second;
    const std::vector<float> newcomer = head(0.1);
    second.add(99, newcomer);
    for (int i = 0; i < 5; ++i) second.add(20 + i, head(0.0, -0.1 + 0.05 * i));
    ASSERT_EQ(Head3d_Fitting(handle, &second.args, &second.external, result), 0);
    EXPECT_EQ(handler().states().count(99), 0u);
    const Head3dFaceResult& f = result->faces[0];
    EXPECT_EQ(f.ID, 99);
    EXPECT_EQ(f.valid, 0);
    EXPECT_EQ(f.landmarks2D[10], newcomer[10]);
    EXPECT_FLOAT_EQ(f.modelMatrix[11], -0.5f);
    EXPECT_FLOAT_EQ(f.modelMatrix[0], 1.0f);
    EXPECT_FLOAT_EQ(f.modelMatrix[5], -1.0f);
    // The untracked head is the mean head.
    const auto& e = handler().model().head.embedding;
    const cv::Mat& mean = handler().model().scaledMean;
    double v = 0;
    for (int j = 0; j < 3; ++j) v += e[4 + j] / 65535.0 * mean.at<float>(e[1 + j], 2);
    EXPECT_FLOAT_EQ(f.vertexes[2], static_cast<float>(v));
    EXPECT_EQ(result->faces[1].valid, 1);
}

TEST_F(Head3dHandle, AFaceWithoutItsOutlineIsNotFitted) {
    Frame frame;
    frame.add(3, head(0.0));
    ASSERT_EQ(Head3d_Fitting(handle, &frame.args, &frame.external, result), 0);
    const double before = handler().states().at(3)->object().translation[2];
    frame.outlines[0].ID = -1;
    ASSERT_EQ(Head3d_Fitting(handle, &frame.args, &frame.external, result), 0);
    EXPECT_EQ(result->faceCount, 1);
    EXPECT_EQ(result->faces[0].ID, 3);
    EXPECT_EQ(result->faces[0].valid, 0);
    EXPECT_EQ(handler().states().at(3)->object().translation[2], before);
}

TEST_F(Head3dHandle, AHeadShapeReloadChangesTheFittedMesh) {
    Frame frame;
    frame.add(1, head(0.0));
    ASSERT_EQ(Head3d_Fitting(handle, &frame.args, &frame.external, result), 0);
    const std::vector<char> other = serializeHeadShape(makeHeadShape(3));
    ASSERT_EQ(Head3d_LoadModelFromBuff(handle, Head3dModelObj, other.data(), int32_t(other.size())), 0);
    ASSERT_EQ(Head3d_Fitting(handle, &frame.args, &frame.external, result), 0);
    const auto& obj = handler().states().at(1)->object();
    const FittingModelBase& model = handler().model();
    cv::Mat recomputed;
    model.extract_sub_dim(model.head.basis, recomputed);
    const cv::Mat delta = recomputed * model.s * obj.coefficients;
    const cv::Mat expected = model.scaledMean + delta.reshape(1, kHeadVertices);
    EXPECT_LT(cv::norm(obj.mesh, expected, cv::NORM_INF), 1e-6);
}

TEST_F(Head3dHandle, ScaleChangesAndFittingReloadsDropTheStates) {
    Frame frame;
    frame.add(1, head(0.0));
    ASSERT_EQ(Head3d_Fitting(handle, &frame.args, &frame.external, result), 0);
    ASSERT_EQ(handler().states().size(), 1u);
    EXPECT_EQ(Head3d_SetParamF(handle, Head3dParamScale, 2.0f), 0);
    EXPECT_TRUE(handler().states().empty());
    EXPECT_FLOAT_EQ(handler().model().lmkBasisS.at<float>(4, 7), 2.0f * handler().model().fit.lmkBasis.at<float>(4, 7));
    EXPECT_EQ(Head3d_SetParamF(handle, Head3dParamScale, 1.0f), 0);
    ASSERT_EQ(Head3d_Fitting(handle, &frame.args, &frame.external, result), 0);
    ASSERT_EQ(handler().states().size(), 1u);
    EXPECT_EQ(Head3d_LoadModelFromBuff(handle, Head3dModelFittingObj, fittingBytes().data(),
                                       int32_t(fittingBytes().size())),
              0);
    EXPECT_TRUE(handler().states().empty());
}

TEST(Head3dReload, ACutFittingReloadLeavesTheNextFrameAsWithoutIt) {
    std::vector<size_t> blocks;
    std::vector<char> cut = serializeFitting(fitting62(), &blocks);
    cut.resize(blocks[9]);
    std::vector<Head3dRet*> results;
    std::vector<void*> handles;
    for (int k = 0; k < 2; ++k) {
        void* h = nullptr;
        ASSERT_EQ(Head3d_CreateHandle(&h), 0);
        ASSERT_EQ(Head3d_LoadModelFromBuff(h, Head3dModelObj, headBytes().data(), int32_t(headBytes().size())), 0);
        ASSERT_EQ(Head3d_LoadModelFromBuff(h, Head3dModelFittingObj, fittingBytes().data(),
                                           int32_t(fittingBytes().size())),
                  0);
        handles.push_back(h);
        results.push_back(Head3d_MallocResultMemory(h, 1));
    }
    Frame frame;
    frame.add(1, renderHead(static_cast<ModuleHandler*>(handles[0])->model(), 0.2, 0.0,
                            cv::Mat::zeros(kParams, 1, CV_32F)));
    for (int k = 0; k < 2; ++k) ASSERT_EQ(Head3d_Fitting(handles[k], &frame.args, &frame.external, results[k]), 0);
    EXPECT_EQ(Head3d_LoadModelFromBuff(handles[0], Head3dModelFittingObj, cut.data(), int32_t(cut.size())), -105);
    for (int k = 0; k < 2; ++k) ASSERT_EQ(Head3d_Fitting(handles[k], &frame.args, &frame.external, results[k]), 0);
    EXPECT_EQ(std::memcmp(results[0]->faces[0].vertexes, results[1]->faces[0].vertexes,
                          sizeof(float) * HEAD3D_VERTEX_FLOATS),
              0);
    EXPECT_EQ(std::memcmp(results[0]->faces[0].mvp, results[1]->faces[0].mvp, sizeof(float) * 16), 0);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(Head3d_FreeResultMemory(results[k]), 0);
        EXPECT_EQ(Head3d_ReleaseHandle(handles[k]), 0);
    }
}

// Tagged with the process id: ctest runs tests as parallel processes.
std::string tempPath(const char* name) { return ::testing::TempDir() + std::to_string(::getpid()) + "_" + name; }

TEST_F(Head3dHandle, CallsAndCodes) {
    Frame frame;
    frame.add(1, head(0.0));
    EXPECT_EQ(Head3d_LoadModel(nullptr, Head3dModelObj, "x"), -108);
    EXPECT_EQ(Head3d_LoadModel(handle, Head3dModelObj, nullptr), -109);
    EXPECT_EQ(Head3d_LoadModelFromBuff(nullptr, Head3dModelObj, "x", 1), -108);
    EXPECT_EQ(Head3d_LoadModelFromBuff(handle, Head3dModelObj, nullptr, 1), -109);
    EXPECT_EQ(Head3d_SetParamF(nullptr, Head3dParamFov, 60.0f), -108);
    EXPECT_EQ(Head3d_SetParamF(handle, Head3dParamFov, 120.0f), -107);
    EXPECT_EQ(Head3d_SetParamF(handle, Head3dParamFov, 0.0f), -107);
    EXPECT_EQ(Head3d_SetParamF(handle, Head3dParamZNear, 0.0f), -107);
    EXPECT_EQ(Head3d_SetParamF(handle, Head3dParamZFar, -1.0f), -107);
    EXPECT_EQ(Head3d_SetParamF(handle, Head3dParamScale, NAN), -107);
    EXPECT_EQ(Head3d_SetParamF(handle, static_cast<Head3dParamType>(9), 1.0f), -104);
    EXPECT_EQ(Head3d_SetParamF(handle, Head3dParamZNear, 0.05f), 0);
    for (int kind : {0, 5}) {
        EXPECT_EQ(Head3d_LoadModelFromBuff(handle, static_cast<Head3dModelType>(kind), "abc", 3), 0);
        EXPECT_EQ(Head3d_LoadModel(handle, static_cast<Head3dModelType>(kind), "/nonexistent"), -1);
    }
    for (int kind : {1, 2}) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(Head3d_LoadModel(handle, static_cast<Head3dModelType>(kind), "old.model"), -5);
        EXPECT_EQ(Head3d_LoadModelFromBuff(handle, static_cast<Head3dModelType>(kind), "abc", 3), -109);
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("VORPA_E_LOG The model is deprecated: old.model\n"), std::string::npos);
        EXPECT_NE(log.find("VORPA_E_LOG The model is deprecated\n"), std::string::npos);
    }
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Head3d_LoadModel(handle, Head3dModelObj, "/nonexistent/h.model"), -5);
    EXPECT_EQ(Head3d_LoadModel(handle, Head3dModelFittingObj, "/nonexistent/f.model"), -5);
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Fails read head3d fitting obj_path: /nonexistent/h.model\n"), std::string::npos);
    EXPECT_NE(log.find("Fails read head3d fitting external obj_path: /nonexistent/f.model\n"), std::string::npos);
    // Path loads of files this test writes.
    const std::string headPath = tempPath("head3d_obj.model"), fitPath = tempPath("head3d_fit.model");
    ASSERT_TRUE(writeBytes(headBytes(), headPath));
    ASSERT_TRUE(writeBytes(fittingBytes(), fitPath));
    EXPECT_EQ(Head3d_LoadModel(handle, Head3dModelObj, headPath.c_str()), 0);
    EXPECT_EQ(Head3d_LoadModel(handle, Head3dModelFittingObj, fitPath.c_str()), 0);
    std::remove(headPath.c_str());
    std::remove(fitPath.c_str());
    std::vector<char> shortHead(headBytes().begin(), headBytes().end() - 1);
    EXPECT_EQ(Head3d_LoadModelFromBuff(handle, Head3dModelObj, shortHead.data(), int32_t(shortHead.size())), -105);

    // Fitting argument checks.
    EXPECT_EQ(Head3d_Fitting(nullptr, &frame.args, &frame.external, result), -108);
    EXPECT_EQ(Head3d_Fitting(handle, nullptr, &frame.external, result), -104);
    EXPECT_EQ(Head3d_Fitting(handle, &frame.args, nullptr, result), -104);
    Head3dExternalArgs noOutlines{nullptr};
    EXPECT_EQ(Head3d_Fitting(handle, &frame.args, &noOutlines, result), -104);
    EXPECT_EQ(Head3d_Fitting(handle, &frame.args, &frame.external, nullptr), -104);
    Head3dArgs noFaces = frame.args;
    noFaces.faces = nullptr;
    EXPECT_EQ(Head3d_Fitting(handle, &noFaces, &frame.external, result), -104);
    Head3dArgs zeroWidth = frame.args;
    zeroWidth.width = 0;
    EXPECT_EQ(Head3d_Fitting(handle, &zeroWidth, &frame.external, result), -104);
    frame.faces->face_count = 11;
    EXPECT_EQ(Head3d_Fitting(handle, &frame.args, &frame.external, result), -104);
    frame.faces->face_count = -1;
    EXPECT_EQ(Head3d_Fitting(handle, &frame.args, &frame.external, result), -104);
    frame.faces->face_count = 1;

    // Deprecated and debug entries.
    ::testing::internal::CaptureStderr();
    result->faceCount = 1;
    EXPECT_EQ(Head3d_DO(handle, &frame.args, result), 0);
    EXPECT_EQ(result->faceCount, 0);
    EXPECT_EQ(Head3d_DO(nullptr, &frame.args, result), -108);
    EXPECT_EQ(Head3d_DbgPretty(handle), 0);
    EXPECT_EQ(Head3d_DbgPretty(nullptr), -108);
    log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("VORPA_E_LOG This method is deprecated\n"), std::string::npos);
    EXPECT_NE(log.find("VORPA_E_LOG sample output for debug"), std::string::npos);
    EXPECT_EQ(log.find("sample output for debug\n"), std::string::npos);

    // Result records.
    EXPECT_EQ(Head3d_MallocResultMemory(handle, 0), nullptr);
    EXPECT_EQ(Head3d_MallocResultMemory(handle, 6), nullptr);
    EXPECT_EQ(Head3d_MallocResultMemory(nullptr, 1), nullptr);
    EXPECT_EQ(Head3d_FreeResultMemory(nullptr), -104);
    Head3dRet bare{nullptr, 0, 1};
    EXPECT_EQ(Head3d_FreeResultMemory(&bare), -104);
    Head3dRet* other = Head3d_MallocResultMemory(handle, 4);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(Head3d_CopyResultMemory(result, other), -104);
    EXPECT_EQ(Head3d_FreeResultMemory(other), 0);
    Head3dRet* copy = Head3d_MallocResultMemory(handle, 5);
    ASSERT_EQ(Head3d_Fitting(handle, &frame.args, &frame.external, result), 0);
    EXPECT_EQ(Head3d_CopyResultMemory(result, copy), 0);
    EXPECT_EQ(copy->faceCount, 1);
    EXPECT_EQ(copy->faces[0].ID, 1);
    EXPECT_EQ(std::memcmp(copy->faces[0].project2D, result->faces[0].project2D, sizeof(float) * 158), 0);
    EXPECT_EQ(Head3d_CopyResultMemory(nullptr, copy), -104);
    EXPECT_EQ(Head3d_CopyResultMemory(result, nullptr), -104);
    result->faces[2].vertexCount = 9000;
    EXPECT_EQ(Head3d_CopyResultMemory(result, copy), -104);
    result->faces[2].vertexCount = HEAD3D_VERTEX_FLOATS;
    result->faceCount = 6;
    EXPECT_EQ(Head3d_CopyResultMemory(result, copy), -104);
    EXPECT_EQ(Head3d_Fitting(handle, &frame.args, &frame.external, result), -104);
    result->faceCount = 0;
    EXPECT_EQ(Head3d_FreeResultMemory(copy), 0);
    EXPECT_EQ(Head3d_ReleaseHandle(nullptr), -108);
    EXPECT_EQ(Head3d_CreateHandle(nullptr), -104);
}

TEST(Head3dUnloaded, FittingAndRecordsNeedBothModels) {
    void* handle = nullptr;
    ASSERT_EQ(Head3d_CreateHandle(&handle), 0);
    EXPECT_EQ(Head3d_LoadModelFromBuff(handle, Head3dModelFittingObj, fittingBytes().data(),
                                       int32_t(fittingBytes().size())),
              -105);
    ASSERT_EQ(Head3d_LoadModelFromBuff(handle, Head3dModelObj, headBytes().data(), int32_t(headBytes().size())), 0);
    EXPECT_EQ(Head3d_MallocResultMemory(handle, 5), nullptr);
    Head3dRet untouched{nullptr, 42, 5};
    Head3dArgs args{};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Head3d_Fitting(handle, &args, nullptr, &untouched), -102);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "VORPA_E_LOG Handle has not been initialized\n");
    EXPECT_EQ(untouched.faceCount, 42);
    EXPECT_EQ(Head3d_ReleaseHandle(handle), 0);
}

}  // namespace
}  // namespace testing
}  // namespace head3d
}  // namespace module
}  // namespace vorpa
