// The laugh-GAN, manga and memoji-match adapters: the first generated face
// and its capacity, the manga file rows and output slots, the parameter copy
// rules, the model key, the memoji record, its JSON, the scan messages and
// events, and the feature-catalogue parser.

#include <cJSON.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "algorithm_graph/Algorithm/LaughGan/LaughGanBuffer.h"
#include "algorithm_graph/Algorithm/Manga/MangaBuffer.h"
#include "algorithm_graph/Algorithm/MemojiMatch/MemojiMatchBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/testing/OwnedAlgorithms.h"
#include "algorithm_graph/testing/ScriptedAlgorithm.h"
#include "effect/ZaskAlgorithm/AlgorithmResourceFinder.h"
#include "effect/ZaskAlgorithm/LaughGan/ZaskLaughGanAdapter.h"
#include "effect/ZaskAlgorithm/Manga/ZaskMangaAdapter.h"
#include "effect/ZaskAlgorithm/MemojiMatch/MemojiMatchConversion.h"
#include "effect/ZaskAlgorithm/MemojiMatch/ZaskMemojiMatchAdapter.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/tests/AdapterTestSupport.h"
#include "effect/ZaskAlgorithm/tests/ManagerFixture.h"
#include "effect/ZaskAlgorithm/tests/TempFolder.h"
#include "effect/effect_framework/algorithm/AlgorithmResultLaughGan.h"
#include "effect/effect_framework/algorithm/AlgorithmResultManga.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMemojiMatch.h"
#include "foundation/tests/EngineLogCapture.h"
#include "render_core/core/CBundle.h"

using namespace VQE;
using LustrinEngine::SharePtr;

namespace {

class GenerationFixture : public ::testing::Test {
protected:
    void SetUp() override {
        events.InitEventSystem(effectManager.getEventSystem());
        ASSERT_TRUE(events.addConsumerFunc(&Events::memoji));
        ASSERT_TRUE(events.addConsumerFunc(&Events::memojiText));
        manager->getResourceFinder()->setEffectRoots({effect.path()});
        calv_test::useFrame(runtime, texture, bundle);
    }

    struct Events : VQS::IEventProducer {
        std::vector<std::string> seen;
        bool memoji(const VQS::NtfEvent<VQS::MemojiEvent>* e) {
            EXPECT_EQ(e->m_layer, VQS::EVENT_QUEUE_LAYER_5);
            seen.push_back("value " + std::to_string(e->m_data.value));
            return true;
        }
        bool memojiText(const VQS::NtfEvent<VQS::MemojiResultEvent>* e) {
            EXPECT_EQ(e->m_layer, VQS::EVENT_QUEUE_LAYER_5);
            seen.push_back("text " + std::string(e->m_data.text));
            return true;
        }
    };

    std::vector<std::string> drain() {
        events.seen.clear();
        effectManager.getEventSystem()->processNtf(10000);
        return events.seen;
    }

    Zask::GraphNode* freshNode(const char* name, Zask::AlgorithmType type) {
        Zask::Graph* graph = manager->getDefaultGraph();
        graph->removeNode(name);
        return ZaskAdapterBase::getOrCreateNode(graph, name, type);
    }

    calv_test::TempFolder effect{"generation_effect"};
    EffectManager effectManager;
    Events events;
    std::unique_ptr<AlgorithmManager> manager = calv_test::makeManager();
    ZaskAlgorithmAdapterManager adapters{manager.get()};
    calv_testing::OwnedAlgorithmResult resultOwner;
    LustrinEngine::LEAlgorithmResult& result = *resultOwner;
    VRC::CBundle bundle;
    vqe_src_texture_st texture;
    ZaskRuntimeInfo runtime;
    ZaskProcessInfo process;
};

SharePtr<Zask::LaughGanInfo> laughFace(int id, int32_t width, int32_t height) {
    SharePtr<Zask::LaughGanInfo> face(new Zask::LaughGanInfo());
    face->faceId = id;
    face->width = width;
    face->height = height;
    face->imageWidth = 720;
    face->imageHeight = 1280;
    face->affine = {1, 2, 3, 4, 5, 6};
    face->image.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, static_cast<uint8_t>(id));
    return face;
}

}  // namespace

