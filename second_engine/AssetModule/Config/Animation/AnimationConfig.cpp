#include "second_engine/AssetModule/Config/Animation/AnimationConfig.h"

#include <cstdio>
#include <cstring>

#include "foundation/log/VQELog.h"
#include "second_engine/AssetModule/Module/YMArchive.h"

namespace QuorEngine {

namespace {
using YM::AValue;

// Lookups that treat a node of another kind like a missing key.
const AValue* stringAt(const AValue* node, const char* key) {
    const AValue* v = node->Find(key);
    return v && v->GetType() == AValue::String ? v : nullptr;
}
const AValue* numberAt(const AValue* node, const char* key) {
    const AValue* v = node->Find(key);
    return v && v->IsNumeric() ? v : nullptr;
}
const AValue* objectAt(const AValue* node, const char* key) {
    const AValue* v = node->Find(key);
    return v && v->GetType() == AValue::Object ? v : nullptr;
}
const AValue* arrayAt(const AValue* node, const char* key) {
    const AValue* v = node->Find(key);
    return v && v->GetType() == AValue::Array ? v : nullptr;
}
// A required node: logs the reader's message when it is missing.
const AValue* required(const AValue* value, const char* message) {
    if (!value) VQE_LOGD("%s", message);
    return value;
}

// An integer key within [low, MAX_SHEET_COUNT]; false when missing or outside.
bool sheetCount(const AValue* node, const char* key, int32_t low, int32_t& out) {
    const AValue* v = numberAt(node, key);
    if (!v) return false;
    out = v->GetInteger();
    return out >= low && out <= AnimationParamArrayParser::MAX_SHEET_COUNT;
}
}  // namespace

// ---- keyword conversions -----------------------------------------------------

int32_t AnimationConversionHelper::toDataType(const std::string& text) {
    static const std::pair<const char*, int32_t> table[] = {
        {"DT_UBYTE", 1},   {"DT_BYTE", 2},    {"DT_USHORT", 3},   {"DT_SHORT", 4},    {"DT_USHORTV", 5},
        {"DT_UINT", 6},    {"DT_INT", 7},     {"DT_INTV", 8},     {"DT_UINTV", 9},    {"DT_FLOAT", 10},
        {"DT_FLOAT2", 11}, {"DT_FLOAT3", 12}, {"DT_FLOAT2V", 15}, {"DT_FLOAT3V", 16}, {"DT_FLOAT4V", 17},
        {"DT_FLOATNV", 18}};
    for (const auto& e : table)
        if (text == e.first) return e.second;
    return 0;
}

MaterialController::ControlLineType AnimationConversionHelper::toLineType(const std::string& text) {
    if (text == "CLT_SPLINE") return MaterialController::CLT_SPLINE;
    if (text == "CLT_IMMEDIATE") return MaterialController::CLT_IMMEDIATE;
    if (text == "CLT_IMMEDIATE_ARRAY") return MaterialController::CLT_IMMEDIATE_ARRAY;
    return MaterialController::CLT_LINEAR;
}

MaterialController::ControlWrapType AnimationConversionHelper::toWrapType(const std::string& text) {
    if (text == "CWT_LOOP") return MaterialController::CWT_LOOP;
    if (text == "CWT_PING_PONG") return MaterialController::CWT_PING_PONG;
    return MaterialController::CWT_ONCE;
}

int32_t AnimationConversionHelper::toParamArrayType(const std::string& text) { return text == "UV" ? 1 : 0; }

// ---- store, animation, info, controller --------------------------------------

AnimationStoreConfig* AnimationStoreConfigParser::parse(const std::string&) { return nullptr; }

AnimationStoreConfig* AnimationStoreConfigParser::parse(const AValue* root) {
    if (!root) return nullptr;
    const AValue* name = required(stringAt(root, "name"), "AnimationStoreConfigParser: animation store no name !!!");
    if (!name) return nullptr;
    auto store = std::make_unique<AnimationStoreConfig>();
    store->m_name = name->GetString();
    const AValue* list = root->Find("animations");
    if (!list) return store.release();
    if (list->GetType() != AValue::Array) {
        VQE_LOGD("AnimationStoreConfigParser: animation list is not valid!!!");
        return nullptr;
    }
    for (const AValue& element : list->GetElements()) {
        std::unique_ptr<AnimationConfig> animation(parseAnimationConfig(&element));
        if (animation) store->addAnimationConfig(animation);
    }
    return store.release();
}

AnimationConfig* AnimationStoreConfigParser::parseAnimationConfig(const AValue* node) {
    if (!node) return nullptr;
    const AValue* name = required(stringAt(node, "name"), "AnimationStoreConfigParser: animation no name !!!");
    if (!name) return nullptr;
    const AValue* duration = required(numberAt(node, "duration"), "AnimationStoreConfigParser: animation no duration !!!");
    if (!duration) return nullptr;
    auto animation = std::make_unique<AnimationConfig>();
    animation->m_name = name->GetString();
    animation->m_duration = duration->GetNumber();
    const AValue* infos = node->Find("animationInfo");
    if (!infos) return animation.release();
    if (infos->GetType() != AValue::Array) {
        VQE_LOGD("AnimationStoreConfigParser: animation info list is not valid!!!");
        return nullptr;
    }
    for (const AValue& element : infos->GetElements()) {
        std::unique_ptr<AnimationInfoConfig> info(parseAnimationInfoConfig(&element));
        if (info) animation->addAnimationInfoConfig(info);
    }
    return animation.release();
}

AnimationInfoConfig* AnimationStoreConfigParser::parseAnimationInfoConfig(const AValue* node) {
    if (!node) return nullptr;
    const AValue* begin = required(numberAt(node, "beginTime"), "AnimationStoreConfigParser: animation no begin time !!!");
    if (!begin) return nullptr;
    const AValue* controllerNode = required(objectAt(node, "materialController"), "AnimationStoreConfigParser: material controller not found!!!");
    if (!controllerNode) return nullptr;
    std::unique_ptr<MaterialControllerConfig> controller(parseMaterialControllerConfig(controllerNode));
    if (!controller) {
        VQE_LOGD("AnimationStoreConfigParser: material controller is not valid!!!");
        return nullptr;
    }
    auto info = std::make_unique<AnimationInfoConfig>();
    info->m_beginTime = begin->GetInteger();
    info->m_materialController = std::move(controller);
    return info.release();
}

MaterialControllerConfig* AnimationStoreConfigParser::parseMaterialControllerConfig(const AValue* node) {
    if (!node) return nullptr;
    const AValue* name = required(stringAt(node, "name"), "AnimationStoreConfigParser: animation no name !!!");
    if (!name) return nullptr;
    const AValue* duration = required(numberAt(node, "duration"), "AnimationStoreConfigParser: animation no duration !!!");
    if (!duration) return nullptr;
    const AValue* src = required(numberAt(node, "srcRatio"), "AnimationStoreConfigParser: animation no src ratio !!!");
    if (!src) return nullptr;
    const AValue* dst = required(numberAt(node, "dstRatio"), "AnimationStoreConfigParser: animation no dst ratio !!!");
    if (!dst) return nullptr;
    auto controller = std::make_unique<MaterialControllerConfig>();
    controller->m_name = name->GetString();
    controller->m_duration = duration->GetInteger();
    controller->m_srcRatio = src->GetInteger();
    controller->m_dstRatio = dst->GetInteger();
    if (const AValue* line = stringAt(node, "lineType"))
        controller->m_lineType = AnimationConversionHelper::toLineType(line->GetString());
    if (const AValue* wrap = stringAt(node, "wrapType"))
        controller->m_wrapType = AnimationConversionHelper::toWrapType(wrap->GetString());
    if (const AValue* fields = arrayAt(node, "paramField")) {
        for (const AValue& element : fields->GetElements()) {
            std::unique_ptr<ParamFieldConfig> field(AnimationParamFieldParser::parseParamField(&element));
            if (field) controller->addParamFieldConfig(field);
        }
    }
    if (const AValue* array = node->Find("paramArray")) {
        controller->m_paramArray.reset(AnimationParamArrayParser::parseParamArray(array));
        if (!controller->m_paramArray) {
            VQE_LOGD("AnimationStoreConfigParser: animation param array parse error !!!");
            return nullptr;
        }
    }
    return controller.release();
}

// ---- param arrays and fields -------------------------------------------------

bool AnimationParamArrayParser::isTexturePathFormat(const std::string& format) {
    int conversions = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        ++i;
        if (i < format.size() && format[i] == '%') continue;
        while (i < format.size() && std::strchr("-+ #0", format[i])) ++i;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
        if (i < format.size() && format[i] == '.') {
            ++i;
            while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
        }
        if (i >= format.size() || !std::strchr("diu", format[i])) return false;
        ++conversions;
    }
    return conversions == 1;
}

