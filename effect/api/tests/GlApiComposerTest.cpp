// The composer functions of the C interface: list editing (set, append,
// remove, replace, with and without tags), argument checks, dumps, and an
// app that composes an effect from nodes and sees both of them in the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "effect/api/ApiFrame.h"
#include "effect/api/tests/GlApiTestSupport.h"
#include "effect/api/vqe_effect_api.h"
#include "effect/base/EffectManager.h"
#include "effect/base/VQEBaseFeature.h"
#include "effect/base/tests/ComposerTestSupport.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "render_core/testing/LogCapture.h"

namespace {

using Strings = std::vector<std::string>;
constexpr int kW = 16;
constexpr int kH = 8;

std::string node(const std::string& name) {
    return std::string(CALV_SOURCE_DIR) + "/effect/base/tests/data/composer_pkg/" + name;
}

class GlApiComposer : public api_test::GlApiEngineTest<kW, kH> {
protected:
    void SetUp() override {
        composer_test::registerComposerTestTypes();
        GlApiEngineTest::SetUp();
    }
    int set(const Strings& entries) { return call(vqe_effect_composer_set_nodes, entries); }
    int append(const Strings& entries) { return call(vqe_effect_composer_append_nodes, entries); }
    int remove(const Strings& entries) { return call(vqe_effect_composer_remove_nodes, entries); }
    int call(int (*fn)(vqe_effect_handle_t, const char**, int), const Strings& entries) {
        std::vector<const char*> p;
        for (const std::string& e : entries) p.push_back(e.c_str());
        return fn(m_handle, p.data(), static_cast<int>(p.size()));
    }
    int setWithTags(const Strings& entries, const Strings& tags) {
        std::vector<const char*> p, t;
        for (const std::string& e : entries) p.push_back(e.c_str());
        for (const std::string& e : tags) t.push_back(e.c_str());
        return vqe_effect_composer_set_nodes_with_tags(m_handle, p.data(), static_cast<int>(p.size()), t.data());
    }
    std::string paths() {
        char* buffer = nullptr;
        EXPECT_EQ(vqe_effect_composer_get_node_paths(m_handle, &buffer), 0);
        std::string out = buffer ? buffer : "";
        std::free(buffer);
        return out;
    }
    std::vector<std::pair<std::string, std::string>> dump() {
        vqe_composer_dump_result_st result{};
        EXPECT_EQ(vqe_effect_composer_dump_nodes(m_handle, &result), 0);
        std::vector<std::pair<std::string, std::string>> out;
        for (int i = 0; i < result.count; ++i) out.emplace_back(result.nodes[i], result.texts[i]);
        EXPECT_EQ(vqe_effect_composer_release_dump_result(&result), 0);
        EXPECT_EQ(result.nodes, nullptr);
        return out;
    }
    std::vector<unsigned char> frames(int n = 3) { return api_test::processFrames(m_handle, m_input, kW, kH, n, m_time); }
    void expectImage(const std::vector<unsigned char>& actual, const std::vector<unsigned char>& want,
                     const char* name) {
        const auto r = platform::testing::compareRgba(actual, want, kW, kH, 2, name);
        EXPECT_TRUE(r.match) << name << ": max diff " << r.maxDiff << "; " << r.actualPath;
    }

