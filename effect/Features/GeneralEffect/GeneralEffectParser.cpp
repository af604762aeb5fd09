#include "effect/Features/GeneralEffect/GeneralEffectParser.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "effect/Features/GeneralEffect/GeneralEffectUtils.h"
#include "effect/effect_framework/protocol/ParserFactory.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/file/FileUtil.h"
#include "render_core/util/json/JsonUtil.h"

namespace VQE {

using VRC::JsonUtil;

namespace {

// Passes in one general effect: each is a compiled program and a render
// target drawn every frame; real effects chain a handful (a few dozen at
// most), and a frame of more than this could not be drawn in time anyway.
constexpr int kMaxGeneralEffectPasses = 64;

const char* const kGrabTypes[] = {"GrabFrame", "GrabHistogram", "PutAlgorithm", "GrabCPUAlgorithm", "PixLoop"};

// The JSON text of a node for a log line.
struct Printed {
    explicit Printed(const cJSON* node) : text(node ? cJSON_PrintUnformatted(node) : nullptr) {}
    ~Printed() { cJSON_free(text); }
    Printed(const Printed&) = delete;
    Printed& operator=(const Printed&) = delete;
    const char* c_str() const { return text ? text : "(null)"; }
    char* text;
};

bool toNumbers(const cJSON* array, std::vector<float>& out) { return JsonUtil::toFloatArray(array, out); }
bool toNumbers(const cJSON* array, std::vector<int32_t>& out) { return JsonUtil::toIntArray(array, out); }

// One value from N consecutive numbers, in file order.
template <class V>
V makeValue(const float* p);
template <>
VRC::Vec2 makeValue<VRC::Vec2>(const float* p) { return VRC::Vec2(p); }
template <>
VRC::Vec3 makeValue<VRC::Vec3>(const float* p) { return VRC::Vec3(p); }
template <>
VRC::Vec4 makeValue<VRC::Vec4>(const float* p) { return VRC::Vec4(p); }
template <>
VRC::Mat3 makeValue<VRC::Mat3>(const float* p) { return VRC::Mat3(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]); }
template <>
VRC::Mat4 makeValue<VRC::Mat4>(const float* p) {
    return VRC::Mat4(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11], p[12], p[13], p[14],
                     p[15]);
}
template <>
float makeValue<float>(const float* p) { return p[0]; }

// Truncation of a viewport float, limited to the target's range (a negative
// size is an empty viewport, not a wrapped-around huge one).
int toViewportInt(float v) {
    if (!(v > static_cast<float>(std::numeric_limits<int>::min()))) return std::numeric_limits<int>::min();
    if (v >= static_cast<float>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}
unsigned toViewportSize(float v) {
    if (!(v > 0.f)) return 0u;
    if (v >= static_cast<float>(std::numeric_limits<unsigned>::max())) return std::numeric_limits<unsigned>::max();
    return static_cast<unsigned>(v);
}

int curveOfName(const std::string& name) {
    static const char* const names[] = {"Linear",         "EaseInQuad",   "EaseOutQuad",   "EaseInOutQuad",
                                        "EaseInCubic",    "EaseOutCubic", "EaseInOutCubic", "EaseInBounce",
                                        "EaseOutBounce",  "CubicBezier"};
    for (int i = 0; i < 10; ++i) {
        if (name == names[i]) return i + 1;
    }
    return VQE_MV_CURVE_LINEAR;
}

}  // namespace

void GeneralEffectParser::registerParser() {
    ParserFactory::registerParser(vqe_general_effect_st::FEATURE_TYPE, [] { return new GeneralEffectParser(); });
}

vqe_protocol_param_st* GeneralEffectParser::createProtocol() { return new vqe_general_effect_st(); }

std::shared_ptr<cJSON> GeneralEffectParser::readConfigFileToJson(const std::string& path) {
    std::unique_ptr<VRC::File> file = VRC::FileUtil::readFile(path.c_str());
    if (!file || !file->getData() || file->isEmpty()) {
        VQE_LOGI("general config file %s is not valid.....", path.c_str());
        return nullptr;
    }
    cJSON* root = cJSON_ParseWithLength(reinterpret_cast<const char*>(file->getData()),
                                        static_cast<size_t>(file->getSize()));
    if (!root) {
        VQE_LOGI("GeneralEffectParser: cJson %s parse fail.....", path.c_str());
        return nullptr;
    }
    return std::shared_ptr<cJSON>(root, cJSON_Delete);
}

bool GeneralEffectParser::resolveEffectPath(const std::string& name, std::string& out) const {
    return VQEBasic::PackagePath::resolve(getResourceDir(), m_pathPrefix + name, out);
}

