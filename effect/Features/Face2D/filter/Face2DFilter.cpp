#include "effect/Features/Face2D/filter/Face2DFilter.h"

#include "effect/Features/Base/2DBase/StickerUtil/Process/Sticker2DProcessor.h"
#include "effect/Features/Face2D/parser/Face2DParser.h"
#include "effect/algorithm/FacePick/FacePickResult.h"
#include "effect/effect_framework/res/BaseDrawer.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderState.h"

namespace VQE {

namespace {

// The picked face is stored upside down relative to the background: the
// sample row is flipped.
constexpr char kFacePickVertexShader[] = R"(attribute vec3 attPosition;
attribute vec2 attUV;
varying vec2 textureCoords;
void main() {
    gl_Position = vec4(attPosition, 1.0);
    textureCoords = vec2(attUV.x, 1.0 - attUV.y);
}
)";
constexpr char kFacePickFragmentShader[] = R"(precision mediump float;
varying vec2 textureCoords;
uniform sampler2D textureSampler;
void main() {
    gl_FragColor = texture2D(textureSampler, textureCoords);
}
)";

void premultipliedOver(QuadTextureDrawer& drawer) {
    if (VRC::RenderState* state = drawer.getRenderState())
        state->m_graphicsState.setBlendSeparate(VRC::BF_ONE, VRC::BF_ONE_MINUS_SRC_ALPHA, VRC::BF_ONE,
                                                VRC::BF_ONE_MINUS_SRC_ALPHA);
}

}  // namespace

Face2DFilter::Face2DFilter() {
    m_className = "Face2DFilter";
    m_needBlend = true;
}

Face2DFilter::~Face2DFilter() = default;

bool Face2DFilter::initialize() {
    if (m_faceInitialized) return true;
    m_config = dynamic_cast<vqe_filter_face_pick_config_st*>(m_param);
    if (!m_config || !m_renderEngine) return false;
    if (m_config->bgSticker.stickerObjects.empty()) {
        VQE_LOGI("Face2DFilter: Error !!! has no bg frame !!!");
        return false;
    }
    const size_t tracks = std::min(m_config->faceTracks.size(), FacePickResult::FACE_PICK_RESULT_NAME.size());
    m_facePickNum = static_cast<int32_t>(tracks);
    m_faceDrawers.clear();
    for (size_t i = 0; i < tracks; ++i) {
        const std::string& name = FacePickResult::FACE_PICK_RESULT_NAME[i];
        auto drawer = std::make_unique<QuadTextureDrawer>(name, m_renderEngine);
        drawer->init();
        drawer->setProgram(
            m_renderEngine->getProgramManager()->getOrCreateProgram(name, kFacePickVertexShader, kFacePickFragmentShader)
                .get());
        premultipliedOver(*drawer);
        m_faceDrawers.push_back(std::move(drawer));
    }
    m_bgDrawer = std::make_unique<QuadTextureDrawer>("Face_Pick_Bg", m_renderEngine);
    m_bgDrawer->init();
    premultipliedOver(*m_bgDrawer);
    m_processor = std::make_unique<Sticker2DProcessor>();
    m_processor->init(m_config->bgSticker.stickerObjects.front());
    m_initialized = true;
    m_faceInitialized = true;
    return true;
}

void Face2DFilter::pushDrawer(QuadTextureDrawer& drawer) {
    // Into this node's output, like every chain node.
    drawer.configureRenderState();
    pushRenderCommand(drawer.getRenderState(), drawer.getRenderObject());
}

void Face2DFilter::drawFace(const FacePickResult& result, int32_t frameIndex) {
    if (result.index < 0 || static_cast<size_t>(result.index) >= m_faceDrawers.size() ||
        static_cast<size_t>(result.index) >= m_config->faceTracks.size())
        return;
    const FaceTrack& track = m_config->faceTracks[static_cast<size_t>(result.index)];
    if (track.frames.empty() || !result.texture) return;
    QuadTextureDrawer& drawer = *m_faceDrawers[static_cast<size_t>(result.index)];
    drawer.setTexture(result.texture);
    drawer.setVertexPos(track.frames[static_cast<size_t>(frameIndex) % track.frames.size()]);
    pushDrawer(drawer);
}

bool Face2DFilter::draw(VRC::CBundle& bundle) {
    if (!initialize()) {
        VQE_LOGD("Face2DFilter: Error !!! init fail !!!");
        return false;
    }
    std::vector<const FacePickResult*> results;
    for (int32_t i = 0; i < m_facePickNum; ++i) {
        const auto* result = static_cast<const FacePickResult*>(
            bundle.GetHandle(FacePickResult::FACE_PICK_RESULT_NAME[static_cast<size_t>(i)]));
        if (!result) return false;
        results.push_back(result);
    }
    m_processor->refresh();
    VRC::Texture* background = m_processor->getFrame(m_renderEngine);
    const int32_t frameIndex = m_processor->getCurFrameIndex();
    if (frameIndex == -1) return false;
    for (const FacePickResult* result : results) drawFace(*result, frameIndex);
    if (background) {
        m_bgDrawer->setTexture(background);
        m_bgDrawer->setVertexPos({VRC::Vec3(-1.f, 1.f, 0.f), VRC::Vec3(1.f, 1.f, 0.f), VRC::Vec3(1.f, -1.f, 0.f),
                                  VRC::Vec3(-1.f, -1.f, 0.f)});
        pushDrawer(*m_bgDrawer);
    }
    renderNow();
    return true;
}

}  // namespace VQE
