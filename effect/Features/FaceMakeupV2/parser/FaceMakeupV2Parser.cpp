#include "effect/Features/FaceMakeupV2/parser/FaceMakeupV2Parser.h"

#include <cjson/cJSON.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "effect/Features/FaceMakeupV2/param/MakeupPartType.h"
#include "effect/effect_framework/protocol/ParserFactory.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/json/JsonUtil.h"

namespace VQE {

using VRC::JsonUtil;
using namespace MakeupV2;

std::string makeup_base_param::toString() const {
    std::ostringstream out;
    out << filterType << " " << zPosition << " " << intensity << "\n";
    return out.str();
}

namespace {

// folder + name when that stays inside the folder (links followed); a
// refusal is logged at level 6.
bool joinInside(const std::string& folder, const std::string& name, std::string& out) {
    std::string joined;
    if (!VQEBasic::PackagePath::resolve(folder, name, joined) || !VQEBasic::PackagePath::staysInside(folder, joined)) {
        VQE_LOGE("FaceMakeupV2Parser: \"%s\" is not inside the package %s", name.c_str(), folder.c_str());
        return false;
    }
    out = std::move(joined);
    return true;
}

std::string withSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += "/";
    return folder;
}

// The text as a number; 0 for an empty or non-numeric text.
float versionNumber(const std::string& text) { return text.empty() ? 0.f : std::strtof(text.c_str(), nullptr); }

// Flat x, y numbers as points; an odd last number is dropped.
void toPoints(const std::vector<float>& flat, std::vector<VRC::Vec2>& out) {
    for (size_t i = 0; i + 1 < flat.size(); i += 2) out.emplace_back(flat[i], flat[i + 1]);
}

cJSON* desired(cJSON* part, const char* key) {
    cJSON* json = JsonUtil::getJsonObject(part, key);
    if (!json) VQE_LOGI("desiredJson is NULL");
    return json;
}

// Images in one makeup sequence: the names are numbered with three digits
// ("000.png" .. "999.png"), and a thousand frames is over half a minute of
// animation at 30 fps, far beyond any makeup part's loop.
constexpr int kMaxSequenceImages = 1000;

// Makeup parts in one package: a full face look uses a few dozen; every part
// is a filter with its own passes and textures.
constexpr int kMaxMakeupFilters = 256;

// An image sequence must stay inside the package; one that leaves it is
// dropped.  Its count sizes the loader's lists and texture slots, so a count
// past the budget drops the sequence before anything is made for it.
void confineSequence(const std::string& folder, vqe_resource_detail_st& sequence) {
    std::string unused;
    if (sequence.imageCount < 0 || sequence.imageCount > kMaxSequenceImages) {
        VQE_LOG(6, "FaceMakeupV2Parser: sequence %s%s refused, %d images (at most %d)", sequence.path.c_str(),
                sequence.name.c_str(), sequence.imageCount, kMaxSequenceImages);
        sequence.clear();
        return;
    }
    if (sequence.imageCount > 0 && !joinInside(folder, sequence.path + sequence.name + "000.png", unused))
        sequence.clear();
    if (sequence.hdrTransType == 1 && !joinInside(folder, sequence.hdrBakPath, unused)) {
        sequence.hdrTransType = 0;
        sequence.hdrBakPath.clear();
    }
}

}  // namespace

bool FaceMakeupV2Parser::registerParser() {
    ParserFactory::registerParser(PARSER_NAME, [] { return new FaceMakeupV2Parser(); });
    return true;
}

vqe_protocol_param_st* FaceMakeupV2Parser::createProtocol() { return new face_makeup_config(); }

bool FaceMakeupV2Parser::readShaderContent(const std::string& root, const std::string& path, std::string& out) {
    out.clear();
    struct stat info {};
    if (path.empty() || (::lstat(path.c_str(), &info) != 0 && errno == ENOENT)) return true;
    return VQEBasic::PackagePath::readInside(root, path, out);
}

bool FaceMakeupV2Parser::readKeyPoints(const std::string& root, const std::string& path, std::vector<float>& out) {
    std::string text;
    if (!VQEBasic::PackagePath::readInside(root, path, text)) return false;
    std::istringstream in(text);
    long count = 0;
    if (!(in >> count) || count <= 0) return false;
    if (count > kMaxMeshPoints) {
        VQE_LOGE("FaceMakeupV2Parser: %s names %ld points (at most %ld)", path.c_str(), count, kMaxMeshPoints);
        return false;
    }
    std::vector<float> values;
    float v = 0.f;
    // Read what is there, never more than the count asks for.
    while (values.size() < static_cast<size_t>(count) * 2 && in >> v) values.push_back(v);
    if (values.size() < static_cast<size_t>(count) * 2) return false;
    out = std::move(values);
    return true;
}