bool GeneralEffectParser::parseContent(cJSON* content, vqe_protocol_param_st* param) {
    auto* record = dynamic_cast<vqe_general_effect_st*>(param);
    if (!content || !record) {
        VQE_LOGI("GeneralEffectParser: input param nullptr, contentJson(%p), generalEffect(%p)",
                 static_cast<void*>(content), static_cast<void*>(record));
        return false;
    }
    if (!BaseParser::parseContent(content, param)) return false;

    JsonUtil::getStringObject(content, "type", record->filterType);
    for (const char* grab : kGrabTypes) {
        if (record->filterType == grab) return true;
    }

    std::string path;
    if (!JsonUtil::getStringObject(content, "path", path)) {
        VQE_LOGI("GeneralEffectParser: getStringObject directory failed");
        return false;
    }
    std::string config;
    if (!JsonUtil::getStringObject(content, "config", config)) {
        VQE_LOGI("GeneralEffectParser: get config path failed");
        return false;
    }
    if (!path.empty() && path.back() != '/') path += '/';
    if (path.empty()) {
        m_effectDir = getResourceDir();
    } else if (VQEBasic::PackagePath::resolve(getResourceDir(), path, m_effectDir)) {
        if (m_effectDir.empty() || m_effectDir.back() != '/') m_effectDir += '/';
    } else {
        return false;
    }
    m_pathPrefix = path;
    record->resourceDir = m_effectDir;

    std::string configPath;
    std::shared_ptr<cJSON> root;
    if (resolveEffectPath(config, configPath)) root = readConfigFileToJson(configPath);
    if (!root) {
        VQE_LOGI("GeneralEffectParser: readConfigFileToJson failed, filePath = %s", (m_effectDir + config).c_str());
        return false;
    }

    const cJSON* effects = JsonUtil::getJsonArray(root.get(), "effect");
    if (!effects) {
        VQE_LOGI("GeneralEffectParser: get effectJson \"effect\" failed");
        return false;
    }
    const int passCount = cJSON_GetArraySize(effects);
    if (passCount > kMaxGeneralEffectPasses) {
        VQE_LOG(6, "GeneralEffectParser: %s refused, %d passes (at most %d)", configPath.c_str(), passCount,
                kMaxGeneralEffectPasses);
        return false;
    }
    bool first = true;
    for (const cJSON* item = effects->child; item; item = item->next) {
        std::shared_ptr<vqe_general_effect_info_st> pass = parserEffect(item);
        if (!pass) {
            VQE_LOGI("GeneralEffectParser: parser effectJson failed : %s", Printed(effects).c_str());
            if (first) return false;
            break;
        }
        record->passes.push_back(std::move(pass));
        first = false;
    }

    const cJSON* processors = JsonUtil::getJsonArray(root.get(), "processors");
    if (!processors || !parseProcessors(processors, record->processors, m_effectDir)) {
        VQE_LOGD("Parser: cJson %s parse no processor.....", configPath.c_str());
    }

    record->version = 1.0;  // a config without a version is taken as the first one
    JsonUtil::getDoubleObject(root.get(), "version", record->version);
    JsonUtil::getBoolObject(root.get(), "rtReuseFlag", record->rtReuseFlag);
    JsonUtil::getBoolObject(root.get(), "rtReuseSinglePipe", record->rtReuseSinglePipe);
    JsonUtil::getIntObject(root.get(), "rtReuseMode", record->rtReuseMode);
    if (!(record->version <= MAX_VERSION)) {
        VQE_LOGI("GeneralEffectParser: config version %f is above %f", record->version, MAX_VERSION);
        return false;
    }
    return true;
}

std::shared_ptr<vqe_general_effect_info_st> GeneralEffectParser::parserEffect(const cJSON* pass) {
    auto info = std::make_shared<vqe_general_effect_info_st>();
    if (!parserEffectObject(pass, *info)) {
        VQE_LOGI("GeneralEffectParser:  parser subJson failed : %s", Printed(pass).c_str());
        return nullptr;
    }
    if (const cJSON* draw = JsonUtil::getJsonObject(pass, "VRCDrawParam")) {
        if (!parserGLDrawObject(draw, info->drawParam)) {
            VQE_LOGI("GeneralEffectParser:  parser vrcDrawJson failed : %s", Printed(draw).c_str());
        }
    }

    std::vector<float> viewport;
    const cJSON* viewportJson = JsonUtil::getJsonArray(pass, "viewport");
    if (viewportJson && JsonUtil::toFloatArray(viewportJson, viewport) && viewport.size() == 4) {
        info->hasViewport = true;
        info->viewport = VRC::Viewport(toViewportInt(viewport[0]), toViewportInt(viewport[1]),
                                       toViewportSize(viewport[2]), toViewportSize(viewport[3]));
        bool automatic = false;
        if (JsonUtil::getBoolObject(pass, "autoChangeViewport", automatic)) {
            info->viewportMode = automatic ? 1 : 0;
        } else {
            JsonUtil::getIntObject(pass, "autoChangeViewport", info->viewportMode);
        }
        if (info->viewportMode == 4) info->viewportRect = VRC::Vec4(viewport.data());
    } else {
        info->hasViewport = false;
    }
    JsonUtil::getIntObject(pass, "targetFormat", info->targetFormat);
    JsonUtil::getBoolObject(pass, "enableDepth", info->enableDepth);
    JsonUtil::getIntObject(pass, "blendEquation", info->blendEquation);
    JsonUtil::getStringObject(pass, "targetName", info->targetName);
    if (!JsonUtil::getFloatArray(pass, "clearColor", info->clearColor)) info->clearColor.assign(4, 0.f);
    // The clear reads four components; a short list is completed with zeros.
    if (info->clearColor.size() < 4) info->clearColor.resize(4, 0.f);
    JsonUtil::getIntObject(pass, "blendmode", info->blendmode);
    info->directory = m_effectDir;
    return info;
}

bool GeneralEffectParser::parserEffectObject(const cJSON* pass, vqe_general_effect_info_st& info) {
    if (!JsonUtil::getStringObject(pass, "name", info.name)) return false;
    info.inputEffect.clear();
    JsonUtil::getStringArray(pass, "inputEffect", info.inputEffect);

    std::string filterType;
    JsonUtil::getStringObject(pass, "filterType", filterType);
    if (filterType == "grabFrame") {
        info.filterType = GE_PASS_GRAB_FRAME;
        return true;
    }
    if (filterType == "brush") {
        info.filterType = GE_PASS_BRUSH;
        parserBrush(pass, info);  // the pass stands whatever the brush block holds
        return true;
    }
    info.filterType = GE_PASS_SHADER;

    const cJSON* vUniforms = JsonUtil::getJsonArray(pass, "vUniforms");
    const cJSON* fUniforms = JsonUtil::getJsonArray(pass, "fUniforms");
    if (!vUniforms || !fUniforms) return false;
    for (const cJSON* list : {vUniforms, fUniforms}) {
        for (const cJSON* u = list->child; u; u = u->next) {
            if (!parserUniforms(u, info.uniforms)) return false;
        }
    }
    if (!JsonUtil::getStringObject(pass, "vertexShader", info.vertexShader)) return false;
    if (!JsonUtil::getStringObject(pass, "fragmentShader", info.fragmentShader)) return false;
    // The filter opens the shaders as files of the effect folder.
    std::string unused;
    return resolveEffectPath(info.vertexShader, unused) && resolveEffectPath(info.fragmentShader, unused);
}

