#include "curve_engine/src/animation/Animation2D.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "curve_engine/src/animation/Animator2D.h"
#include "curve_engine/src/foundation2D/Entity2D.h"
#include "curve_engine/src/foundation2D/Transform2D.h"
#include "curve_engine/src/foundation2D/component/Sprite.h"
#include "curve_engine/src/foundation2D/component/SpriteRenderer.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/DataBuffer.h"
#include "render_core/core/RenderEnums.h"
#include "render_core/core/Texture.h"
#include "render_core/core/Uniform.h"
#include "render_core/framework/geometry/Curve2D.h"

namespace CurveEngine {

// ------------------------------------------------------------ clips and keys

void Animation2DClip::setTimeStartEnd(double start, double end) {
    timeStart = start;
    timeEnd = end;
    useTime = true;
}

void Animation2DClip::setKeyStartEnd(int start, int end) {
    keyStart = start;
    keyEnd = end;
    useTime = false;
}

bool Animation2DClip::isValid() const { return useTime ? timeEnd - timeStart > DBL_EPSILON : keyStart < keyEnd; }

AnimationPropertyKey* AnimationPropertyKey::create(uint16_t key, const VRC::Variant& value) {
    auto* k = new AnimationPropertyKey();
    k->key = key;
    k->value = value;
    return k;
}

AnimationPropertyKey* AnimationPropertyKey::create(uint16_t key, float value) {
    return create(key, VRC::Variant(value));
}

AnimationPropertyKey* AnimationPropertyKey::create(uint16_t key, const VRC::Vec2& value) {
    return create(key, VRC::Variant(value));
}

// ------------------------------------------------------------ curves

AnimationCurve::~AnimationCurve() = default;

void AnimationCurve::setCurve(VRC::Curve2D* curve) { m_curve = curve; }

VRC::Variant AnimationCurve::interpolate(double t) const {
    if (!m_curve) return VRC::Variant(0);
    if (!m_property || m_property->getType() != AnimationProperty::POSITION)
        return VRC::Variant(m_curve->formula(static_cast<float>(t)));
    const int kind = m_curve->getCurveKind();
    if (kind == VRC::Curve2D::LINE_EMISSION || kind == VRC::Curve2D::PARABOLA_EMISSION) {
        if (auto* emission = dynamic_cast<VRC::Emission2D*>(m_curve.get())) return VRC::Variant(emission->formulaXY(t));
    }
    return VRC::Variant(0);
}

VRC::Variant AnimationCurve::interpolate(uint16_t frame) const {
    if (!m_curve) return VRC::Variant(0);
    return VRC::Variant(m_curve->formula(static_cast<float>(frame)));
}

// ------------------------------------------------------------ properties

AnimationProperty* AnimationProperty::create(const std::string& name, PropertyType type) {
    return new AnimationProperty(name, type);
}

AnimationProperty* AnimationProperty::create(const std::string& name, VRC::Uniform* uniform) {
    auto* p = new AnimationProperty(name, UNIFORM);
    p->m_uniform = uniform;
    return p;
}

AnimationProperty::~AnimationProperty() = default;

AnimationPropertyKey* AnimationProperty::addKey(AnimationPropertyKey* key) {
    if (!key) return nullptr;
    auto it = m_keys.find(key->key);
    if (it != m_keys.end()) {
        // The caller's new key is not kept: release it if nobody holds it.
        VRC::SharePtr<AnimationPropertyKey> drop(key);
        return it->second.get();
    }
    m_keys[key->key] = key;
    m_dirty = true;
    return key;
}

AnimationPropertyKey* AnimationProperty::getKey(uint16_t frame) const {
    auto it = m_keys.find(frame);
    return it == m_keys.end() ? nullptr : it->second.get();
}

void AnimationProperty::removeKey(uint16_t frame) {
    m_keys.erase(frame);
    m_dirty = true;
}

void AnimationProperty::removeKey(AnimationPropertyKey* key) {
    if (!key) return;
    auto it = m_keys.find(key->key);
    if (it != m_keys.end() && it->second.get() == key) m_keys.erase(it);
    m_dirty = true;
}

void AnimationProperty::clearKeys() {
    m_keys.clear();
    m_dirty = true;
}

AnimationCurve* AnimationProperty::addAnimationCurveClip(uint16_t frame) {
    auto it = m_curveClips.find(frame);
    if (it != m_curveClips.end()) return it->second.get();
    auto* curve = new AnimationCurve(this);
    m_curveClips[frame] = curve;
    return curve;
}

void AnimationProperty::updateCurveClips() {
    if (!m_dirty) return;
    // Without keys the curve at frame 0 is the property's curve and stays:
    // dropping it too would leave every curve-driven property empty.
    const bool keyless = m_keys.empty();
    for (auto it = m_curveClips.begin(); it != m_curveClips.end();) {
        if (m_keys.count(it->first) || (keyless && it->first == 0))
            ++it;
        else
            it = m_curveClips.erase(it);
    }
    if (m_keys.empty()) addAnimationCurveClip(0);
    m_dirty = false;
}

AnimationCurve* AnimationProperty::getAnimationCurveClip(uint16_t frame) {
    updateCurveClips();
    auto it = m_curveClips.upper_bound(frame);
    if (it == m_curveClips.begin()) return nullptr;
    return std::prev(it)->second.get();
}

void AnimationProperty::onUpdate(uint16_t frame, double t) {
    updateCurveClips();
    if (!m_keys.empty()) {
        for (auto it = m_keys.begin(); it != m_keys.end(); ++it) {
            const AnimationPropertyKey& k = *it->second;
            auto next = std::next(it);
            if (next == m_keys.end()) {
                m_value = k.value;
                break;
            }
            const AnimationPropertyKey& n = *next->second;
            if (frame >= n.key) continue;
            // Negative before the first key: the first two keys extrapolate.
            const float d = static_cast<float>(static_cast<int>(frame) - static_cast<int>(k.key)) /
                            static_cast<float>(n.key - k.key);
            if (k.value.getType() == VRC::Variant::TYPE_FLOAT) {
                m_value = VRC::Variant((1.0f - d) * k.value.asFloat() + d * n.value.asFloat());
            } else if (k.value.getType() == VRC::Variant::TYPE_VEC2 && n.value.getType() == VRC::Variant::TYPE_VEC2) {
                const VRC::Vec2& a = k.value.asVec2();
                const VRC::Vec2& b = n.value.asVec2();
                m_value = VRC::Variant(VRC::Vec2((1.0f - d) * a.x + d * b.x, (1.0f - d) * a.y + d * b.y));
            }
            break;
        }
    } else if (AnimationCurve* curve = getAnimationCurveClip(frame)) {
        m_value = curve->interpolate(t);
    }
    setPropertyValue();
}

namespace {

bool isNumber(const VRC::Variant& v) {
    const auto type = v.getType();
    return type == VRC::Variant::TYPE_BOOL || type == VRC::Variant::TYPE_INT || type == VRC::Variant::TYPE_UINT ||
           type == VRC::Variant::TYPE_FLOAT || type == VRC::Variant::TYPE_DOUBLE;
}

Sprite* spriteOf(Entity2D* entity) {
    auto* renderer = entity->getComponent<SpriteRenderer>();
    return renderer ? renderer->getSprite() : nullptr;
}

}  // namespace

void AnimationProperty::setPropertyValue() {
    if (!m_owner) return;
    const bool vec2 = m_value.getType() == VRC::Variant::TYPE_VEC2;
    // A value of the wrong kind (no key yet, or the int 0 of a curve that
    // gives none) is not applied.
    if (m_type == POSITION ? !vec2 : !isNumber(m_value)) return;
    const std::vector<AnimatorController*> controllers = m_owner->getControllers();
    for (AnimatorController* controller : controllers) {
        AnimatorComponent* owner = controller->getOwner();
        Entity2D* entity = owner ? owner->getAttachedEntity() : nullptr;
        Transform2D* transform = entity ? entity->getTransform() : nullptr;
        if (!transform) continue;
        VRC::Vec2 v;
        switch (m_type) {
            case POSITION:
                transform->setPosition(m_value.asVec2());
                break;
            case POSITION_X:
            case POSITION_Y:
                v = transform->getPosition();
                (m_type == POSITION_X ? v.x : v.y) = m_value.asFloat();
                transform->setPosition(v);
                break;
            case ROTATION:
                transform->setRotation(m_value.asFloat());
                break;
            case SCALE:
                transform->setScale(m_value.asFloat());
                break;
            case SCALE_X:
            case SCALE_Y:
                v = transform->getScale();
                (m_type == SCALE_X ? v.x : v.y) = m_value.asFloat();
                transform->setScale(v);
                break;
            case VISIBLE:
                entity->setVisible(m_value.asBool());
                break;
            case UNIFORM:
                applyUniform(entity);
                break;
        }
    }
}

void AnimationProperty::applyUniform(Entity2D* entity) {
    if (!m_uniform) return;
    if (m_uniform->getType() == VRC::DT_TEXTURE) {
        Sprite* sprite = spriteOf(entity);
        if (!sprite) return;
        // Scripts pass any index: one outside the sequence changes nothing.
        const int index = m_value.asInt();
        const auto& textures = sprite->getTextures();
        if (index < 0 || static_cast<size_t>(index) >= textures.size() || !textures[index]) return;
        sprite->setTexture(textures[static_cast<size_t>(index)].get());
    } else if (m_uniform->getName() == "atlasFrame") {
        Sprite* sprite = spriteOf(entity);
        const int index = m_value.asInt();
        if (sprite && index >= 0 && index <= 0xffff) sprite->setAtlasFrame(static_cast<unsigned short>(index));
    } else if (auto* data = dynamic_cast<VRC::DataBuffer*>(m_uniform.get())) {
        if (m_value.getType() == VRC::Variant::TYPE_INT)
            data->setData(m_value.asInt());
        else
            data->setData(m_value.asFloat());
    }
}

// ------------------------------------------------------------ animations

Animation2D::Animation2D() : Animation2D(std::string()) {}

Animation2D::Animation2D(const std::string& name) : VRC::Resource(name) { addAnimationClip("idle"); }

Animation2D::~Animation2D() = default;

Animation2D* Animation2D::create(const std::string& name) { return new Animation2D(name); }

Animation2DClip* Animation2D::addAnimationClip(const std::string& name) {
    auto* clip = new Animation2DClip(name);
    m_clips.emplace_back(clip);
    if (!m_activeClip) m_activeClip = clip;
    return clip;
}

Animation2DClip* Animation2D::getAnimationClip(unsigned index) const {
    return index < m_clips.size() ? m_clips[index].get() : nullptr;
}

AnimationProperty* Animation2D::addProperty(AnimationProperty* property) {
    if (!property) return nullptr;
    property->setOwner(this);
    m_properties.emplace(property->getName(), property);
    return property;
}

AnimationProperty* Animation2D::getProperty(const std::string& name) const {
    auto it = m_properties.find(name);
    return it == m_properties.end() ? nullptr : it->second.get();
}

void Animation2D::attachController(AnimatorController* controller) {
    if (controller && std::find(m_controllers.begin(), m_controllers.end(), controller) == m_controllers.end())
        m_controllers.push_back(controller);
}

void Animation2D::dettachController(AnimatorController* controller) {
    m_controllers.erase(std::remove(m_controllers.begin(), m_controllers.end(), controller), m_controllers.end());
}

// ------------------------------------------------------------ playback state

Animation2DState::Animation2DState(AnimatorController* controller, Animation2D* animation)
    : m_controller(controller), m_animation(animation) {}

void Animation2DState::setCommand(Command command, double time) {
    m_command = command;
    updateCommand(time);
}

void Animation2DState::updateCommand(double time) {
    switch (m_command) {
        case PLAY:
            m_startTime = time;
            m_state = PLAYING;
            break;
        case RESTART:
            m_startTime = time;
            m_state = PLAYING;
            m_loopCount = 0;
            break;
        case STOP:
            m_state = STOPPED;
            m_loopCount = 0;
            break;
        case PAUSE:
            m_state = PAUSED;
            break;
        case RESET:
            m_state = WAITING;
            m_loopCount = 0;
            break;
        case NONE:
            break;
    }
    m_command = NONE;
}

float Animation2DState::getDuration() {
    Animation2DClip* clip = m_animation ? m_animation->getActiveClip() : nullptr;
    if (!clip) return m_duration;
    const float fps = m_controller ? static_cast<float>(m_controller->getFps()) : 0.0f;
    m_duration = static_cast<float>(clip->keyEnd - clip->keyStart) / (m_speed * fps);
    return m_duration;
}

void Animation2DState::onUpdate(double time) {
    updateCommand(time);
    if (m_state == PAUSED || !m_animation) return;
    const Animation2DClip* clip = m_animation->getActiveClip();
    if (!clip || !clip->isValid()) return;
    const double elapsed = (time - m_startTime) * m_speed;
    const int fps = m_controller ? m_controller->getFps() : 24;

    int frame = 0;
    double t = 0.0;
    if (clip->useTime) {
        t = clip->timeStart + elapsed;
        if (t < clip->timeStart) {
            m_state = WAITING;
            return;
        }
        frame = static_cast<int>(t * fps);
        if (t <= clip->timeEnd) {
            m_lastTime = t;
        } else if (m_loop) {
            t = std::fmod(t, clip->timeEnd - clip->timeStart);
            frame = static_cast<int>(t * fps);
            ++m_loopCount;
            m_lastTime = t;
        } else if (m_freeze) {
            t = clip->timeEnd;
            m_lastTime = t;
        } else if (clip->timeStart < m_lastTime && m_lastTime < clip->timeEnd) {
            // The previous update was inside the window: land once on its end.
            frame = static_cast<int>(m_lastTime * fps) + 1;
            t = clip->timeEnd;
            m_lastTime = t;
        } else {
            if (m_animation->getCallBack()) m_animation->getCallBack()(m_animation.get());
            m_state = STOPPED;
            return;
        }
    } else {
        frame = static_cast<int>(std::floor(elapsed * fps) + clip->keyStart);
        if (frame < clip->keyStart) {
            m_state = WAITING;
            return;
        }
        int timeFrame = frame;
        if (frame > clip->keyEnd) {
            if (m_loop) {
                frame %= clip->keyEnd - clip->keyStart;
                timeFrame = frame;
                ++m_loopCount;
            } else if (m_freeze) {
                frame = clip->keyEnd;
            } else {
                m_state = STOPPED;
                if (m_animation->getCallBack()) m_animation->getCallBack()(m_animation.get());
                VQE_LOGI("Animation2DState:: Animation %s stoped", m_animation->getName().c_str());
                return;
            }
        }
        t = static_cast<double>(timeFrame / fps);
        if (t <= 0.0) VQE_LOGE("++++++1111 Animation2DState onUpdate time=%lf curTime=%lf", elapsed, t);
    }
    applyProperties(frame, t);
}

void Animation2DState::applyProperties(int frame, double t) {
    // A copy: a property's change may run code that edits the animation.
    const auto properties = m_animation->getProperties();
    for (const auto& entry : properties) entry.second->onUpdate(static_cast<uint16_t>(frame), t);
}

}  // namespace CurveEngine
