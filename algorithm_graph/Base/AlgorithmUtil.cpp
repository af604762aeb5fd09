#include "algorithm_graph/Base/AlgorithmUtil.h"

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/Math/Matrix4x4f.h"

namespace Zask {

int32_t AlgorithmUtil::toVisionPixelFormat(int32_t format) {
    switch (format) {
        case 0:
        case 1:
        case 2:
        case 3:
            return format;
        case 4:
            return 5;
        default:
            return 255;
    }
}

AlgorithmArgs AlgorithmUtil::toAlgorithmArgs(const ZaskImage* image) {
    AlgorithmArgs args;
    if (!image) {
        ZASK_ASSERT_LINE("image");
        return args;
    }
    args.image = image->getData();
    args.pixel_fmt = toVisionPixelFormat(image->getPixelFormat());
    args.image_width = static_cast<int32_t>(image->getWidth());
    args.image_height = static_cast<int32_t>(image->getHeight());
    args.image_stride = static_cast<int32_t>(image->getBytesPerRow());
    args.orient = image->getRotateMode();
    args.xScale = image->getXScale();
    args.yScale = image->getYScale();
    return args;
}

NormalizedRect AlgorithmUtil::toNormalizedRect(const AlgorithmRect& rect, int32_t width, int32_t height) {
    NormalizedRect result;
    if (width == 0 || height == 0) return result;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    result.x = static_cast<float>(rect.left) / w;
    result.y = (h - static_cast<float>(rect.bottom)) / h;
    result.width = static_cast<float>(rect.right - rect.left) / w;
    result.height = static_cast<float>(rect.bottom - rect.top) / h;
    return result;
}

NormalizedPoint AlgorithmUtil::toNormalizedPoint(float x, float y, int32_t width, int32_t height) {
    NormalizedPoint result;
    if (width == 0 || height == 0) return result;
    const float h = static_cast<float>(height);
    result.x = x / static_cast<float>(width);
    result.y = (h - y) / h;
    return result;
}

void AlgorithmUtil::getMatrix(LustrinEngine::Matrix4x4f& matrix, const float* values) {
    if (!values) return;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) matrix[4 * c + r] = values[4 * r + c];
    }
}

}  // namespace Zask
