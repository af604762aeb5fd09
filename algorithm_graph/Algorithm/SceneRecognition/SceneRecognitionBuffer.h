#pragma once
// Result of the scene-recognition node (result type 29): per class its
// probability and whether it passed, and the class the node chose.

#include <cstdint>
#include <string>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_SCENE_RECOGNITION = static_cast<AlgorithmResultType>(29);

class SceneRecogInfo : public LustrinEngine::RefBase {
public:
    float prob = 0.0f;
    bool satisfied = false;
    // The class name; empty in the classifier's old mode.
    std::string name;
};

class SceneRecognitionBuffer : public ZaskBuffer {
public:
    SceneRecognitionBuffer() : ZaskBuffer(RESULT_SCENE_RECOGNITION) {}
    // A null entry is a class the node left out.
    std::vector<LustrinEngine::SharePtr<SceneRecogInfo>> classes;
    int32_t chosen = 0;

protected:
    ~SceneRecognitionBuffer() override = default;
};

}  // namespace Zask