bool GeneralEffectParser::parserBrush(const cJSON* pass, vqe_general_effect_info_st& info) {
    vqe_brush_info_st& b = info.brush;
    JsonUtil::getBoolObject(pass, "defaultEnable", b.defaultEnable);
    JsonUtil::getBoolObject(pass, "fitMultiScale", b.fitMultiScale);
    JsonUtil::getIntObject(pass, "outputMode", b.outputMode);
    JsonUtil::getIntObject(pass, "brushType", b.brushType);
    JsonUtil::getIntObject(pass, "curveType", b.curveType);
    JsonUtil::getFloatObject(pass, "lineWidth", b.lineWidth);
    JsonUtil::getFloatObject(pass, "lineSpacing", b.lineSpacing);
    JsonUtil::getFloatObject(pass, "featherWidth", b.featherWidth);
    JsonUtil::getFloatObject(pass, "speedInfluence", b.speedInfluence);
    JsonUtil::getBoolObject(pass, "doUndoRedo", b.doUndoRedo);
    JsonUtil::getBoolObject(pass, "selfIntersection", b.selfIntersection);
    JsonUtil::getFloatObject(pass, "noiseInfluence", b.noiseInfluence);
    JsonUtil::getBoolObject(pass, "useOrientation", b.useOrientation);
    JsonUtil::getVec4Object(pass, "color", b.color);
    JsonUtil::getFloatObject(pass, "viewportScale", b.viewportScale);
    JsonUtil::getIntObject(pass, "viewportMinSize", b.viewportMinSize);

    bool complete = false;
    if (const cJSON* textures = JsonUtil::getJsonArray(pass, "textures")) {
        complete = true;
        for (const cJSON* u = textures->child; u; u = u->next) {
            if (!parserUniforms(u, info.uniforms)) {
                complete = false;
                break;
            }
        }
    }
    // A texture bit stays only while its texture is there to sample, also when
    // the list ended early: the brush must never claim a texture it lacks.
    auto hasValid = [&](const char* name) {
        for (const auto& u : info.uniforms) {
            if (u && u->valid && u->name == name) return true;
        }
        return false;
    };
    const char* const bits[] = {"sampler", "mask", "sticker"};
    for (int bit = 0; bit < 3; ++bit) {
        if (!hasValid(bits[bit])) b.brushType &= ~(1 << bit);
    }
    return complete;
}

bool GeneralEffectParser::parserUniforms(const cJSON* uniform, GeneralUniformList& uniforms) {
    int type = 0;
    if (!JsonUtil::getIntObject(uniform, "type", type)) {
        VQE_LOGI("GeneralEffectParser:  parser fragment uniform subJson failed : %s", Printed(uniform).c_str());
        return false;
    }
    const char* indexKey = nullptr;
    if (type == GENERAL_UNIFORM_PASS_OUTPUT) indexKey = "inputEffectIndex";
    if (type == GENERAL_UNIFORM_INDEXED_INPUT) indexKey = "inputTextureIndex";
    if (type == GENERAL_UNIFORM_MULTI_INPUT) indexKey = "inputRid";
    int index = 0;
    if (indexKey && !JsonUtil::getIntObject(uniform, indexKey, index)) return false;

    std::shared_ptr<vqe_general_effect_base_st> record = getUniformStructWithType(uniform, type);
    if (!record) return true;
    record->inputEffectIndex = type == GENERAL_UNIFORM_PASS_OUTPUT ? index : 0;
    record->inputIndex = indexKey ? index : 0;
    uniforms.push_back(std::move(record));
    return true;
}

