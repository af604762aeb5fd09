#include "effect/effect_framework/luasystem/views/LuaFaceViews.h"

#include <algorithm>

#include "effect/effect_framework/algorithm/AlgorithmResultExpression.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFaceAttrs.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFaceFivePart.h"
#include "effect/effect_framework/algorithm/AlgorithmResultPetFace.h"
#include "effect/effect_framework/event/VqeEvents.h"

namespace {
// Items 0 .. count-1 of an array of `slots` entries; a negative count gives none.
int copiedItems(int32_t count, int slots) { return std::clamp<int32_t>(count, 0, slots); }

vqe_rect rectOf(const AIRect& r) {
    return vqe_rect{static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right),
                    static_cast<float>(r.bottom)};
}
}  // namespace

// ------------------------------------------------------------ LuaFaceInfo

LuaFaceInfo::LuaFaceInfo() : m_data(std::make_shared<Data>()) {}

LuaFaceInfo::LuaFaceInfo(const algorithm_result_face_st& record) : LuaFaceInfo() {
    Data& d = *m_data;
    const AIFaceInfo& src = record.face_info;
    d.face.face_count = src.face_count;
    const int faces = copiedItems(src.face_count, kSlots);
    for (int i = 0; i < faces; ++i) {
        d.face.base_infos[i] = src.base_infos[i];
        d.face.extra_infos[i] = src.extra_infos[i];
    }
    d.occlusion_count = record.occlusion_count;
    const int occlusions = copiedItems(record.occlusion_count, kSlots);
    for (int i = 0; i < occlusions; ++i) d.occlusion[i] = record.occlusion[i];
}

int LuaFaceInfo::getFaceCount() const {
    const int32_t count = m_data->face.face_count;
    return count >= 0 && count <= kSlots ? count : 0;
}

const AIFaceInfoBase* LuaFaceInfo::slot(int face) const {
    return face >= 0 && face < kSlots ? &m_data->face.base_infos[face] : nullptr;
}

const AIFaceInfoBase* LuaFaceInfo::face(int face) const {
    return face < copiedItems(m_data->face.face_count, kSlots) ? slot(face) : nullptr;
}

std::optional<ScriptFloatArray> LuaFaceInfo::getFace106Points(int i) const {
    const AIFaceInfoBase* f = face(i);
    if (!f) return std::nullopt;
    static_assert(sizeof(AIPoint) == 2 * sizeof(float), "points are packed float pairs");
    float* first = const_cast<float*>(&f->points_array[0].x);
    return ScriptFloatArray(m_data, first, 2 * kPoints);
}

std::optional<vqe_fpoint> LuaFaceInfo::getFace106Point(int i, int point) const {
    const AIFaceInfoBase* f = slot(i);
    if (!f || point < 0 || point >= kPoints) return std::nullopt;
    return vqe_fpoint{f->points_array[point].x, f->points_array[point].y};
}

std::optional<vqe_rect> LuaFaceInfo::getFaceRect(int i) const {
    const AIFaceInfoBase* f = slot(i);
    if (!f) return std::nullopt;
    return rectOf(f->rect);
}

float LuaFaceInfo::getFaceRoll(int i) const { return slot(i) ? slot(i)->roll : 0.0f; }
float LuaFaceInfo::getFacePitch(int i) const { return slot(i) ? slot(i)->pitch : 0.0f; }
float LuaFaceInfo::getFaceYaw(int i) const { return slot(i) ? slot(i)->yaw : 0.0f; }
int LuaFaceInfo::getFaceID(int i) const { return slot(i) ? slot(i)->id : 0; }

float LuaFaceInfo::getFaceOcclusion(int i) const {
    if (i < 0 || i >= copiedItems(m_data->occlusion_count, kSlots)) return 1.0f;
    return m_data->occlusion[i].prob;
}

uint32_t LuaFaceInfo::getFaceAction(int i) const {
    const AIFaceInfoBase* f = face(i);
    return f ? scriptFaceAction(f->action) : 0u;
}

uint32_t LuaFaceInfo::scriptFaceAction(uint32_t a) {
    // The detector reports each eye on its own bit; scripts know a blink of
    // both eyes, of the left or of the right eye.
    constexpr uint32_t kLeft = 0x80, kRight = 0x100, kRoll = 0x200;
    if ((a & kLeft) && (a & kRight)) {
        a &= ~(kLeft | kRight);
        a |= kScriptFaceActionEyeBlink;
    } else if (a & kRight) {
        a &= ~(kRight | kScriptFaceActionBlinkRight | kScriptFaceActionEyeBlink);
        a |= kScriptFaceActionBlinkRight;
    } else if (a & kLeft) {
        a &= ~(kLeft | kScriptFaceActionBlinkLeft | kScriptFaceActionEyeBlink);
        a |= kScriptFaceActionBlinkLeft;
    }
    if (a & kRoll) {
        a &= ~kRoll;
        a |= kScriptFaceActionHeadRoll;
    }
    return a;
}

