#pragma once
// Configuration records of a general effect: the passes of a data-driven
// multi-pass shader effect, their draw geometry, brush settings and uniforms.
//
// GeneralEffectParser fills them from a package; the records belong to the
// feature's configuration afterwards.  Only the run-time members named in
// their comments (texture slots, load flags, current index, texture pointer)
// change after parsing.  Frame thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/MusicVideo/VQEMVAnimation.h"
#include "effect/base/ProtocolParams.h"
#include "render_core/core/Mat3.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Texture.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "render_core/core/Vec4.h"
#include "render_core/core/Viewport.h"

namespace VQE {

// The numeric "type" of a uniform object.
enum GeneralUniformType : int32_t {
    GENERAL_UNIFORM_NONE = 0,
    GENERAL_UNIFORM_TEXTURE = 1,
    GENERAL_UNIFORM_INT = 2,
    GENERAL_UNIFORM_FLOAT = 3,
    GENERAL_UNIFORM_VEC2 = 4,
    GENERAL_UNIFORM_VEC3 = 5,
    GENERAL_UNIFORM_VEC4 = 6,
    GENERAL_UNIFORM_MAT3 = 7,
    GENERAL_UNIFORM_MAT4 = 8,
    GENERAL_UNIFORM_INT_ARRAY = 9,
    GENERAL_UNIFORM_FLOAT_ARRAY = 10,
    GENERAL_UNIFORM_VEC2_ARRAY = 11,
    GENERAL_UNIFORM_VEC3_ARRAY = 12,
    GENERAL_UNIFORM_VEC4_ARRAY = 13,
    GENERAL_UNIFORM_VECN_ARRAY = 14,
    GENERAL_UNIFORM_FILTER_INPUT = 100,
    GENERAL_UNIFORM_PREVIOUS_OUTPUT = 101,
    GENERAL_UNIFORM_SOURCE_FRAME = 102,
    GENERAL_UNIFORM_INDEXED_INPUT = 103,
    GENERAL_UNIFORM_VIEWPORT_WIDTH = 200,
    GENERAL_UNIFORM_VIEWPORT_HEIGHT = 201,
    GENERAL_UNIFORM_VIEWPORT_SPARE = 202,
    GENERAL_UNIFORM_TEXEL_WIDTH = 300,
    GENERAL_UNIFORM_TEXEL_HEIGHT = 301,
    GENERAL_UNIFORM_TIME = 302,
    GENERAL_UNIFORM_TEXTURE_POINTER = 400,
    GENERAL_UNIFORM_PASS_OUTPUT = 1000,
    GENERAL_UNIFORM_MATTING_MASK = 2000,
    GENERAL_UNIFORM_HAND_MASK = 2001,
    GENERAL_UNIFORM_CLOTHES_MASK = 2002,
    GENERAL_UNIFORM_BUILDING_MASK = 2003,
    GENERAL_UNIFORM_UNBOUND_MASK = 2004,
    GENERAL_UNIFORM_HEAD_MASK = 2011,
    GENERAL_UNIFORM_HEAD_MATRIX = 2012,
    GENERAL_UNIFORM_HEAD_VECTOR = 2013,
    GENERAL_UNIFORM_HAIR_MASK = 2021,
    GENERAL_UNIFORM_HAIR_RECT = 2022,
    GENERAL_UNIFORM_NAIL_MASK = 2031,
    GENERAL_UNIFORM_NAIL_SPARE = 2032,
    GENERAL_UNIFORM_RENDER_CACHE_TEXTURE = 3000,
    GENERAL_UNIFORM_RENDER_CACHE_WIDTH = 3001,
    GENERAL_UNIFORM_RENDER_CACHE_HEIGHT = 3002,
    GENERAL_UNIFORM_RENDER_CACHE_MATRIX = 3003,
    GENERAL_UNIFORM_MATTING_BODY_TEXTURE = 3004,
    GENERAL_UNIFORM_MATTING_BODY_WIDTH = 3005,
    GENERAL_UNIFORM_MATTING_BODY_HEIGHT = 3006,
    GENERAL_UNIFORM_KEYFRAMES = 3007,
    GENERAL_UNIFORM_INPUT_TEXTURE_SIZE = 3008,
    GENERAL_UNIFORM_ALGORITHM_IMAGE = 3009,
    GENERAL_UNIFORM_ALGORITHM_IMAGE_SIZE = 3010,
    GENERAL_UNIFORM_TEXTURE_SLOT = 3011,
    GENERAL_UNIFORM_MULTI_INPUT = 3012,
};

// Which array a dynamic-graphics block builds.
enum GEGraphicsType : int32_t {
    GE_GRAPHICS_VERTEX = 0,
    GE_GRAPHICS_UV = 1,
    GE_GRAPHICS_INDEX = 2,
};

// Head of every uniform record.
struct vqe_general_effect_base_st {
    virtual ~vqe_general_effect_base_st() = default;
    virtual void clear() {
        name.clear();
        inputEffectIndex = 0;
        refreshInterval = 1;
        valid = true;
        dataRefreshFrequency = 30.0;
        currentIndex = 0.0;
    }

