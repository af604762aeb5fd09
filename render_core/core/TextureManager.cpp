#include "render_core/core/TextureManager.h"

#include <GLES3/gl3.h>

#include <memory>

#include "foundation/log/VQELog.h"
#include "platform/gl/GLErrorStash.h"
#include "render_core/core/RenderDevice.h"
#include "render_core/util/image/Image.h"

namespace VRC {

bool TextureManager::s_enable_create_texture_fail_fallback = false;

TextureManager::TextureManager() { m_textures.max_load_factor(1.0f); }

TextureManager::~TextureManager() { clear(); }

Texture* TextureManager::getTexture(const std::string& name) const {
    auto it = m_textures.find(name);
    return it == m_textures.end() ? nullptr : it->second.get();
}

void TextureManager::removeTexture(const std::string& name) { m_textures.erase(name); }

void TextureManager::clear() {
    m_textures.clear();
    m_texturePool.clear();
}

void TextureManager::addTexture(const SharePtr<Texture>& texture) {
    if (!texture) return;
    const std::string& name = texture->getName();
    if (m_textures.count(name)) {
        VQE_LOG(3, "TextureManager::addTexture: name = %s already exist", name.c_str());
        return;
    }
    m_textures.emplace(name, texture);
}

Texture* TextureManager::findRegisteredTexture(unsigned glId) const {
    if (glId == 0) return nullptr;
    for (const auto& entry : m_textures)
        if (entry.second && entry.second->getTextureId() == glId) return entry.second.get();
    return nullptr;
}

Texture* TextureManager::createTexture(const std::string& name, TextureType type, unsigned width,
                                       unsigned height, unsigned depth, PixelFormat format,
                                       const void* data, bool mipmap, bool) {
    if (width == 0 || height == 0) return nullptr;
    Texture* texture = doCreate(name, type, format);
    if (!texture) return nullptr;
    if (!texture->initWithData(data, format, width, height, mipmap, depth)) {
        VQE_LOG(3, "TextureManager::createTexture: name = %s, fail!", name.c_str());
        delete texture;
        return nullptr;
    }
    texture->setDepth(depth);
    return texture;
}

Texture* TextureManager::createTextureWithAB(const std::string& name, TextureType type,
                                             unsigned width, unsigned height, unsigned depth,
                                             PixelFormat format, const void* data, bool mipmap,
                                             bool) {
    if (width == 0 || height == 0) return nullptr;
    Texture* texture = doCreate(name, type, format);
    if (!texture) return nullptr;
    if (!texture->initWithData(data, format, width, height, mipmap, depth)) {
        VQE_LOG(3, "TextureManager::createTexture: name = %s, fail!", name.c_str());
        if (s_enable_create_texture_fail_fallback) return texture;
        delete texture;
        return nullptr;
    }
    texture->setDepth(depth);
    return texture;
}

Texture* TextureManager::createTexture(const std::string& name, unsigned glId, TextureType type,
                                       unsigned width, unsigned height, PixelFormat format) {
    if (width == 0 || height == 0) return nullptr;
    Texture* texture = doCreate(name, type, format);
    if (!texture) return nullptr;
    texture->setTextureId(glId);
    texture->setPixelFormat(format);
    texture->setWidth(width);
    texture->setHeight(height);
    return texture;
}

Texture* TextureManager::getOrCreate(const std::string& name, TextureType type, unsigned width,
                                     unsigned height, unsigned depth, PixelFormat format,
                                     bool mipmap) {
    if (Texture* existing = getTexture(name)) {
        if (existing->getWidth() != width || existing->getHeight() != height) {
            existing->initWithData(nullptr, format, width, height, false, 0);
        }
        return existing;
    }
    Texture* texture =
        createTexture(name, type, width, height, depth, format, nullptr, false, mipmap);
    if (texture) addTexture(SharePtr<Texture>(texture));
    return texture;
}

Texture* TextureManager::getOrCreate(const std::string& name, unsigned glId, TextureType type,
                                     unsigned width, unsigned height, PixelFormat format) {
    if (Texture* existing = getTexture(name)) {
        existing->getTextureId();
        if (width != 0) existing->setWidth(width);
        if (height != 0) existing->setHeight(height);
        existing->setTextureId(glId);
        return existing;
    }
    // The wrapper keeps the format it is given (host frames are not always RGBA8).
    Texture* texture = createTexture(name, glId, type, width, height, format);
    if (texture) addTexture(SharePtr<Texture>(texture));
    return texture;
}

bool TextureManager::copyTexture(Texture* dst, Texture* src) {
    if (!dst || !src) return false;
    dst->setTextureId(src->getTextureId());
    dst->setPixelFormat(src->getPixelFormat());
    dst->setWidth(src->getWidth());
    dst->setHeight(src->getHeight());
    return true;
}

bool TextureManager::convertTexture(Texture* src, ColorSpace, Texture* dst, ColorSpace) {
    if (!src || !dst) return false;
    const unsigned width = src->getWidth();
    const unsigned height = src->getHeight();
    if (width == 0 || height == 0 || dst->getWidth() != width || dst->getHeight() != height) {
        VQE_LOG(6, "TextureManager::convertTexture: size %ux%u into %ux%u refused", width, height, dst->getWidth(),
                dst->getHeight());
        return false;
    }
    const unsigned srcId = src->getTextureId();
    const unsigned dstId = dst->getTextureId();
    if (srcId == 0 || dstId == 0) return false;
    if (srcId == dstId) return true;
    // The host's pending errors are set aside so that only the copy's own
    // error fails it, and raised again afterwards.
    platform::GLErrorsSetAside hostErrors(RenderDevice::getVersion() == 300);
    GLint savedRead = 0;
    GLint savedTexture = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &savedRead);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &savedTexture);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, srcId, 0);
    bool ok = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok) {
        glBindTexture(GL_TEXTURE_2D, dstId);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
        ok = glGetError() == GL_NO_ERROR;
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(savedTexture));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(savedRead));
    glDeleteFramebuffers(1, &fbo);
    if (!ok) VQE_LOG(6, "TextureManager::convertTexture: copy of texture %u into %u failed", srcId, dstId);
    return ok;
}