// ------------------------------------------------------------ LuaFaceBeautyScoreInfo

LuaFaceBeautyScoreInfo::LuaFaceBeautyScoreInfo(const algorithm_result_face_attrs_st& record)
    : m_faceCount(record.face_count) {
    static_assert(algorithm_face_attrs_entry_st::kAttributeCount + 5 == kValues, "id, 4 eye rates, 18 attributes");
    const int faces = copiedItems(record.face_count, kSlots);
    for (int i = 0; i < faces; ++i) {
        const algorithm_face_attrs_entry_st& e = record.faces[i];
        float* v = m_values[i];
        v[0] = static_cast<float>(e.id);
        v[1] = e.plump_rate[0];
        v[2] = e.plump_rate[1];
        v[3] = e.double_rate[0];
        v[4] = e.double_rate[1];
        for (int k = 0; k < algorithm_face_attrs_entry_st::kAttributeCount; ++k) v[5 + k] = e.attrs[k].value;
    }
}

float LuaFaceBeautyScoreInfo::value(int face, int k) const {
    if (face < 0 || face >= kSlots || k < 0 || k >= kValues) return 0.0f;
    return m_values[face][k];
}

std::optional<FaceBeautyScore> LuaFaceBeautyScoreInfo::getFaceBeautyScore(int face) const {
    if (face < 0 || face >= kSlots) return std::nullopt;
    static_assert(sizeof(FaceBeautyScore) == kValues * sizeof(float), "23 packed floats");
    FaceBeautyScore s;
    float* out = &s.id;
    for (int k = 0; k < kValues; ++k) out[k] = m_values[face][k];
    return s;
}

// ------------------------------------------------------------ LuaFaceFiveInfo

LuaFaceFiveInfo::LuaFaceFiveInfo(const algorithm_result_face_beauty_five_part_score_st& record)
    : m_beautyId(record.beauty_id) {
    for (int k = 0; k < kParts; ++k) m_scores[k] = record.part_scores[k];
}

// ------------------------------------------------------------ LuaFaceExpressionInfo

LuaFaceExpressionInfo::LuaFaceExpressionInfo() : m_record(std::make_unique<vqe_face_expression_st>()) {}
LuaFaceExpressionInfo::LuaFaceExpressionInfo(const vqe_face_expression_st& record)
    : m_record(std::make_unique<vqe_face_expression_st>(record)) {}
LuaFaceExpressionInfo::~LuaFaceExpressionInfo() = default;

int LuaFaceExpressionInfo::getFaceCount() const { return m_record->face_count; }

namespace {
const vqe_face_expression_entry_st* expressionEntry(const vqe_face_expression_st& r, int i) {
    return i >= 0 && i < copiedItems(r.face_count, vqe_face_expression_st::kMaxFaces) ? &r.faces[i] : nullptr;
}
}  // namespace

float LuaFaceExpressionInfo::getAge(int i) const {
    const auto* e = expressionEntry(*m_record, i);
    return e ? e->age : 0.0f;
}
float LuaFaceExpressionInfo::getBoyProb(int i) const {
    const auto* e = expressionEntry(*m_record, i);
    return e ? e->boy_prob : 0.0f;
}
float LuaFaceExpressionInfo::getAttractive(int i) const {
    const auto* e = expressionEntry(*m_record, i);
    return e ? e->attractive : 0.0f;
}
uint32_t LuaFaceExpressionInfo::getExpressionType(int i) const {
    const auto* e = expressionEntry(*m_record, i);
    if (!e || e->exp_type < 0 || e->exp_type >= VQS::VQE_FACE_EXPRESS_TYPE_COUNT) return 0u;
    return static_cast<uint32_t>(VQS::VQE_FACE_EXPRESS_BASE) << e->exp_type;
}

// ------------------------------------------------------------ LuaFacePetInfo

LuaFacePetInfo::LuaFacePetInfo() : m_record(std::make_unique<algorithm_result_pet_face_st>()) {}
LuaFacePetInfo::LuaFacePetInfo(const algorithm_result_pet_face_st& record)
    : m_record(std::make_unique<algorithm_result_pet_face_st>(record)) {}