TEST_F(GenerationFixture, LaughGanUsesTheFirstFaceWithinTheRecord) {
    ZaskLaughGanAdapter adapter;
    SharePtr<Zask::LaughGanBuffer> buffer(new Zask::LaughGanBuffer());
    result.addResult(Zask::LAUGH_GAN, buffer.get());
    auto target = std::make_unique<algorithm_result_laugh_gan_st>();
    auto convert = [&] {
        target->clear();
        ConversionContext context{process, runtime, nullptr, target.get(), nullptr, &result, &effectManager};
        return adapter.zask2OldAlgorithmResult(context);
    };
    EXPECT_FALSE(convert()) << "no face";
    EXPECT_EQ(target->valid, 0);
    EXPECT_FALSE(bundle.ContainsKey("laughgan"));

    struct Row {
        const char* what;
        int32_t width, height;
        int32_t expectWidth;
        int refusals;
    };
    for (const Row row : {Row{"a small image", 20, 10, 20, 0}, Row{"300 x 300 fills the array", 300, 300, 300, 0},
                          Row{"past the array: refused whole", 300, 301, 0, 1}}) {
        SCOPED_TRACE(row.what);
        buffer->faces = {laughFace(7, row.width, row.height), laughFace(9, 4, 4)};
        calv_testing::EngineLogCapture log;
        ASSERT_TRUE(convert());
        EXPECT_EQ(log.count("laughGanImage fits the record"), row.refusals);
        EXPECT_EQ(bundle.GetHandle("laughgan"), target.get());
        EXPECT_EQ(target->face_id, 7) << "the first face only";
        EXPECT_EQ(target->out_width, row.expectWidth);
        EXPECT_EQ(target->valid, row.refusals ? 0 : 1);
        EXPECT_FLOAT_EQ(target->matrix[5], 6.0f);
        EXPECT_EQ(target->image_height, 1280);
        const size_t bytes = static_cast<size_t>(row.expectWidth) * static_cast<size_t>(row.height) * 3;
        if (bytes > 0) {
            EXPECT_EQ(target->image_rgb[bytes - 1], 7);
        } else {
            EXPECT_EQ(target->image_rgb[0], 0);
        }
    }
}

TEST_F(GenerationFixture, LaughGanModelTypeReadOnEveryUpdate) {
    Zask::testing::ScopedScriptedType algorithm(Zask::LAUGH_GAN, Zask::testing::AlgorithmScript());
    ZaskLaughGanAdapter adapter;
    adapter.setAdapterManager(&adapters);
    Zask::GraphNode* node = freshNode("laugh_gan_0", Zask::LAUGH_GAN);
    auto update = [&] {
        RequirementUpdateContext context{process, runtime, nullptr, false, 0};
        adapter.updateRequirement(node, context);
        const auto& ints = node->getIntParams();
        return ints.count("laugh_gan_model_type") ? ints.at("laugh_gan_model_type") : -1;
    };
    EXPECT_FALSE(adapter.checkParamDirty(process, runtime));
    EXPECT_EQ(update(), -1);
    const std::string path = effect.write("laughgan.json", R"({"modelType":2})");
    VRC::CBundle paths;
    paths.SetString("laughgan", path);
    bundle.SetBundle("algorithm_param_config_path", paths);
    EXPECT_TRUE(adapter.checkParamDirty(process, runtime));
    EXPECT_EQ(update(), 2);
    EXPECT_TRUE(adapter.checkParamDirty(process, runtime)) << "every frame while the path is named";
    effect.write("laughgan.json", R"({"modelType":3})");
    EXPECT_EQ(update(), 3) << "read again";
    effect.write("laughgan.json", R"({"other":1})");
    EXPECT_EQ(update(), 3) << "no model type: kept";
    effect.write("laughgan.json", "{broken");
    EXPECT_EQ(update(), 3);
}