Texture* TextureManager::createTexture2DByFile(const std::string& path, int colorSpace) {
    std::unique_ptr<Image> image = Image::loadFile(path, 1);
    return createTexture2DByImage(image.get(), false, colorSpace);
}

Texture* TextureManager::createTexture2DByPackageFile(const std::string& root, const std::string& path,
                                                      int colorSpace) {
    std::unique_ptr<Image> image = Image::loadPackageFile(root, path, 1);
    return createTexture2DByImage(image.get(), false, colorSpace);
}

Texture* TextureManager::createTexture2DByImage(Image* image, bool mipmap, int) {
    if (!image || !image->isValid()) return nullptr;
    // Images of any colour space are returned as loaded: no conversion between
    // colour spaces is defined, and a blank stand-in would lose the picture.
    Texture* texture = doCreate(image->getPath(), TT_2D, image->getPixelFormat());
    if (!texture || !texture->initWithImage(image, image->getPixelFormat(), mipmap)) {
        VQE_LOG(3, "TextureManager::createTexture2DByImage: name = %s, fail!",
                image->getPath().c_str());
        delete texture;
        return nullptr;
    }
    return texture;
}

Texture* TextureManager::createTexture2DByFileWithTag(const std::string& path,
                                                      const std::string& tag) {
    if (Texture* existing = getTexture(tag)) return existing;
    Texture* texture = createTexture2DByFile(path, 0);
    if (texture) {
        texture->setName(tag);
        addTexture(SharePtr<Texture>(texture));
    }
    return texture;
}

Texture* TextureManager::createTexture2DByImageWithTag(Image* image, bool mipmap,
                                                       const std::string& tag) {
    if (Texture* existing = getTexture(tag)) return existing;
    Texture* texture = createTexture2DByImage(image, mipmap, 0);
    if (texture) {
        texture->setName(tag);
        addTexture(SharePtr<Texture>(texture));
    }
    return texture;
}

