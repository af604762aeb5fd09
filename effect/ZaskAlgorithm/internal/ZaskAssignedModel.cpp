#include "effect/ZaskAlgorithm/internal/ZaskAssignedModel.h"

#include <filesystem>
#include <system_error>

#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/ZaskAlgorithm/AlgorithmResourceFinder.h"
#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"

namespace VQE {

namespace {

// A name the model finder would open as a path rather than ask the host for.
bool reachesFiles(const std::string& name) {
    if (name.empty()) return false;
    if (name.front() == '/') return true;
    if (!VQEBasic::PackagePath::isContained(name)) return true;
    // Quietly: a model key is usually no file here.
    std::error_code error;
    return std::filesystem::is_regular_file(name, error);
}

}  // namespace

const std::vector<std::string>* assignedModelList(const VRC::CBundle* bundle, const char* listKey) {
    if (!bundle) return nullptr;
    const VRC::CBundle* config = bundle->GetBundle("assigned_models_config");
    return config ? config->GetStringArray(listKey) : nullptr;
}

std::string assignedModelName(const ZaskAdapterBase& adapter, const std::vector<std::string>* models,
                              const char* fallback) {
    if (!models || models->empty() || models->front().empty()) return fallback;
    const std::string& name = models->front();
    if (!reachesFiles(name)) return name;
    ZaskAlgorithmAdapterManager* adapters = adapter.getAdapterManager();
    AlgorithmManager* manager = adapters ? adapters->getAlgorithmManager() : nullptr;
    Zask::AlgorithmResourceFinder* finder = manager ? manager->getResourceFinder() : nullptr;
    if (finder && finder->isAllowedPath(name)) return name;
    VQE_LOGE("assigned model %s lies outside the model, cache and effect folders, the default is used",
             name.c_str());
    return fallback;
}

}  // namespace VQE
