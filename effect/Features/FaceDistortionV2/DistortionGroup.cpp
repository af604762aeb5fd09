#include "effect/Features/FaceDistortionV2/DistortionGroup.h"

#include "effect/Features/FaceDistortionV2/DistortionFilter.h"
#include "effect/Features/FaceDistortionV2/DistortionPrimitives.h"
#include "effect/Features/FaceDistortionV2/FaceDistortionV2Types.h"
#include "foundation/log/VQELog.h"

namespace VQE {

DistortionGroup::DistortionGroup() {
    setTag("DistortionGroup");
}

DistortionGroup::~DistortionGroup() {
    // Members point at the primitives; they go first.
    release();
}

void DistortionGroup::setParam(vqe_protocol_param_st* param) {
    auto* record = dynamic_cast<vqe_filter_face_distortionV2_st*>(param);
    m_items = record ? &record->items : nullptr;
    // The record is shared by all face slots; the group's own record carries
    // its per-frame enable flag.
    if (record) m_needBlend = record->needblend;
}

DistortionBase* DistortionGroup::distortionOfItem(int index) const {
    std::lock_guard<std::mutex> lock(m_valueLock);
    const auto it = m_itemDistortions.find(index);
    return it == m_itemDistortions.end() ? nullptr : it->second;
}

DistortionBase* DistortionGroup::addDistortion(vqe_face_distortionV2_item_st* item, int priority) {
    if (!item) return nullptr;
    std::unique_ptr<DistortionBase> made(DistortionFactory::createDistortion(item->type));
    if (!made) return nullptr;
    made->m_item = item;
    made->m_priority = priority;
    made->initParamBuf();
    const int used = made->GetUniformUsed();
    // Both passes take distortions while their vec4 total stays at or below the budget.
    int firstTotal = 0, secondTotal = 0;
    size_t firstCount = 0;
    bool inSecond = false;
    for (const auto& d : m_distortions) {
        if (!inSecond && firstTotal + d->GetUniformUsed() <= m_budget) {
            firstTotal += d->GetUniformUsed();
            ++firstCount;
        } else {
            inSecond = true;
            secondTotal += d->GetUniformUsed();
        }
    }
    DistortionBase* raw = made.get();
    if (!inSecond && firstTotal + used <= m_budget) {
        size_t at = firstCount;
        for (size_t i = 0; i < firstCount; ++i)
            if (m_distortions[i]->m_priority > priority) {
                at = i;
                break;
            }
        m_distortions.insert(m_distortions.begin() + static_cast<long>(at), std::move(made));
        return raw;
    }
    if (secondTotal + used > m_budget) {
        VQE_LOGW("DistortionGroup %s: distortion of type %d is over the uniform budget", m_tag.c_str(), item->type);
        return nullptr;
    }
    m_distortions.push_back(std::move(made));
    return raw;
}

bool DistortionGroup::generate() {
    std::vector<DistortionBase*> first, second;
    int total = 0;
    for (const auto& d : m_distortions) {
        if (second.empty() && total + d->GetUniformUsed() <= m_budget) {
            total += d->GetUniformUsed();
            first.push_back(d.get());
        } else {
            second.push_back(d.get());
        }
    }
    if (!first.empty()) {
        m_firstFilter = new DistortionFilter();
        m_firstFilter->setTag(m_tag + ":firstDistortionFilter");
        m_firstFilter->setDistortions(first);
        m_firstColorMover = m_firstFilter->usingColorMover();
        m_firstFilter->generate();
    }
    if (!second.empty()) {
        m_secondFilter = new DistortionFilter();
        m_secondFilter->setTag(m_tag + ":secondDistortionFilter");
        m_secondFilter->setDistortions(second);
        m_secondColorMover = m_secondFilter->usingColorMover();
        m_secondFilter->generate();
    }
    return true;
}

void DistortionGroup::adopt(VQEProtocol* node) {
    if (!node) return;
    if (m_renderEngine) node->attachRenderEngine(m_renderEngine);
    if (m_context) node->attachContext(m_context);
}

void DistortionGroup::buildFilterChain(int) {
    if (m_built || !m_items || m_items->empty()) return;
    m_built = true;
    m_budget = kUniformBudget;
    std::map<int, DistortionBase*> itemDistortions;
    for (size_t k = 0; k < m_items->size(); ++k)
        itemDistortions[static_cast<int>(k)] = addDistortion(&(*m_items)[k], 100);
    {
        std::lock_guard<std::mutex> lock(m_valueLock);
        m_itemDistortions = std::move(itemDistortions);
    }
    if (!generate() || !m_firstFilter) return;
    if (m_firstColorMover) {
        m_firstMover = new ColorMoverFilter();
        m_firstMover->setTag(m_tag + ":firstColorMoverFilter");
    }
    if (m_secondFilter && m_secondColorMover) {
        m_secondMover = new ColorMoverFilter();
        m_secondMover->setTag(m_tag + ":secondColorMoverFilter");
    }
    for (VQEProtocol* node : {static_cast<VQEProtocol*>(m_firstFilter), static_cast<VQEProtocol*>(m_firstMover),
                              static_cast<VQEProtocol*>(m_secondFilter), static_cast<VQEProtocol*>(m_secondMover)})
        adopt(node);
    // Stage 1: the first pass, or the first pass's map applied by its mover
    // to the group's input.
    addInitFilter(m_firstFilter);
    VQEProtocol* stage1 = m_firstFilter;
    if (m_firstMover) {
        addInitFilter(m_firstMover);
        m_firstFilter->addTarget(m_firstMover, 1);
        stage1 = m_firstMover;
    }
    if (!m_secondFilter) {
        m_terminalFilter = stage1;
    } else {
        stage1->addTarget(m_secondFilter, 0);
        if (!m_secondMover) {
            addTerminalFilter(m_secondFilter);
        } else {
            addFilter(m_secondFilter);
            stage1->addTarget(m_secondMover, 0);
            m_secondFilter->addTarget(m_secondMover, 1);
            addTerminalFilter(m_secondMover);
        }
    }
    if (m_groupViewport.isValid()) setViewport(m_groupViewport);
}

void DistortionGroup::initialize() {
    for (DistortionFilter* f : {m_firstFilter, m_secondFilter})
        if (f) f->initialize();
    for (ColorMoverFilter* m : {m_firstMover, m_secondMover})
        if (m) m->initialize();
    setAspectRatio(m_aspectRatio);
    m_initialized = true;
}

void DistortionGroup::setViewport(const VRC::Viewport& viewport) {
    m_groupViewport = viewport;
    VQEProtocol::setViewport(viewport);
    VRC::Viewport half = viewport;
    half.m_width = viewport.m_width / 2;
    half.m_height = viewport.m_height / 2;
    if (m_firstFilter) m_firstFilter->setViewport(m_firstMover ? half : viewport);
    if (m_secondFilter) m_secondFilter->setViewport(m_secondMover ? half : viewport);
    if (m_firstMover) m_firstMover->setViewport(viewport);
    if (m_secondMover) m_secondMover->setViewport(viewport);
    if (viewport.m_width > 0) m_aspectRatio = static_cast<float>(viewport.m_height) / viewport.m_width;
}

void DistortionGroup::setAspectRatio(float value) {
    m_aspectRatio = value;
    if (m_firstFilter) m_firstFilter->setAspectRatio(value);
    if (m_secondFilter) m_secondFilter->setAspectRatio(value);
}

void DistortionGroup::attachRenderEngine(VRC::RenderEngine* engine) {
    VQEProtocol::attachRenderEngine(engine);
    for (auto& entry : m_filters) entry.second->attachRenderEngine(engine);
}

void DistortionGroup::attachContext(EffectContext* context) { VQEGroup::attachContext(context); }

void DistortionGroup::processNewFrame(VRC::CBundle& bundle, int32_t index) {
    if (!m_initialized) initialize();
    applyPendingValues();
    // Without a face (or without any pass) the frame passes unchanged.
    const bool on = m_facePoints && m_pointCount > 0 && m_firstFilter;
    setEnable(on);
    for (DistortionFilter* f : {m_firstFilter, m_secondFilter}) {
        if (!f) continue;
        f->m_facePoints = m_facePoints;
        f->m_pointCount = m_pointCount;
        f->m_ratio = m_ratio;
    }
    VQEGroup::processNewFrame(bundle, index);
}

bool DistortionGroup::setValue(int index, int kind, float value) {
    if (kind < 1 || kind >= vqe_face_distortionV2_item_st::kWords) return false;
    DistortionBase* d = distortionOfItem(index);
    if (!d || !d->m_item) return false;
    // The frame thread reads the item's words while it draws.
    std::lock_guard<std::mutex> lock(m_valueLock);
    m_pendingValues.push_back({index, kind, value});
    return true;
}

void DistortionGroup::applyPendingValues() {
    std::vector<PendingValue> pending;
    std::map<int, DistortionBase*> items;
    {
        std::lock_guard<std::mutex> lock(m_valueLock);
        if (m_pendingValues.empty()) return;
        pending.swap(m_pendingValues);
        items = m_itemDistortions;
    }
    for (const PendingValue& v : pending) {
        const auto it = items.find(v.index);
        if (it != items.end() && it->second && it->second->m_item) it->second->m_item->setWord(v.kind, v.value);
    }
}

}  // namespace VQE
