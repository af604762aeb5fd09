// The detection-steering calls of the C interface: requirement forms,
// getters, timing, extra parameters, model assignment, the model-file peek
// and the retired calls, on instances with a recording algorithm side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/api/ApiRecords.h"
#include "effect/api/tests/ApiTestSupport.h"
#include "effect/api/vqe_effect_algorithm_api.h"
#include "effect/base/AlgorithmSystemInterface.h"
#include "platform/corevideo/PixelBuffer.h"
#include "effect/effect_framework/config/EffectConfig.h"

namespace {

std::string bitsText(const std::bitset<128>& bits) {
    std::string text;
    for (int b = 0; b < 128; ++b)
        if (bits.test(static_cast<size_t>(b))) text += (text.empty() ? "" : ",") + std::to_string(b);
    return text;
}

struct SideLog {
    std::vector<VqeRequirement> refreshed;
    std::vector<std::bitset<128>> timed;
    VqeAlgorithmArrayExtParam ext;
};

class RecordingSide : public VQE::AlgorithmSystemInterface {
public:
    explicit RecordingSide(SideLog* log) : m_log(log) {}
    int init(ResourceFinder*, const std::string&, VQS::VqeEventSystem*) override { return 0; }
    int refreshAlgorithm(const VqeRequirement& r) override {
        m_log->refreshed.push_back(r);
        return 0;
    }
    int processWithBuffer(const uint8_t*, int32_t, int32_t, int32_t, int32_t, VRC::CBundle&, float, float) override {
        return 0;
    }
    VqeRequirement graphRequirement(const VqeRequirement&) override { return VqeRequirement(); }
    int64_t getExecuteTime(const std::bitset<128>& bits) override {
        m_log->timed.push_back(bits);
        return 42;
    }
    void setAlgorithmExtParam(const VqeAlgorithmArrayExtParam* p) override {
        if (p) m_log->ext = *p;
    }

private:
    SideLog* m_log;
};

char* noFinder(void*, const char*, const char*) { return nullptr; }

class ApiAlgorithm : public ::testing::Test {
protected:
    void SetUp() override {
        entry.manager().setAlgorithmSystemFactory(
            [this] { return std::unique_ptr<VQE::AlgorithmSystemInterface>(new RecordingSide(&log)); });
        ASSERT_EQ(entry.manager().init(nullptr, &noFinder, "dev", nullptr), 0);
        log.refreshed.clear();
    }
    vqe_effect_handle_t handle() { return entry.handle(); }
    api_test::TableEntry entry;
    SideLog log;
};

// ---------------------------------------------------------------- requirement forms

TEST(RequirementForms, WordsArraysAndTheLowWord) {
    const VqeRequirement word = VQE::api::requirementOfWord(0x5);
    EXPECT_EQ(bitsText(word.algorithmReq), "0,2");
    EXPECT_EQ(word.algorithmParam, 0x5u);
    const VqeRequirement words = VQE::api::requirementOfWords(0x5, 0x80);
    EXPECT_EQ(bitsText(words.algorithmReq), "0,2");
    EXPECT_EQ(words.algorithmParam, 0x80u);

    struct Case {
        uint64_t word, flags;
        std::vector<int32_t> numbers;
        std::string bits;
    };
    const Case cases[] = {
        {0, 0, {70, 3}, "3,70"},
        {0x2, 0x9, {127}, "1,127"},
        {0, 0, {-1, 128, 5}, "5"},
        {0, 0, {}, ""},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> numbers = c.numbers;
        VqeRequirementNew_ST array{c.word, c.flags, static_cast<int32_t>(numbers.size()), numbers.data()};
        const VqeRequirement r = VQE::api::translate_requirement_array_to_bitset(array);
        EXPECT_EQ(bitsText(r.algorithmReq), c.bits);
        EXPECT_EQ(r.algorithmParam, c.flags);
    }

    std::bitset<128> high;
    high.set(1);
    high.set(65);
    high.set(127);
    EXPECT_EQ(VQE::api::ToULLong(high), 2u);
    EXPECT_EQ(VQE::api::ToULLong(std::bitset<128>(~uint64_t{0})), ~uint64_t{0});
}

TEST_F(ApiAlgorithm, RefreshAndExternalCallsHandTheEngineEachForm) {
    ASSERT_EQ(vqe_effect_refresh_algorithm(handle(), 0x5, false), 0);
    ASSERT_FALSE(log.refreshed.empty());
    EXPECT_EQ(bitsText(log.refreshed.back().algorithmReq), "0,2");
    EXPECT_EQ(log.refreshed.back().algorithmParam, 0x5u);

    ASSERT_EQ(vqe_effect_refresh_new_algorithm(handle(), 0x1, 0x40, true), 0);
    EXPECT_EQ(bitsText(entry.manager().getNewRequirment().algorithmReq), "0");
    EXPECT_EQ(entry.manager().getNewRequirment().algorithmParam, 0x40u);

    int32_t numbers[] = {70, 3};
    VqeRequirementNew_ST array{0, 0, 2, numbers};
    ASSERT_EQ(vqe_effect_refresh_algorithm_array(handle(), &array, false), 0);
    EXPECT_EQ(bitsText(log.refreshed.back().algorithmReq), "3,70");
    ASSERT_EQ(vqe_effect_set_external_algorithm_array(handle(), &array), 0);
    entry.manager().applyDeferredRequirements();
    EXPECT_EQ(bitsText(entry.manager().getExternalRequirement().algorithmReq), "3,70");
    ASSERT_EQ(vqe_effect_set_external_new_algorithm(handle(), 0x4, 0x1), 0);
    entry.manager().applyDeferredRequirements();
    const vqe_requirement_words_st external = vqe_effect_get_external_requirement(handle());
    EXPECT_EQ(external.requirement, 0x4u);
    EXPECT_EQ(external.flags, 0x1u);

    // Records the caller left out are refused before the engine sees them.
    const size_t seen = log.refreshed.size();
    VqeRequirementNew_ST noNumbers{0, 0, 2, nullptr};
    EXPECT_EQ(vqe_effect_refresh_algorithm_array(handle(), nullptr, false), -47);
    EXPECT_EQ(vqe_effect_refresh_algorithm_array(handle(), &noNumbers, false), -47);
    EXPECT_EQ(vqe_effect_set_external_algorithm_array(handle(), nullptr), -47);
    EXPECT_EQ(vqe_effect_set_external_algorithm_array(nullptr, &array), -5);
    EXPECT_EQ(log.refreshed.size(), seen);
}

TEST_F(ApiAlgorithm, RequirementGetters) {
    VqeRequirement r;
    r.setAlgorithm(1);
    r.setAlgorithm(65);
    r.setAlgorithm(127);
    r.algorithmParam = 0x30;
    entry.manager().processRequirements(r, true);

    VqeRequirementNew_ST out{99, 99, 99, nullptr};
    ASSERT_EQ(vqe_effect_get_requirment_array(handle(), &out), 0);
    EXPECT_EQ(out.requirement, 2u);
    EXPECT_EQ(out.flags, 0x30u);
    ASSERT_EQ(out.count, 2);
    ASSERT_NE(out.bits, nullptr);
    EXPECT_EQ(out.bits[0], 65);
    EXPECT_EQ(out.bits[1], 127);
    EXPECT_EQ(vqe_effect_get_requirment(handle()), 2u);
    const vqe_requirement_words_st words = vqe_effect_get_new_requirment(handle());
    EXPECT_EQ(words.requirement, 2u);
    EXPECT_EQ(words.flags, 0x30u);

    EXPECT_EQ(vqe_effect_get_requirment_array(handle(), nullptr), -47);
    EXPECT_EQ(vqe_effect_get_requirment_array(api_test::neverUsedHandle(), &out), -5);
    EXPECT_EQ(vqe_effect_get_requirment(api_test::neverUsedHandle()), ~uint64_t{0});
    const vqe_requirement_words_st none = vqe_effect_get_new_requirment(api_test::neverUsedHandle());
    EXPECT_EQ(none.requirement, 0u);
    EXPECT_EQ(none.flags, 0u);
}

// ---------------------------------------------------------------- timing and state

TEST_F(ApiAlgorithm, ExecutionTimeOfOneAlgorithm) {
    VqeRequirementNew_ST zero{0, 0, 0, nullptr};
    EXPECT_EQ(vqe_effect_get_one_algorithm_execute_time(handle(), &zero), -47);
    EXPECT_EQ(vqe_effect_get_one_algorithm_execute_time(handle(), nullptr), -47);
    EXPECT_TRUE(log.timed.empty());

    VqeRequirementNew_ST word{0x400, 0xff, 0, nullptr};
    EXPECT_EQ(vqe_effect_get_one_algorithm_execute_time(handle(), &word), 42);
    int32_t numbers[] = {92, 3};
    VqeRequirementNew_ST first{0, 0, 2, numbers};
    EXPECT_EQ(vqe_effect_get_one_algorithm_execute_time(handle(), &first), 42);
    EXPECT_EQ(vqe_effect_get_algorithm_execute_time(handle(), 0x1), 42);
    ASSERT_EQ(log.timed.size(), 3u);
    EXPECT_EQ(bitsText(log.timed[0]), "10");
    EXPECT_EQ(bitsText(log.timed[1]), "92");
    EXPECT_EQ(bitsText(log.timed[2]), "0");
    EXPECT_EQ(vqe_effect_get_algorithm_execute_time(api_test::neverUsedHandle(), 0x1), -1);
}

TEST(ApiAlgorithmState, DestroyedHandlesAnswerTheirFixedValues) {
    api_test::TableEntry entry;
    vqe_effect_handle_t h = entry.handle();
    EXPECT_GE(vqe_effect_get_frame_per_second(h), 0.0f);
    int w = 0, hh = 0;
    EXPECT_EQ(vqe_algorithm_get_size(h, &w, &hh), 0);
    EXPECT_EQ(w, 128);
    entry.withdraw();
    EXPECT_FLOAT_EQ(vqe_effect_get_frame_per_second(h), -1.0f);
    EXPECT_FALSE(vqe_effect_get_algorithm_change_msg(h, 1));
    EXPECT_FALSE(vqe_effect_paldow_skyseg_enable(h, true));
    api_test::TableEntry bare;  // never initialised: no algorithm side
    EXPECT_EQ(vqe_effect_set_algorithm_runtime_param(bare.handle(), 1, 1.f), -9);
    EXPECT_EQ(vqe_effect_set_algorithm_force_detect(bare.handle(), true), -9);
    EXPECT_TRUE(bare.manager().getAlgorithmForce());
    api_test::expectHandleCodes(
        {{"get_size", [](vqe_effect_handle_t x) { int a, b; return vqe_algorithm_get_size(x, &a, &b); }},
         {"runtime_param", [](vqe_effect_handle_t x) { return vqe_effect_set_algorithm_runtime_param(x, 1, 1.f); }},
         {"force_detect", [](vqe_effect_handle_t x) { return vqe_effect_set_algorithm_force_detect(x, true); }},
         {"pre_config", [](vqe_effect_handle_t x) { return vqe_effect_set_algorithm_pre_config(x, 64, 64); }},
         {"refresh", [](vqe_effect_handle_t x) { return vqe_effect_refresh_algorithm(x, 1, false); }},
         {"external", [](vqe_effect_handle_t x) { return vqe_effect_set_external_algorithm(x, 1); }},
         {"buffer", [](vqe_effect_handle_t x) { return vqe_effect_algorithm_buffer(x, 4, 4, nullptr, 0, 0.0); }},
         {"replay", [](vqe_effect_handle_t x) { return vqe_effect_set_algorithm_replay_mode(x, 1, "n"); }},
         {"load_algorithm", [](vqe_effect_handle_t x) { return vqe_effect_load_algorithm(x, 1); }},
         {"load_gpu", [](vqe_effect_handle_t x) { return vqe_effect_load_gpu_resource(x); }},
         {"auxiliary", [](vqe_effect_handle_t x) { return vqe_effect_set_auxiliary_texture(x, 0, "n", 1, 1); }}},
        h);
    // The texture detection calls answer -5 for an unknown handle too.
    EXPECT_EQ(vqe_effect_algorithm_texture(h, 1, 0.0), -5);
    EXPECT_EQ(vqe_effect_algorithm_texture_force(nullptr, 1, 1, 0.0), -5);
}

TEST_F(ApiAlgorithm, SettingsReachTheEngine) {
    EXPECT_EQ(vqe_effect_set_algorithm_pre_config(handle(), 300, 200), 0);
    entry.manager().applyDeferredRequirements();
    int w = 0, h = 0;
    EXPECT_EQ(vqe_algorithm_get_size(handle(), &w, &h), 0);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);
    EXPECT_EQ(vqe_effect_set_algorithm_force_detect(handle(), true), 0);
    EXPECT_TRUE(entry.manager().getAlgorithmForce());
    EXPECT_FALSE(vqe_effect_paldow_skyseg_enable(handle(), true));
    const int retired[] = {vqe_effect_style_algorithm(handle(), true), vqe_effect_use_ZV_facedetect(nullptr, true),
                           vqe_effect_update_algorithm_cache(handle()),
                           vqe_effect_active_jn_algorithm_config(handle(), nullptr),
                           vqe_effect_set_jn_low_memory_mode(handle(), true),
                           vqe_effect_get_jn_local_edit_param(nullptr, nullptr)};
    for (int code : retired) EXPECT_EQ(code, 0);
}

