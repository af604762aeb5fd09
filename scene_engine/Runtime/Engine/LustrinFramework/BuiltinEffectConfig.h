#pragma once
// The intensities of the host's built-in effects (beauty, reshape, makeup,
// colour filter) as the effect layer last set them, so that scripts and
// components can follow them.  The effect layer writes from the host's calls
// while the frame reads: every float and the named intensities are guarded
// by one mutex; the two filter textures are set and read on the frame thread.

#include <map>
#include <mutex>
#include <string>

#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/Foundation/Name.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"

namespace LustrinEngine {

class BuiltinEffectConfig : public Object {
    LTG_DECLARE_RTTI(BuiltinEffectConfig)
public:
    BuiltinEffectConfig();

    float getInternalBeautySmooth() const { return get(m_beautySmooth); }
    void setInternalBeautySmooth(float v) { set(m_beautySmooth, v); }
    float getInternalBeautyBrighten() const { return get(m_beautyBrighten); }
    void setInternalBeautyBrighten(float v) { set(m_beautyBrighten, v); }
    float getInternalBeautySharp() const { return get(m_beautySharp); }
    void setInternalBeautySharp(float v) { set(m_beautySharp, v); }
    float getInternalReshapeEye() const { return get(m_reshapeEye); }
    void setInternalReshapeEye(float v) { set(m_reshapeEye, v); }
    float getInternalReshapeFace() const { return get(m_reshapeFace); }
    void setInternalReshapeFace(float v) { set(m_reshapeFace, v); }
    float getInternalMakeupBlusher() const { return get(m_makeupBlusher); }
    void setInternalMakeupBlusher(float v) { set(m_makeupBlusher, v); }
    float getInternalMakeupLips() const { return get(m_makeupLips); }
    void setInternalMakeupLips(float v) { set(m_makeupLips, v); }
    float getInternalMakeupNasolabial() const { return get(m_makeupNasolabial); }
    void setInternalMakeupNasolabial(float v) { set(m_makeupNasolabial, v); }
    float getInternalMakeupPouch() const { return get(m_makeupPouch); }
    void setInternalMakeupPouch(float v) { set(m_makeupPouch, v); }
    float getInternalLeftFilterIntensity() const { return get(m_leftFilterIntensity); }
    void setInternalLeftFilterIntensity(float v) { set(m_leftFilterIntensity, v); }
    float getInternalRightFilterIntensity() const { return get(m_rightFilterIntensity); }
    void setInternalRightFilterIntensity(float v) { set(m_rightFilterIntensity, v); }
    float getInternalFilterPosition() const { return get(m_filterPosition); }
    void setInternalFilterPosition(float v) { set(m_filterPosition, v); }

    // The filters' lookup textures (the texture classes' own type once they
    // exist); held with a reference.
    Object* getInternalFilterLeft() const { return m_filterLeft.get(); }
    void setInternalFilterLeft(Object* texture) { m_filterLeft = texture; }
    Object* getInternalFilterRight() const { return m_filterRight.get(); }
    void setInternalFilterRight(Object* texture) { m_filterRight = texture; }

    // A name never set is entered with 0 and reads 0.
    float getInternalIntensity(const Name& name);
    void setInternalIntensity(const Name& name, float value);
    // Whether a name has an entry, without entering it.
    bool hasInternalIntensity(const Name& name) const;

    bool isInternalFilterVisible() const;
    bool isInternalMakeupVisible() const;

protected:
    ~BuiltinEffectConfig() override;

private:
    float get(const float& field) const {
        std::lock_guard<std::mutex> lock(m_lock);
        return field;
    }
    void set(float& field, float v) {
        std::lock_guard<std::mutex> lock(m_lock);
        field = v;
    }

    float m_beautySmooth = 0.0f;
    float m_beautyBrighten = 0.0f;
    float m_beautySharp = 0.0f;
    float m_reshapeEye = 0.0f;
    float m_reshapeFace = 0.0f;
    float m_makeupBlusher = 0.0f;
    float m_makeupLips = 0.0f;
    float m_makeupNasolabial = 0.0f;
    float m_makeupPouch = 0.0f;
    float m_leftFilterIntensity = 1.0f;
    float m_rightFilterIntensity = 1.0f;
    float m_filterPosition = 0.0f;
    SharePtr<Object> m_filterLeft;
    SharePtr<Object> m_filterRight;
    mutable std::mutex m_lock;
    std::map<std::string, float> m_intensities;
};

}  // namespace LustrinEngine
