#pragma once
// Result of the matting and video-matting nodes (result type 16): the
// portrait mask, its rectangle and the snapshot state.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_MATTING = static_cast<AlgorithmResultType>(16);

class MattingResult : public LustrinEngine::RefBase {
public:
    std::vector<uint8_t> mask;  // maskWidth x maskHeight bytes
    int32_t maskWidth = 0;
    int32_t maskHeight = 0;
    float x = 0.0f;  // result rectangle, normalised
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    // 0 none, 1 looking, 2 snapshot detected.
    int32_t snapshotState = 0;
};

class MattingBuffer : public ZaskBuffer {
public:
    MattingBuffer() : ZaskBuffer(RESULT_MATTING) {}
    LustrinEngine::SharePtr<MattingResult> result;

protected:
    ~MattingBuffer() override = default;
};

}  // namespace Zask