std::shared_ptr<vqe_general_effect_base_st> GeneralEffectParser::getUniformStructWithType(const cJSON* uniform,
                                                                                         int type) {
    auto make = [&](auto record, auto reader) -> std::shared_ptr<vqe_general_effect_base_st> {
        record->type = type;
        (this->*reader)(uniform, type, record.get());
        return record;
    };
    switch (type) {
        case GENERAL_UNIFORM_NONE: {
            auto record = std::make_shared<vqe_general_effect_base_st>();
            record->type = type;
            return record;
        }
        case GENERAL_UNIFORM_TEXTURE:
        case GENERAL_UNIFORM_HEAD_MASK:
        case GENERAL_UNIFORM_HAIR_MASK:
        case GENERAL_UNIFORM_NAIL_MASK:
        case GENERAL_UNIFORM_NAIL_SPARE:
            return make(std::make_shared<vqe_general_effect_texture_st>(), &GeneralEffectParser::parserUniformTexture);
        case GENERAL_UNIFORM_TEXTURE_SLOT: {
            // A slot filled at run time: a texture record that keeps the texture type.
            auto record = std::make_shared<vqe_general_effect_texture_st>();
            record->type = GENERAL_UNIFORM_TEXTURE;
            return record;
        }
        case GENERAL_UNIFORM_INT:
        case GENERAL_UNIFORM_HAND_MASK:
            return make(std::make_shared<vqe_general_effect_integer_st>(), &GeneralEffectParser::parserUniformInteger);
        case GENERAL_UNIFORM_FLOAT:
            return make(std::make_shared<vqe_general_effect_float_st>(), &GeneralEffectParser::parserUniformFloat);
        case GENERAL_UNIFORM_VEC2:
        case GENERAL_UNIFORM_HEAD_VECTOR:
            return make(std::make_shared<vqe_general_effect_Vec2_st>(), &GeneralEffectParser::parserUniformVec2);
        case GENERAL_UNIFORM_VEC3:
            return make(std::make_shared<vqe_general_effect_Vec3_st>(), &GeneralEffectParser::parserUniformVec3);
        case GENERAL_UNIFORM_VEC4:
        case GENERAL_UNIFORM_HAIR_RECT:
            return make(std::make_shared<vqe_general_effect_Vec4_st>(), &GeneralEffectParser::parserUniformVec4);
        case GENERAL_UNIFORM_MAT3:
        case GENERAL_UNIFORM_HEAD_MATRIX:
            return make(std::make_shared<vqe_general_effect_Matrix3f_st>(),
                        &GeneralEffectParser::parserUniformMatrix3f);
        case GENERAL_UNIFORM_MAT4:
            return make(std::make_shared<vqe_general_effect_Matrix4f_st>(),
                        &GeneralEffectParser::parserUniformMatrix4f);
        case GENERAL_UNIFORM_INT_ARRAY:
            return make(std::make_shared<vqe_general_effect_IntegerArray_st>(),
                        &GeneralEffectParser::parserUniformIntegerArray);
        case GENERAL_UNIFORM_FLOAT_ARRAY:
            return make(std::make_shared<vqe_general_effect_FloatArray_st>(),
                        &GeneralEffectParser::parserUniformFloatArray);
        case GENERAL_UNIFORM_VEC2_ARRAY:
            return make(std::make_shared<vqe_general_effect_Vec2Array_st>(),
                        &GeneralEffectParser::parserUniformVec2Array);
        case GENERAL_UNIFORM_VEC3_ARRAY:
            return make(std::make_shared<vqe_general_effect_Vec3Array_st>(),
                        &GeneralEffectParser::parserUniformVec3Array);
        case GENERAL_UNIFORM_VEC4_ARRAY:
            return make(std::make_shared<vqe_general_effect_Vec4Array_st>(),
                        &GeneralEffectParser::parserUniformVec4Array);
        case GENERAL_UNIFORM_VECN_ARRAY:
            return make(std::make_shared<vqe_general_effect_VecNArray_st>(),
                        &GeneralEffectParser::parserUniformVecNArray);
        case GENERAL_UNIFORM_FILTER_INPUT:
        case GENERAL_UNIFORM_PREVIOUS_OUTPUT:
        case GENERAL_UNIFORM_SOURCE_FRAME:
        case GENERAL_UNIFORM_INDEXED_INPUT:
        case GENERAL_UNIFORM_VIEWPORT_WIDTH:
        case GENERAL_UNIFORM_VIEWPORT_HEIGHT:
        case GENERAL_UNIFORM_VIEWPORT_SPARE:
        case GENERAL_UNIFORM_TEXEL_WIDTH:
        case GENERAL_UNIFORM_TEXEL_HEIGHT:
        case GENERAL_UNIFORM_TIME:
        case GENERAL_UNIFORM_PASS_OUTPUT:
        case GENERAL_UNIFORM_CLOTHES_MASK:
        case GENERAL_UNIFORM_BUILDING_MASK:
        case GENERAL_UNIFORM_UNBOUND_MASK:
        case GENERAL_UNIFORM_MULTI_INPUT:
            return make(std::make_shared<vqe_general_effect_base_st>(), &GeneralEffectParser::parserUniformBase);
        case GENERAL_UNIFORM_TEXTURE_POINTER:
            return make(std::make_shared<vqe_general_effect_texture_star_st>(),
                        &GeneralEffectParser::parserUniformTexture_Star);
        case GENERAL_UNIFORM_MATTING_MASK:
            return make(std::make_shared<vqe_general_effect_algorithm_result_mask_texture_st>(),
                        &GeneralEffectParser::parserAlgorithmMattingResult);
        case GENERAL_UNIFORM_RENDER_CACHE_TEXTURE:
        case GENERAL_UNIFORM_RENDER_CACHE_WIDTH:
        case GENERAL_UNIFORM_RENDER_CACHE_HEIGHT:
        case GENERAL_UNIFORM_RENDER_CACHE_MATRIX:
        case GENERAL_UNIFORM_MATTING_BODY_TEXTURE:
        case GENERAL_UNIFORM_MATTING_BODY_WIDTH:
        case GENERAL_UNIFORM_MATTING_BODY_HEIGHT:
            return make(std::make_shared<vqe_general_effect_render_cache_texture_st>(),
                        &GeneralEffectParser::parserUniformRenderCacheTexture);
        case GENERAL_UNIFORM_KEYFRAMES:
            return make(std::make_shared<vqe_general_effect_keyframes_param_st>(),
                        &GeneralEffectParser::parseKeyFramesParam);
        case GENERAL_UNIFORM_INPUT_TEXTURE_SIZE:
            return make(std::make_shared<vqe_general_effect_input_texture_size_param>(),
                        &GeneralEffectParser::parseInputTextureSize);
        case GENERAL_UNIFORM_ALGORITHM_IMAGE:
        case GENERAL_UNIFORM_ALGORITHM_IMAGE_SIZE:
            return make(std::make_shared<vqe_general_effect_algorithm_result_buffer>(),
                        &GeneralEffectParser::parserAlgorithmResultBuffer);
        default:
            return nullptr;
    }
}

