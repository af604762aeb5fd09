#pragma once
// Animation store configuration: named animations, each a list of timed
// material controllers with their animated uniforms and optional sprite
// sheets. Plain owned trees, read from an archive value tree.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// MaterialAnimation.h holds textures by value in its records.
#include "render_core/core/Texture.h"
#include "second_engine/AnimationModule/Component/MaterialAnimation.h"

namespace YM {
class AValue;
}

namespace QuorEngine {

class ParamFieldConfig {
public:
    virtual ~ParamFieldConfig() = default;
    int32_t m_dataType = 0;  // a VRC::DataType value; 0 when not set
    std::string m_paramName;
    std::vector<float> m_values;
};

class ParamArrayConfig {
public:
    virtual ~ParamArrayConfig() = default;
    int32_t m_arrayType = 0;  // 1: a UV sprite sheet
    std::string m_paramName;
};

class UVParamArrayConfig : public ParamArrayConfig {
public:
    UVParamArrayConfig() { m_arrayType = 1; }
    int32_t m_rowNum = 1;
    int32_t m_colNum = 1;
    int32_t m_frameCount = 1;
    int32_t m_textureCount = 0;
    std::string m_texturePathFormat;
    int32_t m_animTexture = 0;
    std::vector<std::string> m_textureNames;
};

class MaterialControllerConfig {
public:
    std::string m_name;
    int32_t m_duration = 0;
    int32_t m_srcRatio = 0;
    int32_t m_dstRatio = 1;
    std::vector<std::unique_ptr<ParamFieldConfig>> m_paramFields;
    std::unique_ptr<ParamArrayConfig> m_paramArray;
    MaterialController::ControlLineType m_lineType = MaterialController::CLT_LINEAR;
    MaterialController::ControlWrapType m_wrapType = MaterialController::CWT_ONCE;

    void addParamFieldConfig(std::unique_ptr<ParamFieldConfig>& field) { m_paramFields.push_back(std::move(field)); }
};

class AnimationInfoConfig {
public:
    int32_t m_beginTime = 0;  // whole seconds from the animation's start
    std::unique_ptr<MaterialControllerConfig> m_materialController;
};

class AnimationConfig {
public:
    std::string m_name;
    float m_duration = 0.0f;  // seconds
    std::vector<std::unique_ptr<AnimationInfoConfig>> m_infos;

    void addAnimationInfoConfig(std::unique_ptr<AnimationInfoConfig>& info) { m_infos.push_back(std::move(info)); }
};

class AnimationStoreConfig {
public:
    std::string m_name;
    std::vector<std::unique_ptr<AnimationConfig>> m_animations;

    void addAnimationConfig(std::unique_ptr<AnimationConfig>& animation) {
        m_animations.push_back(std::move(animation));
    }
};

class AnimationConversionHelper {
public:
    static int32_t toDataType(const std::string& text);
    static MaterialController::ControlLineType toLineType(const std::string& text);
    static MaterialController::ControlWrapType toWrapType(const std::string& text);
    static int32_t toParamArrayType(const std::string& text);
};

// Readers of the value tree; every one answers null for a null node or a
// record that lacks a required key (with a log line naming it).
class AnimationStoreConfigParser {
public:
    static AnimationStoreConfig* parse(const YM::AValue* root);
    // The text form is not offered: always null.
    static AnimationStoreConfig* parse(const std::string& text);
    static AnimationConfig* parseAnimationConfig(const YM::AValue* node);
    static AnimationInfoConfig* parseAnimationInfoConfig(const YM::AValue* node);
    static MaterialControllerConfig* parseMaterialControllerConfig(const YM::AValue* node);
};

class AnimationParamArrayParser {
public:
    // Sprite sheets hold at most this many rows, columns, frames and textures.
    static constexpr int32_t MAX_SHEET_COUNT = 65535;
    static ParamArrayConfig* parseParamArray(const YM::AValue* node);
    static ParamArrayConfig* parseUVParamArray(const YM::AValue* node);
    // True when the format holds exactly one integer conversion (and any "%%").
    static bool isTexturePathFormat(const std::string& format);
};

class AnimationParamFieldParser {
public:
    static ParamFieldConfig* parseParamField(const YM::AValue* node);
};

}  // namespace QuorEngine
