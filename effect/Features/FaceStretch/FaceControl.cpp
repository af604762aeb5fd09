#include "effect/Features/FaceStretch/FaceControl.h"

#include "effect/Features/FaceMakeupV2/algorithm/MakeupGeometry.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultPetFace.h"

namespace {

void appendRange(std::vector<int>& out, int first, int last) {
    for (int i = first; i <= last; ++i) out.push_back(i);
}

std::vector<VRC::Vec2> pick(const std::vector<VRC::Vec2>& points, const std::vector<int>& table) {
    std::vector<VRC::Vec2> out;
    out.reserve(table.size());
    for (int i : table)
        if (i >= 0 && static_cast<size_t>(i) < points.size()) out.push_back(points[static_cast<size_t>(i)]);
    return out;
}

void appendScaled(std::vector<VRC::Vec2>& out, const AIPoint* points, int count, float width, float height) {
    for (int i = 0; i < count; ++i) out.emplace_back(points[i].x / width, points[i].y / height);
}

}  // namespace

const std::vector<int>& FaceControl::kFaceIndex_106_no_eye_border() {
    static const std::vector<int> table = [] {
        std::vector<int> t = {104, 105, 52, 55, 58, 61, 16};
        appendRange(t, 33, 51);
        appendRange(t, 64, 71);
        appendRange(t, 78, 103);
        return t;
    }();
    return table;
}

const std::vector<int>& FaceControl::kFaceIndex_106_no_eye() {
    static const std::vector<int> table = [] {
        std::vector<int> t = {104, 105, 52, 55, 58, 61};
        appendRange(t, 0, 51);
        appendRange(t, 64, 71);
        appendRange(t, 78, 103);
        return t;
    }();
    return table;
}

const std::vector<int>& FaceControl::kFaceIndex_295_no_eye() {
    static const std::vector<int> table = [] {
        std::vector<int> t = {293, 294, 46, 57, 68, 79};
        appendRange(t, 0, 45);
        appendRange(t, 90, 292);
        return t;
    }();
    return table;
}

const std::vector<int>& FaceControl::kFaceIndex_76_no_eye_border() {
    static const std::vector<int> table = [] {
        std::vector<int> t;
        appendRange(t, 0, 31);
        for (int i : {33, 35, 37, 40, 46, 54, 42, 50, 74, 58, 62, 75, 70, 66}) t.push_back(i);
        return t;
    }();
    return table;
}

std::shared_ptr<FaceControl> FaceControl::getInstance() {
    static const std::shared_ptr<FaceControl> instance = std::make_shared<FaceControl>();
    return instance;
}

std::vector<VRC::Vec2> FaceControl::selectControls(const std::vector<VRC::Vec2>& points) {
    switch (points.size()) {
        case 76: return gen_76_no_eye_border(points);
        case 106: return gen_106_no_eye_border(points);
        case 295: return gen_295_no_eye(points);
        default: return points;
    }
}

void FaceControl::init_template(const std::vector<VRC::Vec2>& face, const std::vector<VRC::Vec2>& a,
                                const std::vector<VRC::Vec2>& b) {
    m_mls.set_ref_points(selectControls(face));
    update_template(a, b);
}

void FaceControl::update_template(const std::vector<VRC::Vec2>& a, const std::vector<VRC::Vec2>& b) {
    m_src = a;
    m_src.insert(m_src.end(), b.begin(), b.end());
    m_mls.set_src_points(m_src);
    m_mls.calc_cache(1.0f, MLS_AFFINE);
}

void FaceControl::update_face(const std::vector<VRC::Vec2>& face) {
    if (face.size() == 106) m_last106 = face;
    if (face.size() == 295) m_last295 = face;
    m_deformed = m_mls.calc_with_ctrl_points(selectControls(face));
}

std::vector<VRC::Vec2> FaceControl::gen_106_points(const AIFaceInfo& info, int index, float width, float height) {
    std::vector<VRC::Vec2> out;
    if (index < 0 || index >= info.face_count || index >= VORPA_AI_MAX_FACE_NUM || !(width > 0) || !(height > 0))
        return out;
    out.reserve(106);
    appendScaled(out, info.base_infos[index].points_array, 106, width, height);
    return out;
}

std::vector<VRC::Vec2> FaceControl::gen_295_points(const AIFaceInfo& info, int index, float width, float height) {
    std::vector<VRC::Vec2> points = gen_106_points(info, index, width, height);
    if (points.empty()) return points;
    const AIFaceInfoExtra& extra = info.extra_infos[index];
    const bool eyes = extra.eye_count > 0, brows = extra.eyebrow_count > 0, lips = extra.lips_count > 0;
    if (!eyes && !brows && !lips) return gen_106_to_295_points(points);
    // The 240-point layout: 106 landmarks, 44 eye, 26 brow and 64 lip points;
    // a group the face lacks is made from the 106 landmarks by the converter.
    points.resize(240, VRC::Vec2(0.f, 0.f));
    const auto put = [&](size_t at, const AIPoint* src, int count) {
        for (int i = 0; i < count; ++i) points[at + static_cast<size_t>(i)] = VRC::Vec2(src[i].x / width, src[i].y / height);
    };
    if (eyes) {
        put(106, extra.eye_left, 22);
        put(128, extra.eye_right, 22);
    }
    if (brows) {
        put(150, extra.eyebrow_left, 13);
        put(163, extra.eyebrow_right, 13);
    }
    if (lips) put(176, extra.lips, 64);
    std::vector<VRC::Vec2> out;
    VQE::MakeupV2::convertToBE180Interpolation(points, eyes, brows, lips, out);
    return out;
}

std::vector<VRC::Vec2> FaceControl::gen_pet_dog_points(const algorithm_result_pet_face_st& pets, int index,
                                                       float width, float height) {
    std::vector<VRC::Vec2> out;
    if (index < 0 || index >= pets.face_count || index >= algorithm_result_pet_face_st::kMaxFaces || !(width > 0) ||
        !(height > 0))
        return out;
    out.reserve(76);
    appendScaled(out, pets.faces[index].points_array, 76, width, height);
    return out;
}

std::vector<VRC::Vec2> FaceControl::gen_106_to_295_points(const std::vector<VRC::Vec2>& points) {
    std::vector<VRC::Vec2> out;
    if (points.size() != 106) return out;
    VQE::MakeupV2::convertToBE180Interpolation(points, false, false, false, out);
    return out;
}

std::vector<VRC::Vec2> FaceControl::gen_180_to_295_points(const std::vector<VRC::Vec2>& points) {
    std::vector<VRC::Vec2> out;
    if (points.size() != 180) return out;
    VQE::MakeupV2::interpolateBE180(points, out);
    return out;
}

std::vector<VRC::Vec2> FaceControl::gen_106_no_eye(const std::vector<VRC::Vec2>& points) {
    return pick(points, kFaceIndex_106_no_eye());
}
std::vector<VRC::Vec2> FaceControl::gen_106_no_eye_border(const std::vector<VRC::Vec2>& points) {
    return pick(points, kFaceIndex_106_no_eye_border());
}
std::vector<VRC::Vec2> FaceControl::gen_295_no_eye(const std::vector<VRC::Vec2>& points) {
    return pick(points, kFaceIndex_295_no_eye());
}
std::vector<VRC::Vec2> FaceControl::gen_76_no_eye_border(const std::vector<VRC::Vec2>& points) {
    return pick(points, kFaceIndex_76_no_eye_border());
}