template <class T>
bool GeneralEffectParser::readNumbers(const cJSON* uniform, std::vector<T>& out) {
    if (const cJSON* data = JsonUtil::getJsonArray(uniform, "data")) return toNumbers(data, out);
    std::string resource;
    if (!JsonUtil::getStringObject(uniform, "resource", resource)) return false;
    std::string file;
    if (!resolveEffectPath(resource, file)) return false;
    std::shared_ptr<cJSON> root = readConfigFileToJson(file);
    const cJSON* data = root ? JsonUtil::getJsonArray(root.get(), "data") : nullptr;
    return data && toNumbers(data, out);
}

template <class V, size_t N>
bool GeneralEffectParser::readValues(const cJSON* uniform, vqe_general_effect_value_st<V>* record) {
    if (!JsonUtil::getStringObject(uniform, "name", record->name)) {
        record->valid = false;
        return false;
    }
    record->dataRefreshFrequency = 30.0;
    JsonUtil::getDoubleObject(uniform, "dataRefreshFrequency", record->dataRefreshFrequency);
    if constexpr (std::is_same<V, int32_t>::value) {
        if (!readNumbers(uniform, record->data) || record->data.empty()) {
            record->data.clear();
            record->valid = false;
            return false;
        }
        return true;
    } else {
        std::vector<float> numbers;
        if (!readNumbers(uniform, numbers) || numbers.size() < N) {
            record->valid = false;
            return false;
        }
        const size_t runs = numbers.size() / N;  // a trailing partial run is ignored
        record->data.reserve(runs);
        for (size_t k = 0; k < runs; ++k) record->data.push_back(makeValue<V>(numbers.data() + k * N));
        return true;
    }
}

template <class V, size_t N>
bool GeneralEffectParser::readArrays(const cJSON* uniform, int, vqe_general_effect_array_st<V>* record) {
    int count = 0;
    if (!JsonUtil::getStringObject(uniform, "name", record->name) ||
        !JsonUtil::getIntObject(uniform, "arrayCount", count)) {
        record->valid = false;
        return false;
    }
    record->dataRefreshFrequency = 30.0;
    JsonUtil::getDoubleObject(uniform, "dataRefreshFrequency", record->dataRefreshFrequency);
    // An empty group would never end the grouping; a huge one is broken content.
    const int64_t group = static_cast<int64_t>(count) * static_cast<int64_t>(N);
    if (count <= 0 || group > MAX_GROUP_VALUES) {
        VQE_LOGI("GeneralEffectParser: uniform %s has an array count of %d", record->name.c_str(), count);
        record->valid = false;
        return false;
    }
    record->arrayCount = count;
    using Number = typename std::conditional<std::is_same<V, int32_t>::value, int32_t, float>::type;
    std::vector<Number> numbers;
    if (!readNumbers(uniform, numbers) || static_cast<int64_t>(numbers.size()) < group) {
        record->valid = false;
        return false;
    }
    const size_t g = static_cast<size_t>(group);
    const size_t groups = numbers.size() / g;
    record->data.resize(groups);
    for (size_t k = 0; k < groups; ++k) {
        std::vector<V>& frame = record->data[k];
        frame.reserve(static_cast<size_t>(count));
        for (size_t i = 0; i < g; i += N) {
            if constexpr (std::is_same<V, int32_t>::value) {
                frame.push_back(numbers[k * g + i]);
            } else {
                frame.push_back(makeValue<V>(numbers.data() + k * g + i));
            }
        }
    }
    return true;
}

bool GeneralEffectParser::parserUniformBase(const cJSON* uniform, int, vqe_general_effect_base_st* record) {
    return JsonUtil::getStringObject(uniform, "name", record->name);
}

bool GeneralEffectParser::parserUniformInteger(const cJSON* u, int, vqe_general_effect_integer_st* r) {
    return readValues<int32_t, 1>(u, r);
}
bool GeneralEffectParser::parserUniformFloat(const cJSON* u, int, vqe_general_effect_float_st* r) {
    return readValues<float, 1>(u, r);
}
bool GeneralEffectParser::parserUniformVec2(const cJSON* u, int, vqe_general_effect_Vec2_st* r) {
    return readValues<VRC::Vec2, 2>(u, r);
}
bool GeneralEffectParser::parserUniformVec3(const cJSON* u, int, vqe_general_effect_Vec3_st* r) {
    return readValues<VRC::Vec3, 3>(u, r);
}
bool GeneralEffectParser::parserUniformVec4(const cJSON* u, int, vqe_general_effect_Vec4_st* r) {
    return readValues<VRC::Vec4, 4>(u, r);
}
bool GeneralEffectParser::parserUniformMatrix3f(const cJSON* u, int, vqe_general_effect_Matrix3f_st* r) {
    return readValues<VRC::Mat3, 9>(u, r);
}
bool GeneralEffectParser::parserUniformMatrix4f(const cJSON* u, int, vqe_general_effect_Matrix4f_st* r) {
    return readValues<VRC::Mat4, 16>(u, r);
}
bool GeneralEffectParser::parserUniformIntegerArray(const cJSON* u, int t, vqe_general_effect_IntegerArray_st* r) {
    return readArrays<int32_t, 1>(u, t, r);
}
bool GeneralEffectParser::parserUniformFloatArray(const cJSON* u, int t, vqe_general_effect_FloatArray_st* r) {
    return readArrays<float, 1>(u, t, r);
}
bool GeneralEffectParser::parserUniformVec2Array(const cJSON* u, int t, vqe_general_effect_Vec2Array_st* r) {
    return readArrays<VRC::Vec2, 2>(u, t, r);
}
bool GeneralEffectParser::parserUniformVec3Array(const cJSON* u, int t, vqe_general_effect_Vec3Array_st* r) {
    return readArrays<VRC::Vec3, 3>(u, t, r);
}
bool GeneralEffectParser::parserUniformVec4Array(const cJSON* u, int t, vqe_general_effect_Vec4Array_st* r) {
    return readArrays<VRC::Vec4, 4>(u, t, r);
}

