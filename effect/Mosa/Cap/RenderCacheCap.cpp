#include "effect/Mosa/Cap/RenderCacheCap.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>
#include <memory>

#include "effect/base/CapabilityNames.h"
#include "effect/base/NtfEffectEvent.h"
#include "effect/base/RenderManager.h"
#include "effect/base/SceneEnginePort.h"
#include "effect/base/VQEContext.h"
#include "effect/effect_framework/event/VqeEvents.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/util/image/Image.h"

namespace VQE {

namespace {

int bytesPerPixel(vqe_pixel_format format) {
    switch (format) {
        case VQE_PIXEL_FORMAT_RGBA: return 4;
        case VQE_PIXEL_FORMAT_RGB: return 3;
        default: return 0;
    }
}

// Whether an image with pixels can become a texture: positive sizes, RGBA or
// RGB, and rows at least as long as the pixels they hold.
bool acceptable(const std::string& key, const vqe_image_t& image) {
    const int bpp = bytesPerPixel(image.format);
    if (image.width > 0 && image.height > 0 && bpp > 0 &&
        static_cast<int64_t>(image.stride) >= static_cast<int64_t>(image.width) * bpp)
        return true;
    VQE_LOG(6, "RenderCache: refused image for key %s (format %d, %d x %d, stride %d)", key.c_str(), image.format,
            image.width, image.height, image.stride);
    return false;
}

// The texture side of the render manager in the current context, logging what is missing.
VRC::TextureManager* currentTextureManager() {
    VQEContext* ctx = VQEContext::instance();
    RenderManager* manager = ctx ? ctx->getManagerAs<RenderManager>(kRenderManagerCap) : nullptr;
    if (!manager) {
        VQE_LOG(6, "RenderManager is null!");
        return nullptr;
    }
    VRC::RenderEngine* engine = manager->getRenderEngine();
    if (!engine) {
        VQE_LOG(6, "RenderEngine is null!");
        return nullptr;
    }
    // Before the first frame the engine may not be set up yet (GL thread only).
    if (!engine->getTextureManager()) manager->initRenderEngine();
    VRC::TextureManager* textures = engine->getTextureManager();
    if (!textures) VQE_LOG(6, "TextureManager is null!");
    return textures;
}

}  // namespace

void notifyRenderCacheChange(const std::string& key, int32_t type, int32_t status) {
    VQS::RCValueChangedEvent event{};
    const size_t n = std::min(key.size(), sizeof(event.key) - 1);
    std::memcpy(event.key, key.data(), n);
    event.key[n] = '\0';
    event.type = static_cast<VQS::VQE_RENDER_CACHE_TYPE>(type);
    event.status = static_cast<VQS::VQE_RENDER_CACHE_STATUS>(status);
    ntfEffectEvent(VQS::NtfEvent<VQS::RCValueChangedEvent>(event, VQS::EVENT_QUEUE_LAYER_2));
}

// ------------------------------------------------------------ image buffer

vqe_image_buffer_t::vqe_image_buffer_t(const vqe_image_t* image) {
    if (!image) return;
    width = image->width;
    height = image->height;
    orientation = image->orientation;
    format = image->format == VQE_PIXEL_FORMAT_RGBA  ? VRC::PF_RGBA8
             : image->format == VQE_PIXEL_FORMAT_RGB ? VRC::PF_RGB8
                                                     : VRC::PF_UNKNOWN;
    const int bpp = bytesPerPixel(image->format);
    if (!image->data || bpp == 0 || width <= 0 || height <= 0 || image->stride < width * bpp) {
        stride = image->stride;
        return;
    }
    const size_t row = static_cast<size_t>(width) * bpp;
    stride = static_cast<int32_t>(row);
    pixels.resize(row * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(pixels.data() + row * y, image->data + static_cast<size_t>(image->stride) * y, row);
}

// ------------------------------------------------------------ capability

RenderCacheCap::RenderCacheCap() : m_renderCache(new RenderCache()) { m_keptResults.max_load_factor(1.0f); }

RenderCacheCap::~RenderCacheCap() {
    m_keptResults.clear();
    m_bufferRequests.clear();
    m_resizeRequests.clear();
    m_pathRequests.clear();
}

RenderCache* RenderCacheCap::getRenderCache() { return m_renderCache.get(); }

VRC::Texture* RenderCacheCap::getRenderCacheTexture(const std::string& key) {
    return m_renderCache->getRenderCacheTexture(key).get();
}

RCResultTexture* RenderCacheCap::storeTexture(const std::string& key, VRC::Texture* texture) {
    const float w = static_cast<float>(texture->getWidth());
    const float h = static_cast<float>(texture->getHeight());
    auto* result = new RCResultTexture(key, vqe_rectf_t{0.0f, 0.0f, w, h}, w, h);
    VRC::SharePtr<RCResultBase> held(result);
    result->setTexture(texture, texture->getPixelFormat());
    result->setUserTextureFlag(false);
    m_renderCache->setRenderResult(key, held);
    m_keptResults[key] = held;
    notifyRenderCacheChange(key, VQS::RC_TYPE_RENDER_RESULT, VQS::RC_STATUS_MODITY);
    return result;
}

void RenderCacheCap::removeKey(const std::string& key) {
    m_renderCache->removeRenderResult(key);
    m_keptResults.erase(key);
}

VRC::Texture* RenderCacheCap::createRenderCacheTexture(const std::string& key, int32_t width, int32_t height) {
    VRC::TextureManager* textures = currentTextureManager();
    if (!textures) return nullptr;
    if (width <= 0 || height <= 0) {
        VQE_LOG(6, "RenderCache: create texture fail");
        return nullptr;
    }
    VRC::SharePtr<VRC::Texture> texture(textures->createTexture(key, VRC::TT_2D, static_cast<unsigned>(width),
                                                                static_cast<unsigned>(height), 1, VRC::PF_RGBA8,
                                                                nullptr, false));
    if (!texture || texture->getWidth() == 0 || texture->getHeight() == 0) {
        VQE_LOG(6, "RenderCache: create texture fail");
        return nullptr;
    }
    storeTexture(key, texture.get());
    return texture.get();
}

int32_t RenderCacheCap::addExternalTextureToRenderCache(const std::string& key, uint32_t textureId, int32_t width,
                                                        int32_t height) {
    if (key.empty() || textureId == 0 || width <= 0 || height <= 0) return -1;
    VRC::TextureManager* textures = currentTextureManager();
    if (!textures) return -1;
    // A wrapper of the app's texture: it never deletes the GL name.
    VRC::SharePtr<VRC::Texture> texture(textures->createTexture(key, textureId, VRC::TT_2D,
                                                                static_cast<unsigned>(width),
                                                                static_cast<unsigned>(height), VRC::PF_RGBA8));
    if (!texture) return -1;
    const vqe_rectf_t region{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
    VRC::SharePtr<RCResultBase> held(new RCResultTexture(key, region, static_cast<float>(width),
                                                         static_cast<float>(height)));
    static_cast<RCResultTexture*>(held.get())->setTexture(texture.get(), VRC::PF_RGBA8);
    static_cast<RCResultTexture*>(held.get())->setUserTextureFlag(true);
    m_renderCache->setRenderResult(key, held);
    m_keptResults[key] = held;
    return 0;
}

void RenderCacheCap::removeExternalTextureFromRenderCache(const std::string& key) { removeKey(key); }

int32_t RenderCacheCap::getRenderCacheTextureParam(const std::string& key, ::vqe_texture_param_st* param) {
    if (!param) return 0;
    VRC::Texture* texture = getRenderCacheTexture(key);
    if (texture && texture->isValid()) {
        param->texture = texture->getTextureId();
        param->width = static_cast<int32_t>(texture->getWidth());
        param->height = static_cast<int32_t>(texture->getHeight());
        return 1;
    }
    param->texture = 0;
    param->width = 0;
    param->height = 0;
    return 0;
}

vqe_rectf_t RenderCacheCap::getRenderCacheSize(const std::string& key) {
    VRC::SharePtr<RCResultBase> result = m_renderCache->getRenderResult(key);
    if (auto* texture = dynamic_cast<RCResultTexture*>(result.get())) return texture->getRegion();
    return vqe_rectf_t{};
}

void RenderCacheCap::setMaxTextureSize(int32_t size) {
    if (size > kDefaultMaxTextureSize) m_maxTextureSize = size;
}

// ------------------------------------------------------------ requests

void RenderCacheCap::setRenderCacheTexture(const std::string& key, const std::string& path) {
    std::lock_guard<std::mutex> lock(m_requestMutex);
    m_pathRequests.emplace_back(key, path);
}

void RenderCacheCap::setRenderCacheTextureResizeSafe(const std::string& key, const std::string& path) {
    std::lock_guard<std::mutex> lock(m_requestMutex);
    m_resizeRequests.emplace_back(key, path);
}

bool RenderCacheCap::setRenderCacheTextureWithBuffer(const std::string& key, const vqe_image_t* image) {
    if (!image) return true;
    if (image->data && !acceptable(key, *image)) return false;
    vqe_image_buffer_t buffer(image);  // copied before the mutex is taken
    std::lock_guard<std::mutex> lock(m_requestMutex);
    m_bufferRequests.emplace_back(key, std::move(buffer));
    return true;
}

bool RenderCacheCap::setRenderCacheTextureWithBufferMultiple(const std::vector<std::string>& keys,
                                                             const std::vector<const vqe_image_t*>& images) {
    if (keys.size() != images.size()) {
        VQE_LOG(8, "[multi] num is diff");
        return false;
    }
    std::vector<std::pair<std::string, vqe_image_buffer_t>> copies;
    copies.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        if (!images[i]) continue;  // ignored, as for a single request
        if (images[i]->data && !acceptable(keys[i], *images[i])) return false;
        copies.emplace_back(keys[i], vqe_image_buffer_t(images[i]));
    }
    std::lock_guard<std::mutex> lock(m_requestMutex);
    for (auto& c : copies) m_bufferRequests.push_back(std::move(c));
    return true;
}

size_t RenderCacheCap::pendingRequestCount() {
    std::lock_guard<std::mutex> lock(m_requestMutex);
    return m_pathRequests.size() + m_resizeRequests.size() + m_bufferRequests.size();
}

template <class T>
bool RenderCacheCap::popRequest(std::deque<T>& queue, T& out) {
    std::lock_guard<std::mutex> lock(m_requestMutex);
    if (queue.empty()) return false;
    out = std::move(queue.front());
    queue.pop_front();
    return true;
}

void RenderCacheCap::processRenderCacheCommands() {
    {
        // Nothing to do: no GL work and no lookups.
        std::lock_guard<std::mutex> lock(m_requestMutex);
        if (m_pathRequests.empty() && m_resizeRequests.empty() && m_bufferRequests.empty()) return;
    }
    VRC::TextureManager* textures = currentTextureManager();
    if (!textures) return;  // the queues stay for a frame that has a render manager
    Request request;
    while (popRequest(m_pathRequests, request)) processPathRequest(*textures, request);
    while (popRequest(m_resizeRequests, request)) processResizeRequest(request);
    std::pair<std::string, vqe_image_buffer_t> buffer;
    while (popRequest(m_bufferRequests, buffer)) processBufferRequest(*textures, buffer.first, buffer.second);
}

void RenderCacheCap::processPathRequest(VRC::TextureManager& textures, const Request& request) {
    const std::string& key = request.first;
    const std::string& path = request.second;
    if (path.empty()) {
        removeKey(key);
        return;
    }
    VRC::SharePtr<VRC::Texture> texture(textures.createTexture2DByFile(path));
    if (texture && texture->getWidth() > 0 && texture->getHeight() > 0) {
        storeTexture(key, texture.get());
        return;
    }
    VQE_LOG(4, "RenderCache: create texture fail, path is %s", path.c_str());
}

void RenderCacheCap::processResizeRequest(const Request& request) {
    if (request.second.empty()) {
        removeKey(request.first);
        return;
    }
    if (!convertRenderCacheOfFileToBuffer(request.first, request.second, true))
        VQE_LOG(4, "RenderCache: create resize texture fail, path is %s", request.second.c_str());
}

void RenderCacheCap::processBufferRequest(VRC::TextureManager& textures, const std::string& key,
                                          const vqe_image_buffer_t& buffer) {
    if (buffer.pixels.empty()) {
        if (m_renderCache->hasRenderCache(key)) {
            m_renderCache->removeRenderResult(key);
            notifyRenderCacheChange(key, VQS::RC_TYPE_RENDER_RESULT, VQS::RC_STATUS_REMOVE);
        }
        m_keptResults.erase(key);
        m_renderCache->removeExternUserTextureName(key);
        SceneEnginePort* port = nullptr;
        LustrinEngine::Quorer* instance = nullptr;
        if (currentSceneEngine(port, instance) && instance) port->removeUserTexture(instance, key);
        return;
    }
    VRC::SharePtr<VRC::Texture> texture(textures.createTexture(key, VRC::TT_2D, static_cast<unsigned>(buffer.width),
                                                               static_cast<unsigned>(buffer.height), 1, buffer.format,
                                                               buffer.pixels.data(), false));
    if (!texture || texture->getWidth() == 0 || texture->getHeight() == 0) {
        VQE_LOG(6, "RenderCache: create buffer texture fail, key is %s", key.c_str());
        return;
    }
    // An app texture of the scene engine's user textures is marked as such.
    RCResultTexture* result = storeTexture(key, texture.get());
    result->setUserTextureFlag(m_renderCache->hasExternUserTexture(key));
}

bool RenderCacheCap::convertRenderCacheOfFileToBuffer(const std::string& key, const std::string& path,
                                                      bool resize) {
    std::unique_ptr<VRC::Image> image = VRC::Image::loadFile(path, 0);
    if (!image || !image->isValid()) {
        VQE_LOG(6, "image file invalid!");
        return false;
    }
    int bpp = 0;
    vqe_pixel_format format = VQE_PIXEL_FORMAT_RGBA;
    if (image->getPixelFormat() == VRC::PF_RGBA8 && image->getBytePerPixel() == 4) {
        bpp = 4;
    } else if (image->getPixelFormat() == VRC::PF_RGB8 && image->getBytePerPixel() == 3) {
        bpp = 3;
        format = VQE_PIXEL_FORMAT_RGB;
    } else {
        VQE_LOG(6, "Image File Format Support only RGBA8888 or RGB888");
        return false;
    }
    vqe_image_t view{const_cast<unsigned char*>(image->getData()), image->getWidth(), image->getHeight(),
                     image->getWidth() * bpp, format, 0};
    cv::Mat resized;
    const int32_t M = m_maxTextureSize;
    if (resize && (view.width > M || view.height > M)) {
        int w = M, h = M;
        if (view.width < view.height)
            w = static_cast<int>(static_cast<float>(view.width) * static_cast<float>(M) /
                                 static_cast<float>(view.height));
        else
            h = static_cast<int>(static_cast<float>(view.height) * static_cast<float>(M) /
                                 static_cast<float>(view.width));
        // A very thin image keeps at least one pixel across.
        w = std::max(w, 1);
        h = std::max(h, 1);
        const cv::Mat source(view.height, view.width, bpp == 4 ? CV_8UC4 : CV_8UC3, view.data,
                             static_cast<size_t>(view.stride));
        cv::resize(source, resized, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);
        view.data = resized.data;
        view.width = w;
        view.height = h;
        view.stride = static_cast<int32_t>(resized.step[0]);
    }
    return setRenderCacheTextureWithBuffer(key, &view);
}

// ------------------------------------------------------------ values

void RenderCacheCap::setRenderCacheIntValue(const std::string& key, int32_t value) {
    m_renderCache->setGeneralData(key, static_cast<int>(value));
}

int32_t RenderCacheCap::getRenderCacheIntValue(const std::string& key) {
    return m_renderCache->getGeneralData<int>(key);
}

void RenderCacheCap::setRenderCacheFloat(const std::string& key, float value) {
    m_renderCache->setGeneralData(key, value);
}

float RenderCacheCap::getRenderCacheFloat(const std::string& key) { return m_renderCache->getGeneralData<float>(key); }

void RenderCacheCap::setRenderCacheStringValue(const std::string& key, const std::string& value) {
    m_renderCache->setGeneralData(key, value);
    notifyRenderCacheChange(key, VQS::RC_TYPE_GENERAL_DATA, VQS::RC_STATUS_MODITY);
}

std::string RenderCacheCap::getRenderCacheStringValue(const std::string& key) {
    return m_renderCache->getGeneralData<std::string>(key);
}

void RenderCacheCap::setRenderCacheBundle(const std::string& key, const VRC::CBundle& value) {
    m_renderCache->setGeneralData(key, value);
}

VRC::CBundle RenderCacheCap::getRenderCacheBundle(const std::string& key) {
    return m_renderCache->getGeneralData<VRC::CBundle>(key);
}

void RenderCacheCap::setRenderCacheFloatArray(const std::string& key, const std::vector<float>& value) {
    m_renderCache->setGeneralData(key, value);
}

void RenderCacheCap::setRenderCacheIntArray(const std::string& key, const std::vector<int32_t>& value) {
    m_renderCache->setGeneralData(key, std::vector<float>(value.begin(), value.end()));
}

std::vector<int32_t> RenderCacheCap::getRenderCacheIntArray(const std::string& key) {
    const std::vector<float> stored = m_renderCache->getGeneralData<std::vector<float>>(key);
    std::vector<int32_t> out;
    out.reserve(stored.size());
    for (float v : stored) out.push_back(static_cast<int32_t>(v));
    return out;
}

}  // namespace VQE
