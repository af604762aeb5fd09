#include "effect/Features/FaceDistortionV6/parser/FaceDistortionV6Parser.h"

#include <cjson/cJSON.h>

#include "effect/Features/FaceDistortionV3/parser/PackageFile.h"
#include "effect/effect_framework/protocol/ParserFactory.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/json/JsonUtil.h"

namespace VQE {

bool FaceDistortionV6Parser::registerParser() {
    ParserFactory::registerParser(PARSER_NAME, []() -> BaseParser* { return new FaceDistortionV6Parser(); });
    return true;
}

vqe_protocol_param_st* FaceDistortionV6Parser::createProtocol() { return new vqe_filter_face_distortion_V6_st(); }

bool FaceDistortionV6Parser::parseContent(cJSON* content, vqe_protocol_param_st* param) {
    auto* config = dynamic_cast<vqe_filter_face_distortion_V6_st*>(param);
    if (!content || !config) {
        VQE_LOGI("faceDistortionV6Parser: input param nullptr, contentJson(%p), faceDistortionV6Effect(%p)",
                 static_cast<void*>(content), static_cast<void*>(param));
        return false;
    }
    readPackageFilePath(content, "paramFile", getResourceDir(), config->paramFile);
    readPackageFilePath(content, "organsFile", getResourceDir(), config->organsFile);
    VRC::JsonUtil::getIntObject(content, "maxFaceNum", config->maxFaceNum);
    VRC::JsonUtil::getIntObject(content, "reshapeType", config->reshapeType);
    VRC::JsonUtil::getBoolObject(content, "rtReuseFlag", config->rtReuseFlag);
    return true;
}

}  // namespace VQE
