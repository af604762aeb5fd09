#pragma once
// Import settings of an asset.  Meta is the base of every kind; PngMeta
// holds those of a picture (PNG, JPEG, PKM): whether its pixels are stored
// premultiplied or already are, and how the texture made from it samples.
// Settings come from the caller of a load, else from the ".meta" file next
// to the asset (the whole asset path with ".meta" appended), else defaults.

#include <cstdint>
#include <string>

#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture.h"

namespace LustrinEngine {

class AssetManager;
struct LoadContext;

class Meta : public Object {
    LTG_DECLARE_RTTI(Meta)
protected:
    ~Meta() override = default;
};

class PngMeta : public Meta {
    LTG_DECLARE_RTTI(PngMeta)
public:
    static constexpr int kMaxAnisotropy = 16;

    bool getInnerAlphaPremul() const { return m_innerAlphaPremul; }
    void initInnerAlphaPremul(bool on) { m_innerAlphaPremul = on; }
    bool getOuterAlphaPremul() const { return m_outerAlphaPremul; }
    void initOuterAlphaPremul(bool on) { m_outerAlphaPremul = on; }
    bool getEnableMipmap() const { return m_enableMipmap; }
    void setEnableMipmap(bool on) { m_enableMipmap = on; }
    LTGFilterMode getFilterMin() const { return m_filterMin; }
    void setFilterMin(LTGFilterMode m) { m_filterMin = m; }
    LTGFilterMode getFilterMag() const { return m_filterMag; }
    void setFilterMag(LTGFilterMode m) { m_filterMag = m; }
    LTGFilterMipmapMode getFilterMipmap() const { return m_filterMipmap; }
    void setFilterMipmap(LTGFilterMipmapMode m) { m_filterMipmap = m; }
    LTGWrapMode getWrapMode_S() const { return m_wrapS; }
    void setWrapMode_S(LTGWrapMode m) { m_wrapS = m; }
    LTGWrapMode getWrapMode_T() const { return m_wrapT; }
    void setWrapMode_T(LTGWrapMode m) { m_wrapT = m; }
    LTGWrapMode getWrapMode_R() const { return m_wrapR; }
    void setWrapMode_R(LTGWrapMode m) { m_wrapR = m; }
    int32_t getMaxAnisotropy() const { return m_maxAnisotropy; }
    // At most 16; nothing bounds it from below.
    void setMaxAnisotropy(int32_t a) { m_maxAnisotropy = a < kMaxAnisotropy ? a : kMaxAnisotropy; }
    bool isColorTexture() const { return m_isColorTexture; }
    void setIsColorTexture(bool on) { m_isColorTexture = on; }

protected:
    ~PngMeta() override = default;

private:
    bool m_innerAlphaPremul = true;
    bool m_outerAlphaPremul = false;
    bool m_enableMipmap = false;
    LTGFilterMode m_filterMin = LTGFilterMode::LINEAR;
    LTGFilterMode m_filterMag = LTGFilterMode::LINEAR;
    LTGFilterMipmapMode m_filterMipmap = LTGFilterMipmapMode::NONE;
    LTGWrapMode m_wrapS = LTGWrapMode::CLAMP;
    LTGWrapMode m_wrapT = LTGWrapMode::CLAMP;
    LTGWrapMode m_wrapR = LTGWrapMode::CLAMP;
    int32_t m_maxAnisotropy = 1;
    bool m_isColorTexture = false;
};

// The settings of a picture load: the context's when they are a PngMeta,
// else the sidecar's when it is a readable PngMeta inside the package, else
// new defaults.  Never null.
SharePtr<PngMeta> findImageImportSettings(AssetManager* manager, const std::string& assetPath, LoadContext* context);

}  // namespace LustrinEngine
