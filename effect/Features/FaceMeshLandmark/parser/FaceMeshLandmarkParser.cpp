#include "effect/Features/FaceMeshLandmark/parser/FaceMeshLandmarkParser.h"

#include "effect/effect_framework/protocol/ParserFactory.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/json/JsonUtil.h"

namespace VQE {

namespace {

bool missing(const char* key) {
    VQE_LOGE("FaceMeshLandmarkParser: \"%s\" is missing or of the wrong type", key);
    return false;
}

}  // namespace

bool FaceMeshLandmarkParser::registerParser() {
    ParserFactory::registerParser(PARSER_NAME, [] { return new FaceMeshLandmarkParser(); });
    return true;
}

std::string FaceMeshLandmarkParser::readShaderContent(const std::string& directory, const std::string& name) {
    if (name.empty()) return std::string();
    std::string path, text;
    if (!VQEBasic::PackagePath::resolve(directory, name, path)) return std::string();
    if (!VQEBasic::PackagePath::readInside(directory, path, text)) return std::string();
    return text;
}

bool FaceMeshLandmarkParser::parseContent(cJSON* content, vqe_protocol_param_st* param) {
    auto* record = dynamic_cast<vqe_filter_FaceMeshLandmark_st*>(param);
    if (!content || !record) {
        VQE_LOGE("FaceMeshLandmarkParser: no content (%p) or record of another kind (%p)",
                 static_cast<void*>(content), static_cast<void*>(param));
        return false;
    }
    std::string directory = getResourceDir();
    if (!directory.empty() && directory.back() != '/') directory += '/';
    record->resourceDir = directory;

    std::vector<int> faces;
    if (!VRC::JsonUtil::getIntArray(content, "FaceId", faces)) return missing("FaceId");
    record->FaceId.assign(faces.begin(), faces.end());
    int shaderType = 0;
    if (!VRC::JsonUtil::getIntObject(content, "ShaderType", shaderType)) return missing("ShaderType");
    record->ShaderType = shaderType;
    if (!VRC::JsonUtil::getStringObject(content, "vertShader", record->vertShader)) return missing("vertShader");
    if (!record->vertShader.empty()) record->vertSource = readShaderContent(directory, record->vertShader);
    if (!VRC::JsonUtil::getStringObject(content, "fragShader", record->fragShader)) return missing("fragShader");
    if (!record->fragShader.empty()) record->fragSource = readShaderContent(directory, record->fragShader);
    if (!VRC::JsonUtil::getStringObject(content, "inputImageTexture1", record->inputImageTexture1))
        return missing("inputImageTexture1");
    if (record->ShaderType != 1 &&
        !VRC::JsonUtil::getStringObject(content, "inputImageTexture2", record->inputImageTexture2))
        return missing("inputImageTexture2");
    if (!VRC::JsonUtil::getFloatObject(content, "intensity", record->intensity)) return missing("intensity");
    if (!VRC::JsonUtil::getFloatObject(content, "noseWeight", record->noseWeight)) return missing("noseWeight");
    if (!VRC::JsonUtil::getFloatObject(content, "mouthWeight", record->mouthWeight)) return missing("mouthWeight");
    if (!VRC::JsonUtil::getFloatArray(content, "outlineWeight", record->outlineWeight)) return missing("outlineWeight");
    // The outline step reads 17 weights; a shorter list would read past it.
    if (record->outlineWeight.size() < kOutlineWeights) {
        VQE_LOGE("FaceMeshLandmarkParser: \"outlineWeight\" has %zu entries, %zu needed",
                 record->outlineWeight.size(), kOutlineWeights);
        return false;
    }
    return true;
}

}  // namespace VQE
