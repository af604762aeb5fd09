#pragma once
// "multi_view" (and "multi_view_lua", which behaves alike): sub-features of
// any registered type, each in a sub-folder of the package, chained as the
// package's links and composed side by side by the package's mix layout.
// The feature owns the sub-features; its filter relinks their protocols
// every frame.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "effect/base/LuaBaseFeature.h"

namespace VQE {

class MultiViewFilter;

class MultiViewFeature : public LuaBaseFeature {
public:
    static constexpr const char* FEATURE_TYPE = "multi_view";
    static constexpr const char* LUA_FEATURE_TYPE = "multi_view_lua";

    MultiViewFeature();
    ~MultiViewFeature() override;

    const char* getClassName() const override { return "MultiViewFeature"; }
    // The "multi_view" parser and filter creator; called once by the registration.
    static void registerFeature();

    int initWithConfig(const cJSON*) override { return -1; }
    int initWithFile(const std::string& folder) override;
    VqeRequirement getRequirement() override;
    void attachContext(EffectContext* context) override;
    void setViewPort(const VRC::Viewport& viewport) override;
    void setRootDir(const std::string& folder) override;

    bool createFeatureMap(const std::map<std::string, std::string>& features, const std::string& folder);
    bool buildRenderChain(const std::vector<std::vector<std::string>>& links);

    const std::map<std::string, std::unique_ptr<VQEBaseFeature>>& getSubFeatures() const { return m_subFeatures; }

protected:
    MultiViewFilter* filter() const;

    VRC::Viewport m_viewport;
    std::map<std::string, std::unique_ptr<VQEBaseFeature>> m_subFeatures;
};

class VQEMultiViewLuaFeature : public MultiViewFeature {
public:
    const char* getClassName() const override { return "VQEMultiViewLuaFeature"; }
    int initWithFile(const std::string& folder) override;
};

}  // namespace VQE
