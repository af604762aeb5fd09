#include "effect/effect_framework/action/ActionBuilder.h"

#include "effect/effect_framework/action/DelayAction.h"
#include "effect/effect_framework/action/ParallelAction.h"
#include "effect/effect_framework/action/RepeatAction.h"
#include "effect/effect_framework/action/SequenceAction.h"
#include "foundation/log/VQELog.h"

namespace VQE {

ActionBuilder& ActionBuilder::fail() {
    m_failed = true;
    m_action = nullptr;
    return *this;
}

ActionBuilder& ActionBuilder::setAction(const VRC::SharePtr<Action>& action) {
    m_action = action;
    m_failed = !action;
    return *this;
}

ActionBuilder& ActionBuilder::setTag(const std::string& tag) {
    m_tag = tag;
    return *this;
}

ActionBuilder& ActionBuilder::setGroupTag(const std::string& tag) {
    m_groupTag = tag;
    return *this;
}

ActionBuilder& ActionBuilder::setInterpolator(const VRC::SharePtr<Interpolator>& interpolator) {
    if (m_action) m_action->setInterpolator(interpolator);
    return *this;
}

ActionBuilder& ActionBuilder::setDelay(long delayMs) {
    if (m_failed || !m_action) return fail();
    VRC::SharePtr<DelayAction> delay = DelayAction::create(m_action.get(), static_cast<float>(delayMs));
    if (!delay) return fail();
    m_action = delay;
    return *this;
}

ActionBuilder& ActionBuilder::setRepeatForver() {
    if (m_failed || !m_action) return fail();
    VRC::SharePtr<RepeatAction> repeat = RepeatAction::createForever(m_action.get());
    if (!repeat) return fail();
    m_action = repeat;
    return *this;
}

ActionBuilder& ActionBuilder::setRepeatTime(int times) {
    if (m_failed || !m_action) return fail();
    if (times <= 0) {
        // A negative count would turn into billions of runs as unsigned.
        VQE_LOGW("Action: ActionBuilder refuses a repeat of %d runs", times);
        return fail();
    }
    VRC::SharePtr<RepeatAction> repeat = RepeatAction::create(m_action.get(), static_cast<unsigned int>(times));
    if (!repeat) return fail();
    m_action = repeat;
    return *this;
}

ActionBuilder& ActionBuilder::runWith(const VRC::SharePtr<Action>& b) {
    if (m_failed || !m_action || !b) return fail();
    if (auto* parallel = dynamic_cast<ParallelAction*>(m_action.get())) {
        parallel->addAction(b.get());
        return *this;
    }
    m_action = ParallelAction::create(m_action.get(), b.get());
    return *this;
}

ActionBuilder& ActionBuilder::afterWith(const VRC::SharePtr<Action>& b) {
    if (m_failed || !m_action || !b) return fail();
    m_action = SequenceAction::create(m_action.get(), b.get());
    return *this;
}

ActionBuilder& ActionBuilder::beforeWith(const VRC::SharePtr<Action>& b) {
    if (m_failed || !m_action || !b) return fail();
    m_action = SequenceAction::create(b.get(), m_action.get());
    return *this;
}

ActionBuilder& ActionBuilder::build() {
    if (m_action) {
        m_action->setTag(m_tag);
        m_action->setGroupTag(m_groupTag);
    }
    return *this;
}

}  // namespace VQE