TEST(MangaConfig, FileRows) {
    struct Row {
        const char* what;
        const char* text;  // null: unreadable
        int modelType, needBackground, maxFces, mixedMaxFces, backend;
        float vAlpha;
    };
    const Row rows[] = {
        {"model type 1 with a background", R"({"modelType":1,"needBackground":1})", 1, 1, 1, 0, -1, 2.0f / 255},
        {"a background without a model type", R"({"needBackground":1})", 0, 0, 1, 0, -1, 2.0f / 255},
        {"backend and mixed faces", R"({"backend_type":3,"mixedMaxFces":2,"maxFces":4})", 0, 0, 4, 2, 3, 2.0f / 255},
        {"a string is no number", R"({"vAlpha":"x","maxFces":"2"})", 0, 0, 1, 0, -1, 2.0f / 255},
        {"numbers past int's range stop at its ends", R"({"maxFces":1e300,"mixedMaxFces":-1e300,"backend_type":3e9})",
         0, 0, INT32_MAX, INT32_MIN, INT32_MAX, 2.0f / 255},
        {"unreadable: the constructor's values", nullptr, 0, 0, 1, 1, -1, 2.0f / 255},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::unique_ptr<cJSON, void (*)(cJSON*)> json(row.text ? cJSON_Parse(row.text) : nullptr, cJSON_Delete);
        const Zask::AlgorithmMangaConfig config = mangaConfigFromJson(json.get());
        EXPECT_EQ(config.param.modelType, row.modelType);
        EXPECT_EQ(config.needBackground, row.needBackground);
        EXPECT_EQ(config.maxFces, row.maxFces);
        EXPECT_EQ(config.param.maxFces, row.maxFces);
        EXPECT_EQ(config.mixedMaxFces, row.mixedMaxFces);
        EXPECT_EQ(config.param.backend_type, row.backend);
        EXPECT_FLOAT_EQ(config.param.vAlpha, row.vAlpha);
        EXPECT_EQ(config.param.inputWidth, 320);
        EXPECT_TRUE(config.param.alignFace);
        EXPECT_FLOAT_EQ(config.param.eyeScale, 0.484f);
    }
}

TEST(MangaParam, CopyRules) {
    Zask::AlgorithmMangaParam incoming;
    incoming.config.param.modelType = 3;
    incoming.list = {1, 2};
    struct Row {
        bool configOnly, listOnly;
        int modelType;
        size_t list;
    };
    for (const Row row : {Row{true, false, 3, 0}, Row{false, true, 0, 2}, Row{false, false, 3, 2},
                          Row{true, true, 3, 0}}) {
        Zask::AlgorithmMangaParam held;
        held.configOnly = row.configOnly;
        held.listOnly = row.listOnly;
        held.copy(incoming);
        EXPECT_EQ(held.config.param.modelType, row.modelType);
        EXPECT_EQ(held.list.size(), row.list);
        EXPECT_EQ(held.configOnly, row.configOnly) << "the flags are the holder's";
    }
    std::unique_ptr<Zask::BaseStructParam> copy = incoming.clone();
    EXPECT_EQ(dynamic_cast<Zask::AlgorithmMangaParam&>(*copy).list.size(), 2u);
}

