#include <gtest/gtest.h>

#include <vector>

#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/FaceAttr/FaceAttributeBuffer.h"
#include "algorithm_graph/Base/AlgorithmService.h"
#include "algorithm_graph/Base/ZaskApplication.h"
#include "algorithm_graph/testing/ScriptedAlgorithm.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "vision/api/testing/ScriptedFaceModules.h"

using namespace Zask;
using namespace Zask::testing;
using LustrinEngine::SharePtr;

namespace {

// Two effects' graphs, each a frame source feeding the face node and the
// expression node; merged, they run one face node with both abilities.
SharePtr<Graph> effectGraph(const std::string& name, int64_t faceAbility, int64_t attrAbility) {
    GraphCreateInfo info;
    info.name = name;
    GraphNodeCreateInfo src;
    src.name = "src";
    src.type = SKELETON;
    GraphNodeCreateInfo face;
    face.name = "face_0";
    face.type = FACE;
    face.intParams["face_detect_ability"] = faceAbility;
    GraphNodeCreateInfo expression;
    expression.name = "expression_detect_0";
    expression.type = EXPRESSION_DETECT;
    expression.intParams["face_attr_detect_ability"] = attrAbility;
    info.nodes = {src, face, expression};
    info.subGraphs = {{"main", true, {"src", "face_0", "expression_detect_0"}}};
    info.links = {{"src", 0, "face_0", 0}, {"src", 0, "expression_detect_0", 0}, {"face_0", 0, "expression_detect_0", 1}};
    return Graph::createGraph(info);
}

// A frame source writing a 720 x 1280 RGBA image over `pixels`.
AlgorithmScript frameSource(std::vector<uint8_t>& pixels) {
    AlgorithmScript source;
    source.outputs = {{0, RESULT_BLIT_IMAGE}};
    source.writer = [&pixels](ScriptedAlgorithm&, ZaskAlgorithmNodeContext&, ZaskBuffer& buffer, uint32_t) {
        auto& image = static_cast<ZaskBlitImage&>(buffer);
        image.setWidth(720);
        image.setHeight(1280);
        image.setPixelFormat(LE_PIXEL_FORMAT_RGBA8);
        image.setData(pixels.data());
    };
    return source;
}

// One frame of the public "main" group.
bool runFrame(AlgorithmService& service) {
    service.refresh();
    AlgorithmService::PrepareContext prepare;
    if (!service.prepare(prepare)) return false;
    ExecuteContext execute;
    execute.subGraphName = "main";
    service.execute(execute);
    return true;
}

}  // namespace

TEST(FaceFamilyGraph, MergedGraphRunsTheFaceFamilyOverScriptedModules) {
    std::vector<uint8_t> pixels(size_t(720) * 1280 * 4, 0);
    ScopedScriptedType sourceType(SKELETON, frameSource(pixels));

    vision::testing::ScriptedFaceModule face;
    vision::testing::ScriptedFaceAttrModule attr;
    face.setFaces(2);
    attr.result.face_count = 2;
    attr.result.attr_info[0].exp_type = 1;

    AlgorithmService::InitConfig config;
    config.frameCount = 1;
    config.applicationName = "face-family-graph";
    auto service = AlgorithmService::createService(config);
    facetest::FolderResourceFinder finder;
    service->getApplication()->setResourceFinder(&finder);
    service->addGraph(effectGraph("a", 0x1, 0x4));
    service->addGraph(effectGraph("b", 0x100, 0x1));

    for (int frame = 0; frame < 3; ++frame) ASSERT_TRUE(runFrame(*service));

    EXPECT_EQ(face.predictCount, 3);
    EXPECT_EQ(face.lastPredictConfig, 0x20101u);  // one face node with both abilities
    EXPECT_EQ(face.createdHandles(), 1);
    EXPECT_EQ(attr.predictCount, 3);
    EXPECT_EQ(attr.lastAbility, 0x5u);
    EXPECT_EQ(attr.last("FS_DoAttrPredictBatch"),
              "FS_DoAttrPredictBatch(handle=h1, format=0, width=720, height=1280, count=2, ability=0x5)");

    AlgorithmResult* result = service->getResult(0, 0);
    ASSERT_NE(result, nullptr);
    auto* faces = dynamic_cast<FaceBuffer*>(result->getZaskBuffer("a", "face_0", 0));
    ASSERT_NE(faces, nullptr);
    EXPECT_EQ(faces->faces.size(), 2u);
    EXPECT_EQ(faces->extras.size(), 2u);
    EXPECT_EQ(faces->imageWidth, 720);
    auto* attributes = dynamic_cast<FaceAttributeBuffer*>(result->getZaskBuffer("b", "expression_detect_0", 0));
    ASSERT_NE(attributes, nullptr);
    EXPECT_EQ(attributes->attributes.size(), 2u);
}

// Values a node revises itself stay revised: the fast mode without its model
// is switched off once (one failed load, not one per frame), and a forced
// attribute run happens once per setting, not on every frame.
TEST(FaceFamilyGraph, RevisedSettingsAreNotCopiedBackEveryFrame) {
    std::vector<uint8_t> pixels(size_t(720) * 1280 * 4, 0);
    ScopedScriptedType sourceType(SKELETON, frameSource(pixels));
    vision::testing::ScriptedFaceModule face;
    vision::testing::ScriptedFaceAttrModule attr;
    face.setFaces(1);
    attr.result.face_count = 1;

    GraphCreateInfo info;
    info.name = "g";
    GraphNodeCreateInfo src;
    src.name = "src";
    src.type = SKELETON;
    GraphNodeCreateInfo faceNode;
    faceNode.name = "face_0";
    faceNode.type = FACE;
    faceNode.intParams["face_detect_ability"] = 1;
    faceNode.intParams["face_fast_mode"] = 1;
    GraphNodeCreateInfo attrNode;
    attrNode.name = "face_attr_0";
    attrNode.type = FACE_ATTR;
    attrNode.intParams["face_attr_detect_ability"] = 1;
    attrNode.intParams["face_attr_force_detect"] = 1;
    info.nodes = {src, faceNode, attrNode};
    info.subGraphs = {{"main", true, {"src", "face_0", "face_attr_0"}}};
    info.links = {{"src", 0, "face_0", 0}, {"src", 0, "face_attr_0", 0}, {"face_0", 0, "face_attr_0", 1}};

    AlgorithmService::InitConfig config;
    config.frameCount = 1;
    config.applicationName = "revised-settings";
    auto service = AlgorithmService::createService(config);
    facetest::FolderResourceFinder finder;
    finder.hidden.insert("zvfacemodel/zv_face_extra_fast_v13.0.model");
    service->getApplication()->setResourceFinder(&finder);
    service->addGraph(Graph::createGraph(info));
    for (int frame = 0; frame < 4; ++frame) ASSERT_TRUE(runFrame(*service));
    EXPECT_EQ(finder.count("zvfacemodel/zv_face_extra_fast_v13.0.model"), 1);
    // The first frame's init failed and ran nothing; the next three detected.
    EXPECT_EQ(face.predictCount, 3);
    EXPECT_EQ(face.lastPredictConfig & 0x300000u, 0u) << "fast mode off";
    ASSERT_GT(attr.predictCount, 1);
    EXPECT_EQ(attr.lastAbility & 0x10000000u, 0u) << "the force is spent";
    int forced = 0;
    for (const std::string& call : attr.calls) forced += call.find("ability=0x10000001") != std::string::npos ? 1 : 0;
    EXPECT_EQ(forced, 1) << attr.last("FS_DoAttr");
}