// ---------------------------------------------------------------- extra parameters

TEST_F(ApiAlgorithm, ExtraParameterRecordsConvertPartByPart) {
    vqe_algorithm_ext_param_st word{};
    word.requirement = uint64_t{1} << 10;
    word.hand.max_num = 6;
    word.face.max_face_num = 3;  // bit 0 not given: stays out
    word.graph_config_path = "graph.json";
    ASSERT_EQ(vqe_effect_set_algorithm_ext_param(handle(), &word), 0);
    EXPECT_EQ(log.ext.handDetectExtParam.handDetectMaxNum, 6);
    EXPECT_EQ(log.ext.faceDetectExtParam.maxFaceNum, 0);
    EXPECT_EQ(bitsText(log.ext.requirement.algorithmReq), "10");

    const VqeAlgorithmArrayExtParam converted = VQE::api::extParamOf(word);
    EXPECT_EQ(converted.faceDetectExtParam.maxFaceNum, 3);
    EXPECT_EQ(converted.algGraphConfigPath, "graph.json");
    EXPECT_EQ(converted.requirement.algorithmParam, 0u);

    vqe_algorithm_array_ext_param_st array{};
    int32_t numbers[] = {89};
    array.requirement = VqeRequirementNew_ST{0, 0, 1, numbers};
    array.hand.frequency = 4;
    array.hdrnet.model_type = 2;
    ASSERT_EQ(vqe_effect_set_algorithm_array_ext_param(handle(), &array), 0);
    EXPECT_EQ(log.ext.handDetectExtParam.handDetectFrequency, 4);
    EXPECT_EQ(log.ext.hdrnetDetectExtParam.modelType, 0);  // bit 50 not given
    EXPECT_EQ(bitsText(log.ext.requirement.algorithmReq), "10,89");

    EXPECT_EQ(vqe_effect_set_algorithm_ext_param(handle(), nullptr), -6);
    EXPECT_EQ(vqe_effect_set_algorithm_array_ext_param(handle(), nullptr), -6);
    EXPECT_EQ(vqe_effect_set_algorithm_ext_param(nullptr, &word), -5);
    array.requirement = VqeRequirementNew_ST{0, 0, 3, nullptr};
    EXPECT_EQ(vqe_effect_set_algorithm_array_ext_param(handle(), &array), -47);
}

