#include "scene_engine/Runtime/Engine/LustrinFramework/BuiltinEffectConfig.h"

#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"

namespace LustrinEngine {

namespace {
constexpr double kVisible = 0.00001;
}  // namespace

LTG_CLASS_RTTI(BuiltinEffectConfig, Object, "BuiltinEffectConfig", "LustrinEngine::BuiltinEffectConfig",
               Method::bind(Method::sig("getInternalBeautySmooth"), &BuiltinEffectConfig::getInternalBeautySmooth);
               Method::bind(Method::sig("getInternalBeautyBrighten"), &BuiltinEffectConfig::getInternalBeautyBrighten);
               Method::bind(Method::sig("getInternalBeautySharp"), &BuiltinEffectConfig::getInternalBeautySharp);
               Method::bind(Method::sig("getInternalReshapeEye"), &BuiltinEffectConfig::getInternalReshapeEye);
               Method::bind(Method::sig("getInternalReshapeFace"), &BuiltinEffectConfig::getInternalReshapeFace);
               Method::bind(Method::sig("getInternalMakeupBlusher"), &BuiltinEffectConfig::getInternalMakeupBlusher);
               Method::bind(Method::sig("getInternalMakeupLips"), &BuiltinEffectConfig::getInternalMakeupLips);
               Method::bind(Method::sig("getInternalLeftFilterIntensity"),
                            &BuiltinEffectConfig::getInternalLeftFilterIntensity);
               Method::bind(Method::sig("getInternalRightFilterIntensity"),
                            &BuiltinEffectConfig::getInternalRightFilterIntensity);
               Method::bind(Method::sig("getInternalFilterPosition"), &BuiltinEffectConfig::getInternalFilterPosition);
               Method::bind(Method::sig("getInternalFilterLeft"), &BuiltinEffectConfig::getInternalFilterLeft);
               Method::bind(Method::sig("getInternalFilterRight"), &BuiltinEffectConfig::getInternalFilterRight);
               Method::bind(Method::sig("getInternalIntensity", "name"), &BuiltinEffectConfig::getInternalIntensity);)

BuiltinEffectConfig::BuiltinEffectConfig() = default;
BuiltinEffectConfig::~BuiltinEffectConfig() = default;

float BuiltinEffectConfig::getInternalIntensity(const Name& name) {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_intensities[name.str()];
}

void BuiltinEffectConfig::setInternalIntensity(const Name& name, float value) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_intensities[name.str()] = value;
}

bool BuiltinEffectConfig::hasInternalIntensity(const Name& name) const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_intensities.count(name.str()) != 0;
}

bool BuiltinEffectConfig::isInternalFilterVisible() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return double(m_leftFilterIntensity) > kVisible || double(m_rightFilterIntensity) > kVisible;
}

bool BuiltinEffectConfig::isInternalMakeupVisible() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return double(m_makeupLips) > kVisible || double(m_makeupBlusher) > kVisible ||
           double(m_makeupNasolabial) > kVisible || double(m_makeupPouch) > kVisible;
}

}  // namespace LustrinEngine
