#pragma once
// An image file of a package, decoded into CPU memory (type 1).  The
// resource loader later uploads it as a 2D texture on the frame thread.

#include <memory>
#include <string>

#include "effect/effect_framework/res/AssetBase.h"

namespace VRC {
class Image;
}

namespace VQE {

class ImageAsset : public AssetBase {
public:
    ImageAsset(const std::string& name, const std::string& path);
    ~ImageAsset() override;

    bool isValid() override;
    // Decodes the file (premultiplied unless switched off); the size becomes
    // the decoded byte count, -1 without an image.
    bool loadContent() override;
    void unloadContent() override;

    const std::string& getPath() const { return m_path; }
    VRC::Image* getImage() const { return m_image.get(); }
    bool getMipmap() const { return m_mipmap; }
    void setMipmap(bool mipmap) { m_mipmap = mipmap; }
    bool getPremultiply() const { return m_premultiply; }
    void setPremultiply(bool premultiply) { m_premultiply = premultiply; }

private:
    std::string m_path;
    std::unique_ptr<VRC::Image> m_image;
    bool m_mipmap = false;
    bool m_premultiply = true;
};

}  // namespace VQE
