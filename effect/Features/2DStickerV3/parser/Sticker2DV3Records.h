#pragma once
// Configuration records of the third-generation 2D sticker ("2DStickerV3").
//
// A sticker is a set of named entities, each a set of named clips; a clip is
// an image sequence (or a render-cache texture) anchored to one to four
// tracked points of the frame.  The records are plain values: copies are
// deep, clear() restores the defaults below.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "effect/base/ProtocolParams.h"
#include "render_core/core/Vec2.h"

namespace VQE {

// Relation kinds, in the order of the per-kind counts of a clip.
enum Sticker2DV3Relation : int32_t {
    STICKER_V3_FOREGROUND = 0,
    STICKER_V3_FACE106 = 1,
    STICKER_V3_HAND = 2,
    STICKER_V3_CAT = 3,
    STICKER_V3_BODY = 4,
    STICKER_V3_LICENSE_PLATE = 5,
    STICKER_V3_DOG = 6,
    STICKER_V3_OBJECT = 7,
    STICKER_V3_JOINT = 8,
    STICKER_V3_ARSCAN = 9,
    STICKER_V3_MUG = 10,
    STICKER_V3_TEETH = 11,
    STICKER_V3_NAIL = 12,
    STICKER_V3_RELATION_COUNT = 13,
};

// The package names of the relation kinds, indexed by Sticker2DV3Relation.
extern const char* const kSticker2DV3RelationNames[STICKER_V3_RELATION_COUNT];
// The kind of a relation name, or -1 for any other word.
int32_t sticker2DV3RelationKind(const std::string& name);

struct vqe_2dsticker_v3_position_point_st {
    virtual ~vqe_2dsticker_v3_position_point_st() = default;
    virtual void clear() { *this = vqe_2dsticker_v3_position_point_st(); }
    std::string relationType;
    int32_t relationRef = 0;
    std::string idx;  // "topleft", ..., a decimal key point, or "e<n>" for hands
    float weight = 0.f;
};

struct vqe_2dsticker_v3_position_st {
    virtual ~vqe_2dsticker_v3_position_st() = default;
    virtual void clear() { *this = vqe_2dsticker_v3_position_st(); }
    std::vector<vqe_2dsticker_v3_position_point_st> points;
    VRC::Vec2 anchor;  // texture coordinates of the clip image
    bool hasAnchor = false;
};

struct vqe_2dsticker_v3_scale_point_st {
    virtual ~vqe_2dsticker_v3_scale_point_st() = default;
    virtual void clear() { *this = vqe_2dsticker_v3_scale_point_st(); }
    std::string relationType;
    int32_t relationRef = 0;
    std::string idx;
};

struct vqe_2dsticker_v3_scale_st {
    virtual ~vqe_2dsticker_v3_scale_st() = default;
    virtual void clear() { *this = vqe_2dsticker_v3_scale_st(); }
    vqe_2dsticker_v3_scale_point_st start;
    vqe_2dsticker_v3_scale_point_st end;
    float factor = 0.f;
    bool valid = false;
    bool hasFactor = false;
};

struct vqe_2dsticker_v3_gender_st {
    virtual ~vqe_2dsticker_v3_gender_st() = default;
    virtual void clear() { *this = vqe_2dsticker_v3_gender_st(); }
    uint8_t type = 0;  // 0 any, 1 below the threshold, 2 at or above it
    float threshlod = 0.5f;
};

struct vqe_2dsticker_v3_transform_params_follow_st {
    virtual ~vqe_2dsticker_v3_transform_params_follow_st() = default;
    virtual void clear() { *this = vqe_2dsticker_v3_transform_params_follow_st(); }
    std::vector<int32_t> relation;  // STICKER_V3_RELATION_COUNT counts once parsed
    std::vector<int32_t> relationIndex;
    bool relationIndexById = false;
    int32_t relationRefOrder = 0;
    int32_t relationIdCount = 1;  // set by the filter, never read from the file
    std::vector<vqe_2dsticker_v3_position_st> position;
    vqe_2dsticker_v3_scale_st scaleX;
    vqe_2dsticker_v3_scale_st scaleY;
    int32_t rotationType = 0;
    int32_t stretchType = 0;  // 0 affine quad, 1 perspective texture mapping
    std::string arscanType;

    // The count of kind k, 0 for a kind outside the list.
    int32_t countOf(int32_t k) const {
        return k >= 0 && k < static_cast<int32_t>(relation.size()) ? relation[k] : 0;
    }
};

struct vqe_2dsticker_v3_clip_st {
    virtual ~vqe_2dsticker_v3_clip_st() = default;
    virtual void clear() { *this = vqe_2dsticker_v3_clip_st(); }
    std::string name;
    std::string type;  // "image", "texture"
    std::vector<int32_t> idx;
    std::string renderCacheKey;
    int32_t width = 0;
    int32_t height = 0;
    int32_t blendMode = 0;
    float alphaFactor = 0.f;
    std::string transformType;
    vqe_2dsticker_v3_transform_params_follow_st transformParams;
    int32_t zorder = 0;
    float fps = -1.f;
    bool sendLocationInfo = false;
    float rotate = 0.f;
    int32_t ispremult = 1;
    int32_t preloadCount = 1;
    float preloadErrMargin = -1.f;
    int32_t stretchMode = 0;
    std::vector<int32_t> multiResolutionAdaption{-1, -1};
    vqe_2dsticker_v3_gender_st gender;
    bool linearMix = false;
};

struct vqe_2dsticker_v3_entity_st {
    vqe_2dsticker_v3_entity_st() { clips.max_load_factor(1.0f); }
    virtual ~vqe_2dsticker_v3_entity_st() = default;
    virtual void clear() {
        name.clear();
        clips.clear();
    }
    std::string name;
    std::unordered_map<std::string, vqe_2dsticker_v3_clip_st> clips;
};

struct vqe_filter_2dsticker_v3_st : vqe_base_filter_st {
    static constexpr const char* TYPE_NAME = "2DStickerV3";

    vqe_filter_2dsticker_v3_st() {
        filterType = TYPE_NAME;
        parts.max_load_factor(1.0f);
    }
    virtual void clear() {
        texturefiles.clear();
        parts.clear();
    }
    std::vector<std::string> texturefiles;
    std::unordered_map<std::string, vqe_2dsticker_v3_entity_st> parts;

    // The clip of an entity, or null.
    const vqe_2dsticker_v3_clip_st* findClip(const std::string& entity, const std::string& clip) const;
    vqe_2dsticker_v3_clip_st* findClip(const std::string& entity, const std::string& clip);
};

}  // namespace VQE
