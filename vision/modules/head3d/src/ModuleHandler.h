#pragma once
// The head fitting module object behind a Head3d_ handle: camera settings,
// the pinhole camera, both models, the solver and one fitting state per
// tracked face (at most five).

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/head3d/src/FittingSolver.h"
#include "vision/modules/head3d/src/Head3d.h"

namespace vorpa {
namespace module {
namespace head3d {

constexpr int kMaxStates = 5;

class ModuleHandler {
public:
    ModuleHandler() { m_camera.fov = 65.5f; }
    virtual ~ModuleHandler() = default;

    // Buffer loader: 0, -105 refused, -109 deprecated kind.
    int32_t loadFromBuffer(int32_t kind, const char* buffer, int32_t length);
    int32_t setParam(int32_t kind, float value);
    bool modelsLoaded() const { return m_headLoaded && m_fittingLoaded; }
    // The frame driver; the arguments have been checked.
    int32_t Fitting(const Head3dArgs& args, const Head3dExternalArgs* external, Head3dRet& result);

    static void calBTNVector(const cv::Mat& vertices, const std::vector<uint16_t>& triangles,
                             const std::vector<float>& uv, std::vector<cv::Point3f>& normals,
                             std::vector<cv::Point3f>& tangents, std::vector<cv::Point3f>& bitangents);

    const std::map<int32_t, std::unique_ptr<HeadFitting>>& states() const { return m_states; }
    int cameraInitialisations() const { return m_cameraInits; }
    const FittingCamera& camera() const { return m_camera; }
    FittingModelBase& model() { return m_model; }

private:
    void writeEntry(const TrackingObject& obj, const float* observed, Head3dFaceResult& entry);

    float m_znear = 0.01f;
    float m_zfar = 10.0f;
    FittingCamera m_camera;
    FittingModelBase m_model;
    bool m_headLoaded = false;
    bool m_fittingLoaded = false;
    FittingSolver m_solver;
    std::map<int32_t, std::unique_ptr<HeadFitting>> m_states;
    std::vector<float> m_uv;  // the output uv as floats
    int m_cameraInits = 0;
};

}  // namespace head3d
}  // namespace module
}  // namespace vorpa
