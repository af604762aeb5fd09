#include "effect/Features/2DStickerV3/filter/Sticker2DV3TrackingPoints.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "effect/effect_framework/algorithm/AlgorithmResultArScan.h"
#include "effect/effect_framework/algorithm/AlgorithmResultExpression.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "effect/effect_framework/algorithm/AlgorithmResultJoint.h"
#include "effect/effect_framework/algorithm/AlgorithmResultLicensePlate.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMug.h"
#include "effect/effect_framework/algorithm/AlgorithmResultNail.h"
#include "effect/effect_framework/algorithm/AlgorithmResultObjectDetect.h"
#include "effect/effect_framework/algorithm/AlgorithmResultPetFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSkeleton.h"
#include "effect/effect_framework/algorithm/AlgorithmResultTeeth.h"

namespace VQE {

namespace {

enum Corner { CORNER_NONE = -1, TOP_LEFT = 0, TOP_RIGHT = 1, BOTTOM_LEFT = 2, BOTTOM_RIGHT = 3 };

Corner cornerOf(const std::string& name) {
    if (name == "topleft") return TOP_LEFT;
    if (name == "topright") return TOP_RIGHT;
    if (name == "bottomleft") return BOTTOM_LEFT;
    if (name == "bottomright") return BOTTOM_RIGHT;
    return CORNER_NONE;
}

// The leading decimal digits of a point name; 0 when it does not start with one.
int32_t numberOf(const char* s) {
    int64_t n = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        n = n * 10 + (*s - '0');
        if (n > INT32_MAX) return INT32_MAX;
    }
    return static_cast<int32_t>(n);
}

// A corner of the rectangle (left, top, right, bottom).
VRC::Vec2 rectCorner(Corner c, float left, float top, float right, float bottom) {
    switch (c) {
        case TOP_LEFT: return {left, top};
        case TOP_RIGHT: return {right, top};
        case BOTTOM_LEFT: return {left, bottom};
        default: return {right, bottom};
    }
}

const VRC::Vec2 kUnitCorners[4] = {{0.f, 0.f}, {1.f, 0.f}, {0.f, 1.f}, {1.f, 1.f}};

template <typename T>
const T* record(const VRC::CBundle& bundle, const char* key) {
    return static_cast<const T*>(bundle.GetHandle(key));
}

int32_t clampCount(int32_t n, int32_t max) { return n < 0 ? 0 : std::min(n, max); }

}  // namespace

Sticker2DV3TrackingPoints::Sticker2DV3TrackingPoints(const VRC::CBundle& bundle, vqe_filter_2dsticker_v3_st* param)
    : m_bundle(bundle), m_param(param) {
    m_idSlots.max_load_factor(1.0f);
}

void Sticker2DV3TrackingPoints::update(const VRC::CBundle& bundle) { m_bundle = bundle; }

const vqe_2dsticker_v3_clip_st& Sticker2DV3TrackingPoints::clipOf(const std::string& entity,
                                                                  const std::string& clip) const {
    static const vqe_2dsticker_v3_clip_st kNone;
    const vqe_2dsticker_v3_clip_st* found = m_param ? m_param->findClip(entity, clip) : nullptr;
    return found ? *found : kNone;
}

const algorithm_result_face_st* Sticker2DV3TrackingPoints::faces() const {
    const auto* faces = record<algorithm_result_face_st>(m_bundle, "facedetect");
    if (!faces || faces->face_info.face_count <= 0) faces = record<algorithm_result_face_st>(m_bundle, "fake_face");
    return faces;
}

bool Sticker2DV3TrackingPoints::displayScale(VRC::Vec2& scale) const {
    const int w = m_bundle.GetInt("display_width");
    const int h = m_bundle.GetInt("display_height");
    // Pixel results cannot be normalised without a display size.
    if (w <= 0 || h <= 0) return false;
    scale = VRC::Vec2(static_cast<float>(w), static_cast<float>(h));
    return true;
}