TEST_F(GenerationFixture, MangaNodeParametersAndModelList) {
    Zask::testing::ScopedScriptedType algorithm(Zask::MANGA, Zask::testing::AlgorithmScript());
    ZaskMangaAdapter adapter;
    adapter.setAdapterManager(&adapters);
    const std::string path = effect.write("manga.json", R"({"modelType":1,"needBackground":1})");
    Zask::GraphNode* node = freshNode("manga_0", Zask::MANGA);
    auto update = [&] {
        RequirementUpdateContext context{process, runtime, nullptr, false, 0};
        adapter.updateRequirement(node, context);
    };
    update();
    EXPECT_EQ(node->getStringParams().at("manga_model_key"), "mangamodel/dv_manga_v1.0.model");
    EXPECT_EQ(node->getStructParam(), nullptr) << "no file named: no configuration";

    VRC::CBundle paths;
    paths.SetString("manga", path);
    bundle.SetBundle("algorithm_param_config_path", paths);
    VRC::CBundle models;
    models.SetStringArray("manga", {});
    bundle.SetBundle("assigned_models_config", models);
    EXPECT_TRUE(adapter.checkParamDirty(process, runtime)) << "a new path";
    EXPECT_TRUE(adapter.checkParamDirty(process, runtime)) << "until the update stores it";
    update();
    EXPECT_FALSE(adapter.checkParamDirty(process, runtime));
    EXPECT_EQ(node->getStringParams().at("manga_model_key"), "mangamodel/dv_manga_v1.0.model")
        << "an empty list gives the default key";
    const auto* param = dynamic_cast<const Zask::AlgorithmMangaParam*>(node->getStructParam());
    ASSERT_NE(param, nullptr);
    EXPECT_TRUE(param->configOnly);
    EXPECT_EQ(param->config.param.modelType, 1);
    EXPECT_EQ(param->config.needBackground, 1);

    models.SetStringArray("manga", {"custom/manga.model"});
    bundle.SetBundle("assigned_models_config", models);
    EXPECT_TRUE(adapter.checkParamDirty(process, runtime));
    EXPECT_FALSE(adapter.checkParamDirty(process, runtime)) << "stored by the check";
    update();
    EXPECT_EQ(node->getStringParams().at("manga_model_key"), "custom/manga.model");
    bundle.SetBundle("assigned_models_config", VRC::CBundle());
    EXPECT_FALSE(adapter.checkParamDirty(process, runtime)) << "no list under the key";
}

TEST_F(GenerationFixture, MangaSlotsForFacesAndTheBackground) {
    ZaskMangaAdapter adapter;
    SharePtr<Zask::MangaBuffer> buffer(new Zask::MangaBuffer());
    result.addResult(Zask::MANGA, buffer.get());
    auto output = [](int kind, int32_t width) {
        SharePtr<Zask::MangaInfo> info(new Zask::MangaInfo());
        info->image.assign(static_cast<size_t>(width) * 4, 1);
        info->width = width;
        info->height = 1;
        info->channels = 4;
        info->affine = {1, 0, kind * 1.0f, 0, 1, 0};
        info->kind = kind;
        info->srcWidth = 720;
        info->srcHeight = 1280;
        return info;
    };
    buffer->background = output(9, 16);
    auto target = std::make_unique<algorithm_result_manga_st>();
    auto convert = [&] {
        target->clear();
        bundle = VRC::CBundle();
        ConversionContext context{process, runtime, nullptr, target.get(), nullptr, &result, &effectManager};
        return adapter.zask2OldAlgorithmResult(context);
    };
    ASSERT_TRUE(convert());
    EXPECT_FALSE(bundle.ContainsKey("manga")) << "no face: not published, even with a background";
    EXPECT_EQ(target->manga_ret.count, 0);
    EXPECT_EQ(target->manga_ret.images[5], nullptr);

    buffer->faces = {output(1, 8), output(2, 10)};
    ASSERT_TRUE(convert());
    EXPECT_EQ(bundle.GetHandle("manga"), target.get());
    const Zask::MangaRet& ret = target->manga_ret;
    EXPECT_EQ(ret.count, 2);
    EXPECT_EQ(ret.images[0], buffer->faces[0]->image.data());
    EXPECT_EQ(ret.widths[1], 10);
    EXPECT_FLOAT_EQ(ret.matrices[1][2], 2.0f);
    EXPECT_EQ(ret.images[2], nullptr);
    EXPECT_EQ(ret.images[5], buffer->background->image.data());
    EXPECT_EQ(ret.kinds[5], 9);
    EXPECT_EQ(target->src_width, 720);

    buffer->faces.assign(7, output(3, 2));
    ASSERT_TRUE(convert());
    EXPECT_EQ(target->manga_ret.count, 5) << "five face slots";
    EXPECT_EQ(target->manga_ret.kinds[5], 9) << "the background keeps its slot";
}

