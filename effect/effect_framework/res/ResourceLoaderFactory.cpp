#include "effect/effect_framework/res/ResourceLoaderFactory.h"

#include <memory>
#include <mutex>
#include <unordered_map>

#include "effect/effect_framework/res/AssetBase.h"
#include "effect/effect_framework/res/AssetGroupResourceLoader.h"
#include "effect/effect_framework/res/ImageResourceLoader.h"
#include "effect/effect_framework/res/ProgramResourceLoader.h"

namespace VQE {

namespace {
struct Tables {
    std::mutex mutex;
    std::unordered_map<int, ResourceLoaderFactory::Creator> registration;
    std::unordered_map<int, std::unique_ptr<VQEResourceLoaderInterface>> loaders;
};

Tables& tables() {
    static Tables* t = new Tables();  // never destroyed: used until process exit
    return *t;
}
}  // namespace

void ResourceLoaderFactory::registerLoader(int type, Creator creator) {
    if (!creator) return;
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.registration.emplace(type, std::move(creator));
}

VQEResourceLoaderInterface* ResourceLoaderFactory::getResourceLoader(int type) {
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto made = t.loaders.find(type);
    if (made != t.loaders.end()) return made->second.get();
    auto creator = t.registration.find(type);
    if (creator == t.registration.end()) return nullptr;
    std::unique_ptr<VQEResourceLoaderInterface> loader(creator->second());
    if (!loader) return nullptr;
    VQEResourceLoaderInterface* raw = loader.get();
    t.loaders.emplace(type, std::move(loader));
    return raw;
}

bool ResourceLoaderFactory::loadResource(AssetBase* asset, const RenderResourceContext* engine,
                                         ResourceList& out) {
    if (!asset || !engine) return false;
    // Looked up under the lock, called without it: the group loader comes
    // back here for each member.
    VQEResourceLoaderInterface* loader = getResourceLoader(asset->getType());
    if (!loader) return false;
    return loader->loadResource(asset, *engine, out);
}

void registerBaseResourceLoaders() {
    ImageResourceLoader::registerLoader();
    ProgramResourceLoader::registerLoader();
    AssetGroupResourceLoader::registerLoader();
}

}  // namespace VQE