    const std::vector<unsigned char> m_input = api_test::opaqueFrame(kW, kH, 5);
    double m_time = 0.0;
};

TEST_F(GlApiComposer, SetKeepsTheFirstOfEqualEntriesAndLogsThemAll) {
    calv_test::LogCapture log;
    ASSERT_EQ(set({"/p/a", "/p/b", "/p/a"}), 0);
    EXPECT_EQ(paths(), "/p/a,/p/b");
    EXPECT_TRUE(log.contains("strPaths = [a, b, a], nodeNum = 3"));
    // ":" is ";".
    ASSERT_EQ(set({"/p/n:smooth:0.5", "/p/n;smooth;0.5"}), 0);
    EXPECT_EQ(paths(), "/p/n;smooth");
}

TEST_F(GlApiComposer, AppendReplacesTheEntryOfTheSameKeyAtTheEnd) {
    ASSERT_EQ(set({"/p/n;smooth", "/p/x", "/p/n;smoothness"}), 0);
    ASSERT_EQ(append({"/p/n;smooth;0.8"}), 0);
    EXPECT_EQ(paths(), "/p/x,/p/n;smoothness,/p/n;smooth");
    ASSERT_EQ(append({"/p/y", "/p/x"}), 0);
    EXPECT_EQ(paths(), "/p/n;smoothness,/p/n;smooth,/p/y,/p/x");
}

TEST_F(GlApiComposer, RemoveMatchesWholeNodesAndFoldersAndKeepsOtherTags) {
    ASSERT_EQ(setWithTags({"/p/dir/x", "/p/dirx", "/p/a", "/p/ab", "/x/p/a", "/p/n;smooth"},
                          {"t1", "t2", "t3", "t4", "t5", "t6"}),
              0);
    ASSERT_EQ(remove({"/p/dir/", "/p/a", "/p/n;smooth"}), 0);
    EXPECT_EQ(paths(), "/p/dirx,/p/ab,/x/p/a");
    const auto d = dump();
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].second, "t2");
    EXPECT_EQ(d[1].second, "t4");
    EXPECT_EQ(d[2].second, "t5");
}

TEST_F(GlApiComposer, ReplaceDropsTheOldNodesAndAppendsTheNewAsGiven) {
    ASSERT_EQ(set({"/p/a", "/p/ab", "/p/b;t"}), 0);
    const char* olds[] = {"/p/a"};
    const char* news[] = {"/p/c:k", "/p/b;t;1"};
    ASSERT_EQ(vqe_effect_composer_replace_nodes(m_handle, olds, 1, news, 2), 0);
    EXPECT_EQ(paths(), "/p/ab,/p/c;k,/p/b;t");
    EXPECT_EQ(vqe_effect_composer_replace_nodes(m_handle, nullptr, 0, nullptr, 0), 0);
}

TEST_F(GlApiComposer, ConcurrentAppendsLoseNoEdit) {
    auto worker = [this](char prefix) {
        for (int i = 0; i < 100; ++i) {
            const std::string entry = std::string("/p/") + prefix + std::to_string(i);
            const char* p[] = {entry.c_str()};
            EXPECT_EQ(vqe_effect_composer_append_nodes(m_handle, p, 1), 0);
        }
    };
    std::thread a(worker, 'a');
    std::thread b(worker, 'b');
    a.join();
    b.join();
    const std::string list = paths();
    EXPECT_EQ(std::count(list.begin(), list.end(), ','), 199);
}

