#include "scene_engine/Runtime/Engine/AssetModule/ImporterFactory.h"

#include <atomic>

namespace LustrinEngine {

namespace {

constexpr int kTypeCount = 13;

// Makers are registered once at start-up and read from any loading thread.
std::atomic<ImporterFactory::Maker> s_makers[kTypeCount];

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
    s_makers[type].store(maker, std::memory_order_release);
    return true;
}

}  // namespace LustrinEngine
