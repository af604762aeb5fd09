#include "effect/effect_framework/res/ImageAsset.h"

#include "render_core/util/image/Image.h"

namespace VQE {

ImageAsset::ImageAsset(const std::string& name, const std::string& path)
    : AssetBase(name), m_path(path) {
    m_type = TYPE_IMAGE;
}

ImageAsset::~ImageAsset() = default;

bool ImageAsset::isValid() { return m_image && m_image->isValid(); }

bool ImageAsset::loadContent() {
    m_image.reset();
    std::string file;
    if (resolvePath(m_path, file)) m_image = VRC::Image::loadFile(file, m_premultiply ? 1 : 0);
    if (!m_image) {
        m_size = -1;
        return false;
    }
    m_size = m_image->getDataSize();
    return m_image->isValid();
}

void ImageAsset::unloadContent() { m_image.reset(); }

}  // namespace VQE
