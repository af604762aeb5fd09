#pragma once
// The keypoint mesh distortion shared by the human and the cat filters: a
// 50 x 50 grid over the frame whose vertices sample the frame where up to 20
// ellipse distortions per face (two faces) move them, evaluated in the vertex
// stage.  The distortion list comes from the node's record or from a reshape
// file; ten part intensities (under m_intensityMutex, since the app thread
// sets them) scale the items by the part of their landmark; an optional
// package trigger fades the whole distortion with the first face's actions.
//
// A frame it cannot distort (no list, no face, faces not listed, roll beyond
// the portrait lock, no size) is handed on unchanged.  Frame thread, apart
// from the intensity setters.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "effect/Features/Base/FTTriggerStatus.h"
#include "effect/Features/Base/VQEImageProcessFilter.h"
#include "effect/Features/FaceDistortion/FaceDistortionTypes.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec4.h"

namespace VRC {
class RenderObject;
}

namespace VQE {

// The vertex stage's uniforms of one frame.
struct FaceDistortionUniforms {
    static constexpr int kItemsPerFace = 20;
    static constexpr int kMaxFaces = 2;
    static constexpr int kSlots = kItemsPerFace * kMaxFaces;

    int32_t counts[kMaxFaces] = {};
    VRC::Vec2 centers[kSlots];
    VRC::Vec2 radius[kSlots];
    float scales[kSlots] = {};
    float angles[kSlots] = {};
    float mins[kSlots] = {};
    float maxs[kSlots] = {};
    float intensitys[kSlots] = {};
    int32_t types[kSlots] = {};
    float aspectRatio = 0.f;
    float faceRoll[kMaxFaces] = {};

    // The same values as the vertex stage takes them: packed into vec4s
    // (see the mesh vertex shader), each slot's type as a float.
    struct Packed {
        VRC::Vec4 shape[kSlots];     // centre, radius
        VRC::Vec4 ease[kSlots];      // scale, angle, min, max
        VRC::Vec4 mix[kSlots / 2];   // intensity and type of slot 2j, then of slot 2j + 1
        VRC::Vec4 faces;             // count of face 0, count of face 1, roll of face 0, roll of face 1
        float aspectRatio = 0.f;
    };
    void pack(Packed& out) const;
};

class FaceDistortionMeshFilter : public VQEImageProcessFilter {
public:
    // One face as the distortion needs it.
    struct MeshFace {
        const VRC::Vec2* points = nullptr;  // pixels of the detection image
        int pointCount = 0;
        float rollDegrees = 0.f;
        uint32_t actions = 0;
    };

    FaceDistortionMeshFilter();
    ~FaceDistortionMeshFilter() override;

    // All ten parts.
    void setIntensity(float value);
    // Parts 0 and 1 = eye; 6, 7 and 8 = cheek.
    void setIntensity(float eye, float cheek);
    void setIntensity(vqe_face_part part, float value);
    float getPartIntensity(vqe_face_part part);

    // A fresh distortion list from the file (human layout), all parts 1.0.
    bool loadReshapeConfig(const std::string& path);

    void active(bool value) override;
    int32_t checkResExistOrLoaded() override { return 256; }
    void initialize() override;
    bool draw(VRC::CBundle& bundle) override;

    // Fills the uniforms of the listed faces from the items; the frame is
    // W x H pixels.  Faces without a measurable unit length get no slots.
    void computeUniforms(const std::vector<MeshFace>& faces, const std::vector<vqe_face_distortion_item_st>& items,
                         float W, float H, FaceDistortionUniforms& out);

    // State, for tests and yardsticks.
    const FaceDistortionUniforms& getLastUniforms() const { return m_uniforms; }
    bool lastDrew() const { return m_lastDrew; }
    float getAnimationValue() const { return m_animationValue; }
    const vqe_filter_face_distortion_st* getReshapeConfig() const { return m_reshapeConfig.get(); }
    bool hasTrigger() const { return m_triggerStatus != nullptr; }

protected:
    // The faces of this frame in detection order (their points stay valid
    // until the draw ends; `storage` may hold them); false when the result is
    // missing.
    virtual bool collectFaces(VRC::CBundle& bundle, std::vector<MeshFace>& faces,
                              std::vector<VRC::Vec2>& storage) = 0;
    // The face's unit length (a fraction of the frame width W).
    virtual float unitLength(const MeshFace& face, float W) const = 0;
    // Factor of the vertical centre offset.
    virtual float centreYFactor(float W, float H) const = 0;
    virtual vqe_face_part partOf(int32_t landmark) const = 0;
    // Overall factor on every slot's intensity.
    virtual float transitionIntensity() const { return 1.0f; }
    // Called once in initialize with the node's record (or null).
    virtual void takeRecord(const vqe_filter_face_distortion_st*) {}

    const vqe_filter_face_distortion_st* currentConfig() const;
    void passThrough();

    std::mutex m_intensityMutex;
    float m_partIntensities[VQE_FACE_PART_COUNT];
    std::unique_ptr<vqe_filter_face_distortion_st> m_reshapeConfig;
    vqe_ft_trigger_st m_triggerItem;
    std::unique_ptr<FTTriggerStatus> m_triggerStatus;
    float m_animationValue = 1.0f;
    VRC::SharePtr<VRC::RenderObject> m_mesh;
    FaceDistortionUniforms m_uniforms;
    bool m_lastDrew = false;
};

}  // namespace VQE