Sticker2DV3TrackingPoints::OrderTable Sticker2DV3TrackingPoints::getIndexByOrder(
    const vqe_2dsticker_v3_transform_params_follow_st& params) {
    const int orient = m_bundle.GetInt("frameOrient");
    OrderTable table(STICKER_V3_RELATION_COUNT);
    const auto iota = [](std::vector<int32_t>& v, int32_t n) {
        for (int32_t i = 0; i < n; ++i) v.push_back(i);
    };
    // Position order on rectangle centres (sums of opposite sides).
    const auto byPosition = [orient](std::vector<int32_t>& v, const auto& sumX, const auto& sumY) {
        std::stable_sort(v.begin(), v.end(), [&](int32_t a, int32_t b) {
            switch (orient) {
                case 0: return sumX(a) < sumX(b);
                case 1: return sumY(a) > sumY(b);
                case 2: return sumX(a) > sumX(b);
                case 3: return sumY(a) < sumY(b);
                default: return false;
            }
        });
    };
    const auto byCross = [orient](std::vector<int32_t>& v, const auto& sumX, const auto& sumY) {
        std::stable_sort(v.begin(), v.end(), [&](int32_t a, int32_t b) {
            return orient == 0 || orient == 2 ? sumY(a) < sumY(b) : sumX(a) > sumX(b);
        });
    };
    m_jointSwap = false;
    for (int32_t k = 0; k < STICKER_V3_RELATION_COUNT; ++k) {
        if (params.countOf(k) == 0) continue;
        std::vector<int32_t>& v = table[k];
        switch (k) {
            case STICKER_V3_FOREGROUND:
            case STICKER_V3_BODY: v.push_back(0); break;
            case STICKER_V3_FACE106: {
                const algorithm_result_face_st* r = faces();
                if (!r) break;
                iota(v, clampCount(r->face_info.face_count, algorithm_result_face_st::kMaxFaces));
                const auto& f = r->face_info.base_infos;
                if (params.relationRefOrder == 1)
                    byPosition(v, [&](int32_t i) { return int64_t(f[i].rect.left) + f[i].rect.right; },
                               [&](int32_t i) { return int64_t(f[i].rect.top) + f[i].rect.bottom; });
                break;
            }
            case STICKER_V3_HAND: {
                const auto* r = record<algorithm_result_hand_st>(m_bundle, "handdetect");
                if (!r) break;
                iota(v, clampCount(r->hand_count, algorithm_result_hand_st::kMaxHands));
                const auto sx = [&](int32_t i) { return int64_t(r->hands[i].info.rect.left) + r->hands[i].info.rect.right; };
                const auto sy = [&](int32_t i) { return int64_t(r->hands[i].info.rect.top) + r->hands[i].info.rect.bottom; };
                if (params.relationRefOrder == 1) byPosition(v, sx, sy);
                if (params.relationRefOrder == 2) byCross(v, sx, sy);
                break;
            }
            case STICKER_V3_CAT: {
                const auto* r = record<algorithm_result_cat_face_st>(m_bundle, "catfacedetect");
                if (!r) break;
                iota(v, clampCount(r->face_count, algorithm_result_cat_face_st::kMaxFaces));
                if (params.relationRefOrder == 1)
                    byPosition(v, [&](int32_t i) { return int64_t(r->faces[i].rect[0]) + r->faces[i].rect[2]; },
                               [&](int32_t i) { return int64_t(r->faces[i].rect[1]) + r->faces[i].rect[3]; });
                break;
            }
            case STICKER_V3_DOG: {
                const auto* r = record<algorithm_result_pet_face_st>(m_bundle, "petfacedetect");
                if (!r) break;
                iota(v, clampCount(r->face_count, algorithm_result_pet_face_st::kMaxFaces));
                if (params.relationRefOrder == 1)
                    byPosition(v, [&](int32_t i) { return int64_t(r->faces[i].rect.left) + r->faces[i].rect.right; },
                               [&](int32_t i) { return int64_t(r->faces[i].rect.top) + r->faces[i].rect.bottom; });
                break;
            }
            case STICKER_V3_LICENSE_PLATE:
                if (const auto* r = record<algorithm_result_license_plate_st>(m_bundle, "license_plate_detect"))
                    iota(v, std::max(r->count, 0));
                break;
            case STICKER_V3_OBJECT:
                if (const auto* r = record<algorithm_result_object_detect_st>(m_bundle, "object_detect"))
                    iota(v, clampCount(r->object_count, algorithm_result_object_detect_st::kMaxObjects));
                break;
            case STICKER_V3_ARSCAN:
                if (const auto* r = record<algorithm_result_arscan_st>(m_bundle, "arscan"))
                    iota(v, clampCount(r->count, algorithm_result_arscan_st::kMaxEntries));
                break;
            case STICKER_V3_MUG:
                if (const auto* r = record<algorithm_result_mug_st>(m_bundle, "mug"))
                    iota(v, clampCount(r->mug_count, algorithm_result_mug_st::kMaxMugs));
                break;
            case STICKER_V3_TEETH:
                if (const auto* r = record<algorithm_result_teeth_st>(m_bundle, "teeth"))
                    iota(v, clampCount(r->face_count, algorithm_result_teeth_st::kMaxFaces));
                break;
            case STICKER_V3_NAIL:
                if (const auto* r = record<algorithm_result_nail_st>(m_bundle, "nail"))
                    iota(v, clampCount(r->keypoint_block.nail_count, algorithm_result_nail_keypoint_st::kMaxNails));
                break;
            case STICKER_V3_JOINT: {
                const auto* r = record<algorithm_result_jointV2_st>(m_bundle, "jointV2");
                if (!r) break;
                iota(v, std::max(r->number, 0));
                if (params.relationRefOrder == 2 && r->key_points_detected[4] && r->key_points_detected[7] &&
                    orient >= 0 && orient <= 3) {
                    const int32_t x4 = r->key_points_x[4], y4 = r->key_points_y[4];
                    const int32_t x7 = r->key_points_x[7], y7 = r->key_points_y[7];
                    m_jointSwap = (orient == 0 && y4 > y7) || (orient == 1 && x4 > x7) ||
                                  (orient == 2 && y4 < y7) || (orient == 3 && x4 < x7);
                }
                break;
            }
            default: break;
        }
    }
    return table;
}

