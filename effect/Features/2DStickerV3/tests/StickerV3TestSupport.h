#pragma once
// Small builders of 2D sticker V3 clips for the tests.

#include <utility>
#include <vector>

#include "effect/Features/2DStickerV3/parser/Sticker2DV3Records.h"

namespace sticker_v3_test {

inline VQE::vqe_2dsticker_v3_position_point_st pointOf(const char* type, int ref, const char* idx,
                                                       float weight = 1.f) {
    VQE::vqe_2dsticker_v3_position_point_st p;
    p.relationType = type;
    p.relationRef = ref;
    p.idx = idx;
    p.weight = weight;
    return p;
}

// A FOLLOW clip with `count` targets of `kind` and empty positions.
inline VQE::vqe_2dsticker_v3_clip_st clipOf(int kind, int count, std::vector<int32_t> indices = {0}) {
    VQE::vqe_2dsticker_v3_clip_st c;
    c.name = "c";
    c.transformType = "FOLLOW";
    c.alphaFactor = 1.f;
    c.transformParams.relation.assign(VQE::STICKER_V3_RELATION_COUNT, 0);
    c.transformParams.relation[kind] = count;
    c.transformParams.relationIndex = std::move(indices);
    c.transformParams.position.assign(4, VQE::vqe_2dsticker_v3_position_st());
    return c;
}

inline void setPosition(VQE::vqe_2dsticker_v3_clip_st& c, int k, VQE::vqe_2dsticker_v3_position_point_st p,
                        VRC::Vec2 anchor = {}) {
    c.transformParams.position[k].points.push_back(std::move(p));
    c.transformParams.position[k].anchor = anchor;
    c.transformParams.position[k].hasAnchor = true;
}

// Scale distance from one foreground corner to another.
inline void setForegroundScale(VQE::vqe_2dsticker_v3_scale_st& s, const char* from, const char* to, float factor) {
    s.valid = true;
    s.hasFactor = true;
    s.factor = factor;
    s.start.relationType = "foreground";
    s.start.idx = from;
    s.end.relationType = "foreground";
    s.end.idx = to;
}

}  // namespace sticker_v3_test
