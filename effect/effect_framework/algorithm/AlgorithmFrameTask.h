#pragma once
// One detection job of one source texture on the frame-task path: CPU copies
// of the texture at the pre-processing size (an RGBA image, a GRAY8 image for
// the SLAM-type wrappers, a mirrored copy made on demand), the wrappers run
// on them in ascending bit order, and copies of their results by key.  Built
// and run on the frame thread; lives until the system releases the frame's
// tasks.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "effect/base/CpuImageBuffer.h"
#include "effect/base/VqeRequirement.h"
#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace VRC {
class CBundle;
}

namespace VQE {

class AlgorithmSystem;
class EffectInterface;
class RenderUtils;

// The graph's "blit" image as the frame task copies it.
struct GraphBlitImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t pixelFormat = 0;  // 0 RGBA, 4 GRAY8
    int32_t bytesPerRow = 0;
    const uint8_t* pixels = nullptr;
};

class AlgorithmFrameTask : public LustrinEngine::RefBase {
public:
    using ImageRef = LustrinEngine::SharePtr<CpuImageBuffer>;

    explicit AlgorithmFrameTask(VRC::CBundle* bundle) : m_bundle(bundle) {}
    // A released task made ready for another frame's bundle.
    void rebind(VRC::CBundle* bundle) {
        reset();
        m_bundle = bundle;
        m_executed = false;
    }

    bool setParam(int32_t id, const VqeRequirement& requirement, uint32_t displayWidth, uint32_t displayHeight,
                  int32_t resultSlot);
    void setAlgorithmSystem(AlgorithmSystem* system) { m_system = system; }
    void allocateImageBuffer(int32_t width, int32_t height, int32_t rotation, float scaleX, float scaleY);
    void preProcessImageBuffer(uint32_t textureId);
    void setLustrinImageBufferData(const GraphBlitImage& image);
    void doExecute(EffectInterface* effect, VRC::CBundle* bundle);
    // The image, or (true) its left-right mirror, made on first demand.
    CpuImageBuffer* getImageBuffer(bool flipped);
    void setResult(const std::string& key, std::unique_ptr<algorithm_internal_result_st> result);
    bool hasExecuted() const { return m_executed; }
    const std::map<std::string, std::unique_ptr<algorithm_internal_result_st>>& getResults() const { return m_results; }
    void reset();

    void setPreprocessedImage(CpuImageBuffer* image) { m_preprocessed = image; }
    void setInputImage(CpuImageBuffer* image) { m_inputImage = image; }
    void setPipeline(bool pipeline) { m_pipeline = pipeline; }
    // The utilities the read-back of preProcessImageBuffer draws with (null:
    // the render manager's, on the frame thread).
    void setReadBackUtils(RenderUtils* utils) { m_readBackUtils = utils; }

    VRC::CBundle* bundle() const { return m_bundle; }
    int32_t id() const { return m_id; }
    int32_t resultSlot() const { return m_resultSlot; }
    const VqeRequirement& requirement() const { return m_requirement; }
    bool pipeline() const { return m_pipeline; }
    CpuImageBuffer* image() const { return m_image.get(); }
    CpuImageBuffer* grayImage() const { return m_gray.get(); }
    CpuImageBuffer* flippedImage() const { return m_flipped.get(); }

protected:
    ~AlgorithmFrameTask() override;

private:
    VRC::CBundle* m_bundle = nullptr;
    AlgorithmSystem* m_system = nullptr;
    std::map<std::string, std::unique_ptr<algorithm_internal_result_st>> m_results;
    bool m_executed = false;
    int32_t m_id = -1;
    int32_t m_resultSlot = -1;
    VqeRequirement m_requirement;
    ImageRef m_image;
    ImageRef m_gray;
    ImageRef m_preprocessed;
    bool m_pipeline = false;
    ImageRef m_flipped;
    CpuImageBuffer* m_inputImage = nullptr;
    uint32_t m_displayWidth = 0;
    uint32_t m_displayHeight = 0;
    RenderUtils* m_readBackUtils = nullptr;
};

}  // namespace VQE