int32_t Sticker2DV3TrackingPoints::faceById(int32_t value, int32_t instance, const vqe_2dsticker_v3_clip_st& clip) {
    const algorithm_result_face_st* r = faces();
    if (!r) return -1;
    const int32_t count = clampCount(r->face_info.face_count, algorithm_result_face_st::kMaxFaces);
    const auto& f = r->face_info.base_infos;
    if (m_maxSeenId == -1 && count > 0) {
        for (int32_t i = 0; i < count; ++i) m_maxSeenId = std::max(m_maxSeenId, f[i].id);
        for (int32_t i = 0; i < count; ++i) m_idSlots.emplace(f[i].id, i);
    }
    const int32_t idCount = clip.transformParams.relationIdCount;
    const int32_t considered = std::min(count, std::max(idCount, 0));
    int32_t skip = instance;
    for (int32_t i = 0; i < considered; ++i) {
        const int64_t t = f[i].id;
        int64_t slot = t;
        if (t > m_maxSeenId) {
            slot = t + static_cast<int64_t>(m_idSlots.size()) - m_maxSeenId - 1;
        } else {
            auto found = m_idSlots.find(f[i].id);
            if (found != m_idSlots.end()) slot = found->second;
        }
        int64_t key = slot;
        if (idCount > 0) key = slot % idCount;
        if (key != value) continue;
        if (skip-- > 0) continue;
        return i;
    }
    return -1;
}

