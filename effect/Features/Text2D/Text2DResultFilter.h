#pragma once
// What both 2D text filters share: they publish text bitmaps as texture
// results of the effect's render cache under a script's key, alias and remove
// keys, draw nothing and hand the frame on unchanged.
//
// Each result is an RCResultTexture whose region and sizes are the bitmap's
// size over the input frame's, with the generation record in its matrix
// (m[4 * row + column]).  The filter keeps every result it published or
// aliased and removes their keys from the render cache when it dies.  Frame
// thread only; no locks.

#include <string>
#include <unordered_map>

#include "effect/base/RCResultBase.h"
#include "effect/effect_framework/protocol/VQEFilter.h"
#include "render_core/core/RenderEnums.h"
#include "render_core/core/SharePtr.h"

namespace VRC {
class TextureManager;
}

namespace VQE {

class RenderCache;

class Text2DResultFilter : public VQEFilter {
public:
    ~Text2DResultFilter() override;

    // Draws nothing.
    bool draw(VRC::CBundle&) override { return false; }
    void processNewFrame(VRC::CBundle& bundle, int32_t index) override;
    // Hands the input texture unchanged to every target at its input index,
    // then runs each target's frame.
    void notifyAllTarget(VRC::CBundle& bundle) override;
    int32_t checkResExistOrLoaded() override { return RES_STATUS_READY; }

    const std::unordered_map<std::string, VRC::SharePtr<RCResultBase>>& results() const { return m_results; }

protected:
    // The render cache of the effect behind the filter, or null.
    RenderCache* renderCache() const;

    // Publishes `bitmap` (width x height, rows packed, in `uploadFormat`:
    // PF_A8 or PF_RGBA8) under `key`: an existing texture result keeps its
    // object and gets the new pixels, ratios and record; otherwise a new one
    // is made.  False, with the cache unchanged, when no texture can be made.
    bool publishBitmap(RenderCache& cache, const std::string& key, const unsigned char* bitmap, int width, int height,
                       VRC::PixelFormat uploadFormat, int inputWidth, int inputHeight, const float record[16]);
    // The cache's result for newKey becomes the one under key (both keys name it).
    void moveResult(RenderCache& cache, const std::string& key, const std::string& newKey);

    std::unordered_map<std::string, VRC::SharePtr<RCResultBase>> m_results;

private:
    VRC::TextureManager* textureManager() const;
};

}  // namespace VQE
