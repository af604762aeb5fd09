#pragma once
// Reads a texture back to the CPU and posts its pixels through the current
// effect manager's network manager (which sends nothing; see NetworkManager).

#include <map>
#include <string>

#include "render_core/core/Viewport.h"

namespace VRC {
class Texture;
}

namespace VQE {

class EffectManager;

class UploadHelper {
public:
    // The effect manager of the calling thread's current context, or null.
    static EffectManager* getEffectManager();
    // The post's result, or 0 when there is nothing to read or post with
    // (then the headers stay untouched).  The body is height x bytes-per-row
    // of the read-back; "Content-Type" becomes "application/octet-stream".
    static int uploadImageByTexture(const std::string& url, std::map<std::string, std::string>& headers, bool unused,
                                    VRC::Texture* texture, int32_t pixelFormat, float scale,
                                    const VRC::Viewport& viewport);
};

}  // namespace VQE