// ---------------------------------------------------------------- model assignment

TEST(ModelNames, SplitRule) {
    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"a;;b", {"a", "", "b"}}, {"a;b;", {"a", "b", ""}}, {"ab", {"ab"}},
        {"", {""}},               {";", {"", ""}},              {"a;b", {"a", "b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(VQE::api::splitModelNames(c.text), c.names) << c.text;
}

TEST_F(ApiAlgorithm, ModelAssignmentReachesTheResolution) {
    const char* names[] = {"handDetect", "faceDetect"};
    const char* models[] = {"a;;b", "f.model"};
    const int priorities[] = {3, 1};
    ASSERT_EQ(vqe_effect_set_assigned_model_names_with_priority(handle(), names, models, priorities, 2), 0);
    // The app's assignments stand even without an effect that asks for the algorithms.
    auto finals = entry.manager().getFinalAssignedModels();
    ASSERT_EQ(finals.size(), 2u);
    EXPECT_EQ(finals[0].name, "handDetect");
    EXPECT_EQ(finals[0].modelNames, (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(finals[0].priority, 3);

    ASSERT_EQ(vqe_effect_set_assigned_model_names(handle(), names, models, 1), 0);
    finals = entry.manager().getFinalAssignedModels();
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].priority, 1);

    const char* holes[] = {"handDetect", nullptr};
    EXPECT_EQ(vqe_effect_set_assigned_model_names(handle(), names, models, 0), 0);
    EXPECT_EQ(vqe_effect_set_assigned_model_names(handle(), holes, models, 2), -47);
    EXPECT_EQ(vqe_effect_set_assigned_model_names(handle(), nullptr, models, 1), -47);
    EXPECT_EQ(vqe_effect_set_assigned_model_names_with_priority(handle(), names, models, nullptr, 1), -47);
    EXPECT_EQ(vqe_effect_set_assigned_model_names(nullptr, names, models, 1), -5);
    EXPECT_EQ(vqe_effect_set_assigned_model_names(api_test::neverUsedHandle(), names, models, 1), -6);
    EXPECT_EQ(entry.manager().getFinalAssignedModels().size(), 1u) << "refused calls changed nothing";
}

// ---------------------------------------------------------------- model files of names

TEST(PeekResources, FixedFilesOfNamedEffectsAndTheGraphs) {
    VQE::AlgorithmManager::registerPeekResources("HdrColorCard", {"graph/hdr_color_card_extra.model"});
    const char* names[] = {"HdrColorCard", "VideoMontage", "rect_doc_det"};
    const char** paths = nullptr;
    int count = -1;
    ASSERT_EQ(vqe_effect_peek_resources_needed_by_requirements(names, 3, &paths, &count), 0);
    ASSERT_NE(paths, nullptr);
    std::vector<std::string> list(paths, paths + count);
    vqe_effect_free_peek_resources_result(paths, count);
    const std::vector<std::string> expected{"hdrcolorcard/filter_v1.1.model", "graph/hdr_color_card_extra.model",
                                            "after_effect/zv_after_effect_v6.0.model"};
    EXPECT_EQ(list, expected);

    // Nothing asked, nothing found: no list and count 0.
    ASSERT_EQ(vqe_effect_peek_resources_needed_by_requirements(nullptr, 0, &paths, &count), 0);
    EXPECT_EQ(paths, nullptr);
    EXPECT_EQ(count, 0);
    const char* unknown[] = {"rect_doc_det"};
    ASSERT_EQ(vqe_effect_peek_resources_needed_by_requirements(unknown, 1, &paths, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(vqe_effect_peek_resources_needed_by_requirements(names, 1, nullptr, &count), -47);
    EXPECT_EQ(vqe_effect_peek_resources_needed_by_requirements(names, 1, &paths, nullptr), -47);
    vqe_effect_free_peek_resources_result(nullptr, 0);
}

// ---------------------------------------------------------------- texture calls without GL

TEST_F(ApiAlgorithm, RetiredAndRefusedTextureCalls) {
    EXPECT_EQ(vqe_effect_process_textures_with_extra_infos(handle(), nullptr, 0, nullptr, 0, nullptr, 0.0), -6);
    EXPECT_EQ(vqe_effect_process_textures_with_extra_infos(nullptr, nullptr, 0, nullptr, 0, nullptr, 0.0), -6);
    vqe_texture_param_st record{};
    EXPECT_EQ(vqe_effect_process_texture_mimo(handle(), &record, 0, 0.0), -47);
    EXPECT_EQ(vqe_effect_process_texture_mimo(handle(), nullptr, 1, 0.0), -47);
    vqe_src_texture_st source{};
    EXPECT_EQ(vqe_effect_process_textures_with_native_buffers(handle(), &source, 0, &source, 0.0), -47);
    EXPECT_EQ(vqe_effect_process_textures_with_native_buffers(handle(), nullptr, 1, &source, 0.0), -47);
    EXPECT_EQ(vqe_effect_algorithm_multi_texture_with_params(handle(), &source, 1, nullptr), -47);
    // Without an effect needing auxiliary sources (bit 82) nothing is stored.
    EXPECT_EQ(vqe_effect_set_auxiliary_algorithm_buffer(handle(), &source, 1), -1);
    EXPECT_EQ(vqe_effect_set_auxiliary_texture(handle(), 0, nullptr, 1, 1), -1);
}

TEST_F(ApiAlgorithm, AuxiliarySourcesBecomeNamedAlgorithmImages) {
    VqeRequirement auxiliary;
    auxiliary.setAlgorithm(82);
    entry.manager().processRequirements(auxiliary, true);
    const AlgorithmPreProcessConfig size = entry.manager().getAlgorithmSize();
    auto* buffer = platform::cv::PixelBuffer::create(64, 32, platform::cv::kPixelFormat32BGRA);
    ASSERT_NE(buffer, nullptr);
    vqe_src_texture_st sources[2] = {};
    sources[0].format = VQE_PIXEL_FORMAT_BGRA;
    sources[0].native_buffer = buffer;
    ASSERT_EQ(vqe_effect_set_auxiliary_algorithm_buffer(handle(), sources, 1), 0);
    auto image = entry.manager().getImageBuffer("video_scaled_src_0");
    ASSERT_TRUE(image);
    EXPECT_EQ(entry.manager().frameBundle().GetInt("video_src_count"), 1);
    // The wider-than-tall source lies along the algorithm input's longer side.
    EXPECT_EQ(image->width * image->height, size.width * size.height);
    // A second source without a buffer fails after the first was stored again.
    EXPECT_EQ(vqe_effect_set_auxiliary_algorithm_buffer(handle(), sources, 2), -1);
    EXPECT_EQ(entry.manager().frameBundle().GetInt("video_src_count"), 1);
    EXPECT_EQ(vqe_effect_set_auxiliary_algorithm_buffer(nullptr, sources, 1), -5);
    buffer->release();
}

}  // namespace
