#pragma once
// Touches of the info-sticker editor's brush fed into a stroke manager: a
// tap leaves a dot, a drag paints a stroke.  Disabled until its owner
// enables it; without a manager events change nothing.  Frame thread.

#include <cstdint>

#include "effect/effect_framework/event/IEventProducer.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "render_core/core/Vec2.h"

struct vqe_touchs_t;
struct vqe_manipulate_data_st;

namespace VQE {

class Brush2DStrokeManager;

class Brush2DInteraction : public VQS::IEventProducer {
public:
    Brush2DInteraction() = default;
    ~Brush2DInteraction() override;

    void InitEventSystem(VQS::VqeEventSystem* eventSystem) override;
    bool handleTouchEvent(const VQS::NtfEvent<vqe_touchs_t>* event);
    bool handleManipulateEvent(const VQS::NtfEvent<vqe_manipulate_data_st>* event);
    void setBrush2DManager(Brush2DStrokeManager* manager) { m_manager = manager; }
    Brush2DStrokeManager* getBrush2DManager() const { return m_manager; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool getEnabled() const { return m_enabled; }

private:
    bool usable(const char* operation) const;
    void startStroke(float x, float y);
    VRC::Vec2 toStroke(float x, float y) const { return VRC::Vec2(2 * x - 1, 2 * y - 1); }

    bool m_enabled = false;
    Brush2DStrokeManager* m_manager = nullptr;
};

}  // namespace VQE
