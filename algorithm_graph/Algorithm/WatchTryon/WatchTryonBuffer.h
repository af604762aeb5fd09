#pragma once
// Result of the watch try-on node (result type 119): per wrist a model-view
// matrix, the side and the wrist mesh.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Math/Matrix4x4f.h"
#include "foundation/Math/Vector3f.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_WATCH_TRYON = static_cast<AlgorithmResultType>(119);

class WatchTryonInfo : public LustrinEngine::RefBase {
public:
    LustrinEngine::Matrix4x4f modelViewMatrix;
    bool isLeft = false;
    std::vector<LustrinEngine::Vector3f> vertices;
    std::vector<uint16_t> triangles;  // three indices per triangle
};

class WatchTryonBuffer : public ZaskBuffer {
public:
    WatchTryonBuffer() : ZaskBuffer(RESULT_WATCH_TRYON) {}
    std::vector<LustrinEngine::SharePtr<WatchTryonInfo>> wrists;

protected:
    ~WatchTryonBuffer() override = default;
};

}  // namespace Zask