bool GeneralEffectParser::parserUniformVecNArray(const cJSON* uniform, int, vqe_general_effect_VecNArray_st* record) {
    int count = 0;
    int size = 0;
    if (!JsonUtil::getStringObject(uniform, "name", record->name) ||
        !JsonUtil::getIntObject(uniform, "arrayCount", count) || !JsonUtil::getIntObject(uniform, "arraySize", size)) {
        record->valid = false;
        return false;
    }
    record->dataRefreshFrequency = 30.0;
    JsonUtil::getDoubleObject(uniform, "dataRefreshFrequency", record->dataRefreshFrequency);
    const int64_t group = static_cast<int64_t>(count) * size;
    if (count <= 0 || size <= 0 || group > MAX_GROUP_VALUES) {
        VQE_LOGI("GeneralEffectParser: uniform %s has %d arrays of %d values", record->name.c_str(), count, size);
        record->valid = false;
        return false;
    }
    record->arraySize = size;
    record->arrayCount = count;
    std::vector<float> numbers;
    if (!readNumbers(uniform, numbers) || static_cast<int64_t>(numbers.size()) < group) {
        record->valid = false;
        return false;
    }
    const size_t g = static_cast<size_t>(group);
    const size_t groups = numbers.size() / g;
    record->data.resize(groups);
    for (size_t k = 0; k < groups; ++k) {
        record->data[k].assign(numbers.begin() + static_cast<std::ptrdiff_t>(k * g),
                               numbers.begin() + static_cast<std::ptrdiff_t>((k + 1) * g));
    }
    return true;
}

bool GeneralEffectParser::parserUniformTexture(const cJSON* uniform, int, vqe_general_effect_texture_st* record) {
    if (!JsonUtil::getStringObject(uniform, "name", record->name)) return false;
    if (!JsonUtil::getDoubleObject(uniform, "dataRefreshFrequency", record->dataRefreshFrequency)) {
        int interval = 0;
        if (JsonUtil::getIntObject(uniform, "refreshInterval", interval) && interval >= 1) {
            record->refreshInterval = interval;
            record->dataRefreshFrequency = 30.0 / interval;
        }
    }
    JsonUtil::getIntObject(uniform, "hdrTransType", record->hdrTransType);

    // A name that leaves the package fails the record, like a missing file.
    auto addPath = [&](const std::string& name, std::vector<std::string>& list) {
        std::string path;
        if (!resolveEffectPath(name, path)) {
            record->valid = false;
            return false;
        }
        list.push_back(std::move(path));
        return true;
    };

    std::vector<std::string> data;
    if (JsonUtil::getStringArray(uniform, "data", data)) {
        if (record->hdrTransType == 1 && record->valid) {
            std::vector<std::string> hdr;
            JsonUtil::getStringArray(uniform, "hdrData", hdr);
            for (const std::string& name : hdr) addPath(name, record->hdrPaths);
        }
        for (const std::string& name : data) {
            if (!addPath(name, record->paths)) continue;
            record->textures.emplace_back();
            record->loadFlags.push_back(true);
        }
        JsonUtil::getIntObject(uniform, "wrapMode", record->wrapMode);
        JsonUtil::getIntObject(uniform, "width", record->width);
        JsonUtil::getIntObject(uniform, "height", record->height);
        JsonUtil::getIntObject(uniform, "depth", record->depth);
        JsonUtil::getStringObject(uniform, "processorName", record->processorName);
        return record->valid;
    }
    std::string resource;
    if (!JsonUtil::getStringObject(uniform, "resource", resource)) return true;
    std::string file;
    if (!resolveEffectPath(resource, file)) {
        record->valid = false;
        return false;
    }
    std::shared_ptr<cJSON> root = readConfigFileToJson(file);
    std::vector<std::string> names;
    if (!root || !JsonUtil::getStringArray(root.get(), "data", names)) return true;
    for (const std::string& name : names) addPath(name, record->paths);
    return record->valid;
}

bool GeneralEffectParser::parserAlgorithmMattingResult(const cJSON* uniform, int,
                                                       vqe_general_effect_algorithm_result_mask_texture_st* record) {
    const bool named = JsonUtil::getStringObject(uniform, "name", record->name);
    JsonUtil::getStringObject(uniform, "MattingResultKey", record->resultKey);
    return named;
}

bool GeneralEffectParser::parserAlgorithmResultBuffer(const cJSON* uniform, int,
                                                      vqe_general_effect_algorithm_result_buffer* record) {
    JsonUtil::getStringObject(uniform, "name", record->name);
    if (!JsonUtil::getStringObject(uniform, "ImageResultKey", record->resultKey)) {
        VQE_LOGE("GeneralUniformAlgorithmResultBuffer  parse failed, no ImageResultKey");
        return false;
    }
    return true;
}

bool GeneralEffectParser::parserUniformRenderCacheTexture(const cJSON* uniform, int,
                                                          vqe_general_effect_render_cache_texture_st* record) {
    JsonUtil::getStringObject(uniform, "name", record->name);
    if (!JsonUtil::getStringObject(uniform, "renderCacheKey", record->renderCacheKey)) {
        record->valid = false;
        return false;
    }
    return true;
}

bool GeneralEffectParser::parserUniformTexture_Star(const cJSON* uniform, int,
                                                    vqe_general_effect_texture_star_st* record) {
    if (!JsonUtil::getStringObject(uniform, "name", record->name)) {
        record->valid = false;
        return false;
    }
    return true;
}

