#include "effect/Features/BigMouth/PartsPick/PartsPicker.h"

#include "effect/Features/BigMouth/PartsPick/PartsPickPolicy.h"
#include "effect/Features/BigMouth/PartsPick/PartsTextureDrawer.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/res/BlurPartsTextureDrawer.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/core/Vec3.h"

namespace VQE {

namespace {

const char* const kTextureSuffix[4] = {"picker", "blur1", "blur2", "output"};
constexpr int kPicker = 0, kBlur1 = 1, kBlur2 = 2, kOutput = 3;

VRC::Mat4 scaleAbout(const VRC::Vec2& centre, float s) {
    return VRC::Mat4::translation(VRC::Vec3(centre.x, centre.y, 0.f)) * VRC::Mat4::scale(VRC::Vec3(s, s, 0.f)) *
           VRC::Mat4::translation(VRC::Vec3(-centre.x, -centre.y, 0.f));
}

}  // namespace

PartsPicker::PartsPicker(int faceIndex, const std::string& partName) : m_faceIndex(faceIndex), m_partName(partName) {
    name = partName;
}

PartsPicker::~PartsPicker() = default;

void PartsPicker::init(VRC::RenderEngine* engine) {
    if (m_initialized) return;
    m_engine = engine;
    m_partsDrawer = std::make_unique<PartsTextureDrawer>(m_partName + "PartsTextureDrawer", engine);
    m_partsDrawer->init();
    for (int i = 0; i < 3; ++i) {
        m_blurDrawers[i] =
            std::make_unique<BlurPartsTextureDrawer>(m_partName + "BlurDrawer" + std::to_string(i + 1), engine);
        m_blurDrawers[i]->init();
    }
    m_initialized = true;
}

void PartsPicker::setPartsPickPolicy(PartsPickPolicy* policy) {
    m_policy.reset(policy);
    if (m_policy) m_policy->init();
    this->policy = m_policy.get();
}

bool PartsPicker::ensureTexture(int i, int width, int height) {
    const unsigned w = static_cast<unsigned>(width), h = static_cast<unsigned>(height);
    VRC::SharePtr<VRC::Texture>& slot = m_textures[i];
    if (slot) {
        if (slot->getWidth() == w && slot->getHeight() == h) return true;
        if (slot->initWithData(nullptr, VRC::PF_RGBA8, w, h, false, 0)) return true;
        VQE_LOGE("PartsPicker: texture %s%s not resized to %dx%d", m_partName.c_str(), kTextureSuffix[i], width,
                 height);
        return false;
    }
    const std::string texName = m_partName + kTextureSuffix[i];
    VRC::TextureManager* textures = m_engine->getTextureManager();
    VRC::Texture* texture = textures->getTexture(texName);
    if (!texture) texture = textures->createTexture(texName, VRC::TT_2D, w, h, 0, VRC::PF_RGBA8, nullptr, false);
    if (!texture) {
        VQE_LOGE("PartsPicker: texture %s not created", texName.c_str());
        return false;
    }
    slot = texture;
    if (texture->getWidth() != w || texture->getHeight() != h) {
        if (!texture->initWithData(nullptr, VRC::PF_RGBA8, w, h, false, 0)) return false;
    }
    return true;
}

bool PartsPicker::pick(const AIFaceInfoBase& face, VRC::CBundle& bundle) {
    if (!m_initialized || !m_engine || !m_policy) return false;
    if (face.yaw < -90.f || face.yaw > 90.f) {
        VQE_LOGD("PartsPicker: face %d yaw %f exceed the threshold, do not pick it ....", m_faceIndex,
                 static_cast<double>(face.yaw));
        return false;
    }
    const int width = bundle.GetInt("display_width");
    const int height = bundle.GetInt("display_height");
    if (width <= 0 || height <= 0) {
        VQE_LOGE("PartsPicker: no display size (%dx%d), %s not picked", width, height, m_partName.c_str());
        return false;
    }
    m_viewport = VRC::Viewport(0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    const bool blur = m_policy->needBlur();
    for (int i = 0; i < 4; ++i) {
        if ((blur || i == kOutput) && !ensureTexture(i, width, height)) return false;
    }
    m_policy->apply(face, width, height);
    if (blur) {
        pickParts(m_textures[kPicker].get());
        blurParts();
    } else {
        pickParts(m_textures[kOutput].get());
    }
    this->width = static_cast<int32_t>(m_policy->getFaceWidth());
    this->height = static_cast<int32_t>(m_policy->getFaceHeight());
    texture = m_textures[kOutput].get();
    faceIndex = m_faceIndex;
    return true;
}

void PartsPicker::pickParts(VRC::Texture* target) {
    PartsTextureDrawer* drawer = m_partsDrawer.get();
    drawer->setRenderTarget(target);
    drawer->setTexture(m_policy->isAlphaPick() ? nullptr : m_engine->getTextureManager()->getTexture("src_texture"));
    drawer->m_isAlphaPick = m_policy->isAlphaPick();
    drawer->setVertexPos(m_policy->getPartsPointPos());
    drawer->setVertexUV(m_policy->getPartsPointUV());
    drawer->setVertexIndex(m_policy->getPartsVertexIndex());
    drawer->setBeginMode(static_cast<VRC::BeginMode>(m_policy->getDrawMode()));
    drawer->setViewport(m_viewport);
    drawer->m_model = scaleAbout(m_policy->getPartsCenter(), kPartScale);
    drawer->m_projection = VRC::Mat4::IDENTITY;
    drawer->draw();
    drawer->applyRenderPipeLine();
}

void PartsPicker::blurParts() {
    blurParts(m_blurDrawers[0].get(), m_textures[kPicker].get(), m_textures[kBlur1].get());
    blurParts(m_blurDrawers[1].get(), m_textures[kBlur1].get(), m_textures[kBlur2].get());
    blurParts(m_blurDrawers[2].get(), m_textures[kBlur2].get(), m_textures[kOutput].get());
}

void PartsPicker::blurParts(BlurPartsTextureDrawer* drawer, VRC::Texture* source, VRC::Texture* target) {
    const float* box = m_policy->getPartsBoundBox();
    drawer->setRenderTarget(target);
    drawer->setTexture(source);
    drawer->setVertexPos({VRC::Vec3(box[0], box[3], 0.f), VRC::Vec3(box[2], box[3], 0.f),
                          VRC::Vec3(box[0], box[1], 0.f), VRC::Vec3(box[2], box[1], 0.f)});
    drawer->setVertexIndex({0, 1, 2, 2, 3, 1});
    drawer->setBeginMode(VRC::BM_TRIANGLES);
    // Twice the box, so the blur spreads past the part's edge.
    drawer->m_model = scaleAbout(m_policy->getPartsCenter(), kBlurScale);
    drawer->setViewport(m_viewport);
    drawer->draw();
    drawer->applyRenderPipeLine();
}

}  // namespace VQE
