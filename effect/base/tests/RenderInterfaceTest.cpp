// The render manager through its interface, without GL: operations whose
// subsystem is missing answer "not initialised" (-9) with a log line.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "effect/base/RenderManager.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "render_core/testing/LogCapture.h"

namespace {

using VQE::RenderInterface;

// An effect interface that cannot serve a render manager.
class PlainEffectInterface : public VQE::EffectInterface {
public:
    VQE::RenderCache* getRenderCache() override { return nullptr; }
};

}  // namespace

TEST(RenderInterfaceTest, MissingSubsystemsAnswerNotInitialised) {
    VQE::RenderManager manager;
    RenderInterface& rm = manager;
    std::vector<std::string> strings;
    std::map<std::string, std::string> nodeMap;
    std::vector<std::pair<std::string, std::string>> pairs;
    float value = 0.f;
    float point[2] = {0.f, 0.f};
    bool overlapped = true;
    char info[64] = {};
    const std::vector<std::pair<const char*, std::function<int32_t()>>> calls = {
        {"initLustrinRenderScene", [&] { return rm.initLustrinRenderScene(); }},
        {"getInfoString", [&] { return rm.getInfoString(info); }},
        {"setComposerEffectNodes", [&] { return rm.setComposerEffectNodes({"a"}); }},
        {"setComposerEffectNodes_with_tags", [&] { return rm.setComposerEffectNodes_with_tags({"a"}, {"t"}); }},
        {"getComposerEffectNodes", [&] { return rm.getComposerEffectNodes(strings); }},
        {"getComposerEffectNodeMap", [&] { return rm.getComposerEffectNodeMap(nodeMap); }},
        {"dumpComposerEffectNodes", [&] { return rm.dumpComposerEffectNodes(pairs); }},
        {"reloadComposerEffectNodes", [&] { return rm.reloadComposerEffectNodes({"a"}); }},
        {"reloadComposerEffectNodes_with_tags", [&] { return rm.reloadComposerEffectNodes_with_tags({"a"}, {}); }},
        {"updateComposerEffectNode", [&] { return rm.updateComposerEffectNode("a", "k", 1.f); }},
        {"updateComposerMultipleEffectNodes",
         [&] { return rm.updateComposerMultipleEffectNodes({"a"}, {"k"}, {1.f}); }},
        {"getComposerEffectNodeValue", [&] { return rm.getComposerEffectNodeValue("a", "k", value); }},
        {"composerExclusionCompare", [&] { return rm.composerExclusionCompare("a", "b", "face"); }},
        {"checkComposerExclusion", [&] { return rm.checkComposerExclusion("a", "face"); }},
        {"setComposerBrush2DFilterEnable", [&] { return rm.setComposerBrush2DFilterEnable("a", true); }},
        {"setComposerBrush2DFilterParam", [&] { return rm.setComposerBrush2DFilterParam("a", nullptr); }},
        {"getComposerBrush2DFilterParam", [&] { return rm.getComposerBrush2DFilterParam("a", nullptr); }},
        {"clearComposerBrush2DFilterStrokes", [&] { return rm.clearComposerBrush2DFilterStrokes("a"); }},
        {"undoComposerBrush2DFilterStroke", [&] { return rm.undoComposerBrush2DFilterStroke("a"); }},
        {"redoComposerBrush2DFilterStroke", [&] { return rm.redoComposerBrush2DFilterStroke("a"); }},
        {"getComposerBrush2DFilterStrokes", [&] { return rm.getComposerBrush2DFilterStrokes("a", nullptr); }},
        {"setComposerBrush2DFilterStrokes",
         [&] { return rm.setComposerBrush2DFilterStrokes("a", nullptr, true); }},
        {"setComposerBrush2DStrokesAlpha", [&] { return rm.setComposerBrush2DStrokesAlpha("a", point, 2); }},
        {"getComposerBrush2DOverlapped", [&] { return rm.getComposerBrush2DOverlapped("a", point, overlapped); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        calv_test::LogCapture log;
        EXPECT_EQ(call(), RenderInterface::kNotInitialised);
        EXPECT_TRUE(log.contains(std::string("RenderManager::") + name + ": not initialised"));
    }
    EXPECT_FALSE(overlapped);
    {
        calv_test::LogCapture log;
        EXPECT_FALSE(rm.checkComposerEffectExist("a"));
        EXPECT_TRUE(log.contains("checkComposerEffectExist: not initialised"));
    }
    EXPECT_TRUE(rm.getCurrentComposerEffects().empty());
    EXPECT_TRUE(rm.getComposerEffects().empty());
}

TEST(RenderInterfaceTest, KeptValuesAnswerThroughTheInterface) {
    VQE::RenderManager manager;
    RenderInterface& rm = manager;
    rm.setComposerEnable(true);
    rm.setComposerOrderType(2);
    bool enable = false;
    int32_t orderType = 0;
    EXPECT_EQ(rm.dumpComposerEffectMode(enable, orderType), 0);
    EXPECT_TRUE(enable);
    EXPECT_EQ(orderType, 2);
    rm.setCaptureFeatureName("Filter");
    EXPECT_EQ(rm.getCaptureFeatureName(), "Filter");
    rm.setShouldRebuildChainActive(true);
    EXPECT_TRUE(manager.isShouldRebuildChainActive());
    EXPECT_EQ(rm.getCurSrcTexture(), nullptr);  // no engine before init
    EXPECT_EQ(rm.getEffectByName(nullptr), nullptr);
}

TEST(RenderInterfaceTest, InitRefusesAnEffectInterfaceThatCannotServeIt) {
    VQE::RenderManager manager;
    PlainEffectInterface plain;
    calv_test::LogCapture log;
    EXPECT_EQ(static_cast<RenderInterface&>(manager).init(&plain, VRC::ER_GLES30, nullptr), -1);
    EXPECT_TRUE(log.contains("does not serve a render manager"));
    EXPECT_EQ(manager.getRenderEngine(), nullptr);
}
