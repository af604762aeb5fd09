#pragma once
// Turns the frame's detection results into the screen points that one
// instance of a 2D sticker V3 clip follows.
//
// For a clip instance the tracker returns up to four tracked points (each the
// weighted sum of detection points, normalised to the display size, with the
// clip-image anchor that lands on it), up to two scale distances and a roll
// angle.  It orders the targets of each kind, maps face tracking ids to
// stable instance slots, applies the clip's gender filter and says when a
// clip has lost its targets.  A point that the results cannot supply makes
// the instance unplaceable for the frame; nothing is logged.
//
// The tracker keeps a copy of the frame bundle (the records it points at
// belong to the frame) and a pointer to the sticker's configuration, which
// the filter owns.  Frame thread only.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "effect/Features/2DStickerV3/parser/Sticker2DV3Records.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Vec2.h"

struct algorithm_result_face_st;

namespace VQE {

struct vqe_position_point_st {
    virtual ~vqe_position_point_st() = default;
    virtual void clear() { *this = vqe_position_point_st(); }
    VRC::Vec2 screenPoint;  // x in display widths, y in display heights
    VRC::Vec2 anchor;
    bool valid = false;
};

struct vqe_scale_distance_st {
    virtual ~vqe_scale_distance_st() = default;
    virtual void clear() { *this = vqe_scale_distance_st(); }
    VRC::Vec2 distance;  // absolute per-axis difference, normalised like screenPoint
    float factor = 1.0f;
    bool valid = false;
};

struct vqe_relation_info_st {
    virtual ~vqe_relation_info_st() = default;
    virtual void clear() { *this = vqe_relation_info_st(); }
    vqe_position_point_st point[4];
    vqe_scale_distance_st scaleX;
    vqe_scale_distance_st scaleY;
    float roll = 0.f;  // degrees
};

class Sticker2DV3TrackingPoints {
public:
    using OrderTable = std::vector<std::vector<int32_t>>;

    Sticker2DV3TrackingPoints(const VRC::CBundle& bundle, vqe_filter_2dsticker_v3_st* param);

    // Takes a copy of this frame's bundle; called before any other call of the frame.
    void update(const VRC::CBundle& bundle);

    // The points, scales and roll of instance `instance` of relation index
    // value `value` of the clip; false when it cannot be placed this frame.
    bool calculateRelationInfo(const std::string& entity, const std::string& clip, int32_t value,
                               vqe_relation_info_st& info, int32_t instance);

    // One detection point, normalised; false when it is not available.  A
    // point kind that only names a position ("foreground" numbers, unknown
    // words) leaves `out` as it is.
    bool getPoint(const std::string& relationType, int32_t value, int32_t ref, const std::string& idx,
                  const vqe_2dsticker_v3_clip_st& clip, VRC::Vec2& out, const OrderTable& order, int32_t instance);

    // Detection indices per relation kind for the current frame.
    OrderTable getIndexByOrder(const vqe_2dsticker_v3_transform_params_follow_st& params);

    // True when the clip's required faces, hands, cat or dog faces are not all present.
    bool shouldSendEvent(const std::string& entity, const std::string& clip);

    // State, for tests.
    int32_t getMaxSeenId() const { return m_maxSeenId; }
    const std::unordered_map<int32_t, int32_t>& getIdSlots() const { return m_idSlots; }
    bool getJointSwap() const { return m_jointSwap; }

private:
    const vqe_2dsticker_v3_clip_st& clipOf(const std::string& entity, const std::string& clip) const;
    // The face record ("facedetect", or "fake_face" when that is absent or empty).
    const algorithm_result_face_st* faces() const;
    // The detection index of the face instance `instance` of `value` follows
    // in id mode, or -1.
    int32_t faceById(int32_t value, int32_t instance, const vqe_2dsticker_v3_clip_st& clip);
    bool displayScale(VRC::Vec2& scale) const;

    VRC::CBundle m_bundle;
    vqe_filter_2dsticker_v3_st* m_param = nullptr;
    int32_t m_maxSeenId = -1;
    std::unordered_map<int32_t, int32_t> m_idSlots;
    bool m_pairSwapAllowed = false;
    bool m_jointSwap = false;
};

}  // namespace VQE
