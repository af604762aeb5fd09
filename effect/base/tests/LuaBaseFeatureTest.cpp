#include <gtest/gtest.h>

#include <string>

#include "effect/base/LuaBaseFeature.h"
#include "effect/base/tests/FeatureTestSupport.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"

using namespace feature_test;

namespace {

const std::string kPackage = std::string(CALV_SOURCE_DIR) + "/effect/base/tests/data/effect_pkg/";

// A chain node of a class scripts know, so that it has a script binding.
class ScriptedFilter : public RecordingFilter {
public:
    const char* getClassName() const override { return "LuaEventBase"; }
};

struct TestLuaFeature : VQE::LuaBaseFeature {
    TestLuaFeature() { m_type = "TestLuaFeature"; }
    // The native object behind the feature's script object.
    void* scriptObject() {
        lua_State* L = m_luaSelf.GetState();
        if (!L) return nullptr;
        m_luaSelf.Push(L);
        VQE::script::ScriptInstance* inst = VQE::script::toInstance(L, -1);
        void* p = inst ? inst->ptr : nullptr;
        lua_pop(L, 1);
        return p;
    }
};

}  // namespace

TEST(LuaBaseFeature, TheProtocolsBindingIsTheScriptObjectAndTheProtocolConsumesEvents) {
    registerTestTypes();
    VQE::ParserFactory::registerParser("TestLuaFeature", [] {
        struct P : VQE::BaseParser {
            VQE::vqe_protocol_param_st* createProtocol() override {
                auto* p = new VQE::vqe_protocol_param_st();
                p->filterType = "TestScriptedFilter";
                return p;
            }
        };
        return new P();
    });
    VQE::VQEFilterFactory::registerFilter("TestScriptedFilter", [] { return new ScriptedFilter(); });

    FakeEffectManager manager;
    VQS::VqeEventSystem bus;
    TestLuaFeature feature;
    feature.initWithlua(&manager, kPackage + "a/");
    ASSERT_EQ(0, feature.initWithFile(kPackage + "a/"));
    ASSERT_NE(nullptr, feature.getRenderProtocol());
    EXPECT_EQ(static_cast<BaseLuaObject*>(feature.getRenderProtocol()), feature.scriptObject());

    feature.InitEventSystem(&bus);
    EXPECT_EQ(&bus, feature.VQS::ObjectOfEventSystem::getEventSystem());
    EXPECT_EQ(0u, feature.subscriptionCount());  // posts only
    EXPECT_EQ(&bus, feature.getRenderProtocol()->VQS::ObjectOfEventSystem::getEventSystem());
    EXPECT_GT(feature.getRenderProtocol()->subscriptionCount(), 0u);

    TestLuaFeature failing;
    EXPECT_EQ(-1, failing.initWithFile(kPackage + "nothing/"));
}
