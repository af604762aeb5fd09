#pragma once
// Test feature types of the render manager tests (tints, a failing filter,
// built-ins with their enable state) and a recording effect manager.

#include <map>
#include <string>
#include <vector>

#include "effect/base/BaseParser.h"
#include "effect/base/EffectScriptInfos.h"
#include "effect/base/FeatureRegisterConfig.h"
#include "effect/base/ProtocolParams.h"
#include "effect/base/RenderManagerHost.h"
#include "effect/base/VQEBaseFeature.h"
#include "effect/base/VQEFeatureFactory.h"
#include "effect/effect_framework/luasystem/LuaEventBase.h"
#include "effect/effect_framework/protocol/ParserFactory.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "effect/effect_framework/res/DefaultAssetLoader.h"

namespace rm_test {

const VRC::Vec4 kRedHalf(0.5f, 1.f, 1.f, 1.f);
const VRC::Vec4 kGreenHalf(1.f, 0.5f, 1.f, 1.f);

class TypedFeature : public VQE::VQEBaseFeature {
public:
    explicit TypedFeature(const std::string& type) { m_type = type; }
    const char* getClassName() const override { return "VQEBaseFeature"; }
    void setFeatureEnable(int v) override { enable = v; }
    int getFeatureEnable() override { return enable; }
    int enable = 1;
};

class FailingTint : public chain_test::TintFilter {
public:
    FailingTint() : chain_test::TintFilter(VRC::Vec4(1, 1, 1, 1)) {}
    int32_t checkResExistOrLoaded() override { return 0x1000; }
};

class TypedParser : public VQE::BaseParser {
public:
    explicit TypedParser(std::string filter) : m_filter(std::move(filter)) {}
    VQE::vqe_protocol_param_st* createProtocol() override {
        auto* p = new VQE::vqe_protocol_param_st();
        p->filterType = m_filter;
        return p;
    }

private:
    std::string m_filter;
};

inline void registerType(const std::string& type, const std::string& filter) {
    VQE::VQEFeatureFactory::registerFeature(type, [type] { return new TypedFeature(type); });
    VQE::ParserFactory::registerParser(type, [filter] { return new TypedParser(filter); });
}

// Stands a tint in for a type the engine itself registers (such as the colour
// filter "Filter") while the object lives, then puts the real feature and
// parser back: the factories are process-wide, and every later test must see
// the real type again.
class ScopedFeatureType {
public:
    ScopedFeatureType(const std::string& type, const std::string& filter) : m_type(type) {
        // The real types go in first; registered later, they would be lost
        // under the stand-in and gone once it is removed.
        VQE::FeatureRegisterConfig::registerFeatures();
        m_feature = VQE::VQEFeatureFactory::replaceFeature(type, [type] { return new TypedFeature(type); });
        m_parser = VQE::ParserFactory::replaceParser(type, [filter] { return new TypedParser(filter); });
    }
    ~ScopedFeatureType() {
        VQE::VQEFeatureFactory::replaceFeature(m_type, std::move(m_feature));
        VQE::ParserFactory::replaceParser(m_type, std::move(m_parser));
    }
    ScopedFeatureType(const ScopedFeatureType&) = delete;
    ScopedFeatureType& operator=(const ScopedFeatureType&) = delete;

private:
    std::string m_type;
    VQE::VQEFeatureFactory::Creator m_feature;
    VQE::ParserFactory::Constructor m_parser;
};

inline void registerRenderTestTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    registerType("TestTintRed", "TestTintRedFilter");
    registerType("TestTintGreen", "TestTintGreenFilter");
    registerType("TestFailing", "TestFailingFilter");
    VQE::VQEFilterFactory::registerFilter("TestTintRedFilter", [] { return new chain_test::TintFilter(kRedHalf); });
    VQE::VQEFilterFactory::registerFilter("TestTintGreenFilter",
                                          [] { return new chain_test::TintFilter(kGreenHalf); });
    VQE::VQEFilterFactory::registerFilter("TestFailingFilter", [] { return new FailingTint(); });
    VQE::registerEffectScriptClasses();
}

// The effect manager as the render manager sees it; records what it is told.
class RecordingHost : public VQE::LuaEventBase, public VQE::RenderManagerHost, public VQE::EffectSwitchListener {
public:
    RecordingHost() {
        scriptsMgr().Init();
        assets.init();
    }
    VQE::VQEAssetLoaderInterface* getAssetSystem() override { return &assets; }
    const char* getClassName() const override { return "LuaEventBase"; }
    VQE::RenderCache* getRenderCache() override { return nullptr; }
    bool isEffectManager() const override { return true; }
    void onEffectMessage(int type, int arg, int requestId, const char* text) override {
        acks.push_back(std::to_string(type) + " " + std::to_string(arg) + " " + std::to_string(requestId) + " " +
                       (text ? text : ""));
    }
    void postRenderMessage(int type, long a, long b, const char* text) override {
        posted.push_back(std::to_string(type) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                         (text ? text : ""));
    }
    bool isStageEnabled(int mode) override { return mode == 3 ? featureStage : terminalStage; }
    bool enableFeatureRTReuse() override { return rtReuse; }
    VQE::AlgorithmPairs getEffectAlgorithmPairs() override { return effectPairs; }
    VQE::AlgorithmPairs getFeatureAlgorithmPairs() override { return featurePairs; }
    void setEffectAlgorithmPairs(const VQE::AlgorithmPairs& p) override { effectPairs = p; }
    void setFeatureAlgorithmPairs(const VQE::AlgorithmPairs& p) override { featurePairs = p; }
    void onSwitchBegin(const std::string& path) override { switches.push_back("begin " + path); }
    void onSwitchEnd(const std::string& name, const VqeRequirement&, int32_t state) override {
        switches.push_back("end " + name + " " + std::to_string(state));
    }

    VQE::DefaultAssetLoader assets;
    std::vector<std::string> acks;
    std::vector<std::string> posted;
    std::vector<std::string> switches;
    VQE::AlgorithmPairs effectPairs;
    VQE::AlgorithmPairs featurePairs;
    bool featureStage = true;
    bool terminalStage = true;
    bool rtReuse = false;
};

}  // namespace rm_test