bool FaceMakeupV2Parser::parseContent(cJSON* content, vqe_protocol_param_st* param) {
    if (!param || !BaseParser::parseContent(content, param)) return false;
    auto* config = dynamic_cast<face_makeup_config*>(param);
    if (!content || !config) {
        VQE_LOGI("%s : contentJson or config is not valid.....", "parseContent");
        return false;
    }
    std::string name;
    if (!JsonUtil::getStringObject(content, "path", name)) {
        VQE_LOGI("path not found.");
        return false;
    }
    const std::string folder = withSlash(getResourceDir());
    std::string file;
    if (!joinInside(folder, name, file)) return false;
    std::string data;
    if (!VQEBasic::PackagePath::readInside(folder, file, data) || data.empty()) {
        VQE_LOGI("Parser: FaceMakeupV2Parser fx file %s is not valid.....", file.c_str());
        return false;
    }
    std::unique_ptr<cJSON, void (*)(cJSON*)> root(cJSON_ParseWithLength(data.data(), data.size()), cJSON_Delete);
    if (!root) {
        VQE_LOGI("Parser: cJson parse fail.....");
        return false;
    }
    cJSON* json = root.get();

    config->resourceFolder = folder;
    config->resourceDir = folder;
    JsonUtil::getIntObject(json, "faceSDKType", config->faceSDKType);
    JsonUtil::getBoolObject(json, "forceReadFaceParam", config->forceReadFaceParam);

    std::string keyPoints;
    if (!JsonUtil::getStringObject(json, "standardFaceKeyPoints", keyPoints) || keyPoints.empty()) {
        VQE_LOGE("No standard face key points path.");
        return false;
    }
    std::string keyPointFile;
    if (!joinInside(folder, keyPoints, keyPointFile)) return false;
    if (!readKeyPoints(folder, keyPointFile, config->standardFaceKeyPoints)) {
        VQE_LOGE("read standard face key points failed.");
        return false;
    }

    JsonUtil::getStringObject(json, "version", config->version);
    cJSON* size = JsonUtil::getJsonObject(json, "standardFaceSize");
    if (!size) {
        VQE_LOGI("No standard face size.");
        return false;
    }
    JsonUtil::getIntObject(size, "width", config->standardFaceWidth);
    JsonUtil::getIntObject(size, "height", config->standardFaceHeight);
    std::vector<int> faces;
    JsonUtil::getIntArray(json, "faceID", faces);
    config->faceID.assign(faces.begin(), faces.end());

    if (!parseFilters(json, config->filters, folder)) return false;
    const float version = versionNumber(config->version);
    for (auto& part : config->filters) part->version = version;
    JsonUtil::getStringObject(json, "featureCustomization", config->featureCustomization);
    return true;
}

bool FaceMakeupV2Parser::parseFilters(cJSON* configuration, std::vector<std::unique_ptr<makeup_base_param>>& out,
                                      const std::string& folder) {
    cJSON* filters = JsonUtil::getJsonArray(configuration, "filters");
    if (!filters) {
        VQE_LOGI("%s: no filters.", "parseFilters");
        return false;
    }
    const int count = cJSON_GetArraySize(filters);
    if (count > kMaxMakeupFilters) {
        VQE_LOG(6, "FaceMakeupV2Parser: %s refused, %d filters (at most %d)", folder.c_str(), count,
                kMaxMakeupFilters);
        return false;
    }
    cJSON* item = nullptr;
    cJSON_ArrayForEach(item, filters) {
        std::unique_ptr<makeup_base_param> record(new makeup_base_param());
        if (!parsePart(item, record, folder)) return false;
        out.push_back(std::move(record));
    }
    return true;
}

