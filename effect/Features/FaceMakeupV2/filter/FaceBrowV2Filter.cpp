#include "effect/Features/FaceMakeupV2/filter/FaceBrowV2Filter.h"

#include "effect/Features/FaceMakeupV2/filter/MakeupPartCommon.h"
#include "effect/Features/FaceMakeupV2/param/FaceBaseV2Param.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/Command.h"
#include "render_core/core/Program.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/Texture.h"

namespace VQE {

namespace {

// texCoord is the frame under the vertex, texCoord1 the frame under its
// displaced twin; the fragment reads between them.
std::string vertexText(bool flipMaterial) {
    return std::string(
               "attribute vec2 attPosition;\n"
               "attribute vec2 attPosition1;\n"
               "attribute vec2 attUV;\n"
               "attribute float attOpacity;\n"
               "attribute float attOpacityThin;\n"
               "uniform mat4 uMVPMatrix;\n"
               "uniform mat4 uSTMatrix;\n"
               "varying vec2 texCoord;\n"
               "varying vec2 texCoord1;\n"
               "varying vec2 sucaiTexCoord;\n"
               "varying float varOpacity;\n"
               "varying float varOpacityThin;\n"
               "void main() {\n"
               "    gl_Position = uMVPMatrix * vec4(attPosition, 0.0, 1.0);\n"
               "    texCoord = 0.5 * gl_Position.xy + 0.5;\n"
               "    texCoord1 = 0.5 * (uMVPMatrix * vec4(attPosition1, 0.0, 1.0)).xy + 0.5;\n"
               "    vec4 coord = uSTMatrix * vec4(attUV, 0.0, 1.0);\n") +
           (flipMaterial ? "    sucaiTexCoord = vec2(coord.x, 1.0 - coord.y);\n" : "    sucaiTexCoord = coord.xy;\n") +
           "    varOpacity = attOpacity;\n"
           "    varOpacityThin = attOpacityThin;\n"
           "}\n";
}

const char* const kFragmentHead =
    "precision highp float;\n"
    "varying vec2 texCoord;\n"
    "varying vec2 texCoord1;\n"
    "varying vec2 sucaiTexCoord;\n"
    "varying float varOpacity;\n"
    "varying float varOpacityThin;\n"
    "uniform sampler2D inputImageTexture;\n"
    "uniform sampler2D sucaiImageTexture;\n"
    "uniform sampler2D maskImageTexture;\n"
    "uniform float intensity;\n"
    "uniform float thinIntensity;\n";

// The colours are premultiplied: blend the straight colours (a zero alpha is
// nudged so the division stays finite), fade by the material's alpha, and
// write premultiplied "over" output.
std::string fragmentBody(bool masked) {
    return std::string(
               "void main() {\n"
               "    vec2 offset = texCoord1 - texCoord;\n") +
           (masked ? "    offset *= texture2D(maskImageTexture, sucaiTexCoord).r * thinIntensity * varOpacityThin;\n"
                   : "    offset *= thinIntensity;\n") +
           "    vec4 src = texture2D(inputImageTexture, texCoord + offset);\n"
           "    vec4 m = texture2D(sucaiImageTexture, sucaiTexCoord) * clamp(intensity * varOpacity, 0.0, 1.0);\n"
           "    float srcAlpha = src.a > 0.0 ? src.a : src.a + 0.000001;\n"
           "    float mAlpha = m.a > 0.0 ? m.a : m.a + 0.000001;\n"
           "    vec3 base = clamp(src.rgb / srcAlpha, 0.0, 1.0);\n"
           "    vec3 colour = blendModel(base, clamp(m.rgb / mAlpha, 0.0, 1.0));\n"
           "    colour = mix(base, colour, m.a);\n"
           "    float alpha = src.a + m.a * (1.0 - src.a);\n"
           "    gl_FragColor = vec4(colour * alpha, alpha);\n"
           "}\n";
}

}  // namespace

FaceBrowV2Filter::FaceBrowV2Filter() { m_className = "FaceBrowV2Filter"; }

void FaceBrowV2Filter::programTexts(const MakeupV2::makeup_base_param& param, std::string& vertex,
                                    std::string& fragment) {
    vertex = vertexText(false);
    fragment = MakeupPart::blendedFragment(kFragmentHead, param.blendMode, fragmentBody(true));
}

VRC::Mat4 FaceBrowV2Filter::materialMatrix(const MakeupV2::makeup_base_param& param) {
    return MakeupPart::rectMatrix(param.rectX, param.rectY, param.rectWidth, param.rectHeight);
}

VRC::SharePtr<VRC::Texture> FaceBrowV2Filter::loadMaterial(const MakeupV2::makeup_base_param& param) {
    return MakeupPart::loadImage(m_renderEngine, m_resourcePath, param.blendSequence, "000.png",
                                 param.blendSequence.hdrTransType);
}

const FaceBaseV2Param::Points* FaceBrowV2Filter::displacedPoints(FaceBaseV2Param* face) {
    return face->getBrowThinVertex();
}

const FaceBaseV2Param::Points* FaceBrowV2Filter::templatePoints() {
    return m_standardFace ? m_standardFace->getFaceVertex(3) : nullptr;
}

bool FaceBrowV2Filter::initialize(const VRC::CBundle&, const MakeupV2::makeup_base_param* param,
                                  FaceBaseV2Param* face) {
    if (m_isInit) return true;
    VRC::ProgramManager* programs = m_renderEngine ? m_renderEngine->getProgramManager() : nullptr;
    if (!programs || !param || !face) return false;

    programTexts(*param, m_vertexSource, m_fragmentSource);
    VRC::SharePtr<VRC::Program> program =
        programs->getOrCreateProgram(MakeupPart::programName(m_className, m_vertexSource, m_fragmentSource),
                                     m_vertexSource, m_fragmentSource);
    m_renderState->m_program = program;
    m_renderState->m_graphicsState.m_blend = false;
    MakeupPart::applyBlendFactors(*m_renderState, *param);

    m_material = loadMaterial(*param);
    MakeupPart::setSampler(*m_renderState, "sucaiImageTexture", m_material.get());
    m_mask = MakeupPart::loadImage(m_renderEngine, m_resourcePath, param->mask, "000.png", 0);
    MakeupPart::setSampler(*m_renderState, "maskImageTexture", m_mask.get());
    MakeupPart::setFloat(*m_renderState, "intensity", param->intensity);

    m_renderPipeline = MakeupPart::makePipeline(m_renderEngine, "makeupv2_mask_target");
    if (!m_renderPipeline) return false;
    m_isInit = true;

    m_mvpMatrix = pixelToClip(static_cast<float>(face->getDetectWidth()), static_cast<float>(face->getDetectHeight()));
    MakeupPart::setMat4(*m_renderState, "uMVPMatrix", m_mvpMatrix);
    m_stMatrix = materialMatrix(*param);
    MakeupPart::setMat4(*m_renderState, "uSTMatrix", m_stMatrix);
    MakeupPart::setFloat(*m_renderState, "thinIntensity", param->browV2.thinIntensity);
    m_renderObject->setBeginMode(VRC::BM_TRIANGLES);
    return true;
}

bool FaceBrowV2Filter::prepare(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                               FaceBaseV2Param* face, BufferedTextureV2* buffer) {
    if (!param || !m_renderEngine || !face || !buffer || !initialize(frame, param, face)) return false;
    MakeupPart::setSampler(*m_renderState, "inputImageTexture", buffer->getInputTexture().get());
    if (!updateTexture(frame, param, face)) return false;
    m_mvpMatrix = pixelToClip(static_cast<float>(face->getDetectWidth()), static_cast<float>(face->getDetectHeight()));
    MakeupPart::setMat4(*m_renderState, "uMVPMatrix", m_mvpMatrix);
    return true;
}

bool FaceBrowV2Filter::render(BufferedTextureV2* buffer, bool applyActive) {
    auto* pipeline = static_cast<VRC::RenderPipelineSingleAtt*>(m_renderPipeline.get());
    if (!MakeupPart::bindTarget(*pipeline, buffer->getOutputTexture().get())) return false;
    if (applyActive) {
        auto colour = m_activeIntensityMap.find(colourKey());
        if (colour != m_activeIntensityMap.end()) MakeupPart::setFloat(*m_renderState, "intensity", colour->second);
        auto thin = m_activeIntensityMap.find(thinKey());
        if (thin != m_activeIntensityMap.end()) MakeupPart::setFloat(*m_renderState, "thinIntensity", thin->second);
    }
    VRC::RenderCommand command(m_renderState.get(), m_renderObject.get(), pipeline);
    m_renderEngine->pushCommand(&command, VRC::RenderCommandQueue::RT_OPAQUE);
    m_renderEngine->render();
    return true;
}

bool FaceBrowV2Filter::draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                            const FaceList& faces, int faceCount, BufferedTextureV2* buffer) {
    const int count = std::min(faceCount, static_cast<int>(faces.size()));
    if (count < 1 || !prepare(frame, param, faces[0].get(), buffer)) return false;
    const FaceBaseV2Param::Points* uv = templatePoints();
    const FaceBaseV2Param::Indices* triangles = m_standardFace ? m_standardFace->getFaceTriangle(3) : nullptr;
    if (!uv || uv->empty() || !triangles) return false;
    const size_t n = uv->size();
    // 16-bit indices: stop adding faces before the mesh outgrows them.
    const int drawn = std::min(count, static_cast<int>(65535 / n));

    m_positions.clear(), m_displaced.clear(), m_uvs.clear(), m_indices.clear();
    for (int i = 0; i < drawn; ++i) {
        FaceBaseV2Param* face = faces[static_cast<size_t>(i)].get();
        const FaceBaseV2Param::Points* points = face ? face->getFaceVertex(3) : nullptr;
        const FaceBaseV2Param::Points* displaced = face ? displacedPoints(face) : nullptr;
        // A face of another layout would misalign the concatenated mesh.
        if (!points || !displaced || points->size() != n || displaced->size() != n) {
            VQE_LOGI("%s: face %d has no mesh of %zu points, not drawn", m_className.c_str(), i, n);
            return false;
        }
        m_positions.insert(m_positions.end(), points->begin(), points->end());
        m_displaced.insert(m_displaced.end(), displaced->begin(), displaced->end());
        m_uvs.insert(m_uvs.end(), uv->begin(), uv->end());
        for (uint16_t index : *triangles) m_indices.push_back(static_cast<uint16_t>(index + i * n));
    }
    const int total = static_cast<int>(m_positions.size());
    updateOpacityAttr(colourKey(), drawn, static_cast<int>(n), m_opacity, total);
    updateOpacityAttr(thinKey(), drawn, static_cast<int>(n), m_opacityThin, total);
    if (!usesThinOpacity()) m_opacityThin.assign(m_positions.size(), 1.f);

    m_renderObject->setAttributeArray("attPosition", m_positions, VRC::BU_DYNAMIC);
    m_renderObject->setAttributeArray("attPosition1", m_displaced, VRC::BU_DYNAMIC);
    m_renderObject->setAttributeArray("attUV", m_uvs, VRC::BU_DYNAMIC);
    m_renderObject->setAttributeArray("attOpacity", m_opacity.data(), static_cast<unsigned>(m_opacity.size()), 1,
                                      VRC::BU_DYNAMIC);
    m_renderObject->setAttributeArray("attOpacityThin", m_opacityThin.data(),
                                      static_cast<unsigned>(m_opacityThin.size()), 1, VRC::BU_DYNAMIC);
    m_renderObject->setIndexArray(m_indices, VRC::BU_DYNAMIC);
    return render(buffer, true);
}

