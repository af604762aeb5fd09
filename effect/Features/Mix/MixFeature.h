#pragma once
// "Mix": several input textures composed into one frame by a layout filter
// ("Mix_ColRow" grid or "Mix_UV" atlas shader), optionally over a background
// feature of any other type that the package names.  Configured only from
// the package.

#include <memory>

#include "effect/base/LuaBaseFeature.h"

namespace VQE {

class MixFeature : public LuaBaseFeature {
public:
    static constexpr const char* FEATURE_TYPE = "Mix";

    MixFeature();
    ~MixFeature() override;

    const char* getClassName() const override { return "MixFeature"; }
    // The "Mix" parser and filter and both layouts with their parsers.
    static void registerFeature();

    int initWithConfig(const cJSON*) override { return -1; }
    int initWithFile(const std::string& folder) override;
    // The layout filter inside the feature's mix filter; null without one.
    VQEProtocol* getRenderProtocol() override;
    void attachContext(EffectContext* context) override;

    VQEBaseFeature* getBackgroundFeature() const { return m_background.get(); }

private:
    std::unique_ptr<VQEBaseFeature> m_background;
};

}  // namespace VQE
