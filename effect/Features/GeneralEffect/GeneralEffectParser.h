#pragma once
// Reader of a general-effect package: the feature's "content" names an effect
// folder ("path") and a config file in it ("config"), which lists the render
// passes ("effect"), processors and reuse settings.
//
// The grab types ("GrabFrame", "GrabHistogram", "PutAlgorithm",
// "GrabCPUAlgorithm", "PixLoop") carry only their type name.
//
// Every file name read from the package (config, shaders, textures, vertex,
// UV, index and attribute resources, JSON "resource" files) is joined to the
// effect folder, normalised and refused when it leaves the package root (the
// parser's resource directory); a refused name fails its item like a missing
// file.  Binary resources above MAX_BINARY_RESOURCE_BYTES and uniform groups
// above MAX_GROUP_VALUES are refused too.  Parsing never throws; failures are
// false results with a log line.  One parser object serves one parse.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/GeneralEffect/GeneralEffectParams.h"
#include "effect/base/BaseParser.h"

struct cJSON;

namespace VQE {

class GeneralEffectParser : public BaseParser {
public:
    static constexpr int64_t MAX_BINARY_RESOURCE_BYTES = 64ll * 1024 * 1024;
    static constexpr int64_t MAX_GROUP_VALUES = 1048576;
    static constexpr double MAX_VERSION = 1.105;

    // Registers the parser under "GeneralEffect" with the parser factory.
    static void registerParser();

    vqe_protocol_param_st* createProtocol() override;
    bool parseContent(cJSON* content, vqe_protocol_param_st* param) override;

    // The whole file as a JSON document, freed with the last reference; null
    // when it cannot be read, is empty or is not JSON.
    static std::shared_ptr<cJSON> readConfigFileToJson(const std::string& path);

    // The record of a uniform type with its keys read; null for a type
    // outside the table.
    std::shared_ptr<vqe_general_effect_base_st> getUniformStructWithType(const cJSON* uniform, int type);

    // Per-kind readers: fill `record` from the uniform object; a failure marks
    // the record invalid (valid = false) and answers false.
    bool parserUniformBase(const cJSON* uniform, int type, vqe_general_effect_base_st* record);
    bool parserUniformTexture(const cJSON* uniform, int type, vqe_general_effect_texture_st* record);
    bool parserUniformInteger(const cJSON* uniform, int type, vqe_general_effect_integer_st* record);
    bool parserUniformFloat(const cJSON* uniform, int type, vqe_general_effect_float_st* record);
    bool parserUniformVec2(const cJSON* uniform, int type, vqe_general_effect_Vec2_st* record);
    bool parserUniformVec3(const cJSON* uniform, int type, vqe_general_effect_Vec3_st* record);
    bool parserUniformVec4(const cJSON* uniform, int type, vqe_general_effect_Vec4_st* record);
    bool parserUniformMatrix3f(const cJSON* uniform, int type, vqe_general_effect_Matrix3f_st* record);
    bool parserUniformMatrix4f(const cJSON* uniform, int type, vqe_general_effect_Matrix4f_st* record);
    bool parserUniformIntegerArray(const cJSON* uniform, int type, vqe_general_effect_IntegerArray_st* record);
    bool parserUniformFloatArray(const cJSON* uniform, int type, vqe_general_effect_FloatArray_st* record);
    bool parserUniformVec2Array(const cJSON* uniform, int type, vqe_general_effect_Vec2Array_st* record);
    bool parserUniformVec3Array(const cJSON* uniform, int type, vqe_general_effect_Vec3Array_st* record);
    bool parserUniformVec4Array(const cJSON* uniform, int type, vqe_general_effect_Vec4Array_st* record);
    bool parserUniformVecNArray(const cJSON* uniform, int type, vqe_general_effect_VecNArray_st* record);
    bool parserAlgorithmMattingResult(const cJSON* uniform, int type,
                                      vqe_general_effect_algorithm_result_mask_texture_st* record);
    bool parserAlgorithmResultBuffer(const cJSON* uniform, int type, vqe_general_effect_algorithm_result_buffer* record);
    bool parserUniformRenderCacheTexture(const cJSON* uniform, int type,
                                         vqe_general_effect_render_cache_texture_st* record);
    bool parserUniformTexture_Star(const cJSON* uniform, int type, vqe_general_effect_texture_star_st* record);
    bool parseKeyFramesParam(const cJSON* uniform, int type, vqe_general_effect_keyframes_param_st* record);
    bool parseInputTextureSize(const cJSON* uniform, int type, vqe_general_effect_input_texture_size_param* record);

    // One uniform object appended to `uniforms` (unknown types are skipped).
    bool parserUniforms(const cJSON* uniform, GeneralUniformList& uniforms);
    // One pass; null when the pass object is rejected.
    std::shared_ptr<vqe_general_effect_info_st> parserEffect(const cJSON* pass);
    bool parserEffectObject(const cJSON* pass, vqe_general_effect_info_st& info);
    bool parserBrush(const cJSON* pass, vqe_general_effect_info_st& info);
    bool parserGLDrawObject(const cJSON* draw, vqe_general_effect_vrcdraw_param_st& param);
    bool parserGLAttributeConfig(const cJSON* attribute, vqe_general_effect_vrcdraw_param_st& param);
    // Fills the array of `graphicsType` from a dynamic-graphics object.
    bool generateDynamicGraphics(const cJSON* dynamic, int graphicsType, std::vector<float>* floats,
                                 std::vector<uint16_t>* indices);

    // The effect folder of the current parse ("" before parseContent ran).
    const std::string& effectDirectory() const { return m_effectDir; }
    // Joins a package name to the effect folder; false (logged) when it leaves
    // the package root.
    bool resolveEffectPath(const std::string& name, std::string& out) const;

private:
    // The numbers of "data", or of the "data" array of the JSON file named by
    // "resource"; false when neither gives an array.
    template <class T>
    bool readNumbers(const cJSON* uniform, std::vector<T>& out);
    template <class V, size_t N>
    bool readValues(const cJSON* uniform, vqe_general_effect_value_st<V>* record);
    template <class V, size_t N>
    bool readArrays(const cJSON* uniform, int type, vqe_general_effect_array_st<V>* record);
    bool readFloatResource(const cJSON* draw, const char* dataKey, const char* resourceKey, const char* binaryKey,
                           const char* binaryLabel, int graphicsType, std::vector<float>& out);
    bool readIndexResource(const cJSON* draw, std::vector<uint16_t>& out);
    bool readBinaryFile(const std::string& name, size_t elementSize, std::vector<unsigned char>& out);

    std::string m_effectDir;    // absolute effect folder, ends with "/" unless "path" was empty
    std::string m_pathPrefix;   // "path" relative to the package root, with its trailing "/"
};

}  // namespace VQE
