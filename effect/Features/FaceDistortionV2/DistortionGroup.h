#pragma once
// The distortions of one face: a primitive per package item, spread over at
// most two generated passes by a budget of 220 vec4 uniforms, each pass with
// more than 20 distortions followed by a colour mover that applies its
// half-size coordinate map.  The items belong to the package record (shared,
// so setValue reaches the primitives at their next draw); the group keeps its
// own enable record.  Frame thread only, except setValue: the app's writes
// are queued under a lock and applied on the frame thread at the next draw.

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "effect/Features/Base/VQImageProcessGroupFilter.h"

namespace VQE {

class ColorMoverFilter;
class DistortionBase;
class DistortionFilter;
struct vqe_face_distortionV2_item_st;

class DistortionGroup : public VQImageProcessGroupFilter {
public:
    static constexpr int kUniformBudget = 220;

    DistortionGroup();
    ~DistortionGroup() override;

    const char* getClassName() const override { return "DistortionGroup"; }

    // Keeps the item list of a "FaceDistortionV2" record; the record stays the caller's.
    void setParam(vqe_protocol_param_st* param) override;
    void buildFilterChain(int);
    DistortionBase* addDistortion(vqe_face_distortionV2_item_st* item, int priority);
    bool generate();
    void initialize() override;
    void setViewport(const VRC::Viewport& viewport) override;
    void setAspectRatio(float value);
    void attachRenderEngine(VRC::RenderEngine* engine) override;
    void attachContext(EffectContext* context) override;
    void processNewFrame(VRC::CBundle& bundle, int32_t index) override;
    // Queues a word of item `index` for the next draw; false for an item
    // without a primitive or a kind that is not a value.  Any thread.
    bool setValue(int index, int kind, float value);
    // Writes the queued words into the items (frame thread; draws do it first).
    void applyPendingValues();

    // Normalised 2-float points of this frame's face (null: no face) and the strength.
    void setFacePoints(const float* points, int count) {
        m_facePoints = points;
        m_pointCount = count;
    }
    void setRatio(float ratio) { m_ratio = ratio; }

    DistortionFilter* firstFilter() const { return m_firstFilter; }
    DistortionFilter* secondFilter() const { return m_secondFilter; }
    ColorMoverFilter* firstMover() const { return m_firstMover; }
    ColorMoverFilter* secondMover() const { return m_secondMover; }
    const std::vector<std::unique_ptr<DistortionBase>>& distortions() const { return m_distortions; }
    DistortionBase* distortionOfItem(int index) const;

private:
    void adopt(VQEProtocol* node);

    DistortionFilter* m_firstFilter = nullptr;
    DistortionFilter* m_secondFilter = nullptr;
    ColorMoverFilter* m_firstMover = nullptr;
    ColorMoverFilter* m_secondMover = nullptr;
    const float* m_facePoints = nullptr;
    int m_pointCount = 0;
    float m_ratio = 1.0f;
    std::vector<std::unique_ptr<DistortionBase>> m_distortions;
    std::vector<vqe_face_distortionV2_item_st>* m_items = nullptr;
    int m_budget = kUniformBudget;
    bool m_firstColorMover = false;
    bool m_secondColorMover = false;
    float m_aspectRatio = 1.0f;
    bool m_built = false;
    struct PendingValue {
        int index;
        int kind;
        float value;
    };
    // Guards the item map (read by setValue) and the queue.
    mutable std::mutex m_valueLock;
    std::vector<PendingValue> m_pendingValues;
    std::map<int, DistortionBase*> m_itemDistortions;
    VRC::Viewport m_groupViewport;
};

}  // namespace VQE
