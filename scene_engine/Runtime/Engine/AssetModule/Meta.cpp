#include "scene_engine/Runtime/Engine/AssetModule/Meta.h"

#include "foundation/Files/FileUtils.h"
#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/AssetModule/AssetManager.h"
#include "scene_engine/Runtime/Engine/AssetModule/LoadContext.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectPersistent.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"

namespace LustrinEngine {

// The base keeps no pool of its own.
class MetaRTTI : public RTTIType<Meta, Object, MetaRTTI> {
public:
    MetaRTTI() : RTTIType(Name("Meta"), Name("LustrinEngine::Meta")) { m_kind = RTTI_KIND_CLASS; }
    void bind() override {}
    Variant createInstance() override { return Variant(static_cast<Object*>(new Meta())); }
};
LTG_IMPLEMENT_RTTI(Meta, MetaRTTI, "Meta")

LTG_CLASS_RTTI(PngMeta, Meta, "PngMeta", "LustrinEngine::PngMeta",
               Property::bind("innerAlphaPremul", &PngMeta::getInnerAlphaPremul, &PngMeta::initInnerAlphaPremul, 1);
               Property::bind("outerAlphaPremul", &PngMeta::getOuterAlphaPremul, &PngMeta::initOuterAlphaPremul, 1);
               Property::bind("enableMipmap", &PngMeta::getEnableMipmap, &PngMeta::setEnableMipmap, 7);
               Property::bind("filterMin", &PngMeta::getFilterMin, &PngMeta::setFilterMin, 7);
               Property::bind("filterMag", &PngMeta::getFilterMag, &PngMeta::setFilterMag, 7);
               Property::bind("filterMipmap", &PngMeta::getFilterMipmap, &PngMeta::setFilterMipmap, 7);
               Property::bind("wrapModeS", &PngMeta::getWrapMode_S, &PngMeta::setWrapMode_S, 7);
               Property::bind("wrapModeT", &PngMeta::getWrapMode_T, &PngMeta::setWrapMode_T, 7);
               Property::bind("wrapModeR", &PngMeta::getWrapMode_R, &PngMeta::setWrapMode_R, 7);
               Property::bind("maxAnisotropy", &PngMeta::getMaxAnisotropy, &PngMeta::setMaxAnisotropy, 7);
               Property::bind("isColorTexture", &PngMeta::isColorTexture, &PngMeta::setIsColorTexture, 7);)

SharePtr<PngMeta> findImageImportSettings(AssetManager* manager, const std::string& assetPath, LoadContext* context) {
    if (context && context->settings && context->settings->isInstanceOfRTTI(PngMeta::getRTTIStatic()))
        return SharePtr<PngMeta>(static_cast<PngMeta*>(context->settings));
    if (manager) {
        const std::string sidecar = assetPath + ".meta";
        // The sidecar is package content like the image: it must lie inside the root.
        const std::string full = manager->getFullPath(sidecar);
        if (!full.empty() && FileUtils::IsFileExist(full) && !FileUtils::isDir(full)) {
            Object* read = manager->getObjectPersistent()->readObjectFromFile(Name(sidecar), 1, nullptr, context, false);
            if (read && read->isInstanceOfRTTI(PngMeta::getRTTIStatic())) return SharePtr<PngMeta>(static_cast<PngMeta*>(read));
            if (!read) LE_LOGW("import settings '%s' could not be read: defaults apply", sidecar.c_str());
        }
    }
    return SharePtr<PngMeta>(new PngMeta());
}

}  // namespace LustrinEngine
