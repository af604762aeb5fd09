#pragma once
// Six distortion groups chained one per face slot.  Each frame it picks the
// faces of the package's face kind (human, dog or cat), hands every slot its
// landmarks and a strength: from the face's trigger, else from the distance
// of two hands, else from the ratio the app set for the face id (or the
// default ratio).  Frame thread, apart from setRatio (app, under the effect lock).

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "effect/Features/Base/VQImageProcessGroupFilter.h"

namespace VQE {

class DistortionGroup;
class FTTriggerStatus;
class HandDistanceAnimator;

class FaceDistortionV2FilterGroup : public VQImageProcessGroupFilter {
public:
    static constexpr const char* TAG = "FaceDistortionV2Common";
    static constexpr int kSlots = 6;
    static constexpr const char* FACE_ID_KEY = "FACE_DISTORTION_V2_FACE_ID";

    // Registers the primitive creators (1 to 5 and 8) once.
    static void registerDistortions();

    FaceDistortionV2FilterGroup();
    ~FaceDistortionV2FilterGroup() override;

    const char* getClassName() const override { return "FaceDistortionV2FilterGroup"; }

    void initialize() override;
    void setViewport(const VRC::Viewport& viewport) override;
    void buildGroupChain(int);
    bool draw(VRC::CBundle& bundle) override;
    void active(bool value) override;
    void attachRenderEngine(VRC::RenderEngine* engine) override;
    void setRatio(float value);
    bool setValue(int index, int kind, float value);
    void setCurrentFaceId(int id) {
        std::lock_guard<std::mutex> lock(m_ratioMutex);
        m_currentFaceId = id;
    }

    DistortionGroup* group(int slot) const { return m_groups[static_cast<size_t>(slot)]; }
    int faceKind() const { return m_faceKind; }
    float lastHandRatio() const { return m_lastHandRatio; }
    float defaultRatio() {
        std::lock_guard<std::mutex> lock(m_ratioMutex);
        return m_defaultRatio;
    }
    std::map<int, float> faceRatios() {
        std::lock_guard<std::mutex> lock(m_ratioMutex);
        return m_faceRatios;
    }
    const std::vector<float>& slotRatios() const { return m_slotRatios; }
    HandDistanceAnimator* animator() const { return m_animator.get(); }
    FTTriggerStatus* trigger(int slot) const { return m_triggers[static_cast<size_t>(slot)].get(); }

private:
    std::vector<DistortionGroup*> m_groups;  // members of the chain; the chain deletes them
    std::vector<std::unique_ptr<FTTriggerStatus>> m_triggers;
    std::unique_ptr<HandDistanceAnimator> m_animator;
    VRC::Viewport m_storedViewport;
    float m_lastHandRatio = -1.0f;
    float m_defaultRatio = 1.0f;
    int m_faceKind = 0;  // 0 human, 1 dog, 2 cat
    // The ratio setters come from the app thread while the frame thread draws.
    std::mutex m_ratioMutex;
    int m_currentFaceId = -1;
    std::map<int, float> m_faceRatios;
    bool m_chainBuilt = false;
    std::vector<std::vector<float>> m_points;  // per slot, normalised
    std::vector<float> m_slotRatios;
};

}  // namespace VQE
