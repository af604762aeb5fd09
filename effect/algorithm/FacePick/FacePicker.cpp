#include "effect/algorithm/FacePick/FacePicker.h"

#include <cmath>

#include "effect/algorithm/FacePick/FaceBeautyDrawerV2.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/res/BaseDrawer.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/TextureManager.h"

namespace VQE {

FacePicker::FacePicker(int index, const std::string& name, bool wantBeautyDrawer, ResourceFinder* finder)
    : m_index(index), m_name(name), m_wantBeautyDrawer(wantBeautyDrawer), m_finder(finder) {
    m_result.index = index;
    m_result.name = name;
}

FacePicker::~FacePicker() = default;

void FacePicker::init(VRC::RenderEngine* engine, FacePickPolicy* policy) {
    std::unique_ptr<FacePickPolicy> owned(policy);
    if (m_initialized) return;
    m_engine = engine;
    m_policy = owned ? std::move(owned) : std::make_unique<FullFacePickPolicy>();
    m_policy->init();
    // The beauty drawer needs the package's lookup image through the finder;
    // without one the plain texture drawer copies the face.
    if (m_wantBeautyDrawer && m_finder) {
        m_drawer = std::make_unique<FaceBeautyDrawerV2>(m_name, engine, m_finder);
    } else {
        m_drawer = std::make_unique<TextureDrawer>(m_name, engine);
    }
    m_drawer->init();
    m_initialized = true;
}

void FacePicker::pick(const AIFaceInfoBase& face, VRC::CBundle& bundle) {
    if (!m_initialized || !m_engine) return;
    if (face.yaw < -90.0f || face.yaw > 90.0f) return;
    const int displayWidth = bundle.GetInt("display_width");
    const int displayHeight = bundle.GetInt("display_height");
    if (!m_target) {
        const int w = static_cast<int>(m_textureScale * static_cast<float>(displayWidth));
        const int h = static_cast<int>(m_textureScale * static_cast<float>(displayHeight));
        if (w <= 0 || h <= 0) {
            VQE_LOG(6, "FacePicker %s: no target for a %dx%d display", m_name.c_str(), displayWidth, displayHeight);
            return;
        }
        m_target = m_engine->getTextureManager()->getOrCreate(m_name, VRC::TT_2D, static_cast<unsigned>(w),
                                                              static_cast<unsigned>(h), 3, VRC::PF_RGBA8, true);
        if (!m_target) {
            VQE_LOG(6, "FacePicker %s: target texture not created", m_name.c_str());
            return;
        }
        m_viewport = VRC::Viewport(0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
    }
    m_policy->apply(face, displayWidth, displayHeight);
    m_result.width = static_cast<int32_t>(m_policy->getFaceWidth());
    m_result.height = static_cast<int32_t>(m_policy->getFaceHeight());
    m_result.texture = m_target;
    m_result.uv = m_policy->getFacePointUV();
    for (int i = 0; i < 4; ++i) m_result.boundBox[i] = m_policy->getFaceBoundBox()[i];
    drawFace();
    bundle.SetHandle(m_name, &m_result);
}

void FacePicker::drawFace() {
    auto* drawer = static_cast<TextureDrawer*>(m_drawer.get());
    drawer->setRenderTarget(m_target);
    VRC::Texture* input = m_inputTexture ? m_inputTexture : m_engine->getTextureManager()->getTexture("src_texture");
    drawer->setTexture(input);
    drawer->setVertexPos(m_policy->getFacePointPos());
    drawer->setVertexUV(m_policy->getFacePointUV());
    drawer->setVertexIndex(m_policy->getFaceVertexIndex());
    drawer->setViewport(m_viewport);
    drawer->draw();
    drawer->applyRenderPipeLine();
}

}  // namespace VQE