ParamArrayConfig* AnimationParamArrayParser::parseParamArray(const AValue* node) {
    if (!node || node->GetType() != AValue::Object) return nullptr;
    const AValue* type = required(stringAt(node, "arrayType"), "AnimationParamArrayParser: Error !!! no type !!!");
    if (!type) return nullptr;
    if (AnimationConversionHelper::toParamArrayType(type->GetString()) != 1) {
        VQE_LOGD("AnimationParamArrayParser: Error !!! invalid type %s !!!", type->GetString());
        return nullptr;
    }
    std::unique_ptr<ParamArrayConfig> array(parseUVParamArray(node));
    if (!array) return nullptr;
    const AValue* name = required(stringAt(node, "paramName"), "AnimationParamArrayParser: Error !!! no param name !!!");
    if (!name) return nullptr;
    array->m_paramName = name->GetString();
    return array.release();
}

ParamArrayConfig* AnimationParamArrayParser::parseUVParamArray(const AValue* node) {
    if (!node) return nullptr;
    auto uv = std::make_unique<UVParamArrayConfig>();
    // Counts outside their bounds fail like missing keys: 0 rows or columns
    // would divide by zero, and a huge count would ask for billions of names.
    if (!sheetCount(node, "rowNum", 1, uv->m_rowNum)) {
        VQE_LOGD("AnimationParamArrayParser: Error !!! no row num !!!");
        return nullptr;
    }
    if (!sheetCount(node, "colNum", 1, uv->m_colNum)) {
        VQE_LOGD("AnimationParamArrayParser: Error !!! no column num !!!");
        return nullptr;
    }
    if (!sheetCount(node, "frameCount", 1, uv->m_frameCount)) {
        VQE_LOGD("AnimationParamArrayParser: Error !!! no frame count !!!");
        return nullptr;
    }
    if (!sheetCount(node, "textureCount", 0, uv->m_textureCount)) {
        VQE_LOGD("AnimationParamArrayParser: Error !!! no texture count !!!");
        return nullptr;
    }
    const AValue* format = required(stringAt(node, "texturePathFormat"), "AnimationParamArrayParser: Error !!! no texture path format !!!");
    if (!format) return nullptr;
    uv->m_texturePathFormat = format->GetString();
    if (!isTexturePathFormat(uv->m_texturePathFormat)) {
        VQE_LOGD("AnimationParamArrayParser: Error !!! invalid texture path format %s !!!", format->GetString());
        return nullptr;
    }
    for (int32_t i = 0; i < uv->m_textureCount; ++i) {
        char name[200];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        // The format was checked above to take exactly one integer.
        std::snprintf(name, sizeof name, uv->m_texturePathFormat.c_str(), i);
#pragma GCC diagnostic pop
        uv->m_textureNames.emplace_back(name);
    }
    return uv.release();
}

ParamFieldConfig* AnimationParamFieldParser::parseParamField(const AValue* node) {
    if (!node) return nullptr;
    const AValue* name = required(stringAt(node, "paramName"), "AnimationParamFieldParser: param field no name !!!");
    if (!name) return nullptr;
    const AValue* type = required(stringAt(node, "paramType"), "AnimationParamFieldParser: param field no type !!!");
    if (!type) return nullptr;
    const int32_t dataType = AnimationConversionHelper::toDataType(type->GetString());
    if (dataType == 0) {
        VQE_LOGD("AnimationParamFieldParser: param field invalid type !!!");
        return nullptr;
    }
    const AValue* values = required(arrayAt(node, "paramValue"), "AnimationParamFieldParser: param field no value !!!");
    if (!values) return nullptr;
    auto field = std::make_unique<ParamFieldConfig>();
    field->m_paramName = name->GetString();
    field->m_dataType = dataType;
    for (const AValue& v : values->GetElements()) field->m_values.push_back(v.GetNumber());
    return field.release();
}

}  // namespace QuorEngine
