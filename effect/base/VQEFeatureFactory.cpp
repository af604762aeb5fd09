#include "effect/base/VQEFeatureFactory.h"

#include <map>
#include <memory>
#include <mutex>

#include "effect/base/VQEBaseFeature.h"
#include "effect/base/VQEEffect.h"
#include "effect/effect_framework/config/EffectConfig.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/VQELog.h"

namespace VQE {

namespace {
// Made on the first registration and kept for the process.
std::map<std::string, VQEFeatureFactory::Creator>* s_registry = nullptr;
std::mutex s_factoryMutex;
}  // namespace

void VQEFeatureFactory::registerFeature(const std::string& name, Creator creator) {
    if (!s_registry) s_registry = new std::map<std::string, Creator>();
    s_registry->emplace(name, std::move(creator));
}

VQEFeatureFactory::Creator VQEFeatureFactory::replaceFeature(const std::string& name, Creator creator) {
    std::lock_guard<std::mutex> lock(s_factoryMutex);
    if (!s_registry) s_registry = new std::map<std::string, Creator>();
    Creator previous;
    auto it = s_registry->find(name);
    if (it != s_registry->end()) {
        previous = std::move(it->second);
        s_registry->erase(it);
    }
    if (creator) s_registry->emplace(name, std::move(creator));
    return previous;
}

VQEBaseFeature* VQEFeatureFactory::createFeature(const std::string& name) {
    if (!s_registry) return nullptr;
    auto it = s_registry->find(name);
    if (it == s_registry->end() || !it->second) return nullptr;
    VQEBaseFeature* feature = it->second();
    if (feature) {
        feature->setFeatureName(name);
        feature->forceInitProtocol();
    }
    return feature;
}

VQEBaseFeature* VQEFeatureFactory::buildFeature(EffectInterface* effect, const std::string& type,
                                                const std::string& root, const std::string& relativePath,
                                                VQEEffect* owner) {
    if (!effect || type.empty()) return nullptr;
    // The link path comes from the package: it must stay inside the package root.
    std::string folder;
    if (!VQEBasic::PackagePath::resolve(root, relativePath, folder)) return nullptr;
    if (!folder.empty() && folder.back() != '/') folder += "/";

    std::unique_ptr<VQEBaseFeature> feature(createFeature(VQEEffect::transFeatureType(effect, type, false)));
    if (!feature) return nullptr;

    feature->setEffect(owner);
    if (owner && owner->getConfig()) {
        for (const auto& item : owner->getConfig()->buildIns) {
            if (item && item->type == feature->getType()) {
                feature->setChangeType(item->changeType);
                break;
            }
        }
    }
    feature->setEffectInterface(effect);
    feature->setEffectManager(effect);
    effect->addFeatureToHandlesManager(feature.get());

    feature->initWithlua(dynamic_cast<LuaEventBase*>(effect), folder);
    feature->setRelativePath(relativePath);
    if (feature->initWithFile(folder) != 0) {
        VQE_LOGE("Fail to create feature with file %s!!!!", folder.c_str());
        feature->setEffect(nullptr);  // never in the effect's list yet
        return nullptr;                // the destructor leaves the feature table again
    }
    feature->forceInitProtocol();
    feature->InitEventSystem(effect->getEventSystem());
    return feature.release();
}

std::vector<std::string> VQEFeatureFactory::getAvailableFeaturesName() {
    std::vector<std::string> names;
    {
        std::lock_guard<std::mutex> lock(s_factoryMutex);
        if (s_registry)
            for (const auto& entry : *s_registry) names.push_back(entry.first);
    }
    names.push_back("VQArscan");
    names.push_back("VQAnimoji");
    return names;
}

}  // namespace VQE
