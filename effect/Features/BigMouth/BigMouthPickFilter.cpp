#include "effect/Features/BigMouth/BigMouthPickFilter.h"

#include "effect/Features/BigMouth/PartsPick/PartsPickProcessor.h"
#include "render_core/core/CBundle.h"

namespace VQE {

BigMouthPickFilter::BigMouthPickFilter() {
    m_className = "BigMouthPickFilter";
    setTag(TYPE_NAME);
    m_needBlend = false;
}

BigMouthPickFilter::~BigMouthPickFilter() = default;

void BigMouthPickFilter::setParam(vqe_protocol_param_st* param) {
    VQEImageProcessFilter::setParam(param);
    m_needBlend = false;
}

void BigMouthPickFilter::initialize() {
    if (m_pickInitialized || !m_renderEngine) return;
    m_processor = std::make_unique<PartsPickProcessor>();
    m_processor->attach(m_renderEngine);
    m_processor->init(kMouthBit);
    m_pickInitialized = true;
}

bool BigMouthPickFilter::draw(VRC::CBundle& bundle) {
    if (!m_pickInitialized && m_renderEngine) initialize();
    if (m_processor && PartsPickProcessor::extractFaceDetection(bundle)) m_processor->handle(bundle);
    return false;
}

VRC::Texture* BigMouthPickFilter::getOutputTexture() { return m_inputTexture.get(); }

}  // namespace VQE
