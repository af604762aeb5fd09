#include "effect/Features/FaceDistortionV2/FaceDistortionV2Feature.h"

#include "effect/Features/FaceDistortionV2/FaceDistortionV2FilterGroup.h"
#include "effect/Features/FaceDistortionV2/parser/FaceDistortionV2Parser.h"
#include "effect/base/BaseParser.h"
#include "effect/effect_framework/protocol/ParserFactory.h"
#include "foundation/log/VQELog.h"

namespace VQE {

FaceDistortionV2Feature::FaceDistortionV2Feature() { m_type = FEATURE_TYPE; }

FaceDistortionV2Feature::~FaceDistortionV2Feature() = default;

void FaceDistortionV2Feature::registerFeature() { FaceDistortionV2Parser::registerParser(); }

FaceDistortionV2FilterGroup* FaceDistortionV2Feature::filterGroup() {
    return dynamic_cast<FaceDistortionV2FilterGroup*>(m_protocol.get());
}

int FaceDistortionV2Feature::initWithFile(const std::string& folder) {
    std::unique_ptr<BaseParser> parser(ParserFactory::getParser(m_type));
    if (!parser) {
        VQE_LOGD("FaceDistortionV2Feature: type: %s, has no correspond parser", m_type.c_str());
        return -1;
    }
    parser->setResourceDir(folder);
    const std::string file = folder + "content.json";
    std::unique_ptr<vqe_protocol_param_st> record = parser->parse(file);
    if (!record) {
        VQE_LOGD("FaceDistortionV2Feature: parse Config file %s fail!!!!!!", file.c_str());
        return -1;
    }
    auto* group = new FaceDistortionV2FilterGroup();
    group->setTag(record->tag);
    group->setFeature(this);
    group->setEffectInterface(m_effectInterface);
    group->setParam(record.release());
    m_protocol.reset(group);
    m_built = false;
    setRootDir(folder);
    return 0;
}

int32_t FaceDistortionV2Feature::checkResExistOrLoaded() {
    if (!m_built) {
        if (FaceDistortionV2FilterGroup* group = filterGroup()) {
            m_built = true;
            group->buildGroupChain(0);
            if (m_context) group->attachContext(m_context);
        }
    }
    return 256;
}

int FaceDistortionV2Feature::setIntensity(const float& value) { return setIntensity(kRatioIntensityType, value); }

int FaceDistortionV2Feature::setIntensity(int type, float value) {
    FaceDistortionV2FilterGroup* group = filterGroup();
    if (type == kRatioIntensityType && group) group->setRatio(value);
    return 0;
}

int FaceDistortionV2Feature::setIntensity(const std::string& name, float value) {
    FaceDistortionV2FilterGroup* group = filterGroup();
    if (!group) return -1;
    if (name.empty()) {
        setIntensity(value);
    } else if (name == FaceDistortionV2FilterGroup::FACE_ID_KEY) {
        group->setCurrentFaceId(static_cast<int>(value));
    }
    return 0;
}

bool FaceDistortionV2Feature::setValue(int index, int kind, float value) {
    FaceDistortionV2FilterGroup* group = filterGroup();
    return group && group->setValue(index, kind, value);
}

}  // namespace VQE
