#pragma once
// One frame's detection data as the pipeline processor carries it from the
// algorithm pass (frame thread) through the detection stage (stage thread)
// back to rendering.  Plain parts are copied; shared parts are referenced,
// so a copy keeps the CPU image, pre-processor and fence alive.

#include <cstdint>
#include <memory>
#include <vector>

#include "effect/base/CpuImageBuffer.h"
#include "effect/base/EffectManager.h"
#include "effect/base/PreProcessor.h"
#include "effect/base/VqeRequirement.h"
#include "foundation/Thread/SharePtr.h"
#include "render_core/core/CBundle.h"

namespace VRC {
class Fence;
}

namespace VQE {

// CPU copies of the frame's auxiliary video sources ("video_scaled_src_<i>").
using VideoSourceCopies = std::vector<LustrinEngine::SharePtr<CpuImageBuffer>>;

struct ProcessInfo {
    static constexpr uint32_t kMaxTextures = 2;

    vqe_src_texture_st textures[kMaxTextures];
    std::shared_ptr<void> owner;  // keeps caller-side data of the frame alive (none by default)
    LustrinEngine::SharePtr<CpuImageBuffer> cpuBuffer;
    std::shared_ptr<PreProcessor> preProcessor;
    // The image the frame's pre-processing made for the detectors that read
    // a pre-processed picture (none when the frame has none).
    LustrinEngine::SharePtr<CpuImageBuffer> preprocessedImage;
    std::shared_ptr<VRC::Fence> fence;
    uint32_t textureCount = 0;
    int32_t replaceTextureId = 0;
    uint32_t detectWidth = 0;
    uint32_t detectHeight = 0;
    uint32_t orientation = 0;
    uint32_t frameOrientation = 0;
    VqeRequirement requirement;
    double timestamp = 0.0;
    bool forceDetect = false;
    bool forceDraw = false;
    bool reset = false;
    void* resourceDir = nullptr;
    // The frame bundle's "video_scaled_src_<i>" handles point into these.
    std::shared_ptr<const VideoSourceCopies> videoSources;
    VRC::CBundle bundle;
    uint64_t frameWord = 0;
    uint32_t taskValue = 0;
    // Source size over detection size, handed to the tasks.
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    // Set by the stage when it could not run detection on the frame: the frame
    // is delivered all the same and renders without results.
    bool noDetection = false;
};

}  // namespace VQE
