#pragma once
// Graph nodes that classify the whole frame: the scene classifier C1 over 22
// fixed classes, refined with the frame's face attributes (type 25), the
// third-generation classifier with its model's classes and feature vector
// (type 58), and the video classifier with named classes (type 36).

#include <cstdint>
#include <map>
#include <string>

#include "algorithm_graph/Base/ZaskAlgorithm.h"

namespace Zask {

// Scene class index to name; an index outside the table reads as "Other".
extern const std::map<int32_t, std::string> s_TagNameMap;

class AlgorithmSceneRecognition : public ZaskAlgorithm {
public:
    explicit AlgorithmSceneRecognition(ZaskApplication* application);
    uint32_t doFixParams(const ZaskAlgorithmParamOverrides* overrides) override;
    // Old mode is switched on by "scene_recog_use_old" 1 and never off.
    void preInit();
    bool oldMode() const { return m_oldMode; }

protected:
    ~AlgorithmSceneRecognition() override = default;
    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doApply(ZaskAlgorithmNodeContext& context) override;
    void _doApplyParam(int32_t id, float value) override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;

private:
    bool m_oldMode = false;
};

class AlgorithmSceneRecognitionV3 : public ZaskAlgorithm {
public:
    explicit AlgorithmSceneRecognitionV3(ZaskApplication* application);
    uint32_t doFixParams(const ZaskAlgorithmParamOverrides* overrides) override;

protected:
    ~AlgorithmSceneRecognitionV3() override = default;
    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doApply(ZaskAlgorithmNodeContext& context) override;
    void _doApplyParam(int32_t id, float value) override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;
};

class AlgorithmVideoCls : public ZaskAlgorithm {
public:
    explicit AlgorithmVideoCls(ZaskApplication* application);
    uint32_t doFixParams(const ZaskAlgorithmParamOverrides* overrides) override;

protected:
    ~AlgorithmVideoCls() override = default;
    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;
};

}  // namespace Zask
