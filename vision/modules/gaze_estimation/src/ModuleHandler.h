#pragma once
// The object behind a gaze handle: the camera and head model, ten face
// slots, the result array handed to the caller, the parameters and the two
// networks (a per-eye feature network and a fusion network).  One thread at
// a time.

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/gaze_estimation/src/EyeStruct.h"
#include "vision/modules/gaze_estimation/src/Facenormalizer.h"
#include "vision/modules/gaze_estimation/src/GazeEstimation.h"

namespace brevalto {
class Thrustor;
}

namespace vorpa {
namespace module {
namespace gaze_estimation {

struct Parameter {
    int edge_mode = 1;
    std::string ToString() const;
};

class ModuleHandler {
public:
    ModuleHandler();
    virtual ~ModuleHandler();

    int LoadModelFromBuff(const char* buffer, int length);
    int SetParamF(int kind, float value);
    int Do(const GazeEstimationArgs& args, GazeEstimationRet& ret);
    // The two networks of one slot's eyes; -102 before a load, -105 when a
    // blob is missing or a run fails.
    int Predict_in2(EYESTRUCT& eye);

    bool ok() const { return m_ret != nullptr && m_feature_net && m_fusion_net; }
    bool loaded() const { return m_loaded; }
    const Parameter& param() const { return m_param; }
    float cameraFov() const { return m_camera_fov; }
    float divergence() const { return m_divergence; }
    const EYESTRUCT& eye(int slot) const { return m_eyes[slot]; }
    Facenormalizer& normalizer() { return m_normalizer; }
    brevalto::Thrustor* featureNet() const { return m_feature_net.get(); }

private:
    void InitRet_();
    void ReleaseRet_();

    Facenormalizer m_normalizer;
    std::vector<EYESTRUCT> m_eyes;
    AIGazeInfoBase* m_ret = nullptr;
    int m_ret_count = 0;
    Parameter m_param;
    float m_camera_fov = 60.0f;
    float m_divergence = 0.0f;
    std::string m_model_key;
    bool m_loaded = false;
    std::shared_ptr<brevalto::Thrustor> m_feature_net;
    std::shared_ptr<brevalto::Thrustor> m_fusion_net;
};

}  // namespace gaze_estimation
}  // namespace module
}  // namespace vorpa