LuaFacePetInfo::~LuaFacePetInfo() = default;

namespace {
const AIFacePetInfo* petSlot(const algorithm_result_pet_face_st& r, int i) {
    return i >= 0 && i < algorithm_result_pet_face_st::kMaxFaces ? &r.faces[i] : nullptr;
}
}  // namespace

int LuaFacePetInfo::getFaceCount() const { return m_record->face_count; }
int LuaFacePetInfo::getFaceType(int i) const {
    const AIFacePetInfo* f = petSlot(*m_record, i);
    return f ? f->face_pet_type : 0;
}
std::optional<vqe_rect> LuaFacePetInfo::getFaceRect(int i) const {
    const AIFacePetInfo* f = petSlot(*m_record, i);
    if (!f) return std::nullopt;
    return rectOf(f->rect);
}
float LuaFacePetInfo::getFaceRoll(int i) const {
    const AIFacePetInfo* f = petSlot(*m_record, i);
    return f ? f->roll : 0.0f;
}
float LuaFacePetInfo::getFacePitch(int i) const {
    const AIFacePetInfo* f = petSlot(*m_record, i);
    return f ? f->pitch : 0.0f;
}
float LuaFacePetInfo::getFaceYaw(int i) const {
    const AIFacePetInfo* f = petSlot(*m_record, i);
    return f ? f->yaw : 0.0f;
}
int LuaFacePetInfo::getFaceID(int i) const {
    const AIFacePetInfo* f = petSlot(*m_record, i);
    return f ? f->id : 0;
}

// ------------------------------------------------------------ LuaGazeInfo

LuaGazeInfo::LuaGazeInfo() = default;

LuaGazeInfo::LuaGazeInfo(const algorithm_result_gaze_estimation_st& record)
    : face_count(record.face_count), width(record.width), height(record.height) {
    const int faces = copiedItems(record.face_count, kSlots);
    auto v2 = [](const float (&p)[2]) { return VRC::Vec2(p[0], p[1]); };
    auto v3 = [](const float (&p)[3]) { return VRC::Vec3(p[0], p[1], p[2]); };
    for (int i = 0; i < faces; ++i) {
        const algorithm_gaze_estimation_entry_st& e = record.faces[i];
        Face& f = m_faces[i];
        f.face_id = static_cast<int32_t>(e.face_id);
        f.detected = e.valid;
        f.leye_pos2d = v2(e.leye_pos2d);
        f.reye_pos2d = v2(e.reye_pos2d);
        f.leye_gaze2d = v2(e.leye_gaze2d);
        f.reye_gaze2d = v2(e.reye_gaze2d);
        f.leye_pos = v3(e.leye_pos);
        f.reye_pos = v3(e.reye_pos);
        f.leye_gaze = v3(e.leye_gaze);
        f.reye_gaze = v3(e.reye_gaze);
        f.mid_gaze = v3(e.mid_gaze);
        f.head_r = v3(e.head_r);
        f.head_t = v3(e.head_t);
    }
    // Slots without a face say so with the id -1.
    for (int i = faces; i < kSlots; ++i) m_faces[i].face_id = -1;
}

// ------------------------------------------------------------ LuaGenderInfo

LuaGenderInfo::LuaGenderInfo(const VQS::ExpressionEvent& event) {
    // The event carries each face's probability of being a boy (-1 for absent
    // faces); the script asks a yes or no.
    const int faces = copiedItems(event.faceCount, kSlots);
    for (int i = 0; i < faces; ++i) m_gender[i] = event.boyProb[i] > 0.5f ? 1 : 0;
}

// ------------------------------------------------------------ records' views

void* algorithm_result_face_st::generateLuaObject() { return static_cast<BaseLuaObject*>(new LuaFaceInfo(*this)); }
void* algorithm_result_face_attrs_st::generateLuaObject() {
    return static_cast<BaseLuaObject*>(new LuaFaceBeautyScoreInfo(*this));
}
void* algorithm_result_face_beauty_five_part_score_st::generateLuaObject() {
    return static_cast<BaseLuaObject*>(new LuaFaceFiveInfo(*this));
}
void* vqe_face_expression_st::generateLuaObject() {
    return static_cast<BaseLuaObject*>(new LuaFaceExpressionInfo(*this));
}
void* algorithm_result_pet_face_st::generateLuaObject() {
    return static_cast<BaseLuaObject*>(new LuaFacePetInfo(*this));
}
void* algorithm_result_gaze_estimation_st::generateLuaObject() {
    return static_cast<BaseLuaObject*>(new LuaGazeInfo(*this));
}