bool GeneralEffectParser::parseInputTextureSize(const cJSON* uniform, int,
                                                vqe_general_effect_input_texture_size_param* record) {
    JsonUtil::getStringObject(uniform, "name", record->name);
    JsonUtil::getIntObject(uniform, "inputTextureIndex", record->inputTextureIndex);
    return true;
}

bool GeneralEffectParser::parseKeyFramesParam(const cJSON* uniform, int,
                                              vqe_general_effect_keyframes_param_st* record) {
    if (!JsonUtil::getStringObject(uniform, "name", record->name)) {
        record->valid = false;
        return false;
    }
    bool isAbs = false;
    JsonUtil::getBoolObject(uniform, "isAbs", isAbs);
    record->timeType = isAbs ? 1 : 0;
    JsonUtil::getIntObject(uniform, "timeType", record->timeType);
    JsonUtil::getIntObject(uniform, "valueCount", record->valueCount);

    const cJSON* keyframes = JsonUtil::getJsonArray(uniform, "keyframes");
    if (!keyframes) return true;
    for (const cJSON* item = keyframes->child; item; item = item->next) {
        VQEMVKeyframe_st keyframe;
        std::string function;
        if (!JsonUtil::getFloatObject(item, "time", keyframe.time) ||
            !JsonUtil::getStringObject(item, "function", function)) {
            break;
        }
        keyframe.curve = curveOfName(function);
        const cJSON* value = cJSON_GetObjectItem(item, "value");
        if (cJSON_IsNumber(value)) {
            keyframe.values.push_back(static_cast<float>(value->valuedouble));
        } else if (cJSON_IsArray(value)) {
            JsonUtil::toFloatArray(value, keyframe.values);
        } else if (keyframe.curve != VQE_MV_CURVE_CUBIC_BEZIER) {
            break;
        }
        if (keyframe.curve == VQE_MV_CURVE_CUBIC_BEZIER) {
            if (!JsonUtil::getFloatObject(item, "x1", keyframe.x1) || !JsonUtil::getFloatObject(item, "x2", keyframe.x2) ||
                !JsonUtil::getFloatObject(item, "y1", keyframe.y1) || !JsonUtil::getFloatObject(item, "y2", keyframe.y2) ||
                !JsonUtil::getFloatObject(item, "point", keyframe.point)) {
                break;
            }
            keyframe.values.push_back(keyframe.point);
        }
        record->animation.addKeyframe(keyframe);
    }
    return true;
}

bool GeneralEffectParser::readBinaryFile(const std::string& name, size_t elementSize, std::vector<unsigned char>& out) {
    out.clear();
    std::string path;
    if (!resolveEffectPath(name, path)) return false;
    const int64_t size = VRC::FileUtil::getFileSize(path);
    if (size <= 0) return false;
    if (size > MAX_BINARY_RESOURCE_BYTES) {
        VQE_LOGE("GeneralEffectParser: binary resource %s has %lld bytes, more than a package may hold",
                 path.c_str(), static_cast<long long>(size));
        return false;
    }
    std::unique_ptr<VRC::File> file = VRC::FileUtil::readFile(path.c_str());
    if (!file || !file->getData() || static_cast<size_t>(file->getSize()) < elementSize) return false;
    const size_t usable = static_cast<size_t>(file->getSize()) / elementSize * elementSize;
    out.assign(file->getData(), file->getData() + usable);
    return true;
}

bool GeneralEffectParser::readFloatResource(const cJSON* draw, const char* dataKey, const char* resourceKey,
                                            const char* binaryKey, const char* binaryLabel, int graphicsType,
                                            std::vector<float>& out) {
    out.clear();
    if (JsonUtil::getFloatArray(draw, dataKey, out) && !out.empty()) return true;
    out.clear();
    std::string resource;
    if (!JsonUtil::getStringObject(draw, resourceKey, resource)) return false;
    bool binary = false;
    JsonUtil::getBoolObject(draw, binaryKey, binary);
    if (binary) {
        std::vector<unsigned char> bytes;
        if (!readBinaryFile(resource, sizeof(float), bytes)) {
            VQE_LOGD("parse %s: Error !!! %s is not valid !!!", binaryLabel, resource.c_str());
            return false;
        }
        out.resize(bytes.size() / sizeof(float));
        std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
        return true;
    }
    std::string file;
    if (!resolveEffectPath(resource, file)) return false;
    std::shared_ptr<cJSON> root = readConfigFileToJson(file);
    if (!root) return false;
    if (JsonUtil::getFloatArray(root.get(), dataKey, out)) return true;
    if (const cJSON* dynamic = JsonUtil::getJsonObject(root.get(), "VRCDrawDynamicGraphicsData")) {
        return generateDynamicGraphics(dynamic, graphicsType, &out, nullptr);
    }
    return false;
}

bool GeneralEffectParser::readIndexResource(const cJSON* draw, std::vector<uint16_t>& out) {
    out.clear();
    if (JsonUtil::getJsonArray(draw, "VRCDrawIndexData")) {
        return JsonUtil::getUShortArray(draw, "VRCDrawIndexData", out);
    }
    std::string resource;
    if (!JsonUtil::getStringObject(draw, "VRCDrawIndexResource", resource)) return true;  // drawn without indices
    bool binary = false;
    JsonUtil::getBoolObject(draw, "VRCDrawIndexResourceBinary", binary);
    if (binary) {
        std::vector<unsigned char> bytes;
        if (!readBinaryFile(resource, sizeof(uint16_t), bytes)) {
            VQE_LOGD("parse GENERAL_VRCDRAW_INDEX_RESOURCE_BINARY: Error !!! %s is not valid !!!", resource.c_str());
            return false;
        }
        out.resize(bytes.size() / sizeof(uint16_t));
        std::memcpy(out.data(), bytes.data(), out.size() * sizeof(uint16_t));
        return true;
    }
    std::string file;
    if (!resolveEffectPath(resource, file)) return false;
    std::shared_ptr<cJSON> root = readConfigFileToJson(file);
    if (!root) return false;
    if (JsonUtil::getUShortArray(root.get(), "VRCDrawIndexData", out)) return true;
    if (const cJSON* dynamic = JsonUtil::getJsonObject(root.get(), "VRCDrawDynamicGraphicsData")) {
        return generateDynamicGraphics(dynamic, GE_GRAPHICS_INDEX, nullptr, &out);
    }
    return false;
}