Texture* TextureManager::createTexture2DByBuffer(const unsigned char* data, int size) {
    if (!data || size <= 0) return nullptr;
    std::unique_ptr<Image> image = Image::loadFromBuffer(data, size, "", 1);
    return createTexture2DByImage(image.get(), false, 0);
}

Texture* TextureManager::createTexture3DByImage(Image* image, int width, int height, int depth,
                                                bool mipmap) {
    if (!image || !image->isValid() || width <= 0 || height <= 0 || depth <= 0) return nullptr;
    const int64_t needed = static_cast<int64_t>(width) * height * depth * image->getBytePerPixel();
    if (Texture::isFormatCompressed(image->getPixelFormat()) ||
        needed > static_cast<int64_t>(image->getDataSize())) {
        // Uploading would read past the image's pixels.
        VQE_LOG(6, "TextureManager::createTexture3DByImage: name = %s, fail!",
                image->getPath().c_str());
        return nullptr;
    }
    Texture* texture = doCreate(image->getPath(), TT_3D, image->getPixelFormat());
    if (!texture || !texture->initWithData(image->getData(), image->getPixelFormat(), width,
                                           height, mipmap, depth)) {
        VQE_LOG(6, "TextureManager::createTexture3DByImage: name = %s, fail!",
                image->getPath().c_str());
        delete texture;
        return nullptr;
    }
    return texture;
}

Texture* TextureManager::createTexture3DByFile(const std::string& path, int width, int height,
                                               int depth) {
    std::unique_ptr<Image> image = Image::loadFile(path, 1);
    return createTexture3DByImage(image.get(), width, height, depth, false);
}

Texture* TextureManager::createTextureCubeByImages(const std::vector<Image*>& images) {
    if (images.size() != 6) return nullptr;
    for (Image* image : images) {
        if (!image || !image->isValid()) return nullptr;
    }
    Image* first = images[0];
    for (Image* image : images) {
        // Every face must hold a full size x size image of the first face's format.
        if (image->getWidth() != first->getWidth() || image->getHeight() != first->getWidth() ||
            image->getPixelFormat() != first->getPixelFormat()) {
            VQE_LOG(6, "TextureManager::createTextureCubeByImages: faces differ in size or format");
            return nullptr;
        }
    }
    Texture* texture = doCreate(first->getPath(), TT_CUBE, first->getPixelFormat());
    if (!texture) return nullptr;
    std::vector<void*> faces;
    for (Image* image : images) faces.push_back(image->getData());
    texture->initWithDataList(faces, 6, first->getPixelFormat(),
                              static_cast<unsigned>(first->getWidth()));
    return texture;
}

Texture* TextureManager::createTextureCubeByImages(const std::vector<SharePtr<Image>>& images) {
    std::vector<Image*> raw;
    for (const auto& image : images) raw.push_back(image.get());
    return createTextureCubeByImages(raw);
}

Texture* TextureManager::createTextureCubeByFile(const std::vector<std::string>& paths) {
    std::vector<std::unique_ptr<Image>> images;
    for (const std::string& path : paths) {
        std::unique_ptr<Image> image = Image::loadFile(path, 1);
        if (!image || !image->isValid()) return nullptr;
        images.push_back(std::move(image));
    }
    std::vector<Image*> raw;
    for (auto& image : images) raw.push_back(image.get());
    return createTextureCubeByImages(raw);
}

Texture* TextureManager::createTextureCubeByBuffers(const std::vector<void*>& buffers,
                                                    const std::string& name, PixelFormat format,
                                                    unsigned size) {
    if (buffers.size() != 6 || size == 0) return nullptr;
    Texture* texture = doCreate(name, TT_CUBE, format);
    if (!texture) return nullptr;
    texture->initWithDataList(buffers, 6, format, size);
    return texture;
}

