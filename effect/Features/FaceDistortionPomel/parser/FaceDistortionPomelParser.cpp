#include "effect/Features/FaceDistortionPomel/parser/FaceDistortionPomelParser.h"

#include <cjson/cJSON.h>

#include "effect/Features/FaceDistortionV3/parser/PackageFile.h"
#include "effect/effect_framework/protocol/ParserFactory.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/json/JsonUtil.h"

namespace VQE {

bool FaceDistortionPomelParser::registerParser() {
    ParserFactory::registerParser(PARSER_NAME, []() -> BaseParser* { return new FaceDistortionPomelParser(); });
    VQE_LOGD("Parser: register FaceDistortionPomel parser for %s", PARSER_NAME);
    return true;
}

vqe_protocol_param_st* FaceDistortionPomelParser::createProtocol() { return new vqe_filter_face_distortion_pomel_st(); }

bool FaceDistortionPomelParser::parseContent(cJSON* content, vqe_protocol_param_st* param) {
    auto* config = dynamic_cast<vqe_filter_face_distortion_pomel_st*>(param);
    if (!content || !config) {
        VQE_LOGI("FaceDistortionPomelParser: input param nullptr, contentJson(%p), FaceDistortionPomelEffect(%p)",
                 static_cast<void*>(content), static_cast<void*>(param));
        return false;
    }
    readPackageFilePath(content, "pointsFile", getResourceDir(), config->pointsFile);
    readPackageFilePath(content, "organsFile", getResourceDir(), config->organsFile);
    VRC::JsonUtil::getIntObject(content, "maxFaceNum", config->maxFaceNum);
    VRC::JsonUtil::getFloatObject(content, "intensityInitialValue", config->intensityInitialValue);
    VRC::JsonUtil::getBoolObject(content, "rtReuseFlag", config->rtReuseFlag);
    return true;
}

}  // namespace VQE