bool GeneralEffectParser::parserGLDrawObject(const cJSON* draw, vqe_general_effect_vrcdraw_param_st& param) {
    param.clear();
    if (!JsonUtil::getIntObject(draw, "VRCDrawMode", param.drawMode) ||
        !JsonUtil::getIntObject(draw, "VRCDrawCount", param.drawCount) || param.drawCount == 0) {
        return false;
    }
    if (!readFloatResource(draw, "VRCDrawVertexData", "VRCDrawVertexResource", "VRCDrawVertexResourceBinary",
                           "GENERAL_VRCDRAW_VERTEX_RESOURCE_BINARY",
                           GE_GRAPHICS_VERTEX, param.vertices)) {
        return false;
    }
    // The count correction divides by the step.
    if (!JsonUtil::getIntObject(draw, "VRCDrawVertexStep", param.vertexStep) || param.vertexStep <= 0) return false;
    if (static_cast<int64_t>(param.drawCount) * param.vertexStep > static_cast<int64_t>(param.vertices.size())) {
        param.drawCount = static_cast<int32_t>(param.vertices.size() / static_cast<size_t>(param.vertexStep));
    }
    if (!readFloatResource(draw, "VRCDrawUVData", "VRCDrawUVResource", "VRCDrawUVResourceBinary",
                           "GENERAL_VRCDRAW_UV_RESOURCE_BINARY", GE_GRAPHICS_UV,
                           param.uvs)) {
        return false;
    }
    if (!JsonUtil::getIntObject(draw, "VRCDrawUVStep", param.uvStep) || param.uvStep <= 0) return false;
    if (!readIndexResource(draw, param.indices)) return false;

    if (const cJSON* attributes = JsonUtil::getJsonArray(draw, "VRCAttributeConfig")) {
        if (!attributes->child) {
            param.hasAttributes = true;
        } else if (parserGLAttributeConfig(attributes->child, param)) {
            for (const cJSON* a = attributes->child->next; a; a = a->next) parserGLAttributeConfig(a, param);
            param.hasAttributes = true;
        } else {
            param.hasAttributes = false;
        }
    } else {
        param.hasAttributes = false;
    }
    param.valid = true;
    return true;
}

bool GeneralEffectParser::parserGLAttributeConfig(const cJSON* attribute, vqe_general_effect_vrcdraw_param_st& param) {
    std::string name;
    vqe_general_effect_vrcdraw_attribute_st entry;
    if (!JsonUtil::getStringObject(attribute, "VRCAttributeKeyName", name) ||
        !JsonUtil::getIntObject(attribute, "VRCAttributeStep", entry.step)) {
        return false;
    }
    if (!JsonUtil::getFloatArray(attribute, "VRCAttributeData", entry.data)) {
        std::string resource;
        if (!JsonUtil::getStringObject(attribute, "VRCAttributeResource", resource)) return false;
        bool binary = false;
        JsonUtil::getBoolObject(attribute, "ResourceIsBinary", binary);
        if (binary) {
            std::vector<unsigned char> bytes;
            if (!readBinaryFile(resource, sizeof(float), bytes)) {
                VQE_LOGE("parse GENERAL_VRCDRAW_ATTRIBUTE_RESOURCE_BINARY: Error !!! %s is not valid !!!",
                         resource.c_str());
                return false;
            }
            entry.data.resize(bytes.size() / sizeof(float));
            std::memcpy(entry.data.data(), bytes.data(), entry.data.size() * sizeof(float));
        } else {
            std::string file;
            if (!resolveEffectPath(resource, file)) return false;
            std::shared_ptr<cJSON> root = readConfigFileToJson(file);
            if (!root || !JsonUtil::getFloatArray(root.get(), "VRCAttributeData", entry.data)) return false;
        }
    }
    param.attributes.emplace(name, std::move(entry));  // the first of a name stays
    return true;
}

bool GeneralEffectParser::generateDynamicGraphics(const cJSON* dynamic, int graphicsType, std::vector<float>* floats,
                                                  std::vector<uint16_t>* indices) {
    std::string type;
    int subType = 0;
    int width = 0;
    int height = 0;
    if (!JsonUtil::getStringObject(dynamic, "type", type) || !JsonUtil::getIntObject(dynamic, "subType", subType) ||
        !JsonUtil::getIntObject(dynamic, "width", width) || !JsonUtil::getIntObject(dynamic, "height", height)) {
        return false;
    }
    switch (graphicsType) {
        case GE_GRAPHICS_VERTEX:
            return floats && GeneralEffectUtils::dotMatrixVertex(subType, width, height, *floats);
        case GE_GRAPHICS_UV:
            return floats && GeneralEffectUtils::dotMatrixUV(subType, width, height, *floats);
        case GE_GRAPHICS_INDEX:
            return indices && GeneralEffectUtils::dotMatrixIndex(subType, width, height, *indices);
        default:
            return false;
    }
}

}  // namespace VQE
