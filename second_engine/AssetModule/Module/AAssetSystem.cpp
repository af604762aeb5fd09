#include "second_engine/AssetModule/Module/AAssetSystem.h"

#include "second_engine/AssetModule/Module/AExJson.h"
#include "second_engine/AssetModule/Module/AImage.h"
#include "second_engine/AssetModule/Module/AMaterial.h"
#include "second_engine/AssetModule/Module/AModel.h"
#include "second_engine/AssetModule/Module/APhysics.h"

namespace YM {

AAsset* AAssetSystem::InternalCreate(uint32_t type, const std::string& path) {
    AAsset* asset = nullptr;
    switch (type) {
        case AT_MODEL: asset = new AModel(); break;
        case AT_ANIMATION: asset = new AAnimation(); break;
        case AT_MATERIAL: asset = new AMaterial(); break;
        case AT_EXJSON: asset = new AExJson(); break;
        case AT_RAW_PNG: case AT_RAW_JPEG: case AT_RAW_RGBE: asset = new AImage(type); break;
        case AT_PHYSICS_MESH: asset = new APhysicsMesh(); break;
        case AT_PHYSICS_MATERIAL: asset = new APhysicsMaterial(); break;
        default:
            LogSystem::OutputToConsole(LogSystem::Error, "[InternalCreate] Invalid AssetType: %u !", type);
            return nullptr;
    }
    asset->path = path;
    return asset;
}

AAsset* AAssetSystem::LoadNoCache(uint32_t type, const char* path) {
    AAsset* asset = InternalCreate(type, path ? path : "");
    if (!asset) {
        LogSystem::OutputToConsole(LogSystem::Error, "InternalCreate Failed!");
        return nullptr;
    }
    if (!asset->Load(path)) {
        asset->Release();
        return nullptr;
    }
    return asset;
}

}  // namespace YM
