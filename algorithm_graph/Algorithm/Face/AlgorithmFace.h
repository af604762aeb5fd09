#pragma once
// Graph node of the face detection and landmark module (type 4, output result
// type 8).  Publishes per face the 106 landmarks with pose and tracking data,
// optionally the extra landmark groups, occlusion and mouth, teeth and face
// masks; its intermediate buffer holds the module's raw result, which every
// other face node reads.
//
// The module on the standard model is shared with the face detection task
// through the handle manager.  A node asked for another base model (a mask
// model) makes a private module and only drops its reference on the shared
// one, so it never frees a module the task may still be using; back on the
// standard model it frees its private module and adopts (or creates and
// registers) the shared one.

#include <cstdint>
#include <string>

#include "algorithm_graph/Algorithm/Common/ZaskSharedHandle.h"
#include "algorithm_graph/Base/ZaskAlgorithm.h"

namespace Zask {

class AlgorithmFace : public ZaskAlgorithm {
public:
    static constexpr const char* kStandardModel = "zvfacemodel/zv_face_v10.0.model";

    explicit AlgorithmFace(ZaskApplication* application);

    uint32_t doFixParams(const ZaskAlgorithmParamOverrides* overrides) override;
    void mergeIntParam(const std::string& key, const std::vector<int64_t>& values, int64_t& out) const override;

    // The model load sequence: base, extra and (in fast mode) fast models.
    uint32_t loadModel();
    // Follows a changed target model.
    void checkSwitch();
    void updateDetectionConfig();
    void setParamsDirty();

    const std::string& getCurrentModel() const { return m_currentModel; }
    uint64_t getDetectionConfig() const { return m_detectConfig; }
    bool holdsSharedModule() const { return m_shared.isShared(); }
    void* getModuleHandle() const { return m_handle; }

protected:
    ~AlgorithmFace() override;

    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doApply(ZaskAlgorithmNodeContext& context) override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;
    void _doApplyParam(int32_t id, float value) override;

private:
    uint32_t _obtainHandle();
    void _retainHandle();
    void _checkHandle();
    // Gives up the module: the shared reference, or the private module.
    void releaseModule();
    void applyModuleParams();

    std::string m_currentModel;
    uint64_t m_detectConfig = 0;
    bool m_configChanged = true;
    bool m_everInitialised = false;
    ZaskSharedHandle m_shared{FACE};
};

}  // namespace Zask
