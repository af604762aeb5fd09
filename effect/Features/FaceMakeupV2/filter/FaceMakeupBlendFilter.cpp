#include "effect/Features/FaceMakeupV2/filter/FaceMakeupBlendFilter.h"

#include "effect/Features/FaceMakeupV2/filter/MakeupMeshShaders.h"

#include "effect/Features/FaceMakeupV2/param/FaceBaseV2Param.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"

namespace VQE {

namespace {

const char* const kVertex =
    "attribute vec2 attPosition;\n"
    "attribute vec2 attUV;\n"
    "uniform mat4 uMVPMatrix;\n"
    "uniform mat4 uSTMatrix;\n"
    "varying highp vec2 texCoord;\n"
    "varying highp vec2 sucaiTexCoord;\n"
    "void main() {\n"
    "    gl_Position = uMVPMatrix * vec4(attPosition, 0.0, 1.0);\n"
    "    texCoord = 0.5 * gl_Position.xy + 0.5;\n"
    "    sucaiTexCoord = (uSTMatrix * vec4(attUV, 0.0, 1.0)).xy;\n"
    "}\n";

// The mask's red channel chooses between the chain's input and the makeup so far.
const char* const kFragment =
    "precision highp float;\n"
    "varying highp vec2 texCoord;\n"
    "varying highp vec2 sucaiTexCoord;\n"
    "uniform sampler2D inputImageTexture;\n"
    "uniform sampler2D srcImageTexture;\n"
    "uniform sampler2D maskImageTexture;\n"
    "void main() {\n"
    "    vec4 src = texture2D(srcImageTexture, texCoord);\n"
    "    vec4 made = texture2D(inputImageTexture, texCoord);\n"
    "    float m = texture2D(maskImageTexture, sucaiTexCoord).r;\n"
    "    gl_FragColor = mix(src, made, m);\n"
    "}\n";

}  // namespace

FaceMakeupBlendFilter::FaceMakeupBlendFilter() {
    m_className = "FaceMakeupBlendFilter";
    m_keyPrefix = "MaskV3Intensity";
}

bool FaceMakeupBlendFilter::initialize(const VRC::CBundle&, const MakeupV2::makeup_base_param* param,
                                       FaceBaseV2Param* face) {
    if (m_isInit) return true;
    if (!m_renderEngine || !param || !face) return false;
    if (!installOpaqueProgram(kVertex, kFragment)) return false;
    m_mask = loadImage(param->sequence, "000.png", 0);
    bindSampler("maskImageTexture", m_mask.get());
    return finishInit(*face, rectMatrix(param->rectX, param->rectY, param->rectWidth, param->rectHeight));
}

bool FaceMakeupBlendFilter::bindFrames(BufferedTextureV2& buffer) {
    VRC::TextureManager* textures = m_renderEngine->getTextureManager();
    VRC::Texture* source = textures ? textures->getTexture("src_texture") : nullptr;
    if (!source) {
        VQE_LOGI("%s: no chain input (src_texture); the blend layer is not drawn", m_className.c_str());
        return false;
    }
    VRC::SharePtr<VRC::Texture> input = buffer.getInputTexture();
    if (!input || !buffer.getOutputTexture()) return false;
    bindSampler(MakeupMeshShaders::INPUT_SAMPLER, input.get());
    bindSampler("srcImageTexture", source);
    return true;
}

bool FaceMakeupBlendFilter::addFace(FaceBaseV2Param& face) {
    const FaceBaseV2Param::Points* uv = m_standardFace ? m_standardFace->getFaceVertex(3) : nullptr;
    const FaceBaseV2Param::Indices* triangles = m_standardFace ? m_standardFace->getFaceTriangle(3) : nullptr;
    const FaceBaseV2Param::Points* points = face.getFaceVertex(3);
    if (!uv || !triangles || !points || points->size() != uv->size() ||
        m_positions.size() + points->size() > 65536)
        return false;
    const size_t base = m_positions.size();
    m_positions.insert(m_positions.end(), points->begin(), points->end());
    m_uvs.insert(m_uvs.end(), uv->begin(), uv->end());
    for (uint16_t index : *triangles) m_indices.push_back(static_cast<uint16_t>(index + base));
    return true;
}

void FaceMakeupBlendFilter::upload() {
    m_renderObject->setAttributeArray("attPosition", m_positions, VRC::BU_DYNAMIC);
    m_renderObject->setAttributeArray("attUV", m_uvs, VRC::BU_DYNAMIC);
    m_renderObject->setIndexArray(m_indices, VRC::BU_DYNAMIC);
}

bool FaceMakeupBlendFilter::draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                                 const FaceList& faces, int faceCount, BufferedTextureV2* buffer) {
    if (!param || !m_renderEngine || faces.empty() || !buffer) return false;
    if (!initialize(frame, param, faces[0].get())) return false;
    // Without its mask the layer cannot tell makeup from frame.
    if (!m_mask || !bindFrames(*buffer)) return false;

    const float w = static_cast<float>(faces[0]->getWidth()), h = static_cast<float>(faces[0]->getHeight());
    m_positions.assign({VRC::Vec2(0, h), VRC::Vec2(w, h), VRC::Vec2(0, 0), VRC::Vec2(w, 0)});
    m_uvs.assign(4, VRC::Vec2(0, 0));
    m_indices.assign({0, 1, 2, 1, 2, 3});
    // Every face's mesh after the quad: a face left to the quad alone would
    // take the mask's single corner value, and a black corner wipes its makeup.
    const int n = std::min(faceCount, static_cast<int>(faces.size()));
    for (int i = 0; i < n; ++i) addFace(*faces[static_cast<size_t>(i)]);
    upload();
    updateMvp(*faces[0]);
    renderInto(buffer->getOutputTexture().get());
    return true;
}

bool FaceMakeupBlendFilter::draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                                 FaceBaseV2Param* face, BufferedTextureV2* buffer, int) {
    if (!param || !m_renderEngine || !face || !buffer) return false;
    if (!initialize(frame, param, face)) return false;
    if (!m_mask || !bindFrames(*buffer)) return false;
    m_positions.clear();
    m_uvs.clear();
    m_indices.clear();
    if (!addFace(*face)) return false;
    upload();
    updateMvp(*face);
    renderInto(buffer->getOutputTexture().get());
    return true;
}

}  // namespace VQE
