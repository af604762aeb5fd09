#pragma once
// The records of a makeup package: the package configuration and one record
// per makeup part, with the part-specific parameter groups.  Plain data; the
// parser fills them and the makeup filter and its parts read them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effect/base/ProtocolParams.h"
#include "render_core/core/Vec2.h"

namespace VQE {
namespace MakeupV2 {

// The face profile a package is drawn on.
enum SDKType : int32_t {
    SDK_ST106 = 0,
    SDK_ST240 = 1,      // 106 points plus the extra contours
    SDK_CV240 = 2,      // 240 points completed by moving least squares
    SDK_POMEL248 = 3,
};

// Which image sequence of a part a player plays.
enum ResourcesType : int32_t {
    RESOURCES_SEQUENCE = 0,  // "2d_sequence_resources"
    RESOURCES_BLEND = 1,     // "blend_resources"
};

// One image sequence: path + name + "000.png" .. imageCount - 1.
struct vqe_resource_detail_st {
    int32_t imageCount = 0;
    std::string path;
    std::string name;
    float imageInterval = 0.f;
    int32_t loopRestartCnt = 0;
    int32_t hdrTransType = 0;
    std::string hdrBakPath;

    void clear() { *this = vqe_resource_detail_st(); }
};

struct LipV2Param {
    std::vector<float> uMouthColor;
    std::vector<float> uLightColor;
    float uThreshold = 1.0f;
    float uShift = 0.29411766f;
    float uShrink = 0.5f;
    float uGlossAlpha = 0.59410298f;
    float uMetallightAlpha = 1.0f;
    float uScale = 0.5f;
    float uTeethBrightenDegree = 0.f;
    bool uShimmerMode = true;
    bool uLightMode = false;
    bool uSmoothMode = true;
    bool uTeethBrightenMode = false;
};

struct LipV4Param {
    std::vector<float> uMouthColor;
    std::vector<float> uSpecularColor;
    std::vector<float> uShimmerColor;
    float uThreshold = 1.0f;
    float uShift = 0.29411766f;
    float uScale = 0.5f;
    float uSoomthIntensity = 0.f;
    bool uShimmerColorMode = false;
    int32_t uLipstickType = 0;
};

struct PupilV2Param {
    bool enableReflect = false;
    int32_t reflectBlendMode = 0;
    float reflectIntensity = 0.f;
};

struct BrowV2Param {
    float thinIntensity = 1.0f;
    std::vector<VRC::Vec2> leftPoints;
    std::vector<VRC::Vec2> rightPoints;
};

struct FaceBeautyParam {
    float eyeDetailIntensity = 1.0f;
    float removePouchIntensity = 1.0f;
    float removeNasolabialFoldsIntensity = 1.0f;
};

struct EyePartParam {
    bool useSparsePoint = true;
};

// One makeup part as the package lists it.
struct makeup_base_param {
    virtual ~makeup_base_param() = default;

    // "<filterType> <zPosition> <intensity>\n".
    virtual std::string toString() const;

    std::string filterType;
    double rectX = 0.0;
    double rectY = 0.0;
    int32_t rectWidth = 0;
    int32_t rectHeight = 0;
    float intensity = 1.0f;
    int32_t zPosition = 0;
    int32_t blendMode = 0;
    bool useRenderCacheInput = false;
    std::string RenderCacheInputKeyName;
    int32_t triggerDelay = 0;
    int32_t triggerLoop = 0;
    bool triggerStop = false;
    int32_t triggerType = 0;
    int32_t triggerLua = 0;
    float fps = 0.f;
    std::string vertexShader;    // file contents, not the name
    std::string fragmentShader;
    std::vector<float> stMatrix;
    float posXOffset = 1.0f;
    float posYOffset = 1.0f;
    int32_t blendFuncType = 0;
    float maleOpacity = 0.4f;
    float femaleOpacity = 1.0f;
    int32_t SrcBlendFunc = -1;
    int32_t DstBlendFunc = -1;
    int32_t AlphaSrcBlendFunc = -1;
    int32_t AlphaDstBlendFunc = -1;
    vqe_resource_detail_st sequence;       // "2d_sequence_resources"
    vqe_resource_detail_st blendSequence;  // "blend_resources"
    vqe_resource_detail_st lookup;         // "lookup_resources"
    vqe_resource_detail_st mask;           // "mask_resources"
    float version = 1.1f;
    LipV2Param lipV2;
    PupilV2Param pupilV2;
    BrowV2Param browV2;
    FaceBeautyParam faceBeauty;
    LipV4Param lipV4;
    EyePartParam eyePart;
    int32_t shaderTypeParam = 0;  // 2: the part is given an untouched copy of the frame
    float colorFactor = 1.0f;
};

// The package configuration.
struct face_makeup_config : vqe_base_filter_st {
    static constexpr const char* FEATURE_TYPE = "FaceMakeupV2";

    face_makeup_config() { filterType = FEATURE_TYPE; }

    int32_t faceSDKType = SDK_ST106;
    bool forceReadFaceParam = false;
    int32_t standardFaceWidth = 0;
    int32_t standardFaceHeight = 0;
    std::vector<float> standardFaceKeyPoints;  // x0, y0, x1, y1, ...
    std::vector<int32_t> faceID;
    std::vector<std::unique_ptr<makeup_base_param>> filters;
    std::string resourceFolder;  // ends in "/"
    std::string version;
    std::string featureCustomization;
};

}  // namespace MakeupV2
}  // namespace VQE
