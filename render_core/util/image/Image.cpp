#include "render_core/util/image/Image.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "foundation/Files/PackagePath.h"
#include "foundation/Files/PackageText.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/file/FileResource.h"
#include "render_core/util/file/FileUtil.h"

namespace VRC {

Image::~Image() { releaseData(); }

void Image::setData(unsigned char* data, int size, ReleaseFunc release) {
    releaseData();
    m_data = data;
    m_dataSize = size;
    m_release = release;
}

void Image::releaseData() {
    if (m_data && m_release) m_release(m_data);
    m_data = nullptr;
    m_release = nullptr;
}

void Image::reset() {
    m_width = 0;
    m_height = 0;
    releaseData();
    m_dataSize = 0;
    m_bytePerPixel = 4;
    m_pixelFormat = PF_UNKNOWN;
    m_name.clear();
    m_path.clear();
}

bool Image::isPng(const unsigned char* data, int size) {
    static const unsigned char kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    return data && size > 8 && std::memcmp(data, kSignature, 8) == 0;
}

bool Image::isJpg(const unsigned char* data, int size) {
    return data && size > 4 && data[0] == 0xFF && data[1] == 0xD8;
}

bool Image::isPKM(const unsigned char* data, int size) {
    return data && size > 6 && std::memcmp(data, "PKM 20", 6) == 0;
}

std::unique_ptr<Image> Image::loadFile(const std::string& path, int premultAlpha) {
    const std::string sibling = (path.size() >= 3 ? path.substr(0, path.size() - 3) : path) + "pkm";
    int size = 0;
    std::unique_ptr<unsigned char[]> data;
    if (FileUtil::isExisted(sibling)) {
        // The sibling is found by name only: it must be a file of the image's own
        // folder, not a symbolic link to somewhere else.  A refused sibling is
        // treated as an absent one.
        const size_t slash = path.find_last_of('/');
        const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
        if (VQEBasic::PackagePath::staysInside(folder, sibling)) {
            data.reset(FileUtil::readFileData(sibling.c_str(), size, false));
        } else {
            VQE_LOGE("Image::loadFile: refused %s, it leads out of the image's folder.", sibling.c_str());
        }
    }
    if (!data || size < 1) {
        data.reset(FileUtil::readFileData(path.c_str(), size, false));
        if (!data || size < 1) {
            VQE_LOGE("Image::loadFile error: file data %s is empty.", path.c_str());
            return nullptr;
        }
    }
    return loadFromBuffer(data.get(), size, path, premultAlpha);
}

std::unique_ptr<Image> Image::loadPackageFile(const std::string& root, const std::string& path,
                                              int premultAlpha) {
    const std::string sibling = (path.size() >= 3 ? path.substr(0, path.size() - 3) : path) + "pkm";
    std::string bytes;
    if (!(FileUtil::isExisted(sibling) && VQEBasic::readPackageText(root, sibling, bytes) && !bytes.empty()) &&
        (!VQEBasic::readPackageText(root, path, bytes) || bytes.empty())) {
        VQE_LOGE("Image::loadPackageFile: %s not read", path.c_str());
        return nullptr;
    }
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) return nullptr;
    return loadFromBuffer(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()), path,
                          premultAlpha);
}

std::unique_ptr<Image> Image::loadFromBuffer(const unsigned char* data, int size, const std::string& path,
                                             int premultAlpha) {
    if (!data || size < 1) return nullptr;
    std::unique_ptr<Image> image;
    if (isPng(data, size) || isJpg(data, size)) {
        auto common = std::make_unique<CommonImage>();
        common->setPremultAlpha(premultAlpha);
        image = std::move(common);
    } else if (isPKM(data, size)) {
        image = std::make_unique<CompressedImage>();
    } else {
        VQE_LOGE("Image::loadFile %s error: unkown encode type.", path.c_str());
        return nullptr;
    }
    image->initWithFileData(data, size);
    if (image->isValid()) {
        image->m_name = path;
        image->m_path = path;
    }
    return image;
}

std::unique_ptr<Image> Image::loadResource(const BaseResource* resource) {
    if (!resource) return nullptr;
    return loadFile(resource->getPath(), 1);
}

}  // namespace VRC