TEST_F(GlApiComposer, ArgumentChecksAndCodes) {
    const char* one[] = {"/p/a"};
    const char* holes[] = {"/p/a", nullptr};
    EXPECT_EQ(vqe_effect_composer_set_nodes(nullptr, one, 1), -5);
    EXPECT_EQ(vqe_effect_composer_set_nodes(m_handle, nullptr, 1), -47);
    EXPECT_EQ(vqe_effect_composer_set_nodes(m_handle, holes, 2), -47);
    EXPECT_EQ(vqe_effect_composer_set_nodes_with_tags(m_handle, one, 1, nullptr), -47);
    EXPECT_EQ(vqe_effect_composer_append_nodes(m_handle, holes, 2), -47);
    EXPECT_EQ(vqe_effect_composer_remove_nodes(m_handle, nullptr, 3), -47);
    EXPECT_EQ(vqe_effect_composer_replace_nodes(m_handle, holes, 2, one, 1), -47);
    EXPECT_EQ(vqe_effect_composer_set_nodes(m_handle, nullptr, 0), 0);
    EXPECT_EQ(vqe_effect_composer_reload_nodes(m_handle, nullptr, 0), 0);
    EXPECT_EQ(vqe_effect_composer_get_node_paths(m_handle, nullptr), -47);
    EXPECT_EQ(vqe_effect_composer_dump_nodes(m_handle, nullptr), -47);
    float value = 3.f;
    EXPECT_EQ(vqe_effect_composer_get_node_value(m_handle, "/p/a", "t", nullptr), -47);
    EXPECT_EQ(vqe_effect_composer_get_node_value(m_handle, "/p/a", "t", &value), -1);
    EXPECT_EQ(value, 3.f);
    EXPECT_EQ(vqe_effect_composer_update_node(m_handle, nullptr, "t", 1.f), -1);
    EXPECT_EQ(vqe_effect_composer_exclusion_compare(m_handle, "/p/a", "/p/b", nullptr, nullptr), -47);
    EXPECT_EQ(vqe_effect_composer_check_node_exclusion(m_handle, "/p/a", nullptr, nullptr), -47);
    int result = 9;
    EXPECT_EQ(vqe_effect_composer_check_node_exclusion(m_handle, "/p/a", nullptr, &result), 0);
    EXPECT_EQ(result, 0);  // a package that is not there claims nothing

    EXPECT_EQ(vqe_effect_composer_set_mode(m_handle, 2, 0), -1);
    int mode = 7, order = 7;
    EXPECT_EQ(vqe_effect_composer_dump_mode(m_handle, &mode, &order), 0);
    EXPECT_EQ(mode, 0);  // unchanged by the refused call
    ASSERT_EQ(vqe_effect_composer_set_mode(m_handle, 1, 1), 0);
    EXPECT_EQ(vqe_effect_composer_dump_mode(m_handle, &mode, &order), 0);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(order, 1);
    EXPECT_EQ(vqe_effect_composer_dump_mode(nullptr, &mode, nullptr), -47);

    vqe_composer_dump_result_st empty{};
    EXPECT_EQ(vqe_effect_composer_dump_nodes(m_handle, &empty), 0);
    EXPECT_EQ(empty.count, 0);
    EXPECT_EQ(vqe_effect_composer_release_dump_result(&empty), 0);
    EXPECT_EQ(empty.nodes, nullptr);
    EXPECT_EQ(vqe_effect_composer_set_states(m_handle, "x"), -3);
    EXPECT_EQ(vqe_effect_get_custom_algo_data(m_handle, nullptr), -3);
    EXPECT_EQ(vqe_effect_set_custom_algo_data(m_handle, nullptr), -3);
}

TEST_F(GlApiComposer, DestroyedHandleIsRefused) {
    vqe_effect_handle_t gone = nullptr;
    ASSERT_EQ(vqe_effect_create(&gone), 0);
    vqe_effect_destroy(gone);
    const char* one[] = {"/p/a"};
    vqe_composer_dump_result_st d{};
    int mode = 0, order = 0;
    EXPECT_EQ(vqe_effect_composer_set_nodes(gone, one, 1), -1);
    EXPECT_EQ(vqe_effect_composer_append_nodes(gone, one, 1), -1);
    EXPECT_EQ(vqe_effect_composer_set_mode(gone, 1, 0), -1);
    EXPECT_EQ(vqe_effect_composer_set_brush2d_enabled(gone, "/p/a", true), -1);
    EXPECT_EQ(vqe_effect_composer_dump_nodes(gone, &d), -6);
    EXPECT_EQ(vqe_effect_composer_dump_mode(gone, &mode, &order), -6);
}

