#pragma once
// Result of the scene-normal node (result type 60): a normal map.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_SCENE_NORMAL = static_cast<AlgorithmResultType>(60);

class SceneNormalInfo : public LustrinEngine::RefBase {
public:
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> mask_data;  // width x height x 3 bytes, rows top to bottom
};

class SceneNormalBuffer : public ZaskBuffer {
public:
    SceneNormalBuffer() : ZaskBuffer(RESULT_SCENE_NORMAL) {}
    LustrinEngine::SharePtr<SceneNormalInfo> info;

protected:
    ~SceneNormalBuffer() override = default;
};

}  // namespace Zask