bool FaceBrowV2Filter::draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                            FaceBaseV2Param* face, BufferedTextureV2* buffer, int) {
    if (!prepare(frame, param, face, buffer)) return false;
    const FaceBaseV2Param::Points* points = face->getFaceVertex(3);
    const FaceBaseV2Param::Points* displaced = displacedPoints(face);
    const FaceBaseV2Param::Points* uv = templatePoints();
    const FaceBaseV2Param::Indices* triangles = m_standardFace ? m_standardFace->getFaceTriangle(3) : nullptr;
    if (!points || !displaced || !uv || !triangles || points->size() != uv->size() ||
        displaced->size() != uv->size())
        return false;
    m_renderObject->setAttributeArray("attPosition", *points, VRC::BU_DYNAMIC);
    m_renderObject->setAttributeArray("attPosition1", *displaced, VRC::BU_DYNAMIC);
    m_renderObject->setAttributeArray("attUV", *uv, VRC::BU_DYNAMIC);
    // Without per-face opacities every vertex is fully shown (a missing array
    // would leave a stale or zero opacity).
    m_opacity.assign(points->size(), 1.f);
    m_renderObject->setAttributeArray("attOpacity", m_opacity.data(), static_cast<unsigned>(m_opacity.size()), 1,
                                      VRC::BU_DYNAMIC);
    m_renderObject->setAttributeArray("attOpacityThin", m_opacity.data(), static_cast<unsigned>(m_opacity.size()), 1,
                                      VRC::BU_DYNAMIC);
    m_renderObject->setIndexArray(*triangles, VRC::BU_DYNAMIC);
    return render(buffer, false);
}

