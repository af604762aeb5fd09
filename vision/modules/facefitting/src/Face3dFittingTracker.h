#pragma once
// The object behind a face fitting handle: owns the model and the solver
// chosen by model and camera type, keeps one tracking object per face id
// across frames, refines the 106 landmarks with the finer eye, eyebrow and
// lip contours, fits every face and smooths the output jaw line over time.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/facefitting/src/BaseSolver.h"
#include "vision/modules/facefitting/src/FaceFitting.h"
#include "vision/modules/facefitting/src/MorphableModel.h"

namespace vorpa {
namespace fitting {

class Face3dFittingTracker {
public:
    using LandmarkMap = std::map<int32_t, const cv::Point2f*>;

    // 0, or -1 with a log line (unknown type, wrong size, unreadable model).
    int32_t init(const char* path, int32_t modelType);
    int32_t initFromBuf(const char* buffer, uint32_t length, int32_t modelType);
    int32_t setParams(FaceFittingParamType type, float value);
    void setDefaultLambda();
    void setCameraParams(const float* camera);
    bool isValid() const { return m_isValid && m_solver != nullptr; }
    // Face id -> its refined 106 points (valid until the next call).
    LandmarkMap refinedLandmark106(const FaceFittingLandmarkInfo* info, int32_t count);
    // Drops the faces not in the map and adds fresh state for new ones.
    void preUpdate(const LandmarkMap& faces);
    // Fits every face of the map, in ascending id order.
    void fitting3dModel(const LandmarkMap& faces, int32_t width, int32_t height);
    std::map<int32_t, TrackingObject>& getTrackingResult() { return m_trackingObjects; }

    const MorphableModel* model() const { return m_model.get(); }
    // Puts another solver over the loaded model (tests watch the calls).
    void replaceSolver(std::unique_ptr<BaseSolver> solver) { m_solver = std::move(solver); }
    BaseSolver* solver() const { return m_solver.get(); }
    int32_t modelType() const { return m_modelType; }
    int32_t cameraType() const { return m_cameraType; }

    bool m_isValid = false;
    int32_t m_computeTangents = 1;
    bool m_swapperMode = false;
    int32_t m_cameraType = 0;
    int32_t m_modelType = 1;

private:
    // Steps shared by both loads; `path` is null for a buffer.
    int32_t load(const char* path, const char* buffer, uint32_t length, int32_t modelType);
    // The type 0 solver of the current camera type, initialised.
    void makeType0Solver();

    std::unique_ptr<MorphableModel> m_model;
    std::unique_ptr<BaseSolver> m_solver;
    std::vector<std::vector<cv::Point2f>> m_refinedLandmarks;
    const std::map<int32_t, uint32_t> m_modelSizes{{FaceFittingModelLinear, 405570u},
                                                    {FaceFittingModelLinear2, 549366u}};
    std::map<int32_t, TrackingObject> m_trackingObjects;
};

}  // namespace fitting
}  // namespace vorpa
