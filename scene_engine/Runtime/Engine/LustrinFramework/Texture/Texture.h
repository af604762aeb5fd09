#pragma once
// The reflected base of every scene-engine texture: the CPU description
// (size, formats, mipmap and sampler settings, builtin role) and one handle
// to the device texture.  Subclasses create and fill the device texture; the
// base pushes sampler changes to it, at once with the multi renderer device
// mode off and at syncResource with it on.
//
// Threads: device work runs only on the instance's render thread.  Sampler
// changes made on any other thread only record, even with the mode off, and
// reach the device at the next render-thread sync (or getHandle).  Pending
// flags are cleared only once a device took the work.

#include <cstdint>

#include "foundation/Math/Vector4f.h"
#include "foundation/Thread/SharePtr.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceEnums.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceTexture.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"

namespace LustrinEngine {

class Image;
class RendererDevice;
struct tex_create_info;

enum class LTGTextureType : int {
    TEXTURE2D = 0,
    TEXTURE2DARRAY = 1,
    TEXTURE3D = 2,
    TEXTURECUBE = 3,
    TEXTURECUBEARRAY = 4,
    TEXTURERENDERING = 5,
};

enum class LTGCubeMapTexType : int {
    POSITIVE_X = 0,
    NEGATIVE_X = 1,
    POSITIVE_Y = 2,
    NEGATIVE_Y = 3,
    POSITIVE_Z = 4,
    NEGATIVE_Z = 5,
};

// The device storage formats by name; 41 has none.
enum class LTGInternalFormat : int {
    ETC1 = 0, ETC2, ETC2A, ETC2A1, PTC12, PTC14, PTC12A, PTC14A, PTC22, PTC24,
    R1 = 10, A8, R8, R8I, R8U, R8S, R16, R16I, R16U, R16F, R16S, R32I, R32U, R32F,
    RG8 = 24, RG8I, RG8U, RG8S, RG16, RG16I, RG16U, RG16F, RG16S, RG32I, RG32U, RG32F,
    RGB8 = 36, RGB8I, RGB8U, RGB8S, RGB9E5F,
    BGRA8 = 42, RGBA8, RGBA8I, RGBA8U, RGBA8S, RGBA16, RGBA16I, RGBA16U, RGBA16F, RGBA16S, RGBA32I, RGBA32U,
    RGBA32F, R5G6B5, RGBA4, RGB5A1, RGB10A2, RG11B10F,
    D16 = 60, D24, D24S8, D32, D16F, D24F, D32F,
};

// A texture's builtin role; anything but NORAML marks a device texture that
// belongs to somebody else.
enum class LTGBuiltInTextureType : int {
    NORAML = 0,
    INPUT0 = 1, INPUT1, INPUT2, INPUT3, INPUT4, INPUT5, INPUT6, INPUT7, INPUT8, INPUT9,
    OUTPUT = 11, HAIR = 12, BG = 13, CLOTHES = 14, CAR = 15, HEAD = 16, GROUND = 17, MOUTHMASK = 18,
    TEETHMASK = 19, FACEMASK = 20, FOOTMASK = 21, SKYSEGMASK = 22, BUILDING = 23, SKINSEGMASK = 24,
    DURVENPROCMASK = 25, FOOTMASK2 = 26, SALIENCYMASK_SMALL = 27, SALIENCYMASK_REGULAR = 28, SALIENCYINPUT = 29,
    EXTERNAL = 30, DEPTH = 31, NODEHUBIMAGEMASK = 32, HANDMASK = 33,
    FILTER = 100, BEAUTY = 101, MAKEUP = 102, DISTORTION = 103,
    WY_IN = 1000, WY_OUT = 1001, CAM_OUT = 1002, DEFAULT_IN = 2000,
};

RTTI* _RTTIOf(const LTGTextureType*);
RTTI* _RTTIOf(const LTGWrapMode*);
RTTI* _RTTIOf(const LTGFilterMode*);
RTTI* _RTTIOf(const LTGFilterMipmapMode*);
RTTI* _RTTIOf(const LTGCubeMapTexType*);
RTTI* _RTTIOf(const LTGInternalFormat*);
RTTI* _RTTIOf(const LTGBuiltInTextureType*);

RendererDevice* renderThreadDevice(RendererType type);  // Buffer.h

class Texture : public Object {
    LTG_DECLARE_RTTI(Texture)
public:
    Texture();

    RendererType getRendererType();
    void setRendererType(RendererType type) { m_rendererType = type; }

