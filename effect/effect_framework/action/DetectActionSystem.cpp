#include "effect/effect_framework/action/DetectActionSystem.h"

#include <algorithm>

#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "render_core/core/CBundle.h"

namespace VQE {

namespace {

// The type bits in the order registrations walk them.
constexpr int32_t kBitOrder[4] = {DETECT_ACTION_FACE, DETECT_ACTION_PET_FACE, DETECT_ACTION_LEGACY_HAND,
                                  DETECT_ACTION_HAND_GESTURE};

int counterOf(int32_t bit) {
    switch (bit) {
        case DETECT_ACTION_FACE: return 0;
        case DETECT_ACTION_LEGACY_HAND: return 1;
        case DETECT_ACTION_PET_FACE: return 2;
        default: return 3;
    }
}

}  // namespace

DetectActionSystem::DetectActionSystem() { m_actions.max_load_factor(1.0f); }
DetectActionSystem::~DetectActionSystem() = default;

std::string DetectActionSystem::actionKey(int32_t type, int32_t index, uint64_t action) {
    return "actionType" + std::to_string(type) + "action" + std::to_string(action) + "index" + std::to_string(index);
}

void DetectActionSystem::registerAction(int32_t type, int32_t index, uint64_t action) {
    for (int32_t bit : kBitOrder) {
        if (!(type & bit)) continue;
        // Each per-bit entry is of its own bit, so the frame step can advance it.
        insertAction(actionKey(bit, index, action), bit, index, action);
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        ++m_counters[counterOf(bit)];
    }
}

void DetectActionSystem::unRegisterAction(int32_t type, int32_t index, uint64_t action) {
    for (int32_t bit : kBitOrder) {
        if (!(type & bit)) continue;
        {
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            --m_counters[counterOf(bit)];
        }
        removeAction(actionKey(bit, index, action));
    }
}

void DetectActionSystem::insertAction(const std::string& key, int32_t type, int32_t index, uint64_t action) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto found = m_actions.find(key);
    if (found != m_actions.end()) {
        ++found->second->refCount;
        return;
    }
    auto info = std::make_unique<DetectActionInfo_st>();
    info->refCount = 1;
    info->index = index;
    info->type = type;
    info->action = action;
    m_actions.emplace(key, std::move(info));
}

void DetectActionSystem::removeAction(const std::string& key) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto found = m_actions.find(key);
    if (found == m_actions.end()) return;
    if (--found->second->refCount <= 0) m_actions.erase(found);
}

void DetectActionSystem::advance(DetectActionInfo_st& info, uint64_t current) {
    const bool seen = info.action == 0 || (info.action & current) != 0;
    switch (info.status) {
        case 0: info.status = seen ? 1 : 0; break;
        case 1:
        case 2: info.status = seen ? 2 : 3; break;
        case 3: info.status = seen ? 1 : 0; break;
        default: break;
    }
}

void DetectActionSystem::processActionStatus(const std::string& key, uint64_t current) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto found = m_actions.find(key);
    if (found != m_actions.end()) advance(*found->second, current);
}

void DetectActionSystem::processAction(int32_t type, int32_t index, uint64_t action) {
    for (int32_t bit : kBitOrder) {
        if (type & bit) processActionStatus(actionKey(bit, index, action), action);
    }
}

void DetectActionSystem::processAction(const VRC::CBundle& bundle) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (std::all_of(std::begin(m_counters), std::end(m_counters), [](int32_t c) { return c == 0; })) return;
    const auto* faces = static_cast<const algorithm_result_face_st*>(bundle.GetHandle("facedetect"));
    const auto* cats = static_cast<const algorithm_result_cat_face_st*>(bundle.GetHandle("catfacedetect"));
    const auto* hands = static_cast<const algorithm_result_hand_st*>(bundle.GetHandle("handdetect"));
    for (auto& entry : m_actions) {
        DetectActionInfo_st& info = *entry.second;
        const int i = info.index;
        uint64_t current = 0;
        switch (info.type) {
            case DETECT_ACTION_FACE:
                if (faces && i >= 0 && i < std::min(faces->face_info.face_count, VQE_AI_MAX_FACE_NUM)) {
                    current = faces->face_info.base_infos[i].action;
                }
                break;
            case DETECT_ACTION_LEGACY_HAND:
                if (faces && i >= 0 && i < std::min(faces->face_info.face_count, 10)) {
                    current = faces->legacy_hands[i].action;
                }
                break;
            case DETECT_ACTION_PET_FACE:
                if (cats && i >= 0 && i < std::min(cats->face_count, algorithm_result_cat_face_st::kMaxFaces)) {
                    current = cats->faces[i].action;
                }
                break;
            case DETECT_ACTION_HAND_GESTURE:
                if (hands && i >= 0 && i < std::min(hands->hand_count, algorithm_result_hand_st::kMaxHands)) {
                    const int32_t gesture = hands->hands[i].info.action;
                    // Only gestures that have a bit of the word can be seen.
                    if (gesture >= 0 && gesture < 64) current = uint64_t{1} << gesture;
                }
                break;
            default: continue;
        }
        advance(info, current);
    }
}

int32_t DetectActionSystem::getActionStatus(int32_t type, int32_t index, uint64_t action) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_actions.empty()) return 0;
    for (int32_t bit : kBitOrder) {
        if (!(type & bit)) continue;
        auto found = m_actions.find(actionKey(bit, index, action));
        if (found != m_actions.end()) return found->second->status;
    }
    return 0;
}

size_t DetectActionSystem::size() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_actions.size();
}

}  // namespace VQE
