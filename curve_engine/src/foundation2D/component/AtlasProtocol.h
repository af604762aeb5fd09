#pragma once
// Reads an atlas description ("frames" with per-frame rectangles, rotation
// and trimming, and the "meta" image size) into texture frames in UV space.

#include <memory>
#include <string>
#include <vector>

#include "render_core/core/Referenced.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Texture.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec4.h"

struct cJSON;

namespace CurveEngine {

struct curve_atlas_frame_st {
    std::string filename;
    VRC::Vec4 frame;             // x, y, w, h in the atlas, pixels, unrotated size
    VRC::Vec4 spriteSourceSize;  // placement and size of the trimmed picture
    VRC::Vec2 sourceSize;        // untrimmed size
    bool rotated = false;
    bool trimmed = false;

    curve_atlas_frame_st() { clear(); }
    void clear();
};

class AtlasProtocol : public VRC::Referenced {
public:
    // False when the file cannot be read or is not JSON.
    bool setDataFilePath(const std::string& path);
    void setJsonData(const cJSON* json);
    // The untrimmed size of frame `index`, or (0, 0).
    VRC::Vec2 getFrameSize(int index) const;
    std::vector<VRC::Texture::Frame> getUVFrames() const { return m_uvFrames; }
    const std::vector<std::shared_ptr<curve_atlas_frame_st>>& getFrames() const { return m_frames; }
    const VRC::Vec2& getAtlasSize() const { return m_atlasSize; }
    bool setAtlasTexture(VRC::Texture* texture);
    // Null unless the texture has exactly the "meta" size.
    VRC::Texture* getAtlasTexture() const;

private:
    std::vector<std::shared_ptr<curve_atlas_frame_st>> m_frames;
    VRC::Vec2 m_atlasSize;
    std::vector<VRC::Texture::Frame> m_uvFrames;
    VRC::SharePtr<VRC::Texture> m_atlasTexture;
};

}  // namespace CurveEngine
