#pragma once
// What the vision-module nodes share: the model record of a load, the checks
// of the image and face inputs, record reuse between frames, and the matrix
// conversions of module poses.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "algorithm_graph/Base/AlgorithmUtil.h"
#include "algorithm_graph/Base/ZaskAlgorithmModel.h"
#include "foundation/Math/Matrix4x4f.h"
#include "foundation/Math/Vector2f.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

class FaceMidBuffer;
class ZaskImage;
struct ZaskAlgorithmNodeContext;

// The value of a string parameter when present and not empty, else `fallback`.
const std::string& stringParamOr(const std::unordered_map<std::string, std::string>& params, const std::string& key,
                                 const std::string& fallback);
int64_t intParamOr(const std::unordered_map<std::string, int64_t>& params, const std::string& key, int64_t fallback);
float floatParamOr(const std::unordered_map<std::string, float>& params, const std::string& key, float fallback);

// Merges the values of an ability word as the union of their bits; `out` is
// left as it is when there are none.
void mergeBitwiseOr(const std::vector<int64_t>& values, int64_t& out);

// A model record ready for the base's load: name, kind and the creation
// configuration, no data yet.
ZaskAlgorithmModel makeModelRecord(const std::string& name, int32_t kind = 0, int32_t config = 0);

// The assertion texts of one node's image check, in the order they are tested.
struct ImageInputTexts {
    const char* missing;  // no entry for the slot
    const char* null;     // the entry holds no image
    const char* noData;   // the image holds no pixels
    const char* noArgs = "imageArgs.image";
    const char* format = "imageArgs.pixel_fmt != kPixelFormat_Unknown";
};

// The image of an input slot: 1 with `image` set; 32 when the slot, the
// image or its pixels are missing, each with its assertion text.
uint32_t fetchImage(const ZaskAlgorithmNodeContext& context, uint32_t slot, const ImageInputTexts& texts,
                    const ZaskImage*& image);

// The module arguments of an image: 1 with `args` filled; 32 when they hold
// no pixels, 16 for a pixel format the vision library does not know, each
// failure with its assertion text.
uint32_t imageArgs(const ZaskImage& image, AlgorithmArgs& args, const char* noArgsText = "imageArgs.image",
                   const char* formatText = "imageArgs.pixel_fmt != kPixelFormat_Unknown");

// Reads the image of an input slot as module arguments.  1 with `args` and
// `image` filled; 32 when the slot, image or pixels are missing; 16 for a
// pixel format the vision library does not know.  Each failure logs its
// assertion text.
uint32_t fetchImageInput(const ZaskAlgorithmNodeContext& context, uint32_t slot, const ImageInputTexts& texts,
                         AlgorithmArgs& args, const ZaskImage** image = nullptr);

// True when the node holds its module; else false with the assertion text
// "m_handle".
bool requireModule(bool hasModule);

// The first checks of a run: NODE_STATUS_NO_MODULE with the assertion text
// "m_handle" when `hasModule` is false, NODE_STATUS_INPUT_MISSING with
// "container" when the context has no buffer container, else 1.
uint32_t checkModuleAndContainer(bool hasModule, const ZaskAlgorithmNodeContext& context);

// The face node's intermediate buffer of an input slot; 1, or 32 with the
// assertion text of what is missing.
uint32_t fetchFaceMidBuffer(const ZaskAlgorithmNodeContext& context, uint32_t slot, const char* missingText,
                            const char* nullText, FaceMidBuffer*& out);

// Brings a vector of records to `count` entries, keeping the records that
// exist and creating one only for an empty entry.
template <class Record>
void resizeRecords(std::vector<LustrinEngine::SharePtr<Record>>& records, size_t count) {
    records.resize(count);
    for (auto& record : records) {
        if (!record) record = LustrinEngine::SharePtr<Record>(new Record());
    }
}

// Module angles are in degrees; the records hold radians.
constexpr float kDegToRad = static_cast<float>(M_PI / 180.0);

// Module points in pixels (fields x and y) as points normalised to a
// width x height image; `out` is brought to `count` entries.
template <class Point>
void normalisePoints(std::vector<LustrinEngine::Vector2f>& out, const Point* points, int32_t count, int32_t width,
                     int32_t height) {
    out.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const NormalizedPoint p = AlgorithmUtil::toNormalizedPoint(points[i].x, points[i].y, width, height);
        out[size_t(i)] = LustrinEngine::Vector2f(p.x, p.y);
    }
}

// A module rectangle (left, top, right, bottom in pixels) normalised to a
// width x height image and written as x, y, width, height.
template <class Rect>
void normaliseRect(float out[4], const Rect& rect, int32_t width, int32_t height) {
    AlgorithmRect pixels;
    pixels.left = rect.left;
    pixels.top = rect.top;
    pixels.right = rect.right;
    pixels.bottom = rect.bottom;
    const NormalizedRect normalised = AlgorithmUtil::toNormalizedRect(pixels, width, height);
    out[0] = normalised.x;
    out[1] = normalised.y;
    out[2] = normalised.width;
    out[3] = normalised.height;
}

// A module pose given as 3 x 4 rows, as a column-major 4 x 4 with the row
// (0, 0, 0, 1) added.
LustrinEngine::Matrix4x4f poseRowsToMatrix(const float rows[12]);
// diag(1, -1, -1, 1) x matrix: the camera's y and z axes turned over.
LustrinEngine::Matrix4x4f flipYZ(const LustrinEngine::Matrix4x4f& matrix);
// A 2 x 3 affine (a0 a1 a2 / a3 a4 a5) as the 4 x 4 built from
// (a0, a1, 0, a2, a3, a4, 0, a5, 0, 0, 1, 0, 0, 0, 0, 1) read row by row and
// then transposed into column-major storage.
LustrinEngine::Matrix4x4f affineToMatrix(const float affine[6]);
// A row-major 4 x 4 whose second row is negated, stored column-major.
LustrinEngine::Matrix4x4f rowsToMatrixSecondRowNegated(const float rows[16]);

}  // namespace Zask
