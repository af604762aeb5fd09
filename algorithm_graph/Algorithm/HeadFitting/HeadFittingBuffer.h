#pragma once
// Result of the head-fitting node (result type 51): a 3D head per record.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Algorithm/Common/FaceResultTypes.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Math/Matrix4x4f.h"
#include "foundation/Math/Vector2f.h"
#include "foundation/Math/Vector3f.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

class HeadFittingInfo : public LustrinEngine::RefBase {
public:
    bool valid = false;
    int32_t ID = -1;
    std::vector<LustrinEngine::Vector3f> vertexes;
    std::vector<LustrinEngine::Vector3f> normals;
    std::vector<LustrinEngine::Vector3f> tangents;
    std::vector<LustrinEngine::Vector3f> bitangents;
    std::vector<LustrinEngine::Vector2f> uv;
    std::vector<uint16_t> triangle;
    LustrinEngine::Matrix4x4f mvp;
    LustrinEngine::Matrix4x4f modelMatrix;
    LustrinEngine::Matrix4x4f viewMatrix;
    LustrinEngine::Matrix4x4f projectMatrix;
    std::vector<LustrinEngine::Vector2f> landmarks2D;  // 79
    std::vector<LustrinEngine::Vector2f> project2D;    // 79
};

class HeadFittingBuffer : public ZaskBuffer {
public:
    HeadFittingBuffer() : ZaskBuffer(RESULT_HEAD_FITTING) {}
    std::vector<LustrinEngine::SharePtr<HeadFittingInfo>> heads;

protected:
    ~HeadFittingBuffer() override = default;
};

}  // namespace Zask
