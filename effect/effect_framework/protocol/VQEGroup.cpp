#include "effect/effect_framework/protocol/VQEGroup.h"

#include <algorithm>

#include "effect/effect_framework/protocol/VQEFilter.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/Texture.h"

namespace VQE {

vqe_base_group_st::vqe_base_group_st() { recordKind = GROUP_RECORD_KIND; }

vqe_base_group_st::~vqe_base_group_st() {
    for (vqe_protocol_param_st* m : members) delete m;
}

VQEGroup::VQEGroup() { m_tag.clear(); }

VQEGroup::~VQEGroup() { release(); }

VQEProtocol* VQEGroup::buildProtocol(vqe_protocol_param_st* param, VQEBaseFeature* feature,
                                     EffectInterface* effect) {
    if (!param) return nullptr;
    VQEProtocol* node = nullptr;
    if (param->recordKind == vqe_protocol_param_st::GROUP_RECORD_KIND) {
        node = buildGroup(dynamic_cast<vqe_base_group_st*>(param), feature, effect);
        if (!node) return nullptr;
    } else {
        VQEFilter* filter = VQEFilterFactory::createFilter(param->filterType);
        if (!filter) {
            VQE_LOGE("no filter registered for type %s", param->filterType.c_str());
            return nullptr;
        }
        filter->setFeature(feature);
        if (feature) filter->setEffectInterface(effect);
        node = filter;
    }
    node->setTag(param->tag);
    node->setParam(param);
    return node;
}

VQEGroup* VQEGroup::buildGroup(vqe_base_group_st* record, VQEBaseFeature* feature, EffectInterface* effect) {
    if (!record) return nullptr;
    auto* group = new VQEGroup();
    group->setTag(record->groupTag);
    group->setFeature(feature);
    if (feature) group->setEffectInterface(effect);
    // Members take their records over one by one; the group record keeps
    // ownership of those not (yet) taken.
    for (size_t i = 0; i < record->members.size(); ++i) {
        vqe_protocol_param_st* member = record->members[i];
        VQEProtocol* node = buildProtocol(member, feature, effect);
        if (!node) {
            delete group;
            return nullptr;
        }
        record->members[i] = nullptr;
        if (!group->addFilter(node)) {
            // A member nobody could reach by tag would be neither linked nor freed.
            VQE_LOGE("group %s: member tag %s is taken, member dropped", record->groupTag.c_str(),
                     node->getTag().c_str());
            delete node;
        }
    }
    record->members.erase(std::remove(record->members.begin(), record->members.end(), nullptr),
                          record->members.end());
    return group;
}

bool VQEGroup::insertLocked(VQEProtocol* node) {
    return m_filters.emplace(node->getTag(), node).second;
}

bool VQEGroup::addFilter(VQEProtocol* node) {
    if (!node) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!insertLocked(node)) return false;
    if (vqe_protocol_param_st* p = node->getParam()) {
        if (p->isbegin) m_initFilters.push_back(node);
        if (p->isend) m_terminalFilter = node;
    }
    return true;
}

bool VQEGroup::addInitFilter(VQEProtocol* node) {
    if (!node) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!insertLocked(node)) return false;
    m_initFilters.push_back(node);
    return true;
}

bool VQEGroup::addTerminalFilter(VQEProtocol* node) {
    if (!node) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!insertLocked(node)) return false;
    m_terminalFilter = node;
    return true;
}

bool VQEGroup::removeFilter(const std::string& tag) {
    VQEProtocol* node = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_filters.find(tag);
        if (it == m_filters.end()) return false;
        node = it->second;
        m_filters.erase(it);
        m_initFilters.erase(std::remove(m_initFilters.begin(), m_initFilters.end(), node), m_initFilters.end());
        if (m_terminalFilter == node) m_terminalFilter = nullptr;
        // Other members may still link to it.
        for (auto& entry : m_filters) entry.second->removeTarget(node);
    }
    delete node;
    return true;
}

VQEProtocol* VQEGroup::getFilterByTag(const std::string& tag) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_filters.find(tag);
    return it == m_filters.end() ? nullptr : it->second;
}

size_t VQEGroup::memberCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_filters.size();
}

void VQEGroup::attachTarget(VQEProtocol* source, const std::vector<vqe_filter_target_st>& targets) {
    if (!source) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const vqe_filter_target_st& t : targets) {
        auto it = m_filters.find(t.tag);
        if (it != m_filters.end()) source->addTarget(it->second, t.index);
    }
}

void VQEGroup::setInputTexture(VRC::Texture* texture, int32_t index) {
    VQEProtocol::setInputTexture(texture, index);
    for (VQEProtocol* node : m_initFilters) node->setInputTexture(texture, index);
    if (index == 0) m_inputTexture = texture;
}

void VQEGroup::setOutputTexture(VRC::Texture* texture) {
    if (m_terminalFilter) m_terminalFilter->setOutputTexture(texture);
}

VRC::Texture* VQEGroup::getOutputTexture() {
    return m_terminalFilter ? m_terminalFilter->getOutputTexture() : nullptr;
}

VRC::Texture* VQEGroup::getStageOutputTexture() {
    if (!isEnable() || getExclusive(EXCLUSIVE_ALL_PARAM)) return m_inputTexture.get();
    return m_terminalFilter ? m_terminalFilter->getStageOutputTexture() : nullptr;
}

void VQEGroup::setEnable(bool value) {
    VQEProtocol::setEnable(value);
    if (m_terminalFilter) m_terminalFilter->setEnable(value);
}

void VQEGroup::setViewport(const VRC::Viewport& viewport) {
    for (auto& entry : m_filters) entry.second->setViewport(viewport);
}

void VQEGroup::attachContext(EffectContext* context) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& entry : m_filters) entry.second->attachContext(context);
    }
    VQEProtocol::attachContext(context);
}

void VQEGroup::clearAllInputs() {
    VQEProtocol::clearAllInputs();
    for (auto& entry : m_filters) entry.second->clearAllInputs();
}

void VQEGroup::active(bool value) {
    m_active = value;
    for (auto& entry : m_filters) entry.second->active(value);
}

void VQEGroup::processNewFrame(VRC::CBundle& bundle, int32_t index) {
    if (isSwitchedOn()) {
        m_lastIndex = index;
        draw(bundle);
    }
    notifyAllTarget(bundle);
}

bool VQEGroup::draw(VRC::CBundle& bundle) {
    for (VQEProtocol* node : m_initFilters) node->processNewFrame(bundle, m_lastIndex);
    return true;
}

void VQEGroup::release() {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& entry : m_filters) delete entry.second;
    m_filters.clear();
    m_initFilters.clear();
    m_terminalFilter = nullptr;
    m_tag.clear();
    m_active = false;
    m_inputTexture.reset();
}

}  // namespace VQE