bool Sticker2DV3TrackingPoints::getPoint(const std::string& relationType, int32_t value, int32_t ref,
                                         const std::string& idx, const vqe_2dsticker_v3_clip_st& clip, VRC::Vec2& out,
                                         const OrderTable& order, int32_t instance) {
    const int32_t kind = sticker2DV3RelationKind(relationType);
    if (kind < 0) return true;  // any other word: the point stays as it is
    const Corner corner = cornerOf(idx);
    const auto& params = clip.transformParams;
    const int64_t position = static_cast<int64_t>(ref) + static_cast<int64_t>(value) * params.countOf(kind);
    // The detection index of order position p, or -1.
    const auto detection = [&](int64_t p) -> int32_t {
        if (p < 0 || kind >= static_cast<int32_t>(order.size()) || p >= static_cast<int64_t>(order[kind].size()))
            return -1;
        return order[kind][static_cast<size_t>(p)];
    };
    VRC::Vec2 display;
    switch (kind) {
        case STICKER_V3_FOREGROUND:
            if (value != 0 || ref != 0) return false;
            if (corner != CORNER_NONE) out = kUnitCorners[corner];
            return true;
        case STICKER_V3_FACE106: {
            const algorithm_result_face_st* r = faces();
            if (!r || !displayScale(display)) return false;
            int64_t p = position;
            if (params.relationIndexById) {
                p = faceById(value, instance, clip);
                if (p < 0) return false;
            }
            const int32_t d = detection(p);
            if (d < 0 || d >= clampCount(r->face_info.face_count, algorithm_result_face_st::kMaxFaces)) return false;
            if (clip.gender.type == 1 || clip.gender.type == 2) {
                const auto* expression = record<vqe_face_expression_st>(m_bundle, "expression_detect");
                // The face's own entry must be there.
                if (!expression || d >= clampCount(expression->face_count, vqe_face_expression_st::kMaxFaces))
                    return false;
                const float male = expression->faces[d].boy_prob;
                if (clip.gender.type == 2 && !(male >= clip.gender.threshlod)) return false;
                if (clip.gender.type == 1 && !(male < clip.gender.threshlod)) return false;
            }
            const AIFaceInfoBase& face = r->face_info.base_infos[d];
            if (corner != CORNER_NONE) {
                out = rectCorner(corner, float(face.rect.left), float(face.rect.top), float(face.rect.right),
                                 float(face.rect.bottom)) / display;
                return true;
            }
            const int32_t n = numberOf(idx.c_str());
            if (n >= VORPA_AI_FACE_POINT_NUM) return false;
            out = VRC::Vec2(face.points_array[n].x, face.points_array[n].y) / display;
            return true;
        }
        case STICKER_V3_HAND: {
            const auto* r = record<algorithm_result_hand_st>(m_bundle, "handdetect");
            if (!r || !displayScale(display)) return false;
            const int32_t d = detection(position);
            if (d < 0 || d >= clampCount(r->hand_count, algorithm_result_hand_st::kMaxHands)) return false;
            const HandInfo& hand = r->hands[d].info;
            if (corner != CORNER_NONE) {
                out = rectCorner(corner, float(hand.rect.left), float(hand.rect.top), float(hand.rect.right),
                                 float(hand.rect.bottom)) / display;
                return true;
            }
            if (!idx.empty() && idx[0] == 'e') {
                // Extended points carry no left/right meaning: no pair swap this frame.
                m_pairSwapAllowed = false;
                const int32_t n = numberOf(idx.c_str() + 1);
                if (n >= 2) return false;
                const ZVKeyPoint& k = hand.key_points_extension[n];
                if (std::fabs(k.x) < 1e-6f && std::fabs(k.y) < 1e-6f) return false;
                out = VRC::Vec2(k.x, k.y) / display;
                return true;
            }
            const int32_t n = numberOf(idx.c_str());
            if (n >= 22) return false;
            out = VRC::Vec2(hand.key_points[n].x, hand.key_points[n].y) / display;
            return true;
        }
        case STICKER_V3_CAT: {
            const auto* r = record<algorithm_result_cat_face_st>(m_bundle, "catfacedetect");
            if (!r || !displayScale(display)) return false;
            const int32_t d = detection(position);
            if (d < 0 || d >= clampCount(r->face_count, algorithm_result_cat_face_st::kMaxFaces)) return false;
            const vqe_cat_face_st& cat = r->faces[d];
            if (corner != CORNER_NONE) {
                out = rectCorner(corner, float(cat.rect[0]), float(cat.rect[1]), float(cat.rect[2]),
                                 float(cat.rect[3])) / display;
                return true;
            }
            const int32_t n = numberOf(idx.c_str());
            if (n >= 82) return false;
            out = cat.points_array[n] / display;
            return true;
        }
        case STICKER_V3_BODY: {
            const auto* r = record<algorithm_result_skeleton_st>(m_bundle, "skeletondetect");
            if (!r || !displayScale(display)) return false;
            int32_t d = detection(position);
            if (d < 0 || d >= clampCount(r->body_count, algorithm_result_skeleton_st::kMaxBodies)) return false;
            d = std::min(std::max(d, 0), 4);
            const SkeletonBody& body = r->bodies[d];
            if (corner != CORNER_NONE) {
                out = rectCorner(corner, body.rect.left, body.rect.top, body.rect.right, body.rect.bottom) / display;
                return true;
            }
            const int32_t n = numberOf(idx.c_str());
            if (n >= SkeletonBody::kKeyPoints || !body.key_points[n].is_detect) return false;
            out = VRC::Vec2(body.key_points[n].x, body.key_points[n].y) / display;
            return true;
        }
        case STICKER_V3_LICENSE_PLATE: return false;
        case STICKER_V3_DOG: {
            const auto* r = record<algorithm_result_pet_face_st>(m_bundle, "petfacedetect");
            if (!r || !displayScale(display)) return false;
            const int32_t d = detection(position);
            if (d < 0 || d >= clampCount(r->face_count, algorithm_result_pet_face_st::kMaxFaces)) return false;
            const AIFacePetInfo& pet = r->faces[d];
            if (pet.face_pet_type != 2) return false;
            if (corner != CORNER_NONE) {
                out = rectCorner(corner, float(pet.rect.left), float(pet.rect.top), float(pet.rect.right),
                                 float(pet.rect.bottom)) / display;
                return true;
            }
            const int32_t n = numberOf(idx.c_str());
            if (n >= 90) return false;
            out = VRC::Vec2(pet.points_array[n].x, pet.points_array[n].y) / display;
            return true;
        }
        case STICKER_V3_OBJECT: {
            const auto* r = record<algorithm_result_object_detect_st>(m_bundle, "object_detect");
            if (!r || !displayScale(display)) return false;
            const int32_t d = detection(position);
            if (d < 0 || d >= clampCount(r->object_count, algorithm_result_object_detect_st::kMaxObjects)) return false;
            const ObjectDetectEntry& o = r->objects[d];
            if (corner != CORNER_NONE) {
                // The corners turn with the frame so that "topleft" stays top left on screen.
                static const Corner kByOrient[4][4] = {
                    {TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT},
                    {BOTTOM_LEFT, TOP_LEFT, BOTTOM_RIGHT, TOP_RIGHT},
                    {BOTTOM_RIGHT, BOTTOM_LEFT, TOP_RIGHT, TOP_LEFT},
                    {TOP_RIGHT, BOTTOM_RIGHT, TOP_LEFT, BOTTOM_LEFT}};
                const int orient = m_bundle.GetInt("frameOrient");
                const Corner c = orient >= 0 && orient <= 3 ? kByOrient[orient][corner] : corner;
                out = rectCorner(c, float(o.left), float(o.top), float(o.right), float(o.bottom)) / display;
                return true;
            }
            out = out / display;
            return true;
        }
        case STICKER_V3_JOINT: {
            const auto* r = record<algorithm_result_jointV2_st>(m_bundle, "jointV2");
            if (!r || !displayScale(display)) return false;
            if (position < 0 || position >= r->number) return false;
            int32_t n = corner != CORNER_NONE ? 0 : numberOf(idx.c_str());
            if (n > 7) return false;
            if (!r->key_points_detected[n]) return false;
            if (m_jointSwap && (n == 4 || n == 7)) n = n == 4 ? 7 : 4;
            out = VRC::Vec2(float(r->key_points_x[n]), float(r->key_points_y[n])) / display;
            return true;
        }
        case STICKER_V3_ARSCAN: {
            const auto* r = record<algorithm_result_arscan_st>(m_bundle, "arscan");
            if (!r) return false;
            const int32_t d = detection(position);
            if (d < 0 || d >= clampCount(r->count, algorithm_result_arscan_st::kMaxEntries)) return false;
            char name[algorithm_result_arscan_st::kNameSize + 1] = {};
            std::memcpy(name, r->names[d], algorithm_result_arscan_st::kNameSize);
            if (params.arscanType != name) return false;
            if (corner != CORNER_NONE) {
                out = kUnitCorners[corner];
                return true;
            }
            const int32_t n = numberOf(idx.c_str());
            if (n > 3) return false;
            // Point n is corner n of the target (top-left, top-right,
            // bottom-left, bottom-right), normalised.
            out = VRC::Vec2(r->corners[d][n].x, r->corners[d][n].y);
            return true;
        }
        case STICKER_V3_MUG: {
            const auto* r = record<algorithm_result_mug_st>(m_bundle, "mug");
            if (!r) return false;
            const int32_t d = detection(position);
            if (d < 0 || d >= clampCount(r->mug_count, algorithm_result_mug_st::kMaxMugs)) return false;
            if (corner != CORNER_NONE) {
                const MugRect& m = r->mug_rects[d];
                out = rectCorner(corner, m.left, m.top, m.right, m.bottom);
                return true;
            }
            const int32_t n = numberOf(idx.c_str());
            if (n >= 4) return false;
            out = VRC::Vec2(r->mug_points[d][n].x, r->mug_points[d][n].y);
            return true;
        }
        case STICKER_V3_TEETH: {
            const auto* r = record<algorithm_result_teeth_st>(m_bundle, "teeth");
            if (!r) return false;
            const int32_t d = detection(position);
            if (d < 0 || d >= clampCount(r->face_count, algorithm_result_teeth_st::kMaxFaces)) return false;
            const int32_t n = corner != CORNER_NONE ? 0 : numberOf(idx.c_str());
            if (n >= TeethEntry::kPoints) return false;
            out = VRC::Vec2(r->teeth[d].teeth_pts[n].x, r->teeth[d].teeth_pts[n].y);
            return true;
        }
        case STICKER_V3_NAIL: {
            const auto* r = record<algorithm_result_nail_st>(m_bundle, "nail");
            if (!r) return false;
            const auto& block = r->keypoint_block;
            const int32_t d = detection(position);
            if (d < 0 || d >= clampCount(block.nail_count, algorithm_result_nail_keypoint_st::kMaxNails)) return false;
            const int32_t n = corner != CORNER_NONE ? 0 : numberOf(idx.c_str());
            if (n >= algorithm_result_nail_keypoint_st::kPoints) return false;
            out = VRC::Vec2(block.nail_points[d][n].x, block.nail_points[d][n].y);
            return true;
        }
        default: return true;
    }
}

