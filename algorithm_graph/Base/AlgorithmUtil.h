#pragma once
// Conversions between graph buffers and the records vision modules take.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace LustrinEngine {
class Matrix4x4f;
}

namespace Zask {

class ZaskBaseImage;
class ZaskImage;

// The six common image arguments of a vision module call, then the scales.
struct AlgorithmArgs {
    const void* image = nullptr;
    int32_t pixel_fmt = 0;
    int32_t image_width = 0;
    int32_t image_height = 0;
    int32_t image_stride = 0;
    int32_t orient = 0;
    float xScale = 0.0f;
    float yScale = 0.0f;
};

struct AlgorithmRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct NormalizedRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

struct NormalizedPoint {
    float x = 0.0f;
    float y = 0.0f;
};

class AlgorithmUtil {
public:
    // Vision-library code of an engine pixel format (255: none).
    static int32_t toVisionPixelFormat(int32_t format);
    static AlgorithmArgs toAlgorithmArgs(const ZaskImage* image);
    // y flipped so that 0 is the bottom edge; a zero size gives zeros.
    static NormalizedRect toNormalizedRect(const AlgorithmRect& rect, int32_t width, int32_t height);
    static NormalizedPoint toNormalizedPoint(float x, float y, int32_t width, int32_t height);
    // Any point record whose first two fields are the float x and y.
    template <class Point>
    static NormalizedPoint toNormalizedPoint(const Point& point, int32_t width, int32_t height) {
        return toNormalizedPoint(static_cast<float>(point.x), static_cast<float>(point.y), width, height);
    }
    template <class KeyPoint>
    static NormalizedPoint toNormalizedZVKeyPoint(const KeyPoint& point, int32_t width, int32_t height) {
        return toNormalizedPoint(point, width, height);
    }
    template <class Point>
    static std::vector<NormalizedPoint> toNormalizedPoints(const Point* points, int32_t count, int32_t width,
                                                           int32_t height) {
        std::vector<NormalizedPoint> result;
        if (!points || count <= 0) return result;
        result.reserve(size_t(count));
        for (int32_t i = 0; i < count; ++i) result.push_back(toNormalizedPoint(points[i], width, height));
        return result;
    }
    // `values` holds 16 floats row by row.
    static void getMatrix(LustrinEngine::Matrix4x4f& matrix, const float* values);
};

}  // namespace Zask
