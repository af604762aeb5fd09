#include "effect/Features/FaceDistortionV3/parser/FaceDistortionV3Parser.h"

#include <cjson/cJSON.h>

#include "effect/effect_framework/protocol/ParserFactory.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/json/JsonUtil.h"

namespace VQE {

namespace {

std::string underFolder(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

}  // namespace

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
    std::string name;
    if (VRC::JsonUtil::getStringObject(content, "pointsFile", name))
        config->pointsFile = underFolder(getResourceDir(), name);
    if (VRC::JsonUtil::getStringObject(content, "organsFile", name))
        config->organsFile = underFolder(getResourceDir(), name);
    VRC::JsonUtil::getIntObject(content, "maxFaceNum", config->maxFaceNum);
    VRC::JsonUtil::getIntObject(content, "reshapeType", config->reshapeType);
    VRC::JsonUtil::getIntObject(content, "adjustType", config->adjustType);
    VRC::JsonUtil::getFloatObject(content, "intensityInitialValue", config->intensityInitialValue);
    return true;
}

}  // namespace VQE