bool FaceMakeupV2Parser::parsePart(cJSON* part, std::unique_ptr<makeup_base_param>& record,
                                   const std::string& folder) {
    makeup_base_param& r = *record;
    if (!JsonUtil::getStringObject(part, "filterType", r.filterType)) {
        VQE_LOGI("%s: no filter type", "parseFilters");
    } else if (makeupPartTypeOf(r.filterType) == MAKEUP_PART_NONE) {
        VQE_LOGI(" %s type error %s", folder.c_str(), r.filterType.c_str());
    }

    if (cJSON* rect = JsonUtil::getJsonObject(part, "rect")) {
        const bool hasX = JsonUtil::getDoubleObject(rect, "x", r.rectX);
        const bool hasY = JsonUtil::getDoubleObject(rect, "y", r.rectY);
        if (hasX && hasY && JsonUtil::getIntObject(rect, "width", r.rectWidth))
            JsonUtil::getIntObject(rect, "height", r.rectHeight);
    } else {
        VQE_LOGI("rectJson is NULL");
    }

    JsonUtil::getFloatObject(part, "intensity", r.intensity);
    JsonUtil::getIntObject(part, "zPosition", r.zPosition);
    JsonUtil::getIntObject(part, "blendMode", r.blendMode);
    JsonUtil::getIntObject(part, "triggerDelay", r.triggerDelay);
    JsonUtil::getIntObject(part, "triggerLoop", r.triggerLoop);
    JsonUtil::getBoolObject(part, "triggerStop", r.triggerStop);
    JsonUtil::getIntObject(part, "triggerType", r.triggerType);
    JsonUtil::getIntObject(part, "triggerLua", r.triggerLua);
    JsonUtil::getFloatObject(part, "fps", r.fps);
    JsonUtil::getIntObject(part, "shaderTypeParam", r.shaderTypeParam);

    // Shader files are program text: one from outside the package fails the package.
    for (const auto& shader : {std::make_pair("vertShaderPath", &r.vertexShader),
                               std::make_pair("fragShaderPath", &r.fragmentShader)}) {
        std::string name;
        if (!JsonUtil::getStringObject(part, shader.first, name) || name.empty()) continue;
        std::string file;
        if (!joinInside(folder, name, file)) return false;
        if (!readShaderContent(folder, file, *shader.second)) {
            VQE_LOGE("FaceMakeupV2Parser: shader file \"%s\" cannot be read", name.c_str());
            return false;
        }
    }

    int32_t factors[4] = {-1, -1, -1, -1};
    const bool allFour = JsonUtil::getIntObject(part, "SrcBlendFunc", factors[0]) &&
                         JsonUtil::getIntObject(part, "DstBlendFunc", factors[1]) &&
                         JsonUtil::getIntObject(part, "AlphaSrcBlendFunc", factors[2]) &&
                         JsonUtil::getIntObject(part, "AlphaDstBlendFunc", factors[3]);
    if (allFour) {
        r.SrcBlendFunc = factors[0];
        r.DstBlendFunc = factors[1];
        r.AlphaSrcBlendFunc = factors[2];
        r.AlphaDstBlendFunc = factors[3];
    }

    JsonUtil::getFloatArray(part, "stMatrix", r.stMatrix);
    JsonUtil::getFloatObject(part, "posXOffset", r.posXOffset);
    JsonUtil::getFloatObject(part, "posYOffset", r.posYOffset);
    JsonUtil::getIntObject(part, "blendFuncType", r.blendFuncType);
    JsonUtil::getFloatObject(part, "maleOpacity", r.maleOpacity);
    JsonUtil::getFloatObject(part, "femaleOpacity", r.femaleOpacity);

    _parseImageResource(part, "2d_sequence_resources", r.sequence);
    _parseImageResource(part, "blend_resources", r.blendSequence);
    _parseImageResource(part, "lookup_resources", r.lookup);
    _parseImageResource(part, "mask_resources", r.mask);
    for (vqe_resource_detail_st* sequence : {&r.sequence, &r.blendSequence, &r.lookup, &r.mask})
        confineSequence(folder, *sequence);

    _parseLipV2Param(part, "lipV2Param", r.lipV2);
    _parsePupilV2Param(part, "pupilV2Param", r.pupilV2);
    _parseBrowV2Param(part, "browV2Param", r.browV2);
    _parseFaceBeautyParam(part, "FaceBeautyParam", r.faceBeauty);
    _parseLipV4Param(part, "lipV4Param", r.lipV4);
    _parseEyePartParam(part, "eyePartParam", r.eyePart);

    JsonUtil::getBoolObject(part, "useRenderCacheInput", r.useRenderCacheInput);
    JsonUtil::getStringObject(part, "RenderCacheInputKeyName", r.RenderCacheInputKeyName);
    return true;
}

bool FaceMakeupV2Parser::_parseImageResource(cJSON* part, const char* key, vqe_resource_detail_st& out) {
    cJSON* json = desired(part, key);
    if (!json) return false;
    vqe_resource_detail_st d;
    std::string path;
    if (!JsonUtil::getIntObject(json, "imageCount", d.imageCount) || !JsonUtil::getStringObject(json, "path", path) ||
        !JsonUtil::getStringObject(json, "name", d.name) ||
        !JsonUtil::getFloatObject(json, "imageInterval", d.imageInterval)) {
        // Without all four the sequence names no images.
        out.clear();
        return false;
    }
    d.path = out.path + path;
    JsonUtil::getIntObject(json, "loopRestartCnt", d.loopRestartCnt);
    JsonUtil::getIntObject(json, "hdrTransType", d.hdrTransType);
    if (d.hdrTransType == 1) {
        std::string backup;
        if (JsonUtil::getStringObject(json, "hdrBakPath", backup)) {
            d.hdrBakPath = out.hdrBakPath + backup;
        } else {
            d.hdrTransType = 0;
        }
    }
    out = std::move(d);
    return true;
}

