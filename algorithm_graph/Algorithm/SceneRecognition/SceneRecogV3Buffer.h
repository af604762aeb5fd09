#pragma once
// Result of the third-generation scene classifier (result type 48): one
// record per class of its model and the network's feature vector.

#include <cstdint>
#include <string>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_SCENE_RECOG_V3 = static_cast<AlgorithmResultType>(48);

class SceneRecogV3Info : public LustrinEngine::RefBase {
public:
    int32_t id = 0;  // class index
    float confidence = 0.0f;
    float thres = 0.0f;  // not filled by the node
    bool satisfied = false;
    std::string name;  // not filled by the node
};

class SceneRecogV3Buffer : public ZaskBuffer {
public:
    SceneRecogV3Buffer() : ZaskBuffer(RESULT_SCENE_RECOG_V3) {}
    std::vector<LustrinEngine::SharePtr<SceneRecogV3Info>> classes;
    std::vector<float> feature;

protected:
    ~SceneRecogV3Buffer() override = default;
};

}  // namespace Zask
