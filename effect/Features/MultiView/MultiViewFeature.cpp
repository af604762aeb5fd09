#include "effect/Features/MultiView/MultiViewFeature.h"

#include "effect/Features/MultiView/MultiViewLuaFilter.h"
#include "effect/Features/MultiView/MultiViewParser.h"
#include "effect/base/VQEFeatureFactory.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"
#include "foundation/log/VQELog.h"

namespace VQE {

MultiViewFeature::MultiViewFeature() { m_type = FEATURE_TYPE; }
MultiViewFeature::~MultiViewFeature() {
    // The filter holds the sub-protocols without owning them: it goes first.
    resetProtocol();
    m_subFeatures.clear();
}

void MultiViewFeature::registerFeature() {
    MultiViewParser::registerParser();
    MultiViewLuaFilter::registerScriptClass();
    VQEFilterFactory::registerFilter(MultiViewFilter::TYPE_NAME, []() -> VQEFilter* { return new MultiViewLuaFilter(); });
}

MultiViewFilter* MultiViewFeature::filter() const { return dynamic_cast<MultiViewFilter*>(m_protocol.get()); }

int MultiViewFeature::initWithFile(const std::string& folder) {
    if (LuaBaseFeature::initWithFile(folder) != 0) return -1;
    MultiViewFilter* f = filter();
    const auto* record = f ? dynamic_cast<const vqe_filter_multi_view_st*>(f->getParam()) : nullptr;
    if (!record) return -1;
    if (!createFeatureMap(record->m_featureMap, m_rootDir)) return -1;
    buildRenderChain(record->m_links);
    return 0;
}

bool MultiViewFeature::createFeatureMap(const std::map<std::string, std::string>& features, const std::string& folder) {
    MultiViewFilter* f = filter();
    if (!f) return false;
    for (const auto& entry : features) {
        std::unique_ptr<VQEBaseFeature> sub(
            VQEFeatureFactory::buildFeature(getEffectInterface(), entry.second, folder, entry.first, getEffect()));
        if (!sub || !sub->getRenderProtocol()) {
            VQE_LOGI("MultiViewFeature::createFeatureMap: Error !!! no feature build for %s", entry.second.c_str());
            return false;
        }
        sub->setRootDir(f->getRootDir());
        const std::string tag = sub->getRenderProtocol()->getTag();
        if (m_subFeatures.count(tag)) continue;  // a duplicate tag: the feature is deleted here
        VQEProtocol* protocol = sub->getRenderProtocol();
        m_subFeatures.emplace(tag, std::move(sub));
        f->addProtocolInstance(tag, protocol);
    }
    return true;
}

bool MultiViewFeature::buildRenderChain(const std::vector<std::vector<std::string>>& links) {
    MultiViewFilter* f = filter();
    return f && f->buildRenderChain(links);
}

VqeRequirement MultiViewFeature::getRequirement() {
    VqeRequirement all = LuaBaseFeature::getRequirement();
    for (auto& entry : m_subFeatures) all |= entry.second->getRequirement();
    return all;
}

void MultiViewFeature::attachContext(EffectContext* context) {
    LuaBaseFeature::attachContext(context);
    for (auto& entry : m_subFeatures) entry.second->attachContext(context);
}

void MultiViewFeature::setViewPort(const VRC::Viewport& viewport) {
    m_viewport = viewport;
    LuaBaseFeature::setViewPort(viewport);
    for (auto& entry : m_subFeatures) entry.second->setViewPort(viewport);
}

void MultiViewFeature::setRootDir(const std::string& folder) {
    LuaBaseFeature::setRootDir(folder);
    for (auto& entry : m_subFeatures) entry.second->setRootDir(folder);
}

int VQEMultiViewLuaFeature::initWithFile(const std::string& folder) {
    return MultiViewFeature::initWithFile(folder) != 0 ? -1 : 0;
}

}  // namespace VQE