namespace {

SharePtr<Zask::MemojiMatchBuffer> memojiBuffer(uint32_t flags, float percentage) {
    SharePtr<Zask::MemojiMatchBuffer> buffer(new Zask::MemojiMatchBuffer());
    buffer->resource = SharePtr<Zask::MemojiResourceInfo>(new Zask::MemojiResourceInfo());
    Zask::MemojiResourceInfo& res = *buffer->resource;
    res.gender = "female";
    res.bang = "fringe";
    res.hair = std::string(60, 'h');  // longer than a text
    res.beard = "none";
    res.hairColor[0] = 255.0f;
    res.hairColor[1] = 127.9f;
    res.mouthColor[2] = 51.0f;
    buffer->embedding = SharePtr<Zask::MemojiEmbeddingInfo>(new Zask::MemojiEmbeddingInfo());
    buffer->embedding->confidences[5] = 0.5f;
    buffer->message.flags = flags;
    buffer->message.percentage = percentage;
    return buffer;
}

}  // namespace

TEST(MemojiRecord, ConversionTextsColoursAndTheJson) {
    auto record = std::make_unique<algorithm_result_memoji_match>();
    convertMemojiResultFromZaskToEffect(record.get(), nullptr);
    EXPECT_EQ(record->extra_block, nullptr) << "nothing without a buffer";
    SharePtr<Zask::MemojiMatchBuffer> buffer = memojiBuffer(0, 0);
    convertMemojiResultFromZaskToEffect(record.get(), buffer.get());
    ASSERT_NE(record->extra_block, nullptr);
    EXPECT_STREQ(record->gender, "female");
    EXPECT_STREQ(record->bang, "") << "the bang is not copied";
    EXPECT_EQ(std::string(record->hair), std::string(39, 'h'));
    EXPECT_EQ(record->hair_color[1], 127);
    EXPECT_FLOAT_EQ(record->scores[5], 0.5f);

    std::string json;
    convertResultToJson(*record, json);
    EXPECT_EQ(json,
              R"({"gender":"female","faceshape":"","nose":"","bang":"","skin_color":"","hair":")" +
                  std::string(39, 'h') +
                  R"(","brow":"","eye":"","mouth":"","glasses":"","beard":"none","hair_color":[1,0.49803921580314636,0],)"
                  R"("mouth_color_rgb":[0,0,0.20000000298023224]})");

    // The block is kept across clears and copied with the record.
    uint8_t* block = record->extra_block;
    block[11] = 5;
    std::unique_ptr<algorithm_result_memoji_match> copy(record->clone());
    ASSERT_NE(copy->extra_block, nullptr);
    EXPECT_NE(copy->extra_block, block);
    EXPECT_EQ(copy->extra_block[11], 5);
    record->clear();
    EXPECT_EQ(record->extra_block, block);
    EXPECT_EQ(block[11], 0);
    EXPECT_STREQ(record->gender, "");
}

TEST(MemojiRecord, AThousandConversionsKeepOneBlock) {
    // Run under LeakSanitizer: every block made here is freed.
    SharePtr<Zask::MemojiMatchBuffer> buffer = memojiBuffer(0x40, 0);
    buffer->selected = memojiBuffer(0, 0);
    auto record = std::make_unique<algorithm_result_memoji_match>();
    convertMemojiResultFromZaskToEffect(record.get(), buffer.get());
    uint8_t* block = record->extra_block;
    for (int i = 0; i < 1000; ++i) {
        record->clear();
        convertMemojiResultFromZaskToEffect(record.get(), buffer.get());
        std::string json;
        convertZaskMemojiResultToJson(json, buffer->selected.get());
        std::unique_ptr<algorithm_result_memoji_match> copy(record->clone());
    }
    EXPECT_EQ(record->extra_block, block);
}

