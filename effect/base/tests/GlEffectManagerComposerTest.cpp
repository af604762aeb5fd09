// The effect manager's composer operations: refusal without a render
// manager, display names in the log lines, and forwarding.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "effect/base/EffectManager.h"
#include "effect/base/tests/EffectManagerTestSupport.h"
#include "render_core/testing/LogCapture.h"

namespace {

using Strings = std::vector<std::string>;

TEST(EffectManagerComposerTest, DisplayNamesKeepThePackageFolder) {
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b/pkg1;t;1", "pkg1;t;1"}, {"/a/b/pkg2", "pkg2"}, {"/x/pkg/;t", "pkg/;t"}, {"/x/pkg/", "pkg/"},
        {"plain;t", "plain;t"},        {"pkg", "pkg"},        {"/pkg", "pkg"},
    };
    for (const auto& [entry, name] : cases) EXPECT_EQ(VQE::composerDisplayName(entry), name) << entry;
    EXPECT_EQ(VQE::composerDisplayList({"/a/b/pkg1;t;1", "/a/b/pkg2"}), "pkg1;t;1;pkg2;");
}

TEST(EffectManagerComposerTest, UninitialisedInstanceRefusesEveryOperation) {
    VQE::EffectManager manager;
    Strings strings;
    std::map<std::string, std::string> map;
    std::vector<std::pair<std::string, std::string>> pairs;
    bool flag = false;
    int number = 0;
    float value = 0.f;
    float point[2] = {};
    struct Case {
        const char* name;
        int code;
        std::function<int()> call;
    };
    const std::vector<Case> cases = {
        {"setComposerEnable", -1, [&] { return manager.setComposerEnable(true); }},
        {"getComposerEnable", -1, [&] { return manager.getComposerEnable(flag); }},
        {"setComposerOrderType", -1, [&] { return manager.setComposerOrderType(1); }},
        {"getComposerOrderType", -1, [&] { return manager.getComposerOrderType(number); }},
        {"setComposerEffectNodes", -1, [&] { return manager.setComposerEffectNodes({"a"}); }},
        {"setComposerEffectNodes_with_tags", -1, [&] { return manager.setComposerEffectNodes_with_tags({"a"}, {"t"}); }},
        {"getComposerEffectNodes", -1, [&] { return manager.getComposerEffectNodes(strings); }},
        {"getComposerEffectNodeMap", -1, [&] { return manager.getComposerEffectNodeMap(map); }},
        {"dumpComposerEffectNodes", -9, [&] { return manager.dumpComposerEffectNodes(pairs); }},
        {"dumpComposerEffectMode", -9, [&] { return manager.dumpComposerEffectMode(flag, number); }},
        {"reloadComposerEffectNodes", -1, [&] { return manager.reloadComposerEffectNodes({"a"}); }},
        {"reloadComposerEffectNodes", -1, [&] { return manager.reloadComposerEffectNodes_with_tags({"a"}, {}); }},
        {"updateComposerEffectNode", -1, [&] { return manager.updateComposerEffectNode("a", "k", 1.f); }},
        {"updateComposerMultipleEffectNodes", -1,
         [&] { return manager.updateComposerMultipleEffectNodes({"a"}, {"k"}, {1.f}); }},
        {"getComposerEffectNodeValue", -1, [&] { return manager.getComposerEffectNodeValue("a", "k", value); }},
        {"setComposerBrush2DFilterEnable", -1, [&] { return manager.setComposerBrush2DFilterEnable("a", true); }},
        {"setComposerBrush2DFilterParam", -1, [&] { return manager.setComposerBrush2DFilterParam("a", nullptr); }},
        {"getComposerBrush2DFilterParam", -1, [&] { return manager.getComposerBrush2DFilterParam("a", nullptr); }},
        {"clearComposerBrush2DFilterStrokes", -1, [&] { return manager.clearComposerBrush2DFilterStrokes("a"); }},
        {"undoComposerBrush2DFilterStroke", -1, [&] { return manager.undoComposerBrush2DFilterStroke("a"); }},
        {"redoComposerBrush2DFilterStroke", -1, [&] { return manager.redoComposerBrush2DFilterStroke("a"); }},
        {"getComposerBrush2DFilterStrokes", -1, [&] { return manager.getComposerBrush2DFilterStrokes("a", nullptr); }},
        {"setComposerBrush2DFilterStrokes", -1,
         [&] { return manager.setComposerBrush2DFilterStrokes("a", nullptr, true); }},
        {"setComposerBrush2DStrokesAlpha", -1, [&] { return manager.setComposerBrush2DStrokesAlpha("a", point, 2); }},
        {"getComposerBrush2DOverlapped", -1, [&] { return manager.getComposerBrush2DOverlapped("a", point, flag); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calv_test::LogCapture log;
        EXPECT_EQ(c.call(), c.code);
        EXPECT_TRUE(log.contains(std::string("EffectManager::") + c.name + " error: m_renderManager is nullptr."));
    }
}

class GlEffectManagerComposer : public em_test::GlEffectManagerFixture {};

TEST_F(GlEffectManagerComposer, LogsDisplayNamesAndForwards) {
    {
        calv_test::LogCapture log;
        EXPECT_EQ(manager->setComposerEffectNodes_with_tags({"/a/b/pkg1;t;1", "/a/b/pkg2"}, {"x", "y"}), 0);
        EXPECT_TRUE(log.contains("EffectManager::setComposerEffectNodes_with_tags:[pkg1;t;1;pkg2;]"));
    }
    {
        calv_test::LogCapture log;
        EXPECT_EQ(manager->reloadComposerEffectNodes({"/x/pkg/;t"}), 0);
        EXPECT_TRUE(log.contains("EffectManager::reloadComposerEffectNodes:[pkg/;t;]"));
    }
    Strings nodes;
    EXPECT_EQ(manager->getComposerEffectNodes(nodes), 0);
    EXPECT_EQ(nodes, (Strings{"/a/b/pkg1;t", "/a/b/pkg2"}));
    {
        calv_test::LogCapture log;
        std::vector<std::pair<std::string, std::string>> dump;
        EXPECT_EQ(manager->dumpComposerEffectNodes(dump), 0);
        EXPECT_TRUE(log.contains("EffectManager::dumpComposerEffectNodes:[pkg1;t;1.000000;x,pkg2/;;0.000000;y,]"));
    }
    {
        calv_test::LogCapture log;
        EXPECT_EQ(manager->updateComposerMultipleEffectNodes({"/p/a", "/p/b"}, {"x", "y"}, {0.5f, 1.f}), 0);
        EXPECT_TRUE(log.contains(
            "EffectManager::updateComposerMultipleEffectNodes: nodePaths: {a, b, }, nodeTags: {x, y, }, "
            "nodeValues: {0.5, 1, }"));
    }
    EXPECT_EQ(manager->setComposerEnable(true), 0);
    EXPECT_EQ(manager->setComposerOrderType(1), 0);
    bool enable = false;
    int order = 0;
    EXPECT_EQ(manager->dumpComposerEffectMode(enable, order), 0);
    EXPECT_TRUE(enable);
    EXPECT_EQ(order, 1);
    {
        calv_test::LogCapture log;
        float value = 3.f;
        EXPECT_EQ(manager->getComposerEffectNodeValue("/p/a", "x", value), -1);
        EXPECT_TRUE(log.contains("EffectManager::getComposerEffectNodeValue return fail."));
        EXPECT_EQ(value, 3.f);
    }
    // A brush call on a path that is no node: the render manager's answer reaches the caller.
    calv_test::LogCapture log;
    EXPECT_EQ(manager->setComposerBrush2DFilterEnable("/p/a;k", true), -1);
    EXPECT_TRUE(log.contains("EffectManager::setComposerBrush2DFilterEnable: nodePath: /p/a;k, isEnable: 1"));
    EXPECT_EQ(manager->undoComposerBrush2DFilterStroke("/p/a;k"), -1);
    EXPECT_TRUE(log.contains("EffectManager::undoComposerBrush2DFilterStroke: nodePath: /p/a;k"));
}

}  // namespace
