#pragma once
// Turns an archive material into the engine's material configuration, the same
// description the JSON material files give.
#include <string>
#include <unordered_map>

#include "render_core/core/RenderEnums.h"

namespace YM {
class AMaterial;
}

namespace VRC {
class MaterialStore;
class RenderEngine;
class Resource;
}  // namespace VRC

namespace QuorEngine {

class MaterialStoreConfig;

class MaterialAssetBuilder {
public:
    using ResourceMap = std::unordered_map<std::string, VRC::Resource*>;

    MaterialAssetBuilder(VRC::RenderEngine* engine, MaterialStoreConfig* config, ResourceMap& resources)
        : m_engine(engine), m_config(config), m_resources(resources) {}

    // The material store the configuration describes, made by the material
    // factory; the caller takes the first reference. Null without engine or
    // configuration.
    VRC::Resource* convert();

    // A new configuration owned by the caller, or null (with a log line) when
    // the material is refused.
    static MaterialStoreConfig* convert(const YM::AMaterial* material);
    // A live store written back as a new archive material (reference count 1)
    // that can be saved; null for a null store.
    static YM::AMaterial* convert(VRC::MaterialStore* store);

private:
    VRC::RenderEngine* m_engine;
    MaterialStoreConfig* m_config;
    ResourceMap& m_resources;
};

// "BF_ZERO" .. "BF_ONE_MINUS_DST_ALPHA" for factors 0..9, "BF_ZERO" otherwise.
const char* convertBlendFactorToString(int factor);

}  // namespace QuorEngine
