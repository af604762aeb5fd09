#pragma once
// Results of the face-fitting node (result type 20): a 3D mesh per face, the
// mesh topology once per buffer, and as intermediate buffer the module's raw
// result.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Algorithm/Common/FaceResultTypes.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Math/Matrix4x4f.h"
#include "foundation/Math/Vector2f.h"
#include "foundation/Math/Vector3f.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace vision {
struct FaceFittingResult;
}

namespace Zask {

class FaceMeshConfig : public LustrinEngine::RefBase {
public:
    int32_t version = 0;
    std::vector<LustrinEngine::Vector2f> uvs;
    std::vector<uint16_t> flist;
    std::vector<uint16_t> flist2;  // landmark triangles
    int32_t num_vertex = 0;
    int32_t num_flist = 0;
    int32_t num_landmark_triangle = 0;
    int32_t mum_landmark = 0;
    int32_t num_param = 0;
};

class FaceMeshInfo : public LustrinEngine::RefBase {
public:
    int32_t ID = -1;
    std::vector<LustrinEngine::Vector3f> vertexes;
    std::vector<LustrinEngine::Vector3f> landmarks;  // normalised, bottom-left origin, z 0
    std::vector<float> param;
    std::vector<LustrinEngine::Vector3f> normals;
    std::vector<LustrinEngine::Vector3f> tangents;
    std::vector<LustrinEngine::Vector3f> bitangents;
    LustrinEngine::Matrix4x4f mvp;
    LustrinEngine::Matrix4x4f modelMatrix;
    float rvec[3] = {};
    float tvec[3] = {};
    float scale = 1.0f;
};

class FaceFittingBuffer : public ZaskBuffer {
public:
    FaceFittingBuffer() : ZaskBuffer(RESULT_FACE_FITTING) {}
    std::vector<LustrinEngine::SharePtr<FaceMeshInfo>> meshes;
    LustrinEngine::SharePtr<FaceMeshConfig> config;

protected:
    ~FaceFittingBuffer() override = default;
};

class FaceFittingMidBuffer : public ZaskMidBuffer {
public:
    FaceFittingMidBuffer() : ZaskMidBuffer(RESULT_FACE_FITTING) {}
    // The node's result memory; valid while the node holds its module.
    const vision::FaceFittingResult* result = nullptr;

protected:
    ~FaceFittingMidBuffer() override = default;
};

}  // namespace Zask