    // Advances currentIndex through `count` values by dataRefreshFrequency
    // values a second (one a frame when the frequency is 0 or less), wrapping
    // at count; nothing for count <= 1 or delta <= 0.
    void updateCurIndex(int count, double delta) {
        if (count <= 1 || !(delta > 0.0)) return;
        currentIndex += dataRefreshFrequency > 0.0 ? dataRefreshFrequency * delta : 1.0;
        if (currentIndex >= count) currentIndex -= count * static_cast<double>(static_cast<int64_t>(currentIndex / count));
    }

    std::string name;
    int32_t type = GENERAL_UNIFORM_NONE;
    int32_t inputEffectIndex = 0;
    int32_t refreshInterval = 1;         // frames between data refreshes
    double dataRefreshFrequency = 30.0;  // data entries per second
    double currentIndex = 0.0;           // fractional position in the data list (run time)
    bool valid = true;                   // cleared by every parse failure of the record
    int32_t inputIndex = 0;              // input texture, rid or pass index of the input kinds
};

struct vqe_general_effect_texture_st : vqe_general_effect_base_st {
    std::vector<VRC::SharePtr<VRC::Texture>> textures;  // one slot per path, filled at run time
    std::vector<std::string> paths;
    std::vector<bool> loadFlags;  // true until that texture has been loaded
    std::string processorName;
    int32_t wrapMode = 0;
    int32_t height = -1;
    int32_t width = -1;
    int32_t depth = -1;
    int32_t hdrTransType = 0;
    std::vector<std::string> hdrPaths;
};

template <class T>
struct vqe_general_effect_value_st : vqe_general_effect_base_st {
    std::vector<T> data;
};
using vqe_general_effect_integer_st = vqe_general_effect_value_st<int32_t>;
using vqe_general_effect_float_st = vqe_general_effect_value_st<float>;
using vqe_general_effect_Vec2_st = vqe_general_effect_value_st<VRC::Vec2>;
using vqe_general_effect_Vec3_st = vqe_general_effect_value_st<VRC::Vec3>;
using vqe_general_effect_Vec4_st = vqe_general_effect_value_st<VRC::Vec4>;
using vqe_general_effect_Matrix3f_st = vqe_general_effect_value_st<VRC::Mat3>;
using vqe_general_effect_Matrix4f_st = vqe_general_effect_value_st<VRC::Mat4>;

template <class T>
struct vqe_general_effect_array_st : vqe_general_effect_base_st {
    std::vector<std::vector<T>> data;  // one array per frame
    int32_t arrayCount = 0;
};
using vqe_general_effect_IntegerArray_st = vqe_general_effect_array_st<int32_t>;
using vqe_general_effect_FloatArray_st = vqe_general_effect_array_st<float>;
using vqe_general_effect_Vec2Array_st = vqe_general_effect_array_st<VRC::Vec2>;
using vqe_general_effect_Vec3Array_st = vqe_general_effect_array_st<VRC::Vec3>;
using vqe_general_effect_Vec4Array_st = vqe_general_effect_array_st<VRC::Vec4>;

// Each frame's array holds arraySize * arrayCount floats.
struct vqe_general_effect_VecNArray_st : vqe_general_effect_base_st {
    std::vector<std::vector<float>> data;
    int32_t arraySize = 0;
    int32_t arrayCount = 0;
};

struct vqe_general_effect_algorithm_result_mask_texture_st : vqe_general_effect_base_st {
    std::string resultKey = "matting";
};

struct vqe_general_effect_algorithm_result_buffer : vqe_general_effect_base_st {
    std::string resultKey;
};

struct vqe_general_effect_render_cache_texture_st : vqe_general_effect_base_st {
    std::string renderCacheKey;
};

struct vqe_general_effect_texture_star_st : vqe_general_effect_base_st {
    VRC::SharePtr<VRC::Texture> texture;  // set at run time
};

struct vqe_general_effect_keyframes_param_st : vqe_general_effect_base_st {
    int32_t timeType = 0;
    VQEMVAnimation animation;
    int32_t valueCount = 1;
};

struct vqe_general_effect_input_texture_size_param : vqe_general_effect_base_st {
    VRC::Vec2 size;
    int32_t inputTextureIndex = 0;
};

struct vqe_general_effect_vrcdraw_attribute_st {
    int32_t step = 0;  // floats per vertex
    std::vector<float> data;
};

struct vqe_general_effect_vrcdraw_param_st {
    void clear() {
        valid = false;
        vertices.clear();
        uvs.clear();
        indices.clear();
        vertexStep = 2;
        uvStep = 2;
    }

