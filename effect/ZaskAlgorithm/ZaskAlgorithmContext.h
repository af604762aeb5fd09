#pragma once
// The per-frame records the algorithm manager hands to every adapter: the
// request (what the frame asks of the graph), the inputs (texture or pixel
// buffer, bundle, pipeline), and the two contexts of the requirement update
// and of the legacy conversion.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "algorithm_graph/Base/Graph.h"
#include "effect/base/VqeAlgorithmArrayExtParam.h"
#include "effect/base/VqeRequirement.h"
#include "foundation/Thread/SharePtr.h"

namespace VRC {
class CBundle;
}
namespace Zask {
class AlgorithmMidResult;
}  // namespace Zask
namespace LustrinEngine {
class LEAlgorithmResult;
}
struct algorithm_internal_result_st;

namespace VQE {

class EffectManager;
struct vqe_src_texture_st;

struct ZaskProcessInfo {
    VqeRequirement requirement;
    // The part of the requirement the graph serves.
    VqeRequirement zaskRequirement;
    VqeAlgorithmArrayExtParam extParam;
    bool isZaskAlgorithmToExecute = false;
    bool pictureEditAppMode = false;
    std::vector<LustrinEngine::SharePtr<Zask::Graph>> removedGraphs;
    std::vector<LustrinEngine::SharePtr<Zask::Graph>> currentGraphs;
};

struct ZaskRuntimeInfo {
    vqe_src_texture_st* srcTexture = nullptr;
    VRC::CBundle* bundle = nullptr;
    uint32_t bufferWidth = 0;
    uint32_t bufferHeight = 0;
    int32_t pipelineIndex = 0;
    // 0 for the first pass of a frame, 1 for the second.
    int32_t executeIndex = 0;
    // Handed unchanged to every node.
    int32_t extraValue = 0;
    double timestamp = 0.0;
    int32_t pixelFormat = 0;
    // The image's own orientation (vqe_rotate_type) on the CPU path; the
    // graph turns the input by `rotation`.
    int32_t orientation = 0;
    int32_t rotation = 0;
    int32_t flipMode = 0;
    int32_t bytesPerRow = 0;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    // Nonzero: the input is the pixel buffer, not the texture.
    int32_t bufferMode = 0;
    // True: the scene engine's results of the pipeline are kept before new ones are stored.
    bool keepResults = false;
    std::string name;
    int64_t value = 0;

    // In buffer mode the scaled buffer size (nearest, halves away from zero),
    // else the texture's size, else 0.
    int32_t getWidth() const;
    int32_t getHeight() const;
};

struct RequirementUpdateContext {
    const ZaskProcessInfo& processInfo;
    const ZaskRuntimeInfo& runtimeInfo;
    EffectManager* effectManager = nullptr;
    bool fastMode = false;
    // The image-mode flag, or the face-part-beauty pass counter.
    uint32_t sequence = 0;
    // Nodes of unrequested adapters go even when the adapter keeps them.
    bool forceRemove = false;
};

struct ConversionContext {
    const ZaskProcessInfo& processInfo;
    const ZaskRuntimeInfo& runtimeInfo;
    Zask::Graph* graph = nullptr;
    algorithm_internal_result_st* target = nullptr;
    const Zask::AlgorithmMidResult* midResult = nullptr;
    const LustrinEngine::LEAlgorithmResult* leResult = nullptr;
    EffectManager* effectManager = nullptr;
};

}  // namespace VQE
