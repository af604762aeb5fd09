#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture.h"

#include <algorithm>
#include <cstring>

#include "foundation/log/LELogSystem.h"
#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"
#include "scene_engine/Runtime/Engine/Foundation/Image/Image.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/RendererDeviceManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/TextureManager.h"

namespace LustrinEngine {

LTG_ENUM_RTTI(TextureType, LTGTextureType, "TextureType", "LTGTextureType",
              addEnum("TEXTURE2D", 0); addEnum("TEXTURE2DARRAY", 1); addEnum("TEXTURE3D", 2);
              addEnum("TEXTURECUBE", 3); addEnum("TEXTURECUBEARRAY", 4); addEnum("TEXTURERENDERING", 5);)
// The device's extra CLAMP_TO_ZERO (2) has no name here.
LTG_ENUM_RTTI(WrapMode, LTGWrapMode, "WrapMode", "LTGWrapMode",
              addEnum("REPEAT", 0); addEnum("CLAMP", 1); addEnum("Mirror", 3);)
LTG_ENUM_RTTI(FilterMode, LTGFilterMode, "FilterMode", "LTGFilterMode", addEnum("NEAREST", 0); addEnum("LINEAR", 1);)
LTG_ENUM_RTTI(FilterMipmapMode, LTGFilterMipmapMode, "FilterMipmapMode", "LTGFilterMipmapMode",
              addEnum("NONE", 0); addEnum("NEAREST", 1); addEnum("LINEAR", 2);)
LTG_ENUM_RTTI(CubeMapTexType, LTGCubeMapTexType, "CubeMapTexType", "LTGCubeMapTexType",
              addEnum("POSITIVE_X", 0); addEnum("NEGATIVE_X", 1); addEnum("POSITIVE_Y", 2);
              addEnum("NEGATIVE_Y", 3); addEnum("POSITIVE_Z", 4); addEnum("NEGATIVE_Z", 5);)

namespace {

const char* const kInternalFormatNames[] = {
    "ETC1",    "ETC2",    "ETC2A",   "ETC2A1",   "PTC12",   "PTC14",   "PTC12A",  "PTC14A",  "PTC22",
    "PTC24",   "R1",      "A8",      "R8",       "R8I",     "R8U",     "R8S",     "R16",     "R16I",
    "R16U",    "R16F",    "R16S",    "R32I",     "R32U",    "R32F",    "RG8",     "RG8I",    "RG8U",
    "RG8S",    "RG16",    "RG16I",   "RG16U",    "RG16F",   "RG16S",   "RG32I",   "RG32U",   "RG32F",
    "RGB8",    "RGB8I",   "RGB8U",   "RGB8S",    "RGB9E5F", nullptr,   "BGRA8",   "RGBA8",   "RGBA8I",
    "RGBA8U",  "RGBA8S",  "RGBA16",  "RGBA16I",  "RGBA16U", "RGBA16F", "RGBA16S", "RGBA32I", "RGBA32U",
    "RGBA32F", "R5G6B5",  "RGBA4",   "RGB5A1",   "RGB10A2", "RG11B10F", "D16",    "D24",     "D24S8",
    "D32",     "D16F",    "D24F",    "D32F"};

struct BuiltinName {
    const char* name;
    int value;
};
const BuiltinName kBuiltinNames[] = {
    {"NORAML", 0},  {"INPUT0", 1},  {"INPUT1", 2},  {"INPUT2", 3},  {"INPUT3", 4},
    {"INPUT4", 5},  {"INPUT5", 6},  {"INPUT6", 7},  {"INPUT7", 8},  {"INPUT8", 9},
    {"INPUT9", 10}, {"OUTPUT", 11}, {"HAIR", 12},   {"BG", 13},     {"DEPTH", 31},
    {"CLOTHES", 14}, {"BUILDING", 23}, {"CAR", 15}, {"HEAD", 16},   {"GROUND", 17},
    {"FOOTMASK", 21}, {"FOOTMASK2", 26}, {"HANDMASK", 33}, {"MOUTHMASK", 18}, {"TEETHMASK", 19},
    {"FACEMASK", 20}, {"SKYSEGMASK", 22}, {"SALIENCYMASK_SMALL", 27}, {"SALIENCYMASK_REGULAR", 28},
    {"SALIENCYINPUT", 29}, {"DURVENPROCMASK", 25}, {"NODEHUBIMAGEMASK", 32}, {"SKINSEGMASK", 24},
    {"EXTERNAL", 30}, {"FILTER", 100}, {"BEAUTY", 101}, {"MAKEUP", 102}, {"DISTORTION", 103},
    {"WY_IN", 1000}, {"WY_OUT", 1001}, {"CAM_OUT", 1002}, {"DEFAULT_IN", 2000}};

}  // namespace

LTG_ENUM_RTTI(InternalFormat, LTGInternalFormat, "InternalFormat", "LTGInternalFormat",
              for (int i = 0; i < int(sizeof(kInternalFormatNames) / sizeof(kInternalFormatNames[0])); ++i) {
                  if (kInternalFormatNames[i]) addEnum(kInternalFormatNames[i], i);
              })
LTG_ENUM_RTTI(BuiltInTextureType, LTGBuiltInTextureType, "BuiltInTextureType", "LTGBuiltInTextureType",
              for (const BuiltinName& b : kBuiltinNames) addEnum(b.name, b.value);)

LTG_CLASS_RTTI(Texture, Object, "Texture", "LustrinEngine::Texture",
               Property::bind("width", &Texture::getWidth, &Texture::setWidth, 7);
               Property::bind("height", &Texture::getHeight, &Texture::setHeight, 7);
               Property::bind("depth", &Texture::getDepth, &Texture::setDepth, 7);
               Property::bind("internalFormat", &Texture::getInternalFormat, &Texture::setInternalFormat, 7);
               Property::bind("dataType", &Texture::getDataType, &Texture::setDataType, 7);
               Property::bind("builtinType", &Texture::getBuiltInTextureType, &Texture::setBuiltInTextureType, 7);
               Property::bind("enableMipmap", &Texture::getEnableMipmap, &Texture::setEnableMipmap, 7);
               Property::bind("filterMin", &Texture::getFilterMin, &Texture::setFilterMin, 7);
               Property::bind("filterMag", &Texture::getFilterMag, &Texture::setFilterMag, 7);
               Property::bind("filterMipmap", &Texture::getFilterMipmap, &Texture::setFilterMipmap, 7);
               Property::bind("wrapModeS", &Texture::getWrapMode_S, &Texture::setWrapMode_S, 7);
               Property::bind("wrapModeT", &Texture::getWrapMode_T, &Texture::setWrapMode_T, 7);
               Property::bind("wrapModeR", &Texture::getWrapMode_R, &Texture::setWrapMode_R, 7);
               Property::bind("maxAnisotropy", &Texture::getMaxAnisotropy, &Texture::setMaxAnisotropy, 7);
               Method::bind(Method::sig("getImage"), &Texture::getImage);)

namespace {

bool multiMode() {
    Quorer* q = Quorer::current();
    return q && q->isMultiRendererDevice();
}

}  // namespace

RendererDevice* renderThreadDevice(RendererType type) {
    Quorer* q = Quorer::current();
    if (!q || !q->isOnRenderThread()) return nullptr;
    RendererDeviceManager* m = q->getRendererDeviceManager();
    GPDevice* gp = m ? m->getGPDevice(type, 0) : nullptr;
    return gp ? gp->getRendererDevice() : nullptr;
}

void Texture::fillSampler(tex_create_info& info) const {
    info.wrapS = m_wrapS;
    info.wrapT = m_wrapT;
    info.wrapR = LTGWrapMode::CLAMP;
    info.magFilter = m_filterMag;
    info.minFilter = m_filterMin;
    info.mipFilter = m_filterMipmap;
    info.maxAnisotropy = m_maxAnisotropy;
    info.name = "lgfx: texture";
}

Texture::Texture() {
    if (Quorer* q = Quorer::current()) m_rendererType = q->getRendererType();
}

Texture::~Texture() { releaseHandles(); }

RendererType Texture::getRendererType() {
    if (m_rendererType == RendererType::Null) {
        if (Quorer* q = Quorer::current()) m_rendererType = q->getRendererType();
    }
    return m_rendererType;
}

RendererDevice* Texture::workDevice() { return renderThreadDevice(getRendererType()); }

void Texture::setInternalFormat(LTGInternalFormat f) {
    if (m_internalFormat == f) return;
    m_internalFormat = f;
    m_dirty = true;
}

void Texture::setDataType(LTGDataType t) {
    if (m_dataType == t) return;
    m_dataType = t;
    m_dirty = true;
}

void Texture::setEnableMipmap(bool on) {
    if (m_enableMipmap == on) return;
    m_enableMipmap = on;
    updateMipmapCount();
}

void Texture::updateMipmapCount() {
    const int count = m_enableMipmap ? m_fullMipCount : 1;
    if (count == m_mipLevelCount) return;
    m_mipLevelCount = count;
    onMipmapCountUpdated();
}

void Texture::samplerChanged(bool& flag) {
    flag = true;
    if (multiMode()) return;
    RendererDevice* device = workDevice();
    if (device && !m_handle.isNull()) applyPendingSampler(device);
}

void Texture::applyPendingSampler(RendererDevice* device) {
    if (m_handle.isNull()) return;
    if (m_wrapDirty) {
        // The third wrap mode handed to the device is always CLAMP.
        device->setTextureWrapMode(m_handle, m_wrapS, m_wrapT, LTGWrapMode::CLAMP);
        m_wrapDirty = false;
    }
    if (m_filterDirty) {
        device->setTextureFilterMode(m_handle, m_filterMag, m_filterMin, m_filterMipmap);
        m_filterDirty = false;
    }
    if (m_anisotropyDirty) {
        device->setTextureMaxAnisotropy(m_handle, m_maxAnisotropy);
        m_anisotropyDirty = false;
    }
}

void Texture::setFilterMin(LTGFilterMode m) {
    if (m_filterMin == m) return;
    m_filterMin = m;
    samplerChanged(m_filterDirty);
}

void Texture::setFilterMag(LTGFilterMode m) {
    if (m_filterMag == m) return;
    m_filterMag = m;
    samplerChanged(m_filterDirty);
}

void Texture::setFilterMipmap(LTGFilterMipmapMode m) {
    if (m_filterMipmap == m) return;
    m_filterMipmap = m;
    // A texture about to be recreated takes its mipmap filter then.
    if (m_dirty && !multiMode()) {
        m_filterDirty = true;
        return;
    }
    samplerChanged(m_filterDirty);
}

void Texture::setWrapMode_S(LTGWrapMode m) {
    if (m_wrapS == m) return;
    m_wrapS = m;
    samplerChanged(m_wrapDirty);
}

void Texture::setWrapMode_T(LTGWrapMode m) {
    if (m_wrapT == m) return;
    m_wrapT = m;
    samplerChanged(m_wrapDirty);
}

void Texture::setMaxAnisotropy(int a) {
    a = std::min(a, 16);
    if (m_maxAnisotropy == a) return;
    m_maxAnisotropy = a;
    samplerChanged(m_anisotropyDirty);
}

DeviceTexture Texture::getHandle() {
    // Sampler work recorded where no device could take it.
    if (hasPendingSampler() && !m_handle.isNull()) {
        if (RendererDevice* device = workDevice()) applyPendingSampler(device);
    }
    return m_handle;
}

void Texture::syncResource() {
    if (m_handle.isNull() || !hasPendingSampler()) return;
    if (RendererDevice* device = workDevice()) applyPendingSampler(device);
}

void Texture::releaseHandles() {
    if (!m_handle.isNull() && isNormal()) {
        if (RendererDevice* device = workDevice()) {
            device->destroyTexture(m_handle);
        } else if (Quorer* q = Quorer::current(); q && !q->isOnRenderThread()) {
            // No GL context here: the render thread destroys it at its next sync.
            if (TextureManager* manager = TextureManager::of(q)) manager->adoptOrphan(m_handle, getRendererType());
        }
    }
    m_handle = DeviceTexture();
}

int Texture::perPixelSize() const {
    switch (m_internalFormat) {
        case LTGInternalFormat::RGBA8:
        case LTGInternalFormat::D24S8:
        case LTGInternalFormat::D32: return 4;
        case LTGInternalFormat::RGB8:
        case LTGInternalFormat::D24: return 3;
        case LTGInternalFormat::D16: return 2;
        default: return 0;
    }
}

Image* Texture::getImage() {
    if (getInternalFormat() != LTGInternalFormat::RGBA8) {
        LE_LOGE("Texture %s format error", getName().c_str());
        return nullptr;
    }
    DeviceTexture handle = getHandle();
    RendererDevice* device = workDevice();
    DeviceWrapper<TextureBase>* w = handle.wrapper();
    const int width = w ? w->getWidth() : 0;
    const int height = w ? w->getHeight() : 0;
    if (!device || width <= 0 || height <= 0) {
        LE_LOGE("Texture %s getImage failed", getName().c_str());
        return nullptr;
    }
    auto* bytes = new unsigned char[size_t(width) * size_t(height) * 4]();
    if (!device->readImage(handle, width, height, bytes, FlipMode::Vertical, RotateMode::None, LTGFilterMode::NEAREST,
                           LTGPixelFormat::RGBA8Unorm)) {
        delete[] bytes;
        LE_LOGE("Texture %s getImage failed", getName().c_str());
        return nullptr;
    }
    auto* image = new Image();
    image->loadwithoutcpy(bytes, width, height, 1, LTGPixelFormat::RGBA8Unorm, LTGDataType::U8norm, true);
    return image;
}

// ---------------------------------------------------------------- pixel helpers

int getPowOf2(unsigned int n) {
    if (n == 0 || n >= 0x80000000u) return 0;
    int i = 0;
    while ((n >> (i + 1)) != 0) ++i;
    return i;
}

int calcMipmapCount(int width, int height, LTGPixelFormat) {
    return std::max(getPowOf2(unsigned(std::max(width, 0))), getPowOf2(unsigned(std::max(height, 0)))) + 1;
}

LTGInternalFormat convertImageFormatToTextureFormat(LTGPixelFormat format) {
    switch (format) {
        case LTGPixelFormat::R8Unorm: return LTGInternalFormat::R8;
        case LTGPixelFormat::RG8Unorm: return LTGInternalFormat::RG8;
        case LTGPixelFormat::RGB8Unorm: return LTGInternalFormat::RGB8;
        default: return LTGInternalFormat::RGBA8;
    }
}

Vector4f raw2Pixel(const unsigned char* b, LTGPixelFormat format) {
    if (!b) {
        LE_LOGE("raw2Pixel:Invalid data");
        return Vector4f(0, 0, 0, 0);
    }
    const auto f = [](unsigned char v) { return float(v) / 255.0f; };
    switch (format) {
        case LTGPixelFormat::A8Unorm: return Vector4f(0, 0, 0, f(b[0]));
        case LTGPixelFormat::R8Unorm: return Vector4f(f(b[0]), 0, 0, 0);
        case LTGPixelFormat::RG8Unorm: return Vector4f(f(b[0]), f(b[1]), 0, 0);
        case LTGPixelFormat::RGB8Unorm: return Vector4f(f(b[0]), f(b[1]), f(b[2]), 0);
        case LTGPixelFormat::BGR8Unorm: return Vector4f(f(b[2]), f(b[1]), f(b[0]), 0);
        case LTGPixelFormat::RGBA8Unorm: return Vector4f(f(b[0]), f(b[1]), f(b[2]), f(b[3]));
        case LTGPixelFormat::BGRA8Unorm: return Vector4f(f(b[2]), f(b[1]), f(b[0]), f(b[3]));
        default: LE_LOGE("raw2Pixel:Unsupported pixelFormat [%d]!", int(format)); return Vector4f(0, 0, 0, 0);
    }
}

void pixel2Raw(const Vector4f& p, unsigned char* out, LTGPixelFormat format) {
    if (!out) {
        LE_LOGE("pixel2Raw:Invalid data");
        return;
    }
    // Truncated toward zero and clamped: 1.01 stays 255, -0.5 stays 0.
    const auto u = [](float v) {
        const float s = v * 255.0f;
        if (!(s > 0.0f)) return (unsigned char)0;
        return s >= 255.0f ? (unsigned char)255 : (unsigned char)(int(s));
    };
    switch (format) {
        case LTGPixelFormat::A8Unorm: out[0] = u(p.w); break;
        case LTGPixelFormat::R8Unorm: out[0] = u(p.x); break;
        case LTGPixelFormat::RG8Unorm:
            out[0] = u(p.x);
            out[1] = u(p.y);
            break;
        case LTGPixelFormat::RGB8Unorm:
            out[0] = u(p.x);
            out[1] = u(p.y);
            out[2] = u(p.z);
            break;
        case LTGPixelFormat::BGR8Unorm:
            out[0] = u(p.z);
            out[1] = u(p.y);
            out[2] = u(p.x);
            break;
        case LTGPixelFormat::RGBA8Unorm:
            out[0] = u(p.x);
            out[1] = u(p.y);
            out[2] = u(p.z);
            out[3] = u(p.w);
            break;
        case LTGPixelFormat::BGRA8Unorm:
            out[0] = u(p.z);
            out[1] = u(p.y);
            out[2] = u(p.x);
            out[3] = u(p.w);
            break;
        default: LE_LOGE("pixel2Raw:Unsupported pixelFormat [%d]!", int(format)); break;
    }
}

Vector raw2Pixels(const unsigned char* data, int length, LTGPixelFormat format) {
    Vector out;
    if (!data) {
        LE_LOGE("raw2Pixels:Invalid data");
        return out;
    }
    const int step = getPixelFormatSize(format);
    if (step <= 0) {
        LE_LOGE("raw2Pixels:Unsupported pixelFormat [%d]!", int(format));
        return out;
    }
    // Whole texels only: a trailing partial texel is not read.
    for (int offset = 0; offset + step <= length; offset += step) out.pushBack(Variant(raw2Pixel(data + offset, format)));
    return out;
}

unsigned char* pixels2Raw(const Vector& pixels, LTGPixelFormat format, int* outSize) {
    const int step = std::max(getPixelFormatSize(format), 0);
    const int size = pixels.size() * step;
    if (outSize) *outSize = size;
    auto* bytes = new unsigned char[size_t(std::max(size, 1))]();
    for (int i = 0; i < pixels.size() && step > 0; ++i)
        pixel2Raw(static_cast<Vector4f>(pixels.get(i)), bytes + size_t(i) * size_t(step), format);
    return bytes;
}

}  // namespace LustrinEngine
