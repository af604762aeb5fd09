#include "effect/Features/Beauty/filters/TolvaneBeautyFilterBase.h"

#include <algorithm>

#include "effect/Features/Base/VQEImageProcessFilter.h"
#include "effect/Features/Beauty/filters/BeautyLookupTables.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/Command.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderTarget.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/core/VertexIndexSource.h"

namespace VQE {

const char* const TolvaneBeautyFilterBase::kTableNames[4] = {"lookUpGray", "lookUpOrigin", "lookUpSkin",
                                                             "lookUpCustom"};

TolvaneBeautyFilterBase::TolvaneBeautyFilterBase(const char* className) {
    m_className = className;
    setTag(className);
}

TolvaneBeautyFilterBase::~TolvaneBeautyFilterBase() = default;

void TolvaneBeautyFilterBase::setSmoothIntensity(float value) {
    VQE_LOGI("--DebugBeauty--%s::setSmoothIntensity(%f)", m_className.c_str(), static_cast<double>(value));
    m_smooth = value;
}

void TolvaneBeautyFilterBase::setSharpIntensity(float value) {
    VQE_LOGI("--DebugBeauty--%s::setSharpIntensity(%f)", m_className.c_str(), static_cast<double>(value));
    m_sharp = value;
}

void TolvaneBeautyFilterBase::setBrightenIntensity(float value) {
    VQE_LOGI("--DebugBeauty--%s::setBrightenIntensity(%f)", m_className.c_str(), static_cast<double>(value));
    m_brighten = value;
}

bool TolvaneBeautyFilterBase::hasTable(const std::string& name) const {
    auto it = m_loaded.find(name);
    return it != m_loaded.end() && it->second;
}

void TolvaneBeautyFilterBase::loadTables() {
    VRC::TextureManager* tm = m_renderEngine->getTextureManager();
    if (VRC::Texture* main = tm->createTexture2DByFile(m_lutPath)) m_mainLookup = main;
    if (m_lutPaths.size() < 4) VQE_LOGW("%p: some lut texture is disappear!", static_cast<void*>(this));
    for (const char* name : kTableNames) {
        VRC::Texture* texture = nullptr;
        auto path = m_lutPaths.find(name);
        if (path != m_lutPaths.end()) {
            texture = tm->createTexture2DByFile(path->second);
            if (!texture) VQE_LOGE("%s: look-up image %s \"%s\" cannot be loaded; a neutral one stands in",
                                   m_className.c_str(), name, path->second.c_str());
        }
        m_loaded[name] = texture != nullptr;
        if (!texture) {
            // A neutral table of the kind, so the step passes colours through
            // instead of reading an unbound sampler.
            using namespace BeautyLookupTables;
            const std::string which(name);
            std::vector<uint8_t> pixels;
            unsigned w = 0, h = 0;
            if (which == "lookUpGray") {
                pixels = grayCurve(identityCurve), w = 256, h = 1;
            } else if (which == "lookUpCustom") {
                pixels = table8x8(identity), w = 512, h = 512;
            } else {
                pixels = table4x4(identity), w = 256, h = 256;
            }
            texture = tm->createTexture("", VRC::TT_2D, w, h, 0, VRC::PF_RGBA8, pixels.data(), false);
        }
        m_tables[name] = texture;
    }
}

void TolvaneBeautyFilterBase::initialize() {
    if (m_initialized || !m_renderEngine) return;
    m_initialized = true;
    if (VRC::VertexIndexSourceManager* sources = m_renderEngine->getVertexIndexSourceManager())
        m_quad = sources->createVertexIndexSource(VQEImageProcessFilter::vertexList(),
                                                  VQEImageProcessFilter::indexList(),
                                                  VQEImageProcessFilter::uvList(), {}, {});
    loadTables();
    m_firstWidth = m_viewport.m_width;
    m_firstHeight = m_viewport.m_height;
    m_smallViewport = VRC::Viewport(0, 0, kSmallWidth, kSmallHeight);
    makePasses();
}

void TolvaneBeautyFilterBase::makePasses() {
    m_boundInput = nullptr;
    m_passWidth = m_viewport.m_width;
    m_passHeight = m_viewport.m_height;
    if (!m_quad || !createPasses() || m_passes.empty()) {
        VQE_LOGE("%s: passes could not be made", m_className.c_str());
        releasePasses();
    }
}

void TolvaneBeautyFilterBase::bindFinalPass(VRC::RenderCommand* pass) {
    // The main look-up image is bound but not read; without it the sampler
    // still gets a texture.
    addSampler(pass, "lookUp", m_mainLookup ? m_mainLookup.get() : m_tables[kTableNames[0]].get());
    for (const auto& table : m_tables) addSampler(pass, table.first, table.second.get());
}

void TolvaneBeautyFilterBase::releasePasses() {
    m_passes.clear();
    m_small.clear();
    m_outputTexture.reset();
    m_boundInput = nullptr;
}

void TolvaneBeautyFilterBase::refreshRenderParam(uint32_t oldWidth, uint32_t oldHeight) {
    // From the first frame's size, not the old grid scaled by the change:
    // scaling drifts over repeated changes and gives nothing from an empty size.
    auto follow = [](unsigned start, uint32_t current, uint32_t first) {
        if (first == 0) return start;
        return static_cast<unsigned>(std::max<uint64_t>(1, static_cast<uint64_t>(start) * current / first));
    };
    VQE_LOGI("%s: frame %ux%u becomes %ux%u", m_className.c_str(), oldWidth, oldHeight, m_viewport.m_width,
             m_viewport.m_height);
    if (m_firstWidth == 0 || m_firstHeight == 0) {
        m_firstWidth = m_viewport.m_width;
        m_firstHeight = m_viewport.m_height;
    }
    m_smallViewport = VRC::Viewport(0, 0, follow(kSmallWidth, m_viewport.m_width, m_firstWidth),
                                    follow(kSmallHeight, m_viewport.m_height, m_firstHeight));
    releasePasses();
    makePasses();
}

bool TolvaneBeautyFilterBase::draw(VRC::CBundle&) {
    if (!m_renderEngine || !m_inputTexture) return false;
    if (m_viewport.m_width != m_passWidth || m_viewport.m_height != m_passHeight)
        refreshRenderParam(m_passWidth, m_passHeight);
    if (m_passes.empty()) {
        // The node's own output receives a copy of the input.
        m_needBlend = true;
        blendTexture();
        m_needBlend = false;
        return false;
    }
    if (VRC::TextureTarget* target = getOutputTarget()) target->setTexture(m_outputTexture.get());
    if (m_boundInput != m_inputTexture.get()) {
        bindInput(m_inputTexture.get());
        m_boundInput = m_inputTexture.get();
    }
    VRC::RenderCommand* last = m_passes.back().get();
    addUniform(last, "blurAlpha", m_smooth);
    addUniform(last, "sharpen", m_sharp);
    addUniform(last, "brighten", m_brighten);
    for (const auto& pass : m_passes) m_renderEngine->pushCommand(pass.get(), VRC::RenderCommandQueue::RT_OPAQUE);
    m_renderEngine->render();
    return true;
}

}  // namespace VQE