TEST_F(GlApiComposer, AppComposesAnEffectFromNodesAndSeesBothInTheFrame) {
    ASSERT_EQ(vqe_effect_composer_set_mode(m_handle, 1, 0), 0);
    const std::string red = node("red"), green = node("green");
    ASSERT_EQ(set({red, green}), 0);
    expectImage(frames(), chain_test::tinted(m_input, VRC::Vec4(0.5f, 0.5f, 1.f, 1.f)), "api_composer_both");
    ASSERT_EQ(remove({green}), 0);
    expectImage(frames(1), chain_test::tinted(m_input, rm_test::kRedHalf), "api_composer_red_only");
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlApiComposer, NodeValuesAndBrushCallsReachTheNode) {
    ASSERT_EQ(vqe_effect_composer_set_mode(m_handle, 1, 0), 0);
    const std::string brush = node("brush");
    ASSERT_EQ(set({brush + ";smooth;0.8", brush + ";w"}), 0);
    frames();
    float value = 0.f;
    ASSERT_EQ(vqe_effect_composer_get_node_value(m_handle, brush.c_str(), "smooth", &value), 0);
    EXPECT_FLOAT_EQ(value, 0.8f);
    // Removing "path;tag" sets the parameter back to 0.
    ASSERT_EQ(remove({brush + ";smooth"}), 0);
    frames(1);
    ASSERT_EQ(vqe_effect_composer_get_node_value(m_handle, brush.c_str(), "smooth", &value), 0);
    EXPECT_FLOAT_EQ(value, 0.f);
    EXPECT_EQ(paths(), brush + ";w");

    EXPECT_EQ(vqe_effect_composer_undo_brush2d_stroke(m_handle, (brush + ":stroke").c_str()), 0);
    EXPECT_EQ(vqe_effect_composer_set_brush2d_param(m_handle, brush.c_str(), nullptr), -1);
    bool overlapped = false;
    float point[2] = {0.5f, 0.5f};
    EXPECT_EQ(vqe_effect_composer_get_image_brush_overlapped(m_handle, brush.c_str(), point, &overlapped), 0);
    EXPECT_TRUE(overlapped);
    float alphas[3] = {1.f, 1.f, 1.f};
    EXPECT_EQ(vqe_effct_composer_set_strokes_rgba(m_handle, brush.c_str(), alphas, 3), 0);
    EXPECT_EQ(vqe_effect_composer_clear_brush2d_strokes(m_handle, (node("nowhere") + ";k").c_str()), -1);
}

// Each effect writes its folder and its own identity with every client
// message it hears.
const char* const kSwitchListener = R"(
local me = foloerPath .. "@" .. tostring({})
EventHandles = {
  handleClientMsgEvent = function(self, msg, arg1, arg2, text)
    Calvorine.LOG_LEVEL(6, "switch heard by " .. me .. " : " .. msg .. " " .. arg1 .. " " .. arg2 .. " " .. text)
  end,
}
)";

TEST_F(GlApiComposer, ASwitchTellsTheNewEffectAndTheComposerEffectOfItsPathOnce) {
    const std::string target = api_test::makeFilterPackage("switch_target", kSwitchListener);
    const std::string other = api_test::makeFilterPackage("switch_other", kSwitchListener);
    ASSERT_EQ(vqe_effect_composer_set_mode(m_handle, 1, 0), 0);
    ASSERT_EQ(set({target, other}), 0);
    frames(2);  // the composer effects are loaded
    {
        calv_test::LogCapture log;
        ASSERT_EQ(vqe_effect_set_effect(m_handle, target.c_str()), 0);
        frames(3);
        EXPECT_TRUE(log.contains(" : 20 6 0 switch_target/")) << log.text();
    }
    // One switch of the effect named "switch_target", as the render manager reports it.
    auto guard = VQE::effectManagers->getPointerHandleGuard(VQE::api::slotOf(m_handle));
    ASSERT_TRUE(guard.get());
    calv_test::LogCapture log;
    guard.get()->onSwitchEnd("switch_target", VqeRequirement(), 0);
    std::vector<std::string> listeners;
    std::istringstream lines(log.text());
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find("switch heard by ");
        if (at == std::string::npos) continue;
        EXPECT_NE(line.find(" : 20 6 0 switch_target/"), std::string::npos) << line;
        const std::string who = line.substr(at + 16, line.find(" : ", at) - at - 16);
        EXPECT_EQ(who.rfind(target + "/@", 0), 0u) << "only effects of that package hear it: " << line;
        listeners.push_back(who);
    }
    ASSERT_EQ(listeners.size(), 2u) << log.text();
    EXPECT_NE(listeners[0], listeners[1]) << "once to the active effect and once to the composer effect";
}

