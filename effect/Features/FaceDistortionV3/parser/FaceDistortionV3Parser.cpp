#include "effect/Features/FaceDistortionV3/parser/FaceDistortionV3Parser.h"

#include <cjson/cJSON.h>

#include "effect/Features/FaceDistortionV3/parser/PackageFile.h"
#include "effect/effect_framework/protocol/ParserFactory.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/json/JsonUtil.h"

namespace VQE {

bool FaceDistortionV3Parser::registerParser() {
    ParserFactory::registerParser(PARSER_NAME, []() -> BaseParser* { return new FaceDistortionV3Parser(); });
    return true;
}

vqe_protocol_param_st* FaceDistortionV3Parser::createProtocol() { return new vqe_filter_face_distortion_v3_st(); }

bool FaceDistortionV3Parser::parseContent(cJSON* content, vqe_protocol_param_st* param) {
    auto* config = dynamic_cast<vqe_filter_face_distortion_v3_st*>(param);
    if (!content || !config) {
        VQE_LOGI("%s [%s %d] faceDistortionV3Parser: input param nullptr, contentJson(%p), faceDistortionV3Effect(%p)",
                 "VQE", "FaceDistortionV3Parser", 38, static_cast<void*>(content), static_cast<void*>(param));
        return false;
    }
    readPackageFilePath(content, "pointsFile", getResourceDir(), config->pointsFile);
    readPackageFilePath(content, "organsFile", getResourceDir(), config->organsFile);
    VRC::JsonUtil::getIntObject(content, "maxFaceNum", config->maxFaceNum);
    VRC::JsonUtil::getIntObject(content, "reshapeType", config->reshapeType);
    VRC::JsonUtil::getIntObject(content, "adjustType", config->adjustType);
    VRC::JsonUtil::getFloatObject(content, "intensityInitialValue", config->intensityInitialValue);
    return true;
}

}  // namespace VQE
