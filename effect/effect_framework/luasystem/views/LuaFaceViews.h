#pragma once
// Script views of the face results: small copies of a record that a script
// owns (Lua frees them when it collects them), with the methods the script
// classes bind.  Indices are 0-based; an index outside a view's slots gives 0,
// false or nothing, never a read past the copy.

#include <cstdint>
#include <memory>
#include <optional>

#include "effect/api/vqe_script_geometry.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/luasystem/BaseLuaObject.h"
#include "effect/effect_framework/luasystem/views/ScriptArray.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"

struct algorithm_result_face_st;
struct algorithm_result_face_attrs_st;
struct algorithm_result_face_beauty_five_part_score_st;
struct vqe_face_expression_st;
struct algorithm_result_pet_face_st;
struct algorithm_result_gaze_estimation_st;
struct algorithm_result_pet_face_st;
namespace VQS {
struct ExpressionEvent;
}

// Face action bits in the numbering scripts use (see LuaFaceInfo::getFaceAction).
constexpr uint32_t kScriptFaceActionEyeBlink = 2;
constexpr uint32_t kScriptFaceActionBlinkLeft = 16384;
constexpr uint32_t kScriptFaceActionBlinkRight = 32768;
constexpr uint32_t kScriptFaceActionHeadRoll = 268435456;

// The opaque face-info object: no script methods; keeps its view's data alive.
struct vqe_face_info_st {
    std::shared_ptr<const void> keeper;
};

class LuaFaceInfo : public BaseLuaObject {
public:
    static constexpr int kSlots = VQE_AI_MAX_FACE_NUM;
    static constexpr int kPoints = 106;
    struct Data {
        AIFaceInfo face;
        AIFaceOcclusionEntry occlusion[kSlots];
        int32_t occlusion_count = 0;
    };

    LuaFaceInfo();
    explicit LuaFaceInfo(const algorithm_result_face_st& record);
    const char* getClassName() const override { return "LuaFaceInfo"; }

    // The count when at most 10, else 0.
    int getFaceCount() const;
    vqe_face_info_st getFaceInfo() const { return vqe_face_info_st{m_data}; }
    // The face's 106 points as 212 floats shared with this view; nothing when
    // the face is not in the view.
    std::optional<ScriptFloatArray> getFace106Points(int face) const;
    std::optional<vqe_fpoint> getFace106Point(int face, int point) const;
    std::optional<vqe_rect> getFaceRect(int face) const;
    float getFaceRoll(int face) const;
    float getFacePitch(int face) const;
    float getFaceYaw(int face) const;
    int getFaceID(int face) const;
    // Occlusion probability of entry i; 1 when i is not an entry.
    float getFaceOcclusion(int i) const;
    // The face's action bits in the script numbering; 0 when it is not in the view.
    uint32_t getFaceAction(int face) const;
    // Eye blinks and the head roll in the script numbering.
    static uint32_t scriptFaceAction(uint32_t action);

    const Data& data() const { return *m_data; }

private:
    const AIFaceInfoBase* slot(int face) const;  // null outside the slots
    const AIFaceInfoBase* face(int face) const;  // null when not a detected face
    std::shared_ptr<Data> m_data;
};

// The 23 values of one face's shape attributes, in the order of the getters.
struct FaceBeautyScore {
    float id = 0.0f;
    float left_plump = 0.0f, right_plump = 0.0f, left_double = 0.0f, right_double = 0.0f;
    float face = 0.0f, facelong = 0.0f, eye = 0.0f, jaw = 0.0f, facewidth = 0.0f, facesmooth = 0.0f;
    float nosewidth = 0.0f, forehead = 0.0f, chin = 0.0f, lwrinkle = 0.0f, leyebag = 0.0f, rwrinkle = 0.0f;
    float reyebag = 0.0f, faceratio = 0.0f, mouthwidth = 0.0f, eyeshape = 0.0f, eyedist = 0.0f, eyebrowdist = 0.0f;
};

