#pragma once
// Result of the Kaveno portrait node (result type 44): per generated portrait
// the RGBA image with the matrix that places it in the frame.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Math/Matrix4x4f.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_KAVENO = static_cast<AlgorithmResultType>(44);

class KavenoInfo : public LustrinEngine::RefBase {
public:
    int32_t width = 0;  // generated image
    int32_t height = 0;
    int32_t image_height = 0;  // frame
    int32_t image_width = 0;
    LustrinEngine::Matrix4x4f affine;
    std::vector<uint8_t> image;  // width x height x 4 bytes
};

class KavenoBuffer : public ZaskBuffer {
public:
    KavenoBuffer() : ZaskBuffer(RESULT_KAVENO) {}
    std::vector<LustrinEngine::SharePtr<KavenoInfo>> infos;

protected:
    ~KavenoBuffer() override = default;
};

}  // namespace Zask