bool Sticker2DV3TrackingPoints::calculateRelationInfo(const std::string& entity, const std::string& clipName,
                                                      int32_t value, vqe_relation_info_st& info, int32_t instance) {
    info.clear();
    const vqe_2dsticker_v3_clip_st& clip = clipOf(entity, clipName);
    if (clip.transformType != "FOLLOW") return false;
    const auto& params = clip.transformParams;
    const OrderTable order = getIndexByOrder(params);
    m_pairSwapAllowed = true;

    for (int k = 0; k < 4 && k < static_cast<int>(params.position.size()); ++k) {
        const vqe_2dsticker_v3_position_st& position = params.position[k];
        if (!position.hasAnchor) continue;
        for (const vqe_2dsticker_v3_position_point_st& p : position.points) {
            VRC::Vec2 point;
            if (!getPoint(p.relationType, value, p.relationRef, p.idx, clip, point, order, instance)) {
                info.point[k].valid = false;
                return false;
            }
            info.point[k].screenPoint += point * p.weight;
        }
        info.point[k].anchor = position.anchor;
        info.point[k].valid = true;
    }

    if (params.relationRefOrder == 1 && m_pairSwapAllowed && info.point[0].valid && info.point[1].valid) {
        const VRC::Vec2 a = info.point[0].screenPoint, b = info.point[1].screenPoint;
        const int orient = m_bundle.GetInt("frameOrient");
        const bool swap = (orient == 0 && a.x > b.x) || (orient == 1 && a.y < b.y) || (orient == 2 && a.x < b.x) ||
                          (orient == 3 && a.y > b.y);
        if (swap) std::swap(info.point[0], info.point[1]);
    }

    const auto scale = [&](const vqe_2dsticker_v3_scale_st& in, vqe_scale_distance_st& out) {
        if (!in.valid) return true;
        VRC::Vec2 a, b;
        if (!getPoint(in.start.relationType, value, in.start.relationRef, in.start.idx, clip, a, order, instance) ||
            !getPoint(in.end.relationType, value, in.end.relationRef, in.end.idx, clip, b, order, instance)) {
            out.valid = false;
            return false;
        }
        out.distance = VRC::Vec2(std::fabs(a.x - b.x), std::fabs(a.y - b.y));
        out.factor = in.factor;
        out.valid = true;
        return true;
    };
    if (!scale(params.scaleX, info.scaleX) || !scale(params.scaleY, info.scaleY)) return false;

    // Roll only for a clip that follows exactly one face, cat face or dog face.
    int used = 0, usedKind = -1;
    for (int32_t k = 0; k < STICKER_V3_RELATION_COUNT; ++k)
        if (params.countOf(k) != 0) {
            ++used;
            usedKind = k;
        }
    if (params.countOf(STICKER_V3_FOREGROUND) == 0 && used == 1 && params.countOf(usedKind) == 1) {
        if (usedKind == STICKER_V3_FACE106) {
            if (const algorithm_result_face_st* r = faces()) {
                const int32_t count = clampCount(r->face_info.face_count, algorithm_result_face_st::kMaxFaces);
                if (value >= 0 && value < count) info.roll = r->face_info.base_infos[value].roll;
                if (params.relationIndexById) {
                    const int32_t i = faceById(value, instance, clip);
                    const int32_t d = i >= 0 && i < static_cast<int32_t>(order[usedKind].size()) ? order[usedKind][i] : -1;
                    if (d >= 0 && d < count) info.roll = r->face_info.base_infos[d].roll;
                }
            }
        } else if (usedKind == STICKER_V3_CAT) {
            const auto* r = record<algorithm_result_cat_face_st>(m_bundle, "catfacedetect");
            // The cat module passes yaw and roll as its two extra values.
            if (r && value >= 0 && value < clampCount(r->face_count, algorithm_result_cat_face_st::kMaxFaces))
                info.roll = r->faces[value].extra[1];
        } else if (usedKind == STICKER_V3_DOG) {
            const auto* r = record<algorithm_result_pet_face_st>(m_bundle, "petfacedetect");
            if (r && value >= 0 && value < clampCount(r->face_count, algorithm_result_pet_face_st::kMaxFaces))
                info.roll = -r->faces[value].roll;
        }
    }
    return true;
}

bool Sticker2DV3TrackingPoints::shouldSendEvent(const std::string& entity, const std::string& clipName) {
    const vqe_2dsticker_v3_clip_st& clip = clipOf(entity, clipName);
    const auto& params = clip.transformParams;
    const algorithm_result_face_st* face = faces();
    const auto* hand = record<algorithm_result_hand_st>(m_bundle, "handdetect");
    const auto* cat = record<algorithm_result_cat_face_st>(m_bundle, "catfacedetect");
    const auto* pet = record<algorithm_result_pet_face_st>(m_bundle, "petfacedetect");
    const auto lost = [](int32_t need, bool present, int32_t have) { return need != 0 && (!present || have < need); };
    return lost(params.countOf(STICKER_V3_FACE106), face != nullptr, face ? face->face_info.face_count : 0) ||
           lost(params.countOf(STICKER_V3_HAND), hand != nullptr, hand ? hand->hand_count : 0) ||
           lost(params.countOf(STICKER_V3_CAT), cat != nullptr, cat ? cat->face_count : 0) ||
           lost(params.countOf(STICKER_V3_DOG), pet != nullptr, pet ? pet->face_count : 0);
}

}  // namespace VQE
