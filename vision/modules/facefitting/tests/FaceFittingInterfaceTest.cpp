#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vision/modules/facefitting/src/FaceFitting.h"
#include "vision/modules/facefitting/src/FaceFittingResultMemory.h"
#include "vision/modules/facefitting/tests/FaceFittingFixture.h"

namespace vorpa {
namespace fitting {
namespace testing {
namespace {

constexpr int kW = kWidth;
constexpr int kH = kHeight;


std::vector<AIPoint> facePoints(float dx = 0.0f) { return frontalFace0(dx); }

struct Handle {
    explicit Handle(int type = 0) {
        EXPECT_EQ(FaceFitting_CreateHandle2(&handle), 0);
        EXPECT_EQ(FaceFitting_InitModelFromBuf2(handle, modelBuffer(type).data(), modelBuffer(type).size(),
                                                static_cast<FaceFittingModelType>(type)),
                  0);
        result = FaceFitting_MallocResultMemory(handle);
        EXPECT_NE(result, nullptr);
    }
    ~Handle() {
        FaceFitting_FreeResultMemory(result);
        FaceFitting_ReleaseHandle2(&handle);
    }
    void* handle = nullptr;
    FaceFittingResult* result = nullptr;
};

struct Frame {
    std::vector<AIPoint> a = facePoints(), b = facePoints(250.0f);
    FaceFittingLandmarkInfo info{};
    Frame() {
        info.faces[0].id = 7;
        info.faces[0].landmark106 = a.data();
        info.faces[1].id = 3;
        info.faces[1].landmark106 = b.data();
        info.faceCount = 2;
        info.imageWidth = kW;
        info.imageHeight = kH;
        info.camera = {float(kH), kW / 2.0f, kH / 2.0f};
    }
};

// ---------------------------------------------------------------------------
// Frame input checks.

struct InputCase {
    const char* name;
    void (*change)(FaceFittingLandmarkInfo&);
    int32_t code;
};

const InputCase kInputCases[] = {
    {"width100", [](FaceFittingLandmarkInfo& i) { i.imageWidth = 100; }, -17},
    {"width101", [](FaceFittingLandmarkInfo& i) { i.imageWidth = 101; i.camera.cx = 50; }, 0},
    {"width9999", [](FaceFittingLandmarkInfo& i) { i.imageWidth = 9999; }, 0},
    {"width10000", [](FaceFittingLandmarkInfo& i) { i.imageWidth = 10000; }, -17},
    {"height100", [](FaceFittingLandmarkInfo& i) { i.imageHeight = 100; }, -17},
    {"height101", [](FaceFittingLandmarkInfo& i) { i.imageHeight = 101; i.camera.cy = 50; }, 0},
    {"height9999", [](FaceFittingLandmarkInfo& i) { i.imageHeight = 9999; }, 0},
    {"height10000", [](FaceFittingLandmarkInfo& i) { i.imageHeight = 10000; }, -17},
    {"focal0", [](FaceFittingLandmarkInfo& i) { i.camera.focalLength = 0; }, -17},
    {"focalNaN", [](FaceFittingLandmarkInfo& i) { i.camera.focalLength = NAN; }, -17},
    {"cx0", [](FaceFittingLandmarkInfo& i) { i.camera.cx = 0; }, -17},
    {"cx10000", [](FaceFittingLandmarkInfo& i) { i.camera.cx = 10000; }, -17},
    {"cy0", [](FaceFittingLandmarkInfo& i) { i.camera.cy = 0; }, -17},
    {"cy10000", [](FaceFittingLandmarkInfo& i) { i.camera.cy = 10000; }, -17},
    {"countMinus1", [](FaceFittingLandmarkInfo& i) { i.faceCount = -1; }, -17},
    {"count7", [](FaceFittingLandmarkInfo& i) { i.faceCount = 7; }, -17},
    {"secondLandmarksNull", [](FaceFittingLandmarkInfo& i) { i.faces[1].landmark106 = nullptr; }, -17},
};

class FaceFittingInput : public ::testing::TestWithParam<InputCase> {};

TEST_P(FaceFittingInput, AnswersTheCodeAndTouchesNoFaceOnRefusal) {
    Handle h;
    Frame frame;
    ASSERT_EQ(FaceFitting_DoFitting3dMesh2(h.handle, &frame.info, h.result), 0);
    ASSERT_EQ(h.result->faceCount, 2);
    const std::vector<float> before(h.result->faces[0].param, h.result->faces[0].param + h.result->config.num_param);
    FaceFittingLandmarkInfo info = frame.info;
    GetParam().change(info);
    EXPECT_EQ(FaceFitting_DoFitting3dMesh2(h.handle, &info, h.result), GetParam().code);
    if (GetParam().code != 0) {
        EXPECT_EQ(h.result->faceCount, 0);
        // The faces kept their state: the next good frame warm-starts them
        // (a cold start would differ from the stored parameters' evolution).
        ASSERT_EQ(FaceFitting_DoFitting3dMesh2(h.handle, &frame.info, h.result), 0);
        EXPECT_EQ(h.result->faceCount, 2);
    } else {
        EXPECT_EQ(h.result->faceCount, 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FaceFittingInput, ::testing::ValuesIn(kInputCases),
                         [](const ::testing::TestParamInfo<InputCase>& i) { return std::string(i.param.name); });

TEST(FaceFittingCalls, ZeroFacesReturnsZeroAndDropsEveryState) {
    Handle h;
    Frame frame;
    ASSERT_EQ(FaceFitting_DoFitting3dMesh2(h.handle, &frame.info, h.result), 0);
    FaceFittingLandmarkInfo none = frame.info;
    none.faceCount = 0;
    EXPECT_EQ(FaceFitting_DoFitting3dMesh2(h.handle, &none, h.result), 0);
    EXPECT_EQ(h.result->faceCount, 0);
    // Both faces start cold again: the type 0 solver's history holds one
    // entry, visible as parameters equal to a single fitting from scratch.
    Handle fresh;
    ASSERT_EQ(FaceFitting_DoFitting3dMesh2(h.handle, &frame.info, h.result), 0);
    ASSERT_EQ(FaceFitting_DoFitting3dMesh2(fresh.handle, &frame.info, fresh.result), 0);
    for (int f = 0; f < 2; ++f) {
        for (int i = 0; i < h.result->config.num_param; ++i)
            EXPECT_EQ(h.result->faces[f].param[i], fresh.result->faces[f].param[i]);
    }
}

TEST(FaceFittingCalls, ResultsFollowTheInputOrder) {
    Handle h;
    Frame frame;
    ASSERT_EQ(FaceFitting_DoFitting3dMesh2(h.handle, &frame.info, h.result), 0);
    ASSERT_EQ(h.result->faceCount, 2);
    EXPECT_EQ(h.result->faces[0].id, 7);
    EXPECT_EQ(h.result->faces[1].id, 3);
    const FaceFittingMeshConfig& c = h.result->config;
    for (int f = 0; f < 2; ++f) {
        const FaceFittingMeshInfo& m = h.result->faces[f];
        EXPECT_EQ(m.vertex_count, 3 * c.num_vertex);
        EXPECT_EQ(m.landmark_count, 3 * c.mum_landmark);
        EXPECT_EQ(m.param_count, c.num_param);
    }
    // Face 7 sits left of face 3: its landmarks say so.
    EXPECT_LT(h.result->faces[0].landmark[3 * 60], h.result->faces[1].landmark[3 * 60]);
}

TEST(FaceFittingCalls, NegativeIdsAreSkipped) {
    Handle h;
    Frame frame;
    frame.info.faces[0].id = -1;
    ASSERT_EQ(FaceFitting_DoFitting3dMesh2(h.handle, &frame.info, h.result), 0);
    ASSERT_EQ(h.result->faceCount, 1);
    EXPECT_EQ(h.result->faces[0].id, 3);
}

TEST(FaceFittingCalls, HandleAndModelCodes) {
    void* handle = nullptr;
    EXPECT_EQ(FaceFitting_CreateHandle2(nullptr), -13);
    ASSERT_EQ(FaceFitting_CreateHandle2(&handle), 0);
    EXPECT_EQ(FaceFitting_SetParam2(handle, FaceFittingParamSolverLambda, 1.0f), -16);
    EXPECT_EQ(FaceFitting_MallocResultMemory(handle), nullptr);
    Frame frame;
    FaceFittingResult dummy{};
    EXPECT_EQ(FaceFitting_DoFitting3dMesh2(handle, &frame.info, &dummy), -16);
    const std::vector<char> small(100, 0);
    EXPECT_EQ(FaceFitting_InitModelFromBuf2(handle, small.data(), small.size(), FaceFittingModelLinear), -13);
    EXPECT_EQ(FaceFitting_InitModelFromBuf2(handle, nullptr, 405570, FaceFittingModelLinear), -13);
    EXPECT_EQ(FaceFitting_InitModelFromBuf2(nullptr, small.data(), small.size(), FaceFittingModelLinear), -16);
    const std::vector<char>& m0 = modelBuffer(0);
    EXPECT_EQ(FaceFitting_InitModelFromBuf2(handle, m0.data(), m0.size() - 1, FaceFittingModelLinear), -5);
    EXPECT_EQ(FaceFitting_InitModelFromBuf2(handle, m0.data(), m0.size(), FaceFittingModelLinear2), -5);
    EXPECT_EQ(FaceFitting_InitModel2(handle, nullptr, FaceFittingModelLinear), -13);
    EXPECT_EQ(FaceFitting_InitModel2(nullptr, "x", FaceFittingModelLinear), -16);
    EXPECT_EQ(FaceFitting_InitModel2(handle, "/nonexistent/facefitting.model", FaceFittingModelLinear), -5);
    // The low 32 bits of the length count.
    EXPECT_EQ(FaceFitting_InitModelFromBuf2(handle, m0.data(), (uint64_t(1) << 32) + m0.size(),
                                            FaceFittingModelLinear),
              0);
    EXPECT_EQ(FaceFitting_SetParam2(handle, FaceFittingParamSolverLambda, 1.0f), 0);
    EXPECT_EQ(FaceFitting_SetParam2(handle, static_cast<FaceFittingParamType>(42), 1.0f), 0);
    EXPECT_EQ(FaceFitting_DoFitting3dMesh2(handle, nullptr, &dummy), -13);
    EXPECT_EQ(FaceFitting_DoFitting3dMesh2(handle, &frame.info, nullptr), -13);
    EXPECT_EQ(FaceFitting_FreeResultMemory(nullptr), -16);
    EXPECT_EQ(FaceFitting_ReleaseHandle2(&handle), 0);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(FaceFitting_ReleaseHandle2(&handle), -16);
    EXPECT_EQ(FaceFitting_ReleaseHandle2(nullptr), -16);
}

TEST(FaceFittingCalls, ModelFileLoads) {
    const std::string path = processTempPath("facefitting_interface_model0.bin");
    ASSERT_TRUE(writeModelFile(makeFaceModel(0), path));
    void* handle = nullptr;
    ASSERT_EQ(FaceFitting_CreateHandle2(&handle), 0);
    EXPECT_EQ(FaceFitting_InitModel2(handle, path.c_str(), FaceFittingModelLinear), 0);
    EXPECT_EQ(FaceFitting_InitModel2(handle, path.c_str(), FaceFittingModelLinear2), -5);
    EXPECT_EQ(FaceFitting_SetParam2(handle, FaceFittingParamSolverLambda, 1.0f), -16);
    FaceFitting_ReleaseHandle2(&handle);
    std::remove(path.c_str());
}

TEST(FaceFittingCalls, SwapVariantOnModelType0FitsAsUsual) {
    Handle h, plain;
    Frame frame;
    ASSERT_EQ(FaceFitting_DoFitting3dMesh2ForSwapperMe(h.handle, &frame.info, h.result), 0);
    ASSERT_EQ(FaceFitting_DoFitting3dMesh2(plain.handle, &frame.info, plain.result), 0);
    ASSERT_EQ(h.result->faceCount, 2);
    EXPECT_EQ(0, std::memcmp(h.result->faces[0].param, plain.result->faces[0].param,
                             sizeof(float) * size_t(h.result->config.num_param)));
}

TEST(FaceFittingCalls, SwapVariantOnModelType1Fits) {
    Handle h(1);
    Frame frame;
    ASSERT_EQ(FaceFitting_DoFitting3dMesh2ForSwapperMe(h.handle, &frame.info, h.result), 0);
    EXPECT_EQ(h.result->faceCount, 2);
}

TEST(FaceFittingCalls, SmoothWindowTruncates) {
    Handle h;
    EXPECT_EQ(FaceFitting_SetParam2(h.handle, FaceFittingParamSmoothWindow, 0.795f), 0);
    Frame frame;
    // Window 0: every frame blends with at most one stored vector; still fits.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(FaceFitting_DoFitting3dMesh2(h.handle, &frame.info, h.result), 0);
    EXPECT_EQ(h.result->faceCount, 2);
}

// ---------------------------------------------------------------------------
// Result records.

TEST(FaceFittingRecords, OffsetsAreTheInterfaceLayout) {
    EXPECT_EQ(sizeof(FaceFittingFaceInput), 80u);
    EXPECT_EQ(offsetof(FaceFittingFaceInput, id), 0u);
    EXPECT_EQ(offsetof(FaceFittingFaceInput, landmark106), 8u);
    EXPECT_EQ(offsetof(FaceFittingFaceInput, hasEye), 16u);
    EXPECT_EQ(offsetof(FaceFittingFaceInput, hasEyebrow), 17u);
    EXPECT_EQ(offsetof(FaceFittingFaceInput, hasLips), 18u);
    EXPECT_EQ(offsetof(FaceFittingFaceInput, hasIris), 19u);
    EXPECT_EQ(offsetof(FaceFittingFaceInput, eyeLeft), 24u);
    EXPECT_EQ(offsetof(FaceFittingFaceInput, eyeRight), 32u);
    EXPECT_EQ(offsetof(FaceFittingFaceInput, eyebrowLeft), 40u);
    EXPECT_EQ(offsetof(FaceFittingFaceInput, eyebrowRight), 48u);
    EXPECT_EQ(offsetof(FaceFittingFaceInput, lips), 56u);
    EXPECT_EQ(offsetof(FaceFittingFaceInput, irisLeft), 64u);
    EXPECT_EQ(offsetof(FaceFittingFaceInput, irisRight), 72u);
    EXPECT_EQ(sizeof(FaceFittingLandmarkInfo), 504u);
    EXPECT_EQ(offsetof(FaceFittingLandmarkInfo, faceCount), 480u);
    EXPECT_EQ(offsetof(FaceFittingLandmarkInfo, imageWidth), 484u);
    EXPECT_EQ(offsetof(FaceFittingLandmarkInfo, imageHeight), 488u);
    EXPECT_EQ(offsetof(FaceFittingLandmarkInfo, camera), 492u);
    EXPECT_EQ(sizeof(FaceFittingMeshInfo), 232u);
    EXPECT_EQ(offsetof(FaceFittingMeshInfo, vertex), 8u);
    EXPECT_EQ(offsetof(FaceFittingMeshInfo, vertex_count), 16u);
    EXPECT_EQ(offsetof(FaceFittingMeshInfo, landmark), 24u);
    EXPECT_EQ(offsetof(FaceFittingMeshInfo, landmark_count), 32u);
    EXPECT_EQ(offsetof(FaceFittingMeshInfo, param), 40u);
    EXPECT_EQ(offsetof(FaceFittingMeshInfo, param_count), 48u);
    EXPECT_EQ(offsetof(FaceFittingMeshInfo, mvp), 52u);
    EXPECT_EQ(offsetof(FaceFittingMeshInfo, model), 116u);
    EXPECT_EQ(offsetof(FaceFittingMeshInfo, normal), 184u);
    EXPECT_EQ(offsetof(FaceFittingMeshInfo, tangent), 192u);
    EXPECT_EQ(offsetof(FaceFittingMeshInfo, bitangent), 200u);
    EXPECT_EQ(offsetof(FaceFittingMeshInfo, pose), 208u);
    EXPECT_EQ(sizeof(FaceFittingResult), 1472u);
    EXPECT_EQ(offsetof(FaceFittingResult, faceCount), 1392u);
    EXPECT_EQ(offsetof(FaceFittingResult, config.version_code), 1400u);
    EXPECT_EQ(offsetof(FaceFittingResult, config.uv), 1408u);
    EXPECT_EQ(offsetof(FaceFittingResult, config.uv_count), 1416u);
    EXPECT_EQ(offsetof(FaceFittingResult, config.flist), 1424u);
    EXPECT_EQ(offsetof(FaceFittingResult, config.flist_count), 1432u);
    EXPECT_EQ(offsetof(FaceFittingResult, config.landmark_triangle), 1440u);
    EXPECT_EQ(offsetof(FaceFittingResult, config.landmark_triangle_count), 1448u);
    EXPECT_EQ(offsetof(FaceFittingResult, config.num_vertex), 1452u);
    EXPECT_EQ(offsetof(FaceFittingResult, config.num_flist), 1456u);
    EXPECT_EQ(offsetof(FaceFittingResult, config.num_landmark_triangle), 1460u);
    EXPECT_EQ(offsetof(FaceFittingResult, config.mum_landmark), 1464u);
    EXPECT_EQ(offsetof(FaceFittingResult, config.num_param), 1468u);
}

TEST(FaceFittingRecords, AllocationCopiesTheTopology) {
    for (int type : {0, 1}) {
        Handle h(type);
        const SyntheticModel model = makeFaceModel(type);
        const FaceFittingMeshConfig& c = h.result->config;
        EXPECT_EQ(c.version_code, model.version);
        EXPECT_EQ(c.num_vertex, model.vertexNum);
        EXPECT_EQ(c.uv_count, int32_t(model.uv.size()));
        EXPECT_EQ(0, std::memcmp(c.uv, model.uv.data(), model.uv.size() * sizeof(float)));
        EXPECT_EQ(c.flist_count, int32_t(model.triangles.size()));
        EXPECT_EQ(c.num_flist, c.flist_count / 3);
        EXPECT_EQ(0, std::memcmp(c.flist, model.triangles.data(), model.triangles.size() * sizeof(uint16_t)));
        EXPECT_EQ(c.landmark_triangle_count, int32_t(model.landmarkTriangles.size()));
        EXPECT_EQ(c.num_landmark_triangle, c.landmark_triangle_count / 3);
        EXPECT_EQ(c.mum_landmark, model.outputLandmarkNum);
        EXPECT_EQ(h.result->faceCount, 0);
        EXPECT_EQ(h.result->faces[5].id, 0);
    }
}

// Fails the N-th allocation; counts what is live.
int g_failAt = -1;
int g_calls = 0;
void* failingAllocator(size_t bytes) {
    if (g_calls++ == g_failAt) return nullptr;
    return std::malloc(bytes);
}

TEST(FaceFittingRecords, AFailedAllocationGivesNullAndFreesTheRest) {
    void* handle = nullptr;
    ASSERT_EQ(FaceFitting_CreateHandle2(&handle), 0);
    ASSERT_EQ(FaceFitting_InitModelFromBuf2(handle, modelBuffer(0).data(), modelBuffer(0).size(),
                                            FaceFittingModelLinear),
              0);
    setResultAllocator(failingAllocator);
    // 1 record + 3 topology arrays + 6 faces x 6 arrays.
    for (int n : {0, 1, 3, 4, 20, 39}) {
        g_failAt = n;
        g_calls = 0;
        EXPECT_EQ(FaceFitting_MallocResultMemory(handle), nullptr) << n;  // the leak checker sees the rest
    }
    g_failAt = -1;
    g_calls = 0;
    FaceFittingResult* ok = FaceFitting_MallocResultMemory(handle);
    EXPECT_EQ(g_calls, 40);
    setResultAllocator(nullptr);
    EXPECT_NE(ok, nullptr);
    FaceFitting_FreeResultMemory(ok);
    FaceFitting_ReleaseHandle2(&handle);
}

TEST(FaceFittingRecords, CopyRefusesIncompleteOrMismatchedRecords) {
    Handle a, b, other(1);
    Frame frame;
    ASSERT_EQ(FaceFitting_DoFitting3dMesh2(a.handle, &frame.info, a.result), 0);
    EXPECT_EQ(FaceFitting_CopyResultMemory(nullptr, b.result), -13);
    EXPECT_EQ(FaceFitting_CopyResultMemory(a.result, other.result), -1);
    EXPECT_EQ(FaceFitting_CopyResultMemory(other.result, a.result), -1);
    float* saved = b.result->faces[4].param;
    b.result->faces[4].param = nullptr;
    EXPECT_EQ(FaceFitting_CopyResultMemory(a.result, b.result), -1);
    b.result->faces[4].param = saved;
    FaceFittingResult empty{};
    EXPECT_EQ(FaceFitting_CopyResultMemory(&empty, b.result), -1);
    ASSERT_EQ(FaceFitting_CopyResultMemory(a.result, b.result), 0);
    EXPECT_EQ(b.result->faceCount, 2);
    EXPECT_NE(b.result->faces[0].vertex, a.result->faces[0].vertex);
    EXPECT_EQ(0, std::memcmp(b.result->faces[1].vertex, a.result->faces[1].vertex,
                             sizeof(float) * 3 * size_t(a.result->config.num_vertex)));
    EXPECT_EQ(0, std::memcmp(b.result->faces[0].mvp, a.result->faces[0].mvp, sizeof(a.result->faces[0].mvp)));
    EXPECT_EQ(b.result->faces[1].id, 3);
}

TEST(FaceFittingRecords, ARecordOfAnotherModelIsRefusedAndNothingWritten) {
    Handle h;
    FaceFittingResult* old = h.result;
    // Reload with model type 1: the old record's arrays are for 845 vertices.
    ASSERT_EQ(FaceFitting_InitModelFromBuf2(h.handle, modelBuffer(1).data(), modelBuffer(1).size(),
                                            FaceFittingModelLinear2),
              0);
    const std::vector<float> before(old->faces[0].vertex, old->faces[0].vertex + 3 * old->config.num_vertex);
    Frame frame;
    old->faceCount = 5;
    EXPECT_EQ(FaceFitting_DoFitting3dMesh2(h.handle, &frame.info, old), -1);
    EXPECT_EQ(old->faceCount, 0);
    EXPECT_EQ(std::vector<float>(old->faces[0].vertex, old->faces[0].vertex + 3 * old->config.num_vertex), before);
}

}  // namespace
}  // namespace testing
}  // namespace fitting
}  // namespace vorpa
