#include "effect/Features/FaceDistortionV2/FaceDistortionV2FilterGroup.h"

#include <cmath>
#include <mutex>
#include <set>
#include <string>

#include "effect/Features/Base/FTTriggerStatus.h"
#include "effect/Features/FaceDistortionV2/DistortionGroup.h"
#include "effect/Features/FaceDistortionV2/DistortionPrimitives.h"
#include "effect/Features/FaceDistortionV2/FaceDistortionV2Types.h"
#include "effect/Features/FaceDistortionV2/HandDistanceAnimator.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "effect/effect_framework/algorithm/AlgorithmResultPetFace.h"
#include "render_core/core/CBundle.h"

namespace VQE {

void FaceDistortionV2FilterGroup::registerDistortions() {
    static std::once_flag once;
    std::call_once(once, [] {
        DistortionFactory::registerDistortion(1, []() -> DistortionBase* { return new Bulge(); });
        DistortionFactory::registerDistortion(2, []() -> DistortionBase* { return new Pinch(); });
        DistortionFactory::registerDistortion(3, []() -> DistortionBase* { return new Shift(); });
        DistortionFactory::registerDistortion(4, []() -> DistortionBase* { return new Twist(); });
        DistortionFactory::registerDistortion(5, []() -> DistortionBase* { return new BulgeEx(); });
        DistortionFactory::registerDistortion(8, []() -> DistortionBase* { return new Stretch(); });
    });
}

FaceDistortionV2FilterGroup::FaceDistortionV2FilterGroup()
    : m_triggers(kSlots), m_points(kSlots), m_slotRatios(kSlots, 0.f) {
    setTag(TAG);
    registerDistortions();
}

FaceDistortionV2FilterGroup::~FaceDistortionV2FilterGroup() { release(); }

void FaceDistortionV2FilterGroup::buildGroupChain(int) {
    if (m_chainBuilt) return;
    m_chainBuilt = true;
    auto* record = dynamic_cast<vqe_filter_face_distortionV2_st*>(m_param);
    DistortionGroup* previous = nullptr;
    for (int i = 0; i < kSlots; ++i) {
        auto* g = new DistortionGroup();
        g->setTag(m_tag + ":distortionGroup" + std::to_string(i));
        g->setParam(record);
        if (m_renderEngine) g->attachRenderEngine(m_renderEngine);
        if (m_context) g->attachContext(m_context);
        g->buildFilterChain(0);
        if (i == 0) {
            addInitFilter(g);
        } else if (i == kSlots - 1) {
            addTerminalFilter(g);
        } else {
            addFilter(g);
        }
        if (previous) previous->addTarget(g, 0);
        previous = g;
        m_groups.push_back(g);
    }
    if (m_storedViewport.isValid()) setViewport(m_storedViewport);
}

void FaceDistortionV2FilterGroup::initialize() {
    if (auto* record = dynamic_cast<vqe_filter_face_distortionV2_st*>(m_param)) {
        if (record->trigger) {
            for (auto& t : m_triggers) {
                t.reset(new FTTriggerStatus());
                t->setTriggerItem(record->trigger.get());
            }
        }
        if (record->handDistance) {
            m_animator.reset(new HandDistanceAnimator());
            m_animator->setAnimatorItem(record->handDistance.get());
        }
        m_faceKind = record->faceType == "dog" ? 1 : record->faceType == "cat" ? 2 : 0;
    }
    if (!m_chainBuilt) buildGroupChain(0);
    for (DistortionGroup* g : m_groups) g->initialize();
    m_initialized = true;
    if (m_storedViewport.isValid()) setViewport(m_storedViewport);
}

void FaceDistortionV2FilterGroup::setViewport(const VRC::Viewport& viewport) {
    m_storedViewport = viewport;
    VQEProtocol::setViewport(viewport);
    for (DistortionGroup* g : m_groups) g->setViewport(viewport);
}

void FaceDistortionV2FilterGroup::attachRenderEngine(VRC::RenderEngine* engine) {
    VQEProtocol::attachRenderEngine(engine);
    for (DistortionGroup* g : m_groups) g->attachRenderEngine(engine);
}

namespace {

struct FaceView {
    int count = 0;
    int points = 0;
};

}  // namespace

bool FaceDistortionV2FilterGroup::draw(VRC::CBundle& bundle) {
    if (!m_initialized) initialize();
    // Values the app set since the last draw; the groups share the items, so
    // whichever group queued a value, every group draws with it.
    for (DistortionGroup* g : m_groups) g->applyPendingValues();
    auto* human = static_cast<algorithm_result_face_st*>(bundle.GetHandle("facedetect"));
    auto* pets = static_cast<algorithm_result_pet_face_st*>(bundle.GetHandle("petfacedetect"));
    auto* cats = static_cast<algorithm_result_cat_face_st*>(bundle.GetHandle("catfacedetect"));
    auto* hands = static_cast<algorithm_result_hand_st*>(bundle.GetHandle("handdetect"));
    const int orient = bundle.GetInt("frameOrient");

    int faceCount = 0, pointCount = kHumanFacePoints;
    if (m_faceKind == 0 && human) faceCount = std::min(human->face_info.face_count, algorithm_result_face_st::kMaxFaces);
    if (m_faceKind == 1 && pets) faceCount = std::min(pets->face_count, algorithm_result_pet_face_st::kMaxFaces);
    if (m_faceKind == 2 && cats) faceCount = std::min(cats->face_count, algorithm_result_cat_face_st::kMaxFaces);
    if (m_faceKind == 1) pointCount = kDogFacePoints;
    if (m_faceKind == 2) pointCount = kCatFacePoints;
    faceCount = std::max(0, faceCount);

    std::vector<int> list;
    const std::vector<int32_t>& configured = getFaceIndex();
    if (!configured.empty() && configured.size() <= static_cast<size_t>(kSlots)) {
        list.assign(configured.begin(), configured.end());
    } else {
        for (int i = 0; i < kSlots; ++i) list.push_back(i);
    }
    std::vector<int> faces;
    for (int i : list)
        if (i >= 0 && i < faceCount) faces.push_back(i);
    const int n = std::min(static_cast<int>(faces.size()), kSlots);

    float handValue = 0.f;
    if (n >= 1 && m_animator && hands && m_faceKind == 0 && human) {
        float ratio = m_lastHandRatio;
        if (hands->hand_count == 2) {
            const AIRect& a = hands->hands[0].info.rect;
            const AIRect& b = hands->hands[1].info.rect;
            const float dx = (a.left + a.right) * 0.5f - (b.left + b.right) * 0.5f;
            const float dy = (a.top + a.bottom) * 0.5f - (b.top + b.bottom) * 0.5f;
            const AIRect& f = human->face_info.base_infos[faces[0]].rect;
            const float diag = std::hypot(static_cast<float>(f.right - f.left), static_cast<float>(f.bottom - f.top));
            // A face box without size gives no ratio; the last one stays.
            if (diag > 0.f) ratio = std::hypot(dx, dy) / diag;
        }
        handValue = m_animator->calculateAnimationValue(ratio, orient);
        m_lastHandRatio = ratio;
    }

    const float w = static_cast<float>(m_storedViewport.isValid() ? m_storedViewport.m_width
                                                                 : std::max(1, bundle.GetInt("display_width")));
    const float h = static_cast<float>(m_storedViewport.isValid() ? m_storedViewport.m_height
                                                                 : std::max(1, bundle.GetInt("display_height")));
    std::set<int> seen;
    for (int i = 0; i < n; ++i) {
        const int face = faces[static_cast<size_t>(i)];
        std::vector<float>& pts = m_points[static_cast<size_t>(i)];
        pts.assign(static_cast<size_t>(pointCount) * 2, 0.f);
        int id = -1;
        uint32_t actions = 0;
        for (int k = 0; k < pointCount; ++k) {
            float x = 0.f, y = 0.f;
            if (m_faceKind == 0) {
                x = human->face_info.base_infos[face].points_array[k].x;
                y = human->face_info.base_infos[face].points_array[k].y;
            } else if (m_faceKind == 1) {
                x = pets->faces[face].points_array[k].x;
                y = pets->faces[face].points_array[k].y;
            } else {
                x = cats->faces[face].points_array[k].x;
                y = cats->faces[face].points_array[k].y;
            }
            pts[static_cast<size_t>(2 * k)] = x / w;
            pts[static_cast<size_t>(2 * k + 1)] = y / h;
        }
        if (m_faceKind == 0) {
            id = human->face_info.base_infos[face].id;
            actions = human->face_info.base_infos[face].action;
        } else if (m_faceKind == 1) {
            id = pets->faces[face].id;
        } else {
            id = cats->faces[face].id;
        }
        if (id >= 0) seen.insert(id);
        float ratio;
        FTTriggerStatus* trigger = m_triggers[static_cast<size_t>(i)].get();
        if (trigger && m_faceKind == 0) {
            trigger->switchTiggerStatus(static_cast<int32_t>(actions));
            ratio = trigger->calculateAnimationValue();
        } else if (m_animator) {
            ratio = handValue;
        } else {
            std::lock_guard<std::mutex> lock(m_ratioMutex);
            const auto it = id >= 0 ? m_faceRatios.find(id) : m_faceRatios.end();
            ratio = it != m_faceRatios.end() ? it->second : m_defaultRatio;
        }
        m_slotRatios[static_cast<size_t>(i)] = ratio;
    }
    {
        std::lock_guard<std::mutex> lock(m_ratioMutex);
        if (seen.empty()) {
            m_faceRatios.clear();
        } else {
            for (auto it = m_faceRatios.begin(); it != m_faceRatios.end();)
                it = seen.count(it->first) ? std::next(it) : m_faceRatios.erase(it);
        }
    }
    for (int i = 0; i < kSlots; ++i) {
        DistortionGroup* g = i < static_cast<int>(m_groups.size()) ? m_groups[static_cast<size_t>(i)] : nullptr;
        if (!g) continue;
        const float ratio = m_slotRatios[static_cast<size_t>(i)];
        if (i < n && std::fabs(ratio) >= 1e-6f) {
            g->setFacePoints(m_points[static_cast<size_t>(i)].data(), pointCount);
            g->setRatio(ratio);
        } else {
            g->setFacePoints(nullptr, 0);
        }
        if (i >= n) m_slotRatios[static_cast<size_t>(i)] = 0.f;
    }
    VQEGroup::draw(bundle);
    return true;
}

void FaceDistortionV2FilterGroup::active(bool value) {
    if (!value) {
        for (auto& t : m_triggers)
            if (t) t->resetStatus();
        if (m_animator) m_animator->resetStatus();
        m_lastHandRatio = -1.0f;
    }
    VQEGroup::active(value);
}

void FaceDistortionV2FilterGroup::setRatio(float value) {
    std::lock_guard<std::mutex> lock(m_ratioMutex);
    if (m_currentFaceId == -1) {
        m_defaultRatio = value;
    } else {
        m_faceRatios[m_currentFaceId] = value;
    }
}

bool FaceDistortionV2FilterGroup::setValue(int index, int kind, float value) {
    auto* record = dynamic_cast<vqe_filter_face_distortionV2_st*>(m_param);
    if (!record || index < 0 || static_cast<size_t>(index) >= record->items.size()) return false;
    bool took = false;
    // The groups share the items, so the first one that knows the index sets it.
    for (DistortionGroup* g : m_groups)
        if (g->setValue(index, kind, value)) {
            took = true;
            break;
        }
    return took;
}

}  // namespace VQE
