#pragma once
// The remark record (which detections are in force, as one byte each) and the
// algorithm input size that suits them.  Both are derived from the requirement
// in force only, so they are plain functions the effect manager calls whenever
// that requirement changes.

#include <cstdint>
#include <string>

#include "effect/base/VqeRequirement.h"
#include "effect/effect_framework/algorithm/AlgorithmPreProcessConfig.h"

namespace VQE {

// Bytes 0-1: requested input width, 2-3: requested height (low 16 bits each);
// every further byte a boolean (see kRemarkTable in the source).
struct vqe_effect_remark_st {
    uint8_t bytes[104];
};
static_assert(sizeof(vqe_effect_remark_st) == 104, "the remark is a 104-byte record");

// The remark of a requirement (the requirement in force, forbidden bits
// already removed).  Byte 103 (built-in sensors) is left 0: the caller owns it.
vqe_effect_remark_st computeRemark(const VqeRequirement& requirement);
inline uint16_t remarkRequestedWidth(const vqe_effect_remark_st& r) {
    return static_cast<uint16_t>(r.bytes[0] | (r.bytes[1] << 8));
}
inline uint16_t remarkRequestedHeight(const vqe_effect_remark_st& r) {
    return static_cast<uint16_t>(r.bytes[2] | (r.bytes[3] << 8));
}

// Named algorithm input sizes.
namespace PreProcess {
AlgorithmPreProcessConfig make(int32_t width, int32_t height);
extern const AlgorithmPreProcessConfig ZERO, BASE, FACE_240, SLAM, CAT_FACE, HAND, HUMAN_3D_FACE, TARSEL,
    ZV_SKELECTON, OBJECT, AVATAR_DRIVE, CAR_SEGMENTATION, LICENSE_PLATE_DETECT, ARSCAN, PRODUCT_AR, HDRNET,
    SKY_SEG_NEVRA, MEMOJI_MATCH, MUG, TRACKING_AR, BLING, GENDER_GAN, FEMALE_GAN, TEETH, OLDGAN, SKIN_UNIFIED,
    NAIL, EARSEG, SCENE_NORMAL, STRUCTXT, GROUND_SEG, OBJECT_TRACKING, LAUGH_GAN, MANGA, AVATAR_3D, BUILDINGSEG,
    FOOT, BLOCKGAN, BEAUTYGAN, BLING_HIGHLIGHT, SALIENCY_SEG, SWAPPER_ME, CLOTH_MESH, INTERACTIVE_MATTING,
    OILPAINT;
}  // namespace PreProcess

// Everything the algorithm input size depends on besides the remark.
struct InputSizeFacts {
    int32_t displayWidth = 0;
    int32_t displayHeight = 0;
    // The active effect's "ObjectTrack" configuration (ZERO when none).
    AlgorithmPreProcessConfig objectTrack = PreProcess::ZERO;
    // Whether the algorithm graph asks for the SLAM input.
    bool graphWantsSlam = false;
    // The algorithm graph's own input configuration (ZERO when none).
    AlgorithmPreProcessConfig graphConfig = PreProcess::ZERO;
    // The app's external pre-process size.
    AlgorithmPreProcessConfig external = PreProcess::ZERO;
    bool horizontalRefact = false;
};

// The size chosen by the first matching rule on the remark, before the graph,
// requested, external, orientation and aspect adjustments.
AlgorithmPreProcessConfig chooseInputSizeByRemark(const vqe_effect_remark_st& remark, const InputSizeFacts& facts);
// The complete algorithm input size; `applied` is set.
AlgorithmPreProcessConfig computeAlgorithmInputSize(const vqe_effect_remark_st& remark, const InputSizeFacts& facts);
// Widen the size to the display's aspect ratio; a size or display of 0 is left as it is.
AlgorithmPreProcessConfig widenToDisplay(AlgorithmPreProcessConfig size, int32_t displayWidth, int32_t displayHeight);

// The 32-character identifier at the end of an effect path, else "fake_md5".
std::string getStickerMD5(const std::string& path);
// The identifier part of a composer node path ("dir/id;tags" -> "id;tags").
std::string getMD5fromComposerPath(const std::string& path);
// A path that does not end in "/" gets one; an empty path stays empty.
void checkEffectPath(std::string& path);
// Intersection over union of two boxes given as (xmin, xmax, ymin, ymax).
float getFaceIOU(float x1min, float x1max, float y1min, float y1max, float x2min, float x2max, float y2min,
                 float y2max);

}  // namespace VQE
