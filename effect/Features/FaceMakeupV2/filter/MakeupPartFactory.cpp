#include "effect/Features/FaceMakeupV2/filter/MakeupPartFactory.h"

#include <map>
#include <mutex>

#include "effect/Features/FaceMakeupV2/filter/FaceBrowLiquifyFilter.h"
#include "effect/Features/FaceMakeupV2/filter/FaceBrowV2Filter.h"
#include "effect/Features/FaceMakeupV2/filter/FaceEyeDetailsV2Filter.h"
#include "effect/Features/FaceMakeupV2/filter/FaceEyeDetailsV3Filter.h"
#include "effect/Features/FaceMakeupV2/filter/FaceEyePartFilter.h"
#include "effect/Features/FaceMakeupV2/filter/FaceJieMaoFilter.h"
#include "effect/Features/FaceMakeupV2/filter/FaceLipKeypointFilter.h"
#include "effect/Features/FaceMakeupV2/filter/FaceLipKeypointPomelFilter.h"
#include "effect/Features/FaceMakeupV2/filter/FaceLipSegmentFilter.h"
#include "effect/Features/FaceMakeupV2/filter/FaceLipsV2Filter.h"
#include "effect/Features/FaceMakeupV2/filter/FaceLipsV4Filter.h"
#include "effect/Features/FaceMakeupV2/filter/FaceMakeupBlendFilter.h"
#include "effect/Features/FaceMakeupV2/filter/FaceMaskPomelV2Filter.h"
#include "effect/Features/FaceMakeupV2/filter/FaceMaskV2Filter.h"
#include "effect/Features/FaceMakeupV2/filter/FaceMouthPartFilter.h"
#include "effect/Features/FaceMakeupV2/filter/FacePupilV2Filter.h"
#include "effect/Features/FaceMakeupV2/filter/FaceTeethV2Filter.h"
#include "effect/Features/FaceMakeupV2/filter/PointDrawerFilter.h"
#include "foundation/log/VQELog.h"