Texture* TextureManager::createHDRTexture2DBySDRTexture(Texture* sdr, const std::string&,
                                                        TextureType, int) {
    if (!sdr) {
        VQE_LOG(6, "sdr texture is nullptr!");
        return nullptr;
    }
    Texture* texture = createTexture(sdr->getSourcePath(), TT_2D, sdr->getWidth(),
                                     sdr->getHeight(), 0, PF_RGBA8, nullptr, false, true);
    if (!texture) {
        VQE_LOG(6, "create HDRTexture2D by SDRTexture failed!");
        return sdr;
    }
    return texture;
}

bool TextureManager::matches(Texture* t, TextureType type, unsigned width, unsigned height,
                             unsigned depth, PixelFormat format, bool mipmap) {
    return t->getTextureType() == type && t->getWidth() == width && t->getHeight() == height &&
           t->getDepth() == depth && t->getPixelFormat() == format && t->isMipmapped() == mipmap;
}

Texture* TextureManager::findValidTextureFromPool(TextureType type, unsigned width,
                                                  unsigned height, unsigned depth,
                                                  PixelFormat format, bool mipmap) {
    // Most shared first; list::sort is stable.
    m_texturePool.sort([](const SharePtr<Texture>& a, const SharePtr<Texture>& b) {
        return a->getRefCount() > b->getRefCount();
    });
    for (const SharePtr<Texture>& t : m_texturePool) {
        if (t->occupyCount() == 0 && matches(t.get(), type, width, height, depth, format, mipmap))
            return t.get();
    }
    return nullptr;
}

Texture* TextureManager::fetchTextureFromPool(const std::string&, TextureType type, unsigned width,
                                              unsigned height, unsigned depth, bool clear,
                                              PixelFormat format, bool mipmap) {
    Texture* texture = findValidTextureFromPool(type, width, height, depth, format, mipmap);
    if (!texture) {
        texture = createTexture("", type, width, height, depth, format, nullptr, mipmap, false);
        if (!texture) return nullptr;
        texture->setTag(kPoolTag);
        m_texturePool.emplace_back(texture);
    }
    if (clear && m_engine) m_engine->clearTextureAtNextRender(texture);
    return texture;
}

Texture* TextureManager::retainTextureFromPool(TextureType type, unsigned width, unsigned height,
                                               unsigned depth, bool, PixelFormat format,
                                               bool mipmap) {
    for (auto it = m_texturePool.begin(); it != m_texturePool.end(); ++it) {
        Texture* t = it->get();
        if (t->occupyCount() == 0 && t->getRefCount() == 1 &&
            matches(t, type, width, height, depth, format, mipmap)) {
            VQE_LOG(8, "sucess retain from pool");
            t->setTag("");
            if (m_engine) m_engine->clearTextureAtNextRender(t);
            // Hand the pool's reference over: take one, drop the pool's entry,
            // then give the extra one up without deleting.
            t->Ref();
            m_texturePool.erase(it);
            t->UnrefNoDelete();
            return t;
        }
    }
    return createTexture("", type, width, height, depth, format, nullptr, mipmap, false);
}

void TextureManager::clearTexturePool() { m_texturePool.clear(); }

void TextureManager::releaseHWTexturePool() {
    for (const SharePtr<Texture>& t : m_texturePool) {
        if (t->occupyCount() == 0) t->releaseHWTexture();
    }
}

std::list<SharePtr<Texture>> TextureManager::findAllValidTextureFromPool() const {
    std::list<SharePtr<Texture>> out;
    for (const SharePtr<Texture>& t : m_texturePool) {
        if (t->occupyCount() == 0) out.push_back(t);
    }
    return out;
}

void TextureManager::checkoutOccupyCount() {
    for (const SharePtr<Texture>& t : m_texturePool) {
        if (t->getTag() == kGrabFrameTag) {
            t->setOccupyCount(0);
            t->setTag(kPoolTag);
        } else if (t->getTag() == kPoolTag && t->occupyCount() > 0) {
            VQE_LOG(6, "FATAL: occupyCount not zero, may cause memory leak");
        }
    }
}

}  // namespace VRC
