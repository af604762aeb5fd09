#pragma once
// Result of the avatar-drive node (result type 21): expression and pose
// coefficients for the one face the module drives.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Algorithm/Common/FaceResultTypes.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Math/Vector2f.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

class AvatarDriveInfo : public LustrinEngine::RefBase {
public:
    float alpha[75] = {};
    float beta[52] = {};
    std::vector<LustrinEngine::Vector2f> landmarks;  // 240, in source-image pixels
    float rot[3] = {};
    float mvp[16] = {};
    float mv[16] = {};
    float affine_mat[9] = {};
    int32_t succ = -1;
    int32_t ID = 0;
    int32_t action = 0;
    int32_t width = 0;
    int32_t height = 0;
};

class AvatarDriveBuffer : public ZaskBuffer {
public:
    AvatarDriveBuffer() : ZaskBuffer(RESULT_AVATAR_DRIVE) {}
    std::vector<LustrinEngine::SharePtr<AvatarDriveInfo>> infos;

protected:
    ~AvatarDriveBuffer() override = default;
};

}  // namespace Zask
