#pragma once
// Result records of the face attribute and expression nodes (result type 13):
// one record per face, and the attribute module's raw result.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Algorithm/Common/FaceResultTypes.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"
#include "vision/api/FaceTypes.h"

namespace Zask {

class FaceAttribute : public LustrinEngine::RefBase {
public:
    float age = 0.0f;
    float boyProb = 0.0f;
    int32_t gender = -1;  // 1 male, 2 female, -1 undecided
    float attractive = 0.0f;
    float happyScore = 0.0f;
    int32_t exp_type = -1;
    std::vector<float> exp_probs;  // 7 once filled
    float extra0 = 0.0f;
    float extra1 = 0.0f;
};

class FaceAttributeBuffer : public ZaskBuffer {
public:
    FaceAttributeBuffer() : ZaskBuffer(RESULT_FACE_ATTRIBUTE) {}
    std::vector<LustrinEngine::SharePtr<FaceAttribute>> attributes;

protected:
    ~FaceAttributeBuffer() override = default;
};

class FaceAttrMidBuffer : public ZaskMidBuffer {
public:
    FaceAttrMidBuffer() : ZaskMidBuffer(RESULT_FACE_ATTRIBUTE) {}
    vision::AIFaceAttrResult result{};

protected:
    ~FaceAttrMidBuffer() override = default;
};

}  // namespace Zask