TEST_F(GlApiComposer, FeatureByTypeIsFoundInAComposerNodeOnlyWithTheComposerOn) {
    auto guard = VQE::effectManagers->getPointerHandleGuard(VQE::api::slotOf(m_handle));
    ASSERT_TRUE(guard.get());
    ASSERT_EQ(vqe_effect_composer_set_mode(m_handle, 1, 0), 0);
    ASSERT_EQ(set({node("brush")}), 0);
    frames(2);
    VQE::VQEBaseFeature* feature = guard.get()->getFeaturePointerWithType("TestBrush");
    ASSERT_NE(feature, nullptr);
    EXPECT_EQ(feature->getType(), "TestBrush");
    EXPECT_EQ(guard.get()->getFeaturePointerWithType("NoSuchType"), nullptr);
    ASSERT_EQ(vqe_effect_composer_set_mode(m_handle, 0, 0), 0);
    EXPECT_EQ(guard.get()->getFeaturePointerWithType("TestBrush"), nullptr);
}

TEST_F(GlApiComposer, AppendAndReloadWithTagsKeepTheTagOfEachEntry) {
    auto call = [this](int (*fn)(vqe_effect_handle_t, const char**, int, const char**), const Strings& entries,
                       const Strings& tags) {
        std::vector<const char*> p, t;
        for (const std::string& e : entries) p.push_back(e.c_str());
        for (const std::string& e : tags) t.push_back(e.c_str());
        return fn(m_handle, p.data(), static_cast<int>(p.size()), t.data());
    };
    using Dump = std::vector<std::pair<std::string, std::string>>;
    ASSERT_EQ(setWithTags({"/p/a", "/p/b"}, {"ta", "tb"}), 0);
    {
        calv_test::LogCapture log;
        ASSERT_EQ(call(vqe_effect_composer_append_nodes_with_tags, {"/p/c", "/p/a"}, {"tc", "ta2"}), 0);
        EXPECT_TRUE(log.contains("vqe_effect_composer_append_nodes_with_tags: handle = ")) << log.text();
        EXPECT_TRUE(log.contains("strPaths = [c, a], tags = [tc, ta2], nodeNum = 2")) << log.text();
    }
    // The list is written back with the node paths normalised.
    const Dump expected = {{"/p/b/", "tb"}, {"/p/c/", "tc"}, {"/p/a/", "ta2"}};
    EXPECT_EQ(dump(), expected);

    ASSERT_EQ(call(vqe_effect_composer_reload_nodes_with_tags, {"/p/b", "/p/c", "/p/a"}, {"tb", "tc", "ta2"}), 0);
    EXPECT_EQ(dump(), expected);
    {
        calv_test::LogCapture log;
        EXPECT_EQ(vqe_effect_composer_reload_nodes_with_tags(m_handle, nullptr, 0, nullptr), 0);
        EXPECT_TRUE(log.contains("nodeNum <= 0, return success")) << log.text();
        EXPECT_EQ(vqe_effect_composer_append_nodes_with_tags(m_handle, nullptr, 0, nullptr), 0);
    }
    EXPECT_EQ(dump().size(), 3u) << "empty calls change nothing";
    const char* one[] = {"/p/x"};
    EXPECT_EQ(vqe_effect_composer_append_nodes_with_tags(nullptr, one, 1, one), -5);
    EXPECT_EQ(vqe_effect_composer_append_nodes_with_tags(m_handle, one, 1, nullptr), -47);
    EXPECT_EQ(vqe_effect_composer_reload_nodes_with_tags(m_handle, one, 1, nullptr), -47);
}