bool FaceBrowV2Filter::getIntensityIsZeroFlag(int zPosition, int faceCount) {
    return intensityIsZero(colourPrefix() + std::to_string(zPosition), faceCount);
}

bool FaceBrowV2Filter::checkExclusiveFlag(int zPosition) {
    return exclusiveFlag(colourPrefix() + std::to_string(zPosition));
}

FaceBrowPomelFilter::FaceBrowPomelFilter() { m_className = "FaceBrowPomelFilter"; }

const FaceBaseV2Param::Points* FaceBrowPomelFilter::displacedPoints(FaceBaseV2Param* face) {
    return face->getFaceVertex(3);
}

const FaceBaseV2Param::Points* FaceBrowPomelFilter::templatePoints() {
    return m_standardFace ? m_standardFace->getUVDataByType(0) : nullptr;
}

VRC::Mat4 FaceBrowPomelFilter::materialMatrix(const MakeupV2::makeup_base_param& param) {
    return MakeupPart::packageStMatrix(param.stMatrix, m_className);
}

VRC::SharePtr<VRC::Texture> FaceBrowPomelFilter::loadMaterial(const MakeupV2::makeup_base_param& param) {
    VRC::SharePtr<VRC::Texture> t = FaceBrowV2Filter::loadMaterial(param);
    if (t) return t;
    return MakeupPart::loadImage(m_renderEngine, m_resourcePath, param.sequence, "000.png", param.sequence.hdrTransType);
}

void FaceBrowPomelFilter::programTexts(const MakeupV2::makeup_base_param& param, std::string& vertex,
                                       std::string& fragment) {
    if (MakeupPart::packageProgram(param, vertex, fragment)) return;
    vertex = vertexText(true);
    fragment = MakeupPart::blendedFragment(kFragmentHead, param.blendMode, fragmentBody(false));
}

}  // namespace VQE
