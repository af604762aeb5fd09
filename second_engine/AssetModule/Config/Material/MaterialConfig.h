#pragma once
// A material file as description records: a named store of materials, each a
// list of techniques, each a list of passes.  Every record owns its children.

#include <memory>
#include <string>
#include <vector>

#include "second_engine/AssetModule/Config/Material/PassConfig.h"

namespace VRC {
class WDJJson;
}

namespace QuorEngine {

class TechniqueConfig {
public:
    explicit TechniqueConfig(const std::string& name) : m_name(name) {}
    const std::string& getName() const { return m_name; }
    const std::vector<std::unique_ptr<PassConfig>>& getRenderStatees() const { return m_passes; }
    void addRenderState(std::unique_ptr<PassConfig> pass) { m_passes.push_back(std::move(pass)); }

private:
    std::string m_name;
    std::vector<std::unique_ptr<PassConfig>> m_passes;
};

class MaterialConfig {
public:
    explicit MaterialConfig(const std::string& name) : m_name(name) {}
    const std::string& getName() const { return m_name; }
    const std::vector<std::unique_ptr<TechniqueConfig>>& getTechniques() const { return m_techniques; }
    // Takes ownership.
    void addTechnique(TechniqueConfig* technique) { m_techniques.emplace_back(technique); }

private:
    std::string m_name;
    std::vector<std::unique_ptr<TechniqueConfig>> m_techniques;
};

class MaterialStoreConfig {
public:
    MaterialStoreConfig(const std::string& name, const std::string& version) : m_version(version), m_name(name) {}
    const std::string& getName() const { return m_name; }
    const std::string& getVersion() const { return m_version; }
    const std::vector<std::unique_ptr<MaterialConfig>>& getMaterials() const { return m_materials; }
    // Takes ownership.
    void addMaterial(MaterialConfig* material) { m_materials.emplace_back(material); }

private:
    std::string m_version;
    std::string m_name;
    std::vector<std::unique_ptr<MaterialConfig>> m_materials;
};

// Reads a whole material file, all or nothing: any bad member rejects the
// document (null), with a level-3 line at the material and document levels.
class MaterialParser {
public:
    static MaterialStoreConfig* parse(const char* text);
    static MaterialConfig* parseMaterial(VRC::WDJJson* node);
    static TechniqueConfig* parseTechnique(VRC::WDJJson* node);
};

}  // namespace QuorEngine
