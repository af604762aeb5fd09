#pragma once
// "MattingTypeInvisibleHuman": inside the active rectangle the person region
// shows the frame as the chain rendered it, displaced by the person's own
// brightness (a refraction look), revealed through a noise pattern as the
// animation ratio grows; outside it the person is composited normally.  A
// face-action trigger drives the ratio ("defaultInvisible" inverts it);
// without a trigger the ratio stays 0 and the person shows.  The first frame
// only initialises and passes through.  Frame thread only.

#include <memory>

#include "effect/Features/Matting/MattingBaseFilter.h"

namespace VQE {

class FTTriggerStatus;
class PerlinTextureDrawer;

class InvisibleHumanFilter : public MattingBaseFilter {
public:
    static constexpr const char* TYPE_NAME = "MattingTypeInvisibleHuman";
    static constexpr const char* kNoiseTextureName = "InvisibleHumanPerlinTexture";

    InvisibleHumanFilter();
    ~InvisibleHumanFilter() override;

    const char* getClassName() const override { return "InvisibleHumanFilter"; }
    void initialize() override;
    bool draw(VRC::CBundle& bundle) override;
    // Going inactive restarts the trigger.
    void active(bool value) override;
    bool handleMatting(vqe_filter_matting_st* record, VRC::CBundle& bundle);

    void initPerlinTextureDrawer();
    // Draws the noise texture once and binds it to "noiseTexture".
    void drawPerlinTexture(VRC::CBundle& bundle);

    float animationRatio() const { return m_ratio; }
    FTTriggerStatus* triggerStatus() const { return m_trigger.get(); }
    VRC::Texture* noiseTexture() const { return m_noiseTexture.get(); }

    static const char* fragmentShader();

private:
    void setRatio(float ratio);

    std::unique_ptr<PerlinTextureDrawer> m_noiseDrawer;
    VRC::SharePtr<VRC::Texture> m_noiseTexture;
    VRC::Viewport m_noiseViewport;
    std::unique_ptr<FTTriggerStatus> m_trigger;
    bool m_noiseSamplerAdded = false;
    float m_ratio = 0.f;
};

}  // namespace VQE
