#pragma once
// The texture blitter reads the frame texture into a CPU image at the size,
// orientation and filter its node's PixelReadParams ask for.  An input that
// already carries pixels is wrapped like the image producer does.

#include <cstdint>

#include "algorithm_graph/Base/ZaskStructParam.h"
#include "algorithm_graph/Source/ZaskAlgorithmImageProducer.h"

namespace Zask {

class ZaskAlgorithmTextureBlitter : public ZaskAlgorithmImageProducer {
public:
    struct PixelReadParams : TemplatedStructParam<PixelReadParams> {
        // True: read through readTextureSync; false: readTexture, then wait.
        bool syncRead = true;
        // Source rectangle in texels, handed to the read unchanged.
        int32_t regionX = 0;
        int32_t regionY = 0;
        int32_t regionWidth = 0;
        int32_t regionHeight = 0;
        uint32_t dstWidth = 0;
        uint32_t dstHeight = 0;
        uint32_t flipMode = 0;   // LEFlipMode
        uint32_t rotation = 0;   // LERotateMode, quarter turns
        uint32_t readOption = 1; // LEFilterMode
        // 0: the destination size is a minimum; 1: it is exact (graph merging only).
        uint32_t sizeMode = 0;
    };

    // The destination size mirrored as integer parameters.
    static constexpr const char* kDstWidthKey = "texture_blit_dst_width";
    static constexpr const char* kDstHeightKey = "texture_blit_dst_height";

    explicit ZaskAlgorithmTextureBlitter(ZaskApplication* application = nullptr);

    uint32_t doFixParams(const ZaskAlgorithmParamOverrides* overrides) override;
    // Reads the texture back through the blitter (the GPU path).
    uint32_t processTexture(ZaskAlgorithmNodeContext& context, const ZaskInputBuffer& input);

protected:
    uint32_t _doInit() override { return ZASK_STATUS_SUCCESS; }
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;
    void onStructParamChange(const std::shared_ptr<BaseStructParam>& param) override;
};

}  // namespace Zask