class LuaFaceBeautyScoreInfo : public BaseLuaObject {
public:
    static constexpr int kSlots = 10;
    static constexpr int kValues = 23;
    LuaFaceBeautyScoreInfo() = default;
    explicit LuaFaceBeautyScoreInfo(const algorithm_result_face_attrs_st& record);
    const char* getClassName() const override { return "LuaFaceBeautyScoreInfo"; }

    int getFaceCount() const { return m_faceCount; }
    // Value k (0-based; 0 is the face id) of a face; 0 outside the slots.
    float value(int face, int k) const;
    std::optional<FaceBeautyScore> getFaceBeautyScore(int face) const;

private:
    int32_t m_faceCount = 0;
    float m_values[kSlots][kValues] = {};
};

class LuaFaceFiveInfo : public BaseLuaObject {
public:
    static constexpr int kParts = 5;
    LuaFaceFiveInfo() = default;
    explicit LuaFaceFiveInfo(const algorithm_result_face_beauty_five_part_score_st& record);
    const char* getClassName() const override { return "LuaFaceFiveInfo"; }

    int getBeautyID() const { return m_beautyId; }
    float getFacePartScore(int part) const { return part >= 0 && part < kParts ? m_scores[part] : 0.0f; }

private:
    int32_t m_beautyId = 0;
    float m_scores[kParts] = {};
};

class LuaFaceExpressionInfo : public BaseLuaObject {
public:
    LuaFaceExpressionInfo();
    explicit LuaFaceExpressionInfo(const vqe_face_expression_st& record);
    ~LuaFaceExpressionInfo() override;
    const char* getClassName() const override { return "LuaFaceExpressionInfo"; }

    int getFaceCount() const;
    float getAge(int i) const;
    float getBoyProb(int i) const;
    float getAttractive(int i) const;
    // 128 shifted left by the entry's expression index; 0 out of range.
    uint32_t getExpressionType(int i) const;

private:
    std::unique_ptr<vqe_face_expression_st> m_record;
};

class LuaFacePetInfo : public BaseLuaObject {
public:
    LuaFacePetInfo();
    explicit LuaFacePetInfo(const algorithm_result_pet_face_st& record);
    ~LuaFacePetInfo() override;
    const char* getClassName() const override { return "LuaFacePetInfo"; }

    int getFaceCount() const;
    int getFaceType(int i) const;
    std::optional<vqe_rect> getFaceRect(int i) const;
    float getFaceRoll(int i) const;
    float getFacePitch(int i) const;
    float getFaceYaw(int i) const;
    int getFaceID(int i) const;

private:
    std::unique_ptr<algorithm_result_pet_face_st> m_record;
};

class LuaGazeInfo : public BaseLuaObject {
public:
    static constexpr int kSlots = 10;
    struct Face {
        int32_t face_id = -1;
        bool detected = false;
        VRC::Vec2 leye_pos2d, reye_pos2d, leye_gaze2d, reye_gaze2d;
        VRC::Vec3 leye_pos, reye_pos, leye_gaze, reye_gaze, mid_gaze, head_r, head_t;
    };
    LuaGazeInfo();
    explicit LuaGazeInfo(const algorithm_result_gaze_estimation_st& record);
    const char* getClassName() const override { return "LuaGazeInfo"; }

    int getFaceId(int i) const { return i >= 0 && i < kSlots ? m_faces[i].face_id : 0; }
    // The face slot, or null outside the slots.
    const Face* slot(int i) const { return i >= 0 && i < kSlots ? &m_faces[i] : nullptr; }

    int32_t face_count = 0;
    int32_t width = 0;
    int32_t height = 0;

private:
    Face m_faces[kSlots];
};

class LuaGenderInfo : public BaseLuaObject {
public:
    static constexpr int kSlots = 10;
    LuaGenderInfo() = default;
    explicit LuaGenderInfo(const VQS::ExpressionEvent& event);
    const char* getClassName() const override { return "LuaGenderInfo"; }

    // 1 for a face judged male, 0 otherwise (and outside the slots).
    int isMan(int face) const { return face >= 0 && face < kSlots ? m_gender[face] : 0; }

private:
    int32_t m_gender[kSlots] = {};
};
