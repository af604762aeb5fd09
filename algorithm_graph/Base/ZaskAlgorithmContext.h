#pragma once
// What a node execution sees: the execute context the executor builds once
// per group run, and the node context a node builds from it for its algorithm.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "algorithm_graph/Base/AlgorithmInput.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "algorithm_graph/Base/ZaskID.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

class BufferContainer;
class ZaskBlitterManager;

using AlgorithmInputMap = std::unordered_map<AlgorithmInputSource, AlgorithmInput>;
using CommonIntParams = std::unordered_map<std::string, int64_t>;
using CommonFloatParams = std::unordered_map<std::string, float>;
using CommonStringParams = std::unordered_map<std::string, std::string>;

struct ZaskAlgorithmExecuteContext {
    BufferContainer* container = nullptr;
    ZaskBlitterManager* blitterManager = nullptr;
    const CommonIntParams* intParams = nullptr;
    const CommonFloatParams* floatParams = nullptr;
    const CommonStringParams* stringParams = nullptr;
    const AlgorithmInputMap* inputs = nullptr;
    int32_t frameIndex = 0;
    int32_t executeIndex = 0;
    int32_t userValue = 0;  // the caller's, handed on unchanged
};

struct ZaskAlgorithmNodeContext {
    BufferContainer* container = nullptr;
    ZaskID nodeId;
    int32_t frameIndex = 0;
    std::unordered_map<uint32_t, LustrinEngine::SharePtr<ZaskBuffer>> inputBuffers;
    std::unordered_map<uint32_t, LustrinEngine::SharePtr<ZaskMidBuffer>> inputMidBuffers;
    std::unordered_set<uint32_t> enabledOutputs;
    ZaskBlitterManager* blitterManager = nullptr;
    const CommonIntParams* intParams = nullptr;
    const CommonFloatParams* floatParams = nullptr;
    const CommonStringParams* stringParams = nullptr;
    const AlgorithmInputMap* inputs = nullptr;
    int32_t executeIndex = 0;
    int32_t userValue = 0;
};

// The frame input of a source; null when the frame has none.
inline const AlgorithmInput* findFrameInput(const ZaskAlgorithmNodeContext& context, AlgorithmInputSource source) {
    if (!context.inputs) return nullptr;
    auto found = context.inputs->find(source);
    return found == context.inputs->end() ? nullptr : &found->second;
}

}  // namespace Zask
