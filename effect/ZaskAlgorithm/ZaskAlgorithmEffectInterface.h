#pragma once
// An effect as the algorithm manager's graph refresh sees it: a graph name,
// a package folder or graph description file, the effect's tag switches and
// requirement, and whether it asks for its graph by configuration.  The
// refresh's caller owns the instances.

#include <map>
#include <string>

#include "effect/base/VqeRequirement.h"

namespace VQE {

class EffectConfigManager;
class VQEEffect;

class ZaskAlgorithmEffectInterface {
public:
    virtual std::string getEffectName() const = 0;
    virtual std::string getEffectPath() const = 0;
    virtual std::map<std::string, bool> getEffectTagInfos() const { return {}; }
    virtual VqeRequirement getRequirement() const { return VqeRequirement(); }
    virtual bool getUseZaskAlg() = 0;
    virtual ~ZaskAlgorithmEffectInterface() = default;
};

// Over one loaded effect (not owned; may be null: empty answers).  With the
// configuration manager the tag map is copied under its lock: a switch to
// the same package rewrites it from the app's thread.
class AlgorithmEffect : public ZaskAlgorithmEffectInterface {
public:
    explicit AlgorithmEffect(VQEEffect* effect, EffectConfigManager* configManager = nullptr)
        : m_effect(effect), m_configManager(configManager) {}
    std::string getEffectName() const override;
    std::string getEffectPath() const override;
    std::map<std::string, bool> getEffectTagInfos() const override;
    VqeRequirement getRequirement() const override;
    bool getUseZaskAlg() override;

private:
    VQEEffect* m_effect;
    EffectConfigManager* m_configManager;
};

// Over a bare graph description path (still-image processing): always asks
// for its graph.
class JsonPathEffect : public ZaskAlgorithmEffectInterface {
public:
    JsonPathEffect(std::string name, std::string path) : m_name(std::move(name)), m_path(std::move(path)) {}
    // Named by its path, or "default" without one.
    explicit JsonPathEffect(std::string path)
        : m_name(path.empty() ? std::string("default") : path), m_path(std::move(path)) {}
    std::string getEffectName() const override { return m_name; }
    std::string getEffectPath() const override { return m_path; }
    bool getUseZaskAlg() override { return true; }

private:
    std::string m_name;
    std::string m_path;
};

}  // namespace VQE