namespace VQE {
namespace MakeupV2 {

namespace {

// The part classes built so far; one line per class.
std::map<MakeupPartType, MakeupPartCreator> builtInParts() {
    return {
        {MAKEUP_PART_POINTS, [] { return new PointDrawerFilter(); }},
        {MAKEUP_PART_BROW, [] { return new FaceBrowV2Filter(); }},
        {MAKEUP_PART_BROW_POMEL, [] { return new FaceBrowPomelFilter(); }},
        {MAKEUP_PART_JIEMAO_V1, [] { return new FaceJieMaoV1Filter(); }},
        {MAKEUP_PART_JIEMAO_V2, [] { return new FaceJieMaoV2Filter(); }},
        {MAKEUP_PART_JIEMAO_POMEL, [] { return new FaceJieMaoPomelFilter(); }},
        {MAKEUP_PART_PUPIL, [] { return new FacePupilV2Filter(); }},
        {MAKEUP_PART_PUPIL_POMEL, [] { return new FacePupilPomelFilter(); }},
        {MAKEUP_PART_BROW_LIQUIFY, [] { return new FaceBrowLiquifyFilter(); }},
        {MAKEUP_PART_LIPS_KEYPOINT, [] { return new FaceLipKeypointFilter(); }},
        {MAKEUP_PART_LIPS_KEYPOINT_POMEL, [] { return new FaceLipKeypointPomelFilter(); }},
        {MAKEUP_PART_LIPS_KEYPOINT_POMEL_SEG, [] { return new FaceLipKeypointPomelFilter(); }},
        {MAKEUP_PART_LIPS_SEG, [] { return new FaceLipSegmentFilter(); }},
        {MAKEUP_PART_LIPS_V2, [] { return new FaceLipsV2Filter(); }},
        {MAKEUP_PART_LIPS_V4, [] { return new FaceLipsV4Filter(); }},
        {MAKEUP_PART_EYE_DETAIL, [] { return new FaceEyeDetailsV2Filter(); }},
        {MAKEUP_PART_EYE_DETAIL_POMEL, [] { return new FaceEyeDetailsV3Filter(); }},
        {MAKEUP_PART_MASK, [] { return new FaceMaskV2Filter(); }},
        {MAKEUP_PART_MASK240, [] { return new FaceMaskV2Filter(); }},
        {MAKEUP_PART_MASK_POMELV2, [] { return new FaceMaskPomelV2Filter(); }},
        {MAKEUP_PART_MAKEUP_BLEND, [] { return new FaceMakeupBlendFilter(); }},
        {MAKEUP_PART_MOUTH_PART, [] { return new FaceMouthPartFilter(); }},
        {MAKEUP_PART_TEETH, [] { return new FaceTeethV2Filter(); }},
        {MAKEUP_PART_EYE_PART, [] { return new FaceEyePartFilter(); }},
        {MAKEUP_PART_EYE_PART_POMEL, [] { return new FaceEyePartPomelFilter(); }},
    };
}

std::map<MakeupPartType, MakeupPartCreator>& creators() {
    static std::map<MakeupPartType, MakeupPartCreator> table = builtInParts();
    return table;
}

std::mutex& creatorsMutex() {
    static std::mutex m;
    return m;
}

const char* const kPrefixes[MAKEUP_PART_COUNT] = {
    "",                     "LipsSegIntensity",     "MaskIntensity",       "MaskIntensity",
    "LipsKeypointIntensity", "TeethIntensity",      "BrowIntensity",       "PointsIntensity",
    "EyePartIntensity",     "PupilIntensity",       "MouthPartIntensity",  "LipsV2Intensity",
    "LipsV3Intensity",      "LipsV4Intensity",      "",                    "BrowLiquifyIntensity",
    "JiemaoV1Intensity",    "JiemaoV2Intensity",    "EyeDetailsIntensity", "",
    "",                     "LipsPomelIntensity",   "LipsPomelIntensity",  "MaskPomelIntensity",
    "EyePomelIntensity",    "JiemaoPomelIntensity", "BrowPomelIntensity",  "PupilPomelIntensity",
};

}  // namespace

MakeupPartType string2Enum(const std::string& type) {
    const MakeupPartType t = makeupPartTypeOf(type);
    if (t == MAKEUP_PART_NONE) VQE_LOGI("type not support error");
    return t;
}

void registerMakeupPart(MakeupPartType type, MakeupPartCreator creator) {
    if (type <= MAKEUP_PART_NONE || type >= MAKEUP_PART_COUNT || !creator) return;
    std::lock_guard<std::mutex> lock(creatorsMutex());
    creators()[type] = std::move(creator);
}

void restoreMakeupParts() {
    std::lock_guard<std::mutex> lock(creatorsMutex());
    creators() = builtInParts();
}

MakeupBaseV2Filter* createFilterByType(const std::string& type) {
    MakeupPartCreator creator;
    {
        std::lock_guard<std::mutex> lock(creatorsMutex());
        auto it = creators().find(makeupPartTypeOf(type));
        if (it != creators().end()) creator = it->second;
    }
    if (!creator) {
        VQE_LOGI("Configuration error! Makeup type: %s not support now", type.c_str());
        return nullptr;
    }
    return creator();
}

std::string translateFilterType(const std::string& type) { return kPrefixes[makeupPartTypeOf(type)]; }

std::string secondaryPrefix(const std::string& type) {
    switch (makeupPartTypeOf(type)) {
        case MAKEUP_PART_PUPIL_POMEL: return "reflectIntensity";
        case MAKEUP_PART_PUPIL:
        case MAKEUP_PART_BROW:
        case MAKEUP_PART_BROW_LIQUIFY: return "thinIntensity";
        case MAKEUP_PART_LIPS_V4: return "uSoomthIntensity";
        default: return std::string();
    }
}

bool isInPlaceType(int type) {
    switch (type) {
        case MAKEUP_PART_POINTS:
        case MAKEUP_PART_EYE_PART:
        case MAKEUP_PART_PUPIL:
        case MAKEUP_PART_JIEMAO_V1:
        case MAKEUP_PART_JIEMAO_V2:
        case MAKEUP_PART_LIPS_KEYPOINT_POMEL:
        case MAKEUP_PART_MASK_POMELV2:
        case MAKEUP_PART_EYE_PART_POMEL:
        case MAKEUP_PART_JIEMAO_POMEL:
        case MAKEUP_PART_PUPIL_POMEL: return true;
        default: return false;
    }
}

}  // namespace MakeupV2
}  // namespace VQE