    int32_t drawMode = 0;
    int32_t drawCount = 0;
    int32_t vertexStep = 2;  // floats per vertex
    int32_t uvStep = 2;
    bool valid = false;  // the block was read completely
    bool hasAttributes = false;
    std::vector<float> vertices;
    std::vector<float> uvs;
    std::vector<uint16_t> indices;
    std::map<std::string, vqe_general_effect_vrcdraw_attribute_st> attributes;
};

struct vqe_brush_info_st {
    bool defaultEnable = true;
    bool fitMultiScale = true;
    int32_t outputMode = 0;
    int32_t brushType = 0;  // bit 0 "sampler", bit 1 "mask", bit 2 "sticker"
    int32_t curveType = 0;
    float lineWidth = 30.f;
    float lineSpacing = 0.f;
    float featherWidth = 3.f;
    float speedInfluence = 1.f;
    bool useOrientation = false;
    bool doUndoRedo = false;
    bool selfIntersection = false;
    float noiseInfluence = 0.f;
    float viewportScale = 1.f;
    int32_t viewportMinSize = 0;
    VRC::Vec4 color{1.f, 1.f, 1.f, 1.f};
};

// Pass kinds.
enum GeneralEffectPassType : int32_t {
    GE_PASS_SHADER = 0,
    GE_PASS_GRAB_FRAME = 1,
    GE_PASS_BRUSH = 2,
};

using GeneralUniformList = std::vector<std::shared_ptr<vqe_general_effect_base_st>>;

// One render pass.
struct vqe_general_effect_info_st {
    std::string directory;  // the effect directory
    bool initialFlag = true;
    bool hasViewport = false;
    VRC::Viewport viewport;
    VRC::Vec4 viewportRect{0.f, 0.f, 1.f, 1.f};  // kept only in viewport mode 4
    int32_t viewportMode = 0;
    vqe_general_effect_vrcdraw_param_st drawParam;
    std::string name;
    int32_t filterType = GE_PASS_SHADER;
    vqe_brush_info_st brush;
    std::string targetName;
    std::vector<std::string> inputEffect;
    int32_t targetFormat = 3;
    bool enableDepth = false;
    int32_t blendEquation = 0;
    std::vector<float> clearColor;
    std::string vertexShader;  // file name relative to the directory
    GeneralUniformList vertexUniforms;
    std::string fragmentShader;
    GeneralUniformList uniforms;  // "vUniforms", then "fUniforms" (or the brush "textures")
    int32_t blendmode = -1;
};

// The configuration of one general effect.
struct vqe_general_effect_st : vqe_base_filter_st {
    static constexpr const char* FEATURE_TYPE = "GeneralEffect";

    vqe_general_effect_st() { filterType = FEATURE_TYPE; }

    double version = 1.0;
    std::map<std::string, vqe_processor_info_st> processors;
    std::vector<std::shared_ptr<vqe_general_effect_info_st>> passes;
    bool rtReuseFlag = false;
    bool rtReuseSinglePipe = false;
    int32_t rtReuseMode = 0;
};

}  // namespace VQE
