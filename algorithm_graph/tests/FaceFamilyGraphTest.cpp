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

}  // namespace

TEST(FaceFamilyGraph, MergedGraphRunsTheFaceFamilyOverScriptedModules) {
    std::vector<uint8_t> pixels(size_t(720) * 1280 * 4, 0);
    AlgorithmScript source;
    source.outputs = {{0, RESULT_BLIT_IMAGE}};
    source.writer = [&pixels](ScriptedAlgorithm&, ZaskAlgorithmNodeContext&, ZaskBuffer& buffer, uint32_t) {
        auto& image = static_cast<ZaskBlitImage&>(buffer);
        image.setWidth(720);
        image.setHeight(1280);
        image.setPixelFormat(LE_PIXEL_FORMAT_RGBA8);
        image.setData(pixels.data());
    };
    ScopedScriptedType sourceType(SKELETON, source);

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

    for (int frame = 0; frame < 3; ++frame) {
        service->refresh();
        AlgorithmService::PrepareContext prepare;
        ASSERT_TRUE(service->prepare(prepare));
        ExecuteContext execute;
        execute.subGraphName = "main";
        service->execute(execute);
    }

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