// One call sets the intensity of two colour-filter nodes: only when both
// reach 0 is the frame the input.
TEST_F(GlApiComposer, MultipleNodeValuesReachTwoNodesAtOnce) {
    const std::string first = api_test::makeFilterPackage("multi_first");
    const std::string second = api_test::makeFilterPackage("multi_second");
    ASSERT_EQ(vqe_effect_composer_set_mode(m_handle, 1, 0), 0);
    ASSERT_EQ(set({first, second}), 0);
    auto update = [this](const Strings& paths, const std::vector<float>& values) {
        std::vector<const char*> p, t;
        for (const std::string& e : paths) p.push_back(e.c_str());
        for (size_t i = 0; i < paths.size(); ++i) t.push_back("Filter_intensity");
        return vqe_effect_composer_update_multiple_nodes(m_handle, static_cast<int>(p.size()), p.data(), t.data(),
                                                         values.data());
    };
    ASSERT_EQ(update({first, second}, {1.f, 1.f}), 0);
    const std::vector<unsigned char> both = frames();
    EXPECT_GT(api_test::maxDiff(both, m_input), 8) << "the filters change the frame";
    ASSERT_EQ(update({first}, {0.f}), 0);
    EXPECT_GT(api_test::maxDiff(frames(), m_input), 8) << "one filter still on";
    ASSERT_EQ(update({first, second}, {0.f, 0.f}), 0);
    expectImage(frames(), m_input, "api_composer_multiple_off");
    for (const std::string& path : {first, second}) {
        float value = 7.f;
        ASSERT_EQ(vqe_effect_composer_get_node_value(m_handle, path.c_str(), "Filter_intensity", &value), 0);
        EXPECT_EQ(value, 0.f) << path;
    }
    ASSERT_EQ(update({first, second}, {1.f, 1.f}), 0);
    expectImage(frames(), both, "api_composer_multiple_on");

    const char* paths[] = {first.c_str()};
    const char* tags[] = {"Filter_intensity"};
    const float values[] = {0.f};
    EXPECT_EQ(vqe_effect_composer_update_multiple_nodes(nullptr, 1, paths, tags, values), -5);
    EXPECT_EQ(vqe_effect_composer_update_multiple_nodes(m_handle, 1, paths, nullptr, values), -1);
    EXPECT_EQ(vqe_effect_composer_update_multiple_nodes(m_handle, 1, paths, tags, nullptr), -1);
    EXPECT_EQ(vqe_effect_composer_update_multiple_nodes(m_handle, 0, paths, tags, values), 0);
}

// The brush calls reach the node's brush feature with the normalised node
// path and answer what the feature answers.
TEST_F(GlApiComposer, BrushParameterReadAndRedoReachTheNodesBrush) {
    ASSERT_EQ(vqe_effect_composer_set_mode(m_handle, 1, 0), 0);
    const std::string brush = node("brush");
    ASSERT_EQ(set({brush}), 0);
    frames();
    auto guard = VQE::effectManagers->getPointerHandleGuard(VQE::api::slotOf(m_handle));
    ASSERT_TRUE(guard.get());
    auto* feature = dynamic_cast<composer_test::BrushFeature*>(guard.get()->getFeaturePointerWithType("TestBrush"));
    ASSERT_NE(feature, nullptr);
    vqe_brush2d_param_st record{};
    auto* param = &record;
    feature->calls.clear();
    EXPECT_EQ(vqe_effect_composer_get_brush2d_param(m_handle, (brush + ":stroke").c_str(), param), 0);
    EXPECT_EQ(vqe_effect_composer_redo_brush2d_stroke(m_handle, (brush + ";stroke").c_str()), 0);
    EXPECT_EQ(feature->calls, (Strings{"getParam stroke", "redo stroke"}));
    // A feature that does not handle the call, a node that is not loaded,
    // and missing arguments.
    feature->handles = false;
    EXPECT_EQ(vqe_effect_composer_get_brush2d_param(m_handle, brush.c_str(), param), -1);
    EXPECT_EQ(vqe_effect_composer_redo_brush2d_stroke(m_handle, brush.c_str()), -1);
    feature->handles = true;
    EXPECT_EQ(vqe_effect_composer_redo_brush2d_stroke(m_handle, node("nowhere").c_str()), -1);
    EXPECT_EQ(vqe_effect_composer_get_brush2d_param(m_handle, brush.c_str(), nullptr), -1);
    EXPECT_EQ(vqe_effect_composer_get_brush2d_param(nullptr, brush.c_str(), param), -5);
    EXPECT_EQ(vqe_effect_composer_redo_brush2d_stroke(nullptr, brush.c_str()), -5);
    EXPECT_EQ(vqe_effect_composer_redo_brush2d_stroke(m_handle, nullptr), -1);
}

}  // namespace
