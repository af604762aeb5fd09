#pragma once
// Importers read files of other formats (models, animations, images, atlases)
// into engine objects.  The factory makes one per importer type: the image
// importers (PNG, JPEG, PKM, VF, FGA) are its own; the model, animation,
// material and atlas importers register their makers, so until then the
// factory answers none for them and a read of that format fails cleanly.
//
// Design rules: an importer is reference counted and handed out with count 0
// (the caller takes the first reference); it keeps a plain pointer to the
// asset manager it works for; `Load` gets the full, confined file path.

#include <cstdint>

#include "foundation/Thread/RefBase.h"

namespace LustrinEngine {

class AssetManager;
class Object;

// The formats an asset path can select (see getExternalAssetType).
enum ImporterType : int32_t {
    IMPORTER_SERIALIZED = 0,
    IMPORTER_YM_MODEL = 1,
    IMPORTER_YM_ANIM = 2,
    IMPORTER_YM_MATERIAL = 3,
    IMPORTER_PNG = 4,
    IMPORTER_JPEG = 5,
    IMPORTER_PKM = 6,
    IMPORTER_ATLAS = 7,
    IMPORTER_IMAGE_ATLAS = 8,
    IMPORTER_VIDEO = 9,
    IMPORTER_AUDIO = 10,
    IMPORTER_VF = 11,
    IMPORTER_FGA = 12,
};

class Importer : public RefBase {
public:
    explicit Importer(AssetManager* manager = nullptr) : m_assetManager(manager) {}
    virtual bool Load(Object* target, const char* fullPath) = 0;
    AssetManager* getAssetManager() const { return m_assetManager; }
    void setAssetManager(AssetManager* manager) { m_assetManager = manager; }

protected:
    AssetManager* m_assetManager;
};

class ImporterFactory {
public:
    using Maker = Importer* (*)();

    // A new importer for the type with its asset manager set, or null when no
    // importer of that type is registered (always for video, audio and 0).
    static Importer* createImporter(ImporterType type, AssetManager* manager);
    // Registers the maker of a type (null puts back the factory's own, or
    // none); types without an importer (0, 9, 10, unknown) are refused.
    static bool registerImporter(ImporterType type, Maker maker);
};

}  // namespace LustrinEngine
