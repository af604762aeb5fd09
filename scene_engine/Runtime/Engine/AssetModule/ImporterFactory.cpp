#include "scene_engine/Runtime/Engine/AssetModule/ImporterFactory.h"

#include <atomic>

#include "scene_engine/Runtime/Engine/AssetModule/Importer/ImageImporters.h"

namespace LustrinEngine {

namespace {

constexpr int kTypeCount = 13;

template <class T>
Importer* make() {
    return new T();
}

// The importers this module has of its own; the others register theirs.
constexpr ImporterFactory::Maker builtinMaker(int type) {
    switch (type) {
        case IMPORTER_PNG:
        case IMPORTER_JPEG: return &make<PngImporter>;
        case IMPORTER_PKM: return &make<CompressedImagePKMImporter>;
        case IMPORTER_VF: return &make<VfImporter>;
        case IMPORTER_FGA: return &make<FgaImporter>;
        default: return nullptr;
    }
}

// Makers are registered once at start-up and read from any loading thread;
// constant-initialised, so no start-up code can see the table empty.
std::atomic<ImporterFactory::Maker> s_makers[kTypeCount] = {
    {builtinMaker(0)}, {builtinMaker(1)}, {builtinMaker(2)},  {builtinMaker(3)},  {builtinMaker(4)},
    {builtinMaker(5)}, {builtinMaker(6)}, {builtinMaker(7)},  {builtinMaker(8)},  {builtinMaker(9)},
    {builtinMaker(10)}, {builtinMaker(11)}, {builtinMaker(12)},
};

bool hasImporter(int type) {
    return type > IMPORTER_SERIALIZED && type < kTypeCount && type != IMPORTER_VIDEO && type != IMPORTER_AUDIO;
}

}  // namespace

Importer* ImporterFactory::createImporter(ImporterType type, AssetManager* manager) {
    if (!hasImporter(type)) return nullptr;
    Maker maker = s_makers[type].load(std::memory_order_acquire);
    Importer* importer = maker ? maker() : nullptr;
    if (importer) importer->setAssetManager(manager);
    return importer;
}

bool ImporterFactory::registerImporter(ImporterType type, Maker maker) {
    if (!hasImporter(type)) return false;
    s_makers[type].store(maker ? maker : builtinMaker(type), std::memory_order_release);
    return true;
}

}  // namespace LustrinEngine
