#pragma once
// Result of the face-part-beauty node (result type 28): the pass
// configuration (distances, face counts, flags) with the beauty scores of
// each face's parts.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_FACE_PART_BEAUTY = static_cast<AlgorithmResultType>(28);

struct FacePartBeautyFace {
    int32_t beauty_id = 0;
    std::vector<float> beauty_score;  // 5 part scores
    std::vector<float> features;      // the face's feature vector
};

class FacePartBeautyInfo : public LustrinEngine::RefBase {
public:
    float distance = 0.0f;
    int32_t faceChange = 0;
    int32_t together = 0;
    int32_t faceNum0 = 0;
    int32_t faceNum1 = 0;
    int32_t faceNum = 0;
    // Set by the node with a new result; the adapter clears it once posted.
    bool newResult = false;
    // Appended to the bundle key as "_<suffix>"; -1 for none.
    int32_t keySuffix = -1;
    // 1 asks the adapter to swap the face buffers of the two passes first.
    int32_t swapFlag = 0;
    std::vector<FacePartBeautyFace> faces;
};

class FacePartBeautyBuffer : public ZaskBuffer {
public:
    FacePartBeautyBuffer() : ZaskBuffer(RESULT_FACE_PART_BEAUTY) {}
    LustrinEngine::SharePtr<FacePartBeautyInfo> info;
    // The face result of the first image of a pair.
    LustrinEngine::SharePtr<ZaskBuffer> firstFaces;

protected:
    ~FacePartBeautyBuffer() override = default;
};

}  // namespace Zask
