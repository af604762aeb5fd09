#pragma once
// The archive library's loader: makes an empty asset of a type and loads it
// from a path. It caches nothing; every load gives the caller a new asset.
#include <string>

#include "second_engine/AssetModule/Module/YMArchive.h"

namespace YM {

class AAssetSystem {
public:
    static AAssetSystem& Instance() { return YMSingleton<AAssetSystem>::Instance(); }

    // A new empty asset (reference count 1) with its path set; null for a type
    // the archive does not know (5 among them).
    AAsset* InternalCreate(uint32_t type, const std::string& path);
    // Creates and loads (the asset appends its extension); null when either fails.
    AAsset* LoadNoCache(uint32_t type, const char* path);

    void SetWorkDir(const char* dir) { m_workDir = FileSystem::FormatDir(dir); }
    const std::string& WorkDir() const { return m_workDir; }

private:
    std::string m_workDir;
};

}  // namespace YM
