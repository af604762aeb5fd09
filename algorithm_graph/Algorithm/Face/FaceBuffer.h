#pragma once
// Result records and buffers of the face node (result type 8).  Points are
// normalised (x / width, (height - y) / height), angles in radians.  Records
// are reused from frame to frame: a vector is resized to the face count and
// only empty entries get a new record.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Math/Vector2f.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"
#include "vision/api/FaceTypes.h"

namespace Zask {

class Face106 : public LustrinEngine::RefBase {
public:
    float rect[4] = {};  // left, bottom-origin top, width, height
    float score = 0.0f;
    std::vector<LustrinEngine::Vector2f> points_array;
    std::vector<float> visibility_array;
    float yaw = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
    float eye_dist = 0.0f;  // over the image width
    int32_t ID = -1;
    uint32_t action = 0;
    int32_t tracking_cnt = 0;
};

class FaceExtra : public LustrinEngine::RefBase {
public:
    int32_t eye_count = -1;
    int32_t eyebrow_count = -1;
    int32_t lips_count = -1;
    int32_t iris_count = -1;
    std::vector<LustrinEngine::Vector2f> eye_left;
    std::vector<LustrinEngine::Vector2f> eye_right;
    std::vector<LustrinEngine::Vector2f> eyebrow_left;
    std::vector<LustrinEngine::Vector2f> eyebrow_right;
    std::vector<LustrinEngine::Vector2f> lips;
    std::vector<LustrinEngine::Vector2f> left_iris;
    std::vector<LustrinEngine::Vector2f> right_iris;
};

// One mouth, teeth or face mask, copied out of the module.
class FaceMaskRecord : public LustrinEngine::RefBase {
public:
    int32_t face_mask_size = 0;
    std::vector<uint8_t> face_mask;  // size x size bytes
    float warp_mat[6] = {};          // image (at the frame's scale) to mask
    int32_t ID = -1;
};

class FaceMouthMask : public FaceMaskRecord {};
class FaceTeethMask : public FaceMaskRecord {};
class FaceFaceMask : public FaceMaskRecord {};

class FaceOcclusion : public LustrinEngine::RefBase {
public:
    float prob = 0.0f;
    int32_t id = -1;
};

class FaceBuffer : public ZaskBuffer {
public:
    FaceBuffer() : ZaskBuffer(RESULT_FACE) {}

    std::vector<LustrinEngine::SharePtr<Face106>> faces;
    std::vector<LustrinEngine::SharePtr<FaceExtra>> extras;
    std::vector<LustrinEngine::SharePtr<FaceMouthMask>> mouthMasks;
    std::vector<LustrinEngine::SharePtr<FaceTeethMask>> teethMasks;
    std::vector<LustrinEngine::SharePtr<FaceFaceMask>> faceMasks;
    std::vector<LustrinEngine::SharePtr<FaceOcclusion>> occlusions;
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;

    void clearRecords();

protected:
    ~FaceBuffer() override = default;
};

// Faces the effect side's converter of older results hands over as a fake
// face result (no graph node makes them): the face records themselves.
class FakeFaceBuffer : public ZaskBuffer {
public:
    // No graph output kind: the converter stores it under its algorithm type.
    FakeFaceBuffer() : ZaskBuffer(RESULT_INVALID, NoTypeCheck{}) {}
    std::vector<LustrinEngine::SharePtr<Face106>> faces;

protected:
    ~FakeFaceBuffer() override = default;
};

// The face module's raw result as it wrote it, read by every face-based node.
class FaceMidBuffer : public ZaskMidBuffer {
public:
    FaceMidBuffer() : ZaskMidBuffer(RESULT_FACE) {}

    vision::AIFaceInfo faceInfo{};
    vision::AIFaceOcclusionInfo occlusion{};

    // The face count clamped to what the record can hold.
    int32_t faceCount() const;

protected:
    ~FaceMidBuffer() override = default;
};

}  // namespace Zask