TEST_F(GenerationFixture, MemojiScanMessagesAndEvents) {
    calv_test::ScopedMessagePosts messages;
    ZaskMemojiMatchAdapter adapter;
    EXPECT_EQ(Zask::getParseMemojiFeatureJsonFunction(), &parseMemojiFeatureJson);
    auto target = std::make_unique<algorithm_result_memoji_match>();
    struct Row {
        const char* what;
        uint32_t flags;
        std::vector<std::string> posts;
        std::vector<std::string> events;
    };
    const std::string selectedJson =
        R"({"gender":"female","faceshape":"","nose":"","bang":"","skin_color":"","hair":")" + std::string(39, 'h') +
        R"(","brow":"","eye":"","mouth":"","glasses":"","beard":"none","hair_color":[1,0.49803921580314636,0],)"
        R"("mouth_color_rgb":[0,0,0.20000000298023224]})";
    const Row rows[] = {
        {"first frame and in progress", 0x03, {"8192 1 0 (null)", "8192 2 42 (null)"}, {"value 1", "value 2"}},
        {"scan complete", 0x40, {"8192 7 0 " + selectedJson}, {"value 7", "text " + selectedJson}},
        {"no face, head tilted", 0x14, {"8192 3 0 (null)", "8192 5 0 (null)"}, {"value 3", "value 5"}},
        {"nothing", 0x00, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SharePtr<Zask::MemojiMatchBuffer> buffer = memojiBuffer(row.flags, 42.7f);
        buffer->selected = memojiBuffer(0, 0);
        result.addResult(Zask::MEMOJI_MATCH, buffer.get());
        messages.posts().clear();
        target->clear();
        ConversionContext context{process, runtime, nullptr, target.get(), nullptr, &result, &effectManager};
        EXPECT_FALSE(adapter.zask2OldAlgorithmResult(context)) << "the conversion always answers false";
        EXPECT_STREQ(target->gender, "female");
        EXPECT_FALSE(bundle.ContainsKey("memoji")) << "not published";
        EXPECT_EQ(messages.posts(), row.posts);
        EXPECT_EQ(drain(), row.events);
    }
    {
        SCOPED_TRACE("without an effect manager the host still hears the scan");
        result.addResult(Zask::MEMOJI_MATCH, memojiBuffer(0x01, 0).get());
        messages.posts().clear();
        ConversionContext context{process, runtime, nullptr, target.get(), nullptr, &result, nullptr};
        adapter.zask2OldAlgorithmResult(context);
        EXPECT_EQ(messages.posts(), std::vector<std::string>{"8192 1 0 (null)"});
        EXPECT_TRUE(drain().empty());
    }
    {
        SCOPED_TRACE("a result text longer than the event field is cut");
        SharePtr<Zask::MemojiMatchBuffer> buffer = memojiBuffer(0x40, 0);
        buffer->selected = memojiBuffer(0, 0);
        buffer->selected->resource->gender = std::string(39, 'g');
        buffer->selected->resource->faceshape = std::string(39, 'f');
        buffer->selected->resource->nose = std::string(39, 'n');
        buffer->selected->resource->skinColor = std::string(39, 's');
        buffer->selected->resource->brow = std::string(39, 'b');
        buffer->selected->resource->eye = std::string(39, 'e');
        buffer->selected->resource->mouth = std::string(39, 'm');
        buffer->selected->resource->glasses = std::string(39, 'l');
        buffer->selected->resource->beard = std::string(39, 'r');
        result.addResult(Zask::MEMOJI_MATCH, buffer.get());
        ConversionContext context{process, runtime, nullptr, target.get(), nullptr, &result, &effectManager};
        adapter.zask2OldAlgorithmResult(context);
        const std::vector<std::string> seen = drain();
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[1].size(), std::string("text ").size() + 511);
    }
}

