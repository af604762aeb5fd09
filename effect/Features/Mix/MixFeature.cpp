#include "effect/Features/Mix/MixFeature.h"

#include "effect/Features/Mix/MixFilter.h"
#include "effect/Features/Mix/MixFilterColRow.h"
#include "effect/Features/Mix/MixFilterUV.h"
#include "effect/Features/Mix/MixParser.h"
#include "effect/base/VQEFeatureFactory.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"
#include "effect/effect_framework/res/ImageResourceLoader.h"

namespace VQE {

MixFeature::MixFeature() { m_type = FEATURE_TYPE; }
MixFeature::~MixFeature() = default;

void MixFeature::registerFeature() {
    MixParser::registerParser();
    VQEFilterFactory::registerFilter(MixFilter::TYPE_NAME, []() -> VQEFilter* { return new MixFilter(); });
    VQEMixFilterFactory::registerFilter(MixFilterColRow::TYPE_NAME, [] { return new MixFilterColRow(); });
    VQEMixFilterFactory::registerFilter(MixFilterUV::TYPE_NAME, [] { return new MixFilterUV(); });
    // The UV layout's atlas is an image asset.
    ImageResourceLoader::registerLoader();
}

int MixFeature::initWithFile(const std::string& folder) {
    if (LuaBaseFeature::initWithFile(folder) != 0) return -1;
    auto* filter = dynamic_cast<MixFilter*>(m_protocol.get());
    if (!filter) return -1;
    const MixInterface* layout = filter->getRenderProtocol();
    const auto* record = layout ? dynamic_cast<const vqe_filter_mix_base_st*>(layout->getParam()) : nullptr;
    if (record && !record->backgroundType.empty()) {
        VQEBaseFeature* background = VQEFeatureFactory::buildFeature(getEffectInterface(), record->backgroundType,
                                                                     m_rootDir, record->backgroundPath, getEffect());
        m_background.reset(background);
        if (m_background) filter->setBackGroundFilter(m_background->getRenderProtocol());
    }
    return 0;
}

VQEProtocol* MixFeature::getRenderProtocol() {
    auto* filter = dynamic_cast<MixFilter*>(m_protocol.get());
    return filter ? filter->getRenderProtocol() : nullptr;
}

void MixFeature::attachContext(EffectContext* context) {
    LuaBaseFeature::attachContext(context);
    if (m_background) m_background->attachContext(context);
}

}  // namespace VQE
