// The first model of an effect's "assigned_models_config" list reaches the
// hair, pet-face and skeleton nodes only when it is a model key or a file the
// model finder may read; a file anywhere else gives the node its default.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/testing/ScriptedAlgorithm.h"
#include "effect/ZaskAlgorithm/AlgorithmResourceFinder.h"
#include "effect/ZaskAlgorithm/FacePetDetect/ZaskFacePetDetectAdapter.h"
#include "effect/ZaskAlgorithm/HairColor/ZaskHairColorAdapter.h"
#include "effect/ZaskAlgorithm/Skeleton/ZaskSkeletonAdapter.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/tests/ManagerFixture.h"
#include "effect/ZaskAlgorithm/tests/TempFolder.h"
#include "render_core/core/CBundle.h"

using namespace VQE;

namespace {

struct Target {
    const char* what;
    Zask::AlgorithmType type;
    const char* nodeName;
    const char* listKey;
    const char* paramKey;
    const char* fallback;
    std::function<std::unique_ptr<ZaskAdapterBase>()> make;
};

}  // namespace

TEST(AssignedModel, FilesOutsideTheModelAndEffectFoldersAreRefused) {
    calv_test::TempFolder effect("assigned_effect");
    calv_test::TempFolder outside("assigned_outside");
    const std::string inside = effect.write("models/own.model", "model");
    const std::string foreign = outside.write("foreign.model", "model");
    auto manager = calv_test::makeManager();
    manager->getResourceFinder()->setEffectRoots({effect.path()});
    ZaskAlgorithmAdapterManager adapters(manager.get());

    const Target targets[] = {
        {"hair", Zask::HAIR, "hair_0", "hairColor", "hp_model_name", "hairparser/zv_hair_v11.0.model",
         [] { return std::make_unique<ZaskHairColorAdapter>(); }},
        {"pet face", Zask::FACE_PET_DETECT, "face_pet_detect_0", "petFaceDetect", "face_pet_detect_model_key",
         "petfacemodel/zv_petface_v5.0.model", [] { return std::make_unique<ZaskFacePetDetectAdapter>(); }},
        {"skeleton", Zask::SKELETON, "skeleton_0", "skeletonDetect", "skeleton_model_key",
         "skeleton_model/zv_skeleton_v7.0.model", [] { return std::make_unique<ZaskSkeletonAdapter>(); }},
    };
    struct Row {
        const char* what;
        std::string first;
        bool passed;  // false: the default is used
    };
    const Row rows[] = {
        {"a model key", "custom/zv_custom_v1.0.model", true},
        {"a file inside the effect", inside, true},
        {"a file outside every allowed folder", foreign, false},
        {"a key climbing out", "../../etc/passwd", false},
        {"an absolute path that does not exist", outside.path() + "/missing.model", false},
    };
    for (const Target& target : targets) {
        SCOPED_TRACE(target.what);
        Zask::testing::ScopedScriptedType algorithm(target.type, Zask::testing::AlgorithmScript());
        std::unique_ptr<ZaskAdapterBase> adapter = target.make();
        adapter->setAdapterManager(&adapters);
        Zask::Graph* graph = manager->getDefaultGraph();
        Zask::GraphNode* node = ZaskAdapterBase::getOrCreateNode(graph, target.nodeName, target.type);
        ASSERT_NE(node, nullptr);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            VRC::CBundle bundle;
            VRC::CBundle models;
            models.SetStringArray(target.listKey, {row.first, "second.model"});
            bundle.SetBundle("assigned_models_config", models);
            ZaskRuntimeInfo runtime;
            runtime.bundle = &bundle;
            ZaskProcessInfo process;
            RequirementUpdateContext context{process, runtime, nullptr, false, 0};
            adapter->updateRequirement(node, context);
            EXPECT_EQ(node->getStringParams().at(target.paramKey), row.passed ? row.first : target.fallback);
        }
        graph->removeNode(target.nodeName);
    }
}