TEST(MemojiCatalogue, ParserRows) {
    struct Row {
        const char* what;
        std::string text;
        bool ok;
        const char* error;
        std::vector<std::string> browNames;
        int eyeCount;
    };
    const Row rows[] = {
        {"not JSON", "{x", false, "json parsing failed", {}, 0},
        {"no settings", R"({"other":[]})", false, "Algorithm configuration file does not contain settings field", {},
         0},
        {"the prefix is cut",
         R"({"settings":[{"feature_type":"brow","key_name":"brow_thick","values":[1,2]},)"
         R"({"feature_type":"eye","key_name":"eye-round","values":[3]}]})",
         true, "", {"thick"}, 1},
        {"the third item without values ends the walk",
         R"({"settings":[{"feature_type":"brow","key_name":"brow_a","values":[1]},)"
         R"({"feature_type":"brow","key_name":"brow_b","values":[2]},)"
         R"({"feature_type":"brow","key_name":"brow_c"},)"
         R"({"feature_type":"brow","key_name":"brow_d","values":[4]}]})",
         true, "", {"a", "b"}, 0},
        {"short key names and unknown types are skipped",
         R"({"settings":[{"feature_type":"brow","key_name":"brow","values":[1]},)"
         R"({"feature_type":"nose","key_name":"nose_x","values":[1]},)"
         R"({"feature_type":"brow","key_name":"brow_z","values":[1]}]})",
         true, "", {"z"}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Zask::MemojiFeatureTable* tables[Zask::kMemojiFeatureCategories] = {};
        std::string error;
        EXPECT_EQ(parseMemojiFeatureJson(tables, row.text, error), row.ok);
        EXPECT_EQ(error, row.error);
        if (row.ok) {
            const Zask::MemojiFeatureTable* brow = tables[3];
            ASSERT_NE(brow, nullptr);
            EXPECT_STREQ(brow->name, "brow");
            EXPECT_EQ(brow->dim, 384);
            ASSERT_EQ(brow->count, static_cast<int>(row.browNames.size()));
            for (size_t i = 0; i < row.browNames.size(); ++i) {
                EXPECT_STREQ(brow->entries[i].name, row.browNames[i].c_str());
            }
            ASSERT_NE(tables[4], nullptr);
            EXPECT_EQ(tables[4]->count, row.eyeCount);
            EXPECT_STREQ(tables[7]->name, "scolor");
            EXPECT_EQ(tables[7]->dim, 3);
            if (row.browNames.size() == 1 && row.eyeCount == 1) {
                EXPECT_EQ(brow->entries[0].valueCount, 2);
                EXPECT_FLOAT_EQ(brow->entries[0].values[1], 2.0f);
            }
        } else {
            for (Zask::MemojiFeatureTable* table : tables) EXPECT_EQ(table, nullptr);
        }
        Zask::freeMemojiFeatureTables(tables);
        for (Zask::MemojiFeatureTable* table : tables) EXPECT_EQ(table, nullptr);
    }
}

TEST(MemojiAdapter, ModelsAndNodeLinks) {
    ZaskMemojiMatchAdapter adapter;
    const char* const* models = nullptr;
    ASSERT_EQ(adapter.getAdditionalResources(&models), 5);
    EXPECT_STREQ(models[0], "memoji_match/zv_memoji_match_glasses_v4.0.model");
    EXPECT_STREQ(models[4], "memoji_match/memoji_match_features_v1.3");
    EXPECT_EQ(adapter.getDependencies(),
              (std::vector<Zask::AlgorithmType>{Zask::FACE, Zask::EXPRESSION_DETECT, Zask::HAIR}));
    auto manager = calv_test::makeManager();
    Zask::testing::ScopedScriptedType algorithm(Zask::MEMOJI_MATCH, Zask::testing::AlgorithmScript());
    Zask::testing::ScopedScriptedType attributes(Zask::EXPRESSION_DETECT, Zask::testing::AlgorithmScript());
    Zask::Graph* graph = manager->getDefaultGraph();
    Zask::GraphNode* expression = ZaskAdapterBase::getOrCreateNode(graph, "expression_detect_0",
                                                                   Zask::EXPRESSION_DETECT);
    ASSERT_NE(expression, nullptr);
    calv_testing::EngineLogCapture log;
    Zask::GraphNode* node = adapter.getOrCreateNode(VqeRequirement(), graph);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(expression->getIntParams().at("face_attr_force_detect"), 1);
    EXPECT_EQ(expression->getIntParams().at("face_attr_detect_ability"), 3);
    EXPECT_EQ(log.count("hairNode"), 1) << "no hair node in this graph";
}