    virtual void releaseHandles();
    virtual LTGTextureType getType() const { return m_type; }
    virtual DeviceTexture getHandle();
    virtual int getWidth() const { return m_width; }
    virtual int getHeight() const { return m_height; }
    virtual int getDepth() const { return m_depth; }
    virtual LTGInternalFormat getInternalFormat() const { return m_internalFormat; }
    virtual LTGDataType getDataType() const { return m_dataType; }
    virtual int getTextureTotalMemory() const { return m_totalMemory; }
    virtual int getMipMapLevelCount() const { return m_mipLevelCount; }
    virtual void setWidth(int w) { setSizeField(m_width, w); }
    virtual void setHeight(int h) { setSizeField(m_height, h); }
    virtual void setDepth(int d) { setSizeField(m_depth, d); }
    virtual void setInternalFormat(LTGInternalFormat f);
    virtual void setDataType(LTGDataType t);
    virtual void setHandle(DeviceTexture handle) { m_handle = handle; }
    virtual LTGBuiltInTextureType getBuiltInTextureType() const { return m_builtinType; }
    virtual void setBuiltInTextureType(LTGBuiltInTextureType t) { m_builtinType = t; }
    virtual bool getEnableMipmap() const { return m_enableMipmap; }
    virtual void setEnableMipmap(bool on);
    virtual void setFilterMin(LTGFilterMode m);
    virtual LTGFilterMode getFilterMin() const { return m_filterMin; }
    virtual void setFilterMag(LTGFilterMode m);
    virtual LTGFilterMode getFilterMag() const { return m_filterMag; }
    virtual void setFilterMipmap(LTGFilterMipmapMode m);
    virtual LTGFilterMipmapMode getFilterMipmap() const { return m_filterMipmap; }
    virtual void setWrapMode_S(LTGWrapMode m);
    virtual LTGWrapMode getWrapMode_S() const { return m_wrapS; }
    virtual void setWrapMode_T(LTGWrapMode m);
    virtual LTGWrapMode getWrapMode_T() const { return m_wrapT; }
    // Stored only: never handed to the device by the base.
    virtual void setWrapMode_R(LTGWrapMode m) { m_wrapR = m; }
    virtual LTGWrapMode getWrapMode_R() const { return m_wrapR; }
    virtual bool isNormal() const { return m_builtinType == LTGBuiltInTextureType::NORAML; }
    virtual void syncResource();
    virtual bool canReuseResource() { return isNormal() && m_handle.isNull(); }
    virtual void onMipmapCountUpdated() {}

    int getMaxAnisotropy() const { return m_maxAnisotropy; }
    // At most 16.
    void setMaxAnisotropy(int a);
    void updateMipmapCount();
    int getFullMipCount() const { return m_fullMipCount; }
    bool isDirty() const { return m_dirty; }
    bool hasPendingSampler() const { return m_filterDirty || m_wrapDirty || m_anisotropyDirty; }
    // Bytes per texel of the internal format (0 for most).
    int perPixelSize() const;
    // The device texture read back (RGBA8 only), rows in flip mode 1; null on failure.
    Image* getImage();
    // The creation request's sampler part, from this texture's settings.
    void fillSampler(tex_create_info& info) const;

protected:
    ~Texture() override;
    // Device work may run here: the render thread with a device of this
    // texture's back end; null otherwise.
    RendererDevice* workDevice();
    // Sampler changes that cannot reach a device here are kept as pending.
    void samplerChanged(bool& flag);
    void applyPendingSampler(RendererDevice* device);

    LTGTextureType m_type = LTGTextureType::TEXTURE2D;
    int m_width = 0;
    int m_height = 0;
    int m_depth = 0;
    LTGInternalFormat m_internalFormat = LTGInternalFormat::RGBA8;
    LTGDataType m_dataType = LTGDataType::U8norm;
    int m_totalMemory = 0;
    int m_mipLevelCount = 1;
    int m_fullMipCount = 1;
    bool m_enableMipmap = false;
    LTGBuiltInTextureType m_builtinType = LTGBuiltInTextureType::NORAML;
    LTGFilterMode m_filterMin = LTGFilterMode::LINEAR;
    LTGFilterMode m_filterMag = LTGFilterMode::LINEAR;
    LTGFilterMipmapMode m_filterMipmap = LTGFilterMipmapMode::NONE;
    LTGWrapMode m_wrapS = LTGWrapMode::CLAMP;
    LTGWrapMode m_wrapT = LTGWrapMode::CLAMP;
    LTGWrapMode m_wrapR = LTGWrapMode::CLAMP;
    int m_maxAnisotropy = 1;
    bool m_filterDirty = false;
    bool m_wrapDirty = false;
    bool m_anisotropyDirty = false;
    DeviceTexture m_handle;
    bool m_dirty = false;
    RendererType m_rendererType = RendererType::Null;

private:
    void setSizeField(int& field, int v) {
        if (field == v) return;
        field = v;
        m_dirty = true;
    }
};

// Pixel helpers.
int getPowOf2(unsigned int n);
// Levels of a full chain: max(log2 w, log2 h) + 1; the format does not enter.
int calcMipmapCount(int width, int height, LTGPixelFormat format);
LTGInternalFormat convertImageFormatToTextureFormat(LTGPixelFormat format);
Vector4f raw2Pixel(const unsigned char* data, LTGPixelFormat format);
// Clamps each component to 0..255.
void pixel2Raw(const Vector4f& pixel, unsigned char* out, LTGPixelFormat format);
Vector raw2Pixels(const unsigned char* data, int length, LTGPixelFormat format);
// The caller owns the returned bytes (delete[]).
unsigned char* pixels2Raw(const Vector& pixels, LTGPixelFormat format, int* outSize);

}  // namespace LustrinEngine