bool FaceMakeupV2Parser::_parseLipV2Param(cJSON* part, const char* key, LipV2Param& out) {
    cJSON* json = desired(part, key);
    if (!json) return false;
    JsonUtil::getFloatArray(json, "uMouthColor", out.uMouthColor);
    // From here a missing key ends the reading; the optional ones do not.
    if (!JsonUtil::getFloatArray(json, "uLightColor", out.uLightColor)) return true;
    if (!JsonUtil::getFloatObject(json, "uThreshold", out.uThreshold)) return true;
    if (!JsonUtil::getFloatObject(json, "uShift", out.uShift)) return true;
    if (!JsonUtil::getBoolObject(json, "uShimmerMode", out.uShimmerMode)) return true;
    if (!JsonUtil::getFloatObject(json, "uShrink", out.uShrink)) return true;
    if (!JsonUtil::getBoolObject(json, "uSmoothMode", out.uSmoothMode)) return true;
    if (!JsonUtil::getFloatObject(json, "uGlossAlpha", out.uGlossAlpha)) return true;
    JsonUtil::getFloatObject(json, "uMetallightAlpha", out.uMetallightAlpha);
    if (!JsonUtil::getFloatObject(json, "uScale", out.uScale)) return true;
    if (!JsonUtil::getBoolObject(json, "uLightMode", out.uLightMode)) return true;
    JsonUtil::getBoolObject(json, "uTeethBrightenMode", out.uTeethBrightenMode);
    JsonUtil::getFloatObject(json, "uTeethBrightenDegree", out.uTeethBrightenDegree);
    return true;
}

bool FaceMakeupV2Parser::_parseLipV4Param(cJSON* part, const char* key, LipV4Param& out) {
    cJSON* json = desired(part, key);
    if (!json) return false;
    JsonUtil::getFloatArray(json, "uMouthColor", out.uMouthColor);
    JsonUtil::getFloatArray(json, "uSpecularColor", out.uSpecularColor);
    JsonUtil::getFloatArray(json, "uShimmerColor", out.uShimmerColor);
    JsonUtil::getFloatObject(json, "uThreshold", out.uThreshold);
    JsonUtil::getFloatObject(json, "uShift", out.uShift);
    JsonUtil::getFloatObject(json, "uScale", out.uScale);
    JsonUtil::getFloatObject(json, "uSoomthIntensity", out.uSoomthIntensity);
    JsonUtil::getBoolObject(json, "uShimmerColorMode", out.uShimmerColorMode);
    JsonUtil::getIntObject(json, "uLipstickType", out.uLipstickType);
    return true;
}

bool FaceMakeupV2Parser::_parseEyePartParam(cJSON* part, const char* key, EyePartParam& out) {
    cJSON* json = desired(part, key);
    if (!json) return false;
    JsonUtil::getBoolObject(json, "useSparsePoint", out.useSparsePoint);
    return true;
}

bool FaceMakeupV2Parser::_parsePupilV2Param(cJSON* part, const char* key, PupilV2Param& out) {
    cJSON* json = desired(part, key);
    if (!json) return false;
    if (JsonUtil::getBoolObject(json, "enableReflect", out.enableReflect) &&
        JsonUtil::getIntObject(json, "reflectBlendMode", out.reflectBlendMode))
        JsonUtil::getFloatObject(json, "reflectIntensity", out.reflectIntensity);
    return true;
}

bool FaceMakeupV2Parser::_parseBrowV2Param(cJSON* part, const char* key, BrowV2Param& out) {
    cJSON* json = desired(part, key);
    if (!json) return false;
    if (!JsonUtil::getFloatObject(json, "thinIntensity", out.thinIntensity)) return true;
    std::vector<float> flat;
    if (!JsonUtil::getFloatArray(json, "leftPoints", flat)) return true;
    toPoints(flat, out.leftPoints);
    flat.clear();
    if (JsonUtil::getFloatArray(json, "rightPoints", flat)) toPoints(flat, out.rightPoints);
    return true;
}

bool FaceMakeupV2Parser::_parseFaceBeautyParam(cJSON* part, const char* key, FaceBeautyParam& out) {
    cJSON* json = desired(part, key);
    if (!json) return false;
    if (JsonUtil::getFloatObject(json, "eyeDetailIntensity", out.eyeDetailIntensity) &&
        JsonUtil::getFloatObject(json, "removePouchIntensity", out.removePouchIntensity))
        JsonUtil::getFloatObject(json, "removeNasolabialFoldsIntensity", out.removeNasolabialFoldsIntensity);
    return true;
}

}  // namespace VQE
