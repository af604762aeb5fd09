#include "vision/modules/facefitting/src/Face3dFittingTracker.h"

#include <climits>
#include <cmath>

#include "vision/core/LandmarkFilters.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/facefitting/src/Face3dFitting.h"
#include "vision/modules/facefitting/src/Face3dFittingPersp.h"
#include "vision/modules/facefitting/src/GaussNewtonSolver.h"
#include "vision/modules/facefitting/src/LinearMorphableModel.h"
#include "vision/modules/facefitting/src/LinearMorphableModel2.h"

namespace vorpa {
namespace fitting {

namespace {

constexpr int kPoints = 106;
constexpr int kContourPoints = 33;
constexpr int kContourMotion = 3;

// Contour point (or the midpoint of two, a != b) -> 106-point index.
struct Mapped {
    int a, b, to;
};
constexpr Mapped kEyeLeft[] = {{0, 0, 52},  {3, 3, 53},   {6, 6, 72},   {9, 9, 54},
                               {11, 11, 55}, {13, 13, 56}, {16, 16, 73}, {19, 19, 57}};
constexpr Mapped kEyeRight[] = {{0, 0, 61},  {2, 2, 60},   {5, 5, 75},   {8, 8, 59},
                                {11, 11, 58}, {14, 14, 63}, {16, 16, 76}, {19, 19, 62}};
constexpr Mapped kEyebrowLeft[] = {{0, 0, 33}, {1, 2, 34}, {3, 3, 35},   {4, 5, 36},  {6, 6, 37},
                                   {7, 8, 64}, {9, 9, 65}, {10, 11, 66}, {12, 12, 67}};
constexpr Mapped kEyebrowRight[] = {{0, 0, 42}, {1, 2, 41}, {3, 3, 40},   {4, 5, 39},  {6, 6, 38},
                                    {7, 8, 71}, {9, 9, 70}, {10, 11, 69}, {12, 12, 68}};
constexpr Mapped kLips[] = {{60, 60, 84}, {2, 2, 85},   {5, 5, 86},   {7, 7, 87},   {9, 9, 88},
                            {12, 12, 89}, {61, 61, 90}, {58, 58, 91}, {55, 55, 92}, {52, 52, 93},
                            {49, 49, 94}, {46, 46, 95}, {62, 62, 96}, {18, 18, 97}, {22, 22, 98},
                            {26, 26, 99}, {63, 63, 100}, {41, 41, 101}, {37, 37, 102}, {39, 39, 103}};

template <size_t N>
void overwrite(std::vector<cv::Point2f>& points, const AIPoint* source, const Mapped (&table)[N]) {
    for (const Mapped& m : table) {
        points[m.to] = cv::Point2f(0.5f * (source[m.a].x + source[m.b].x), 0.5f * (source[m.a].y + source[m.b].y));
    }
}

// Truncation toward zero that stays defined for any float.
int32_t truncated(float value) {
    if (!(value == value)) return 0;
    if (value >= 2147483520.0f) return INT_MAX;
    if (value <= -2147483648.0f) return INT_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace

int32_t Face3dFittingTracker::init(const char* path, int32_t modelType) {
    return load(path, nullptr, 0, modelType);
}

int32_t Face3dFittingTracker::initFromBuf(const char* buffer, uint32_t length, int32_t modelType) {
    return load(nullptr, buffer, length, modelType);
}

void Face3dFittingTracker::makeType0Solver() {
    auto* model = static_cast<LinearMorphableModel*>(m_model.get());
    std::unique_ptr<BaseSolver> solver;
    if (m_cameraType != 0) solver = std::make_unique<Face3dFittingPersp>(model);
    else solver = std::make_unique<Face3dFitting>(model);
    m_solver = std::move(solver);
    m_solver->initialize();
    setDefaultLambda();
}

int32_t Face3dFittingTracker::load(const char* path, const char* buffer, uint32_t length, int32_t modelType) {
    m_isValid = false;
    const auto size = m_modelSizes.find(modelType);
    if (size == m_modelSizes.end()) {
        VorpaLog("input model type is  %d not support\n", modelType);
        return -1;
    }
    m_modelType = modelType;
    // The old solver refers to the old model: both go before the new model
    // is read, so nothing is left pointing at a destroyed model.
    m_solver.reset();
    m_trackingObjects.clear();
    bool loaded = false;
    if (modelType == FaceFittingModelLinear) m_model = std::make_unique<LinearMorphableModel>();
    else m_model = std::make_unique<LinearMorphableModel2>();
    if (path != nullptr) loaded = m_model->loadModelFromFile(path, size->second);
    else loaded = length == size->second && m_model->loadModelFromBuf(buffer, length, size->second);
    if (loaded && modelType == FaceFittingModelLinear2 && !m_model->isOk) loaded = false;
    if (!loaded) {
        m_model.reset();
        if (path != nullptr && modelType == FaceFittingModelLinear) {
            VorpaLog("read model error!!!, check compatibility (modeltype: %d and mmodelfile: %s)\n", modelType, path);
        } else {
            VorpaLog("read model error!!!, check compatibility (modeltype: %d and mmodelfile: ...)\n", modelType);
        }
        return -1;
    }
    if (modelType == FaceFittingModelLinear) {
        makeType0Solver();
        m_solver->m_orthographic = (m_cameraType == 0);
    } else {
        m_solver = std::make_unique<GaussNewtonSolver>(static_cast<LinearMorphableModel2*>(m_model.get()));
        m_cameraType = 1;
        m_solver->m_orthographic = false;
        m_solver->initialize();
    }
    setDefaultLambda();
    m_trackingObjects.clear();
    m_isValid = true;
    return 0;
}

void Face3dFittingTracker::setDefaultLambda() {
    if (m_solver == nullptr) return;
    if (m_modelType == FaceFittingModelLinear2 && m_cameraType == 1) m_solver->m_lambda = 1000.0f;
    else if (m_modelType == FaceFittingModelLinear && (m_cameraType == 0 || m_cameraType == 1))
        m_solver->m_lambda = 10000.0f;
}

int32_t Face3dFittingTracker::setParams(FaceFittingParamType type, float value) {
    if (m_solver == nullptr) return 0;
    switch (type) {
        case FaceFittingParamSolverLambda: m_solver->m_lambda = value; break;
        case FaceFittingParamMaxIterations: m_solver->m_maxIterations = truncated(value); break;
        case FaceFittingParamErrorThreshold: m_solver->m_errorThreshold = value; break;
        case FaceFittingParamRelativeThreshold: m_solver->m_relativeThreshold = value; break;
        case FaceFittingParamSmoothWindow: m_solver->m_smoothWindow = truncated(value); break;
        case FaceFittingParamComputeTangents: m_computeTangents = truncated(value); break;
        case FaceFittingParamCameraType:
            m_cameraType = truncated(value);
            if (m_modelType == FaceFittingModelLinear) {
                // The two type 0 solvers keep different parameters in a face's state.
                m_trackingObjects.clear();
                makeType0Solver();
            }
            m_solver->m_orthographic = (m_cameraType == 0);
            break;
        default: break;
    }
    return 0;
}

void Face3dFittingTracker::setCameraParams(const float* camera) {
    if (m_solver == nullptr || camera == nullptr) return;
    m_solver->m_camera.focalLength = camera[0];
    m_solver->m_camera.cx = camera[1];
    m_solver->m_camera.cy = camera[2];
}

Face3dFittingTracker::LandmarkMap Face3dFittingTracker::refinedLandmark106(const FaceFittingLandmarkInfo* info,
                                                                          int32_t count) {
    m_refinedLandmarks.resize(FACE_FITTING_MAX_FACE_NUM);
    LandmarkMap faces;
    for (int i = 0; i < count && i < FACE_FITTING_MAX_FACE_NUM; ++i) {
        const FaceFittingFaceInput& face = info->faces[i];
        // A negative id cannot be tracked; such a face gets no state and no
        // result entry.
        if (face.landmark106 == nullptr || face.id < 0) continue;
        std::vector<cv::Point2f>& points = m_refinedLandmarks[i];
        points.resize(kPoints);
        for (int k = 0; k < kPoints; ++k) points[k] = cv::Point2f(face.landmark106[k].x, face.landmark106[k].y);
        if (face.hasEye && face.eyeLeft != nullptr && face.eyeRight != nullptr) {
            overwrite(points, face.eyeLeft, kEyeLeft);
            overwrite(points, face.eyeRight, kEyeRight);
        }
        if (face.hasEyebrow && face.eyebrowLeft != nullptr && face.eyebrowRight != nullptr) {
            overwrite(points, face.eyebrowLeft, kEyebrowLeft);
            overwrite(points, face.eyebrowRight, kEyebrowRight);
        }
        if (face.hasLips && face.lips != nullptr) overwrite(points, face.lips, kLips);
        faces[face.id] = points.data();
    }
    return faces;
}

void Face3dFittingTracker::preUpdate(const LandmarkMap& faces) {
    for (auto it = m_trackingObjects.begin(); it != m_trackingObjects.end();) {
        if (faces.count(it->first) == 0) it = m_trackingObjects.erase(it);
        else ++it;
    }
    for (const auto& face : faces) m_trackingObjects.emplace(face.first, TrackingObject());
}

void Face3dFittingTracker::fitting3dModel(const LandmarkMap& faces, int32_t width, int32_t height) {
    preUpdate(faces);
    if (m_solver == nullptr) return;
    for (const auto& face : faces) {
        TrackingObject& object = m_trackingObjects[face.first];
        const TrackingInput input{face.first, reinterpret_cast<const float*>(face.second), width, height};
        if (m_swapperMode) m_solver->fitting3dModelForSwapperMe(&input, &object);
        else m_solver->fitting3dModel(&input, &object);
        m_solver->get3dShapeAndLandmark(&object, m_computeTangents != 0);
        if (object.m_landmark.size() < static_cast<size_t>(kContourPoints)) continue;
        // The jaw line follows the silhouette, which jumps between mesh
        // candidates from frame to frame: smooth it over time.
        std::vector<cv::Point2f> contour(kContourPoints), filtered;
        for (int i = 0; i < kContourPoints; ++i) contour[i] = {object.m_landmark[i].x, object.m_landmark[i].y};
        if (object.m_contourFilter == nullptr) {
            object.m_contourFilter = std::make_unique<AvgFilterTracking>();
            object.m_contourFilter->init(contour, 0, kContourPoints, height, width, kContourMotion, kContourPoints);
        }
        object.m_contourFilter->GetCurrentPostition(contour, filtered);
        for (int i = 0; i < kContourPoints && i < static_cast<int>(filtered.size()); ++i) {
            object.m_landmark[i].x = filtered[i].x;
            object.m_landmark[i].y = filtered[i].y;
        }
    }
}

}  // namespace fitting
}  // namespace vorpa
