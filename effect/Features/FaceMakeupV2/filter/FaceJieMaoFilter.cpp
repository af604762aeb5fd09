#include "effect/Features/FaceMakeupV2/filter/FaceJieMaoFilter.h"

#include <algorithm>
#include <cmath>

#include "effect/Features/FaceMakeupV2/algorithm/MakeupAlgorithm.h"
#include "effect/Features/FaceMakeupV2/filter/BackgroundV2Filter.h"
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

std::string vertexText(bool flipMaterial) {
    return std::string(
               "attribute vec2 attPosition;\n"
               "attribute vec2 attUV;\n"
               "attribute float attOpacity;\n"
               "uniform mat4 uMVPMatrix;\n"
               "uniform mat4 uSTMatrix;\n"
               "varying vec2 texCoord;\n"
               "varying vec2 sucaiTexCoord;\n"
               "varying float varOpacity;\n"
               "void main() {\n"
               "    gl_Position = uMVPMatrix * vec4(attPosition, 0.0, 1.0);\n"
               "    texCoord = 0.5 * gl_Position.xy + 0.5;\n"
               "    vec4 coord = uSTMatrix * vec4(attUV, 0.0, 1.0);\n") +
           (flipMaterial ? "    sucaiTexCoord = vec2(coord.x, 1.0 - coord.y);\n" : "    sucaiTexCoord = coord.xy;\n") +
           "    varOpacity = attOpacity;\n"
           "}\n";
}

// Premultiplied in and out; the straight colours are blended (a zero alpha
// is nudged so the division stays finite) and laid "over" the frame.
const char* const kFragmentBody =
    "void main() {\n"
    "    vec4 src = texture2D(inputImageTexture, texCoord);\n"
    "    vec4 m = texture2D(sucaiImageTexture, sucaiTexCoord) * clamp(intensity * varOpacity, 0.0, 1.0);\n"
    "    float srcAlpha = src.a > 0.0 ? src.a : 0.000001;\n"
    "    float mAlpha = m.a > 0.0 ? m.a : 0.000001;\n"
    "    vec3 base = clamp(src.rgb / srcAlpha, 0.0, 1.0);\n"
    "    vec3 colour = clamp(blendModel(base, clamp(m.rgb / mAlpha, 0.0, 1.0)), 0.0, 1.0);\n"
    "    colour = mix(base, colour, m.a);\n"
    "    float alpha = src.a + m.a * (1.0 - src.a);\n"
    "    gl_FragColor = vec4(colour * alpha, alpha);\n"
    "}\n";

}  // namespace

// ---------------------------------------------------------------- shared (V1)

FaceJieMaoV1Filter::FaceJieMaoV1Filter() { m_className = "FaceJieMaoV1Filter"; }

float FaceJieMaoV1Filter::eyeOpenFactor(float degree) { return std::clamp(2.f * degree + 0.5f, 0.8f, 1.0f); }

VRC::Mat4 FaceJieMaoV1Filter::mirroredRectMatrix(double x, double y, double w, double h) {
    return MakeupPart::rectMatrix(1280.0 - (x + w), y, w, h);
}

std::string FaceJieMaoV1Filter::getBlendFuncString(int blendMode) const {
    return MakeupPart::blendedFragment(MakeupPart::kMaterialHead, blendMode, kFragmentBody);
}

void FaceJieMaoV1Filter::programTexts(const MakeupV2::makeup_base_param& param, std::string& vertex,
                                      std::string& fragment) {
    vertex = vertexText(flipMaterial());
    fragment = getBlendFuncString(param.blendMode);
}

VRC::Mat4 FaceJieMaoV1Filter::materialMatrix(const MakeupV2::makeup_base_param& param) {
    return MakeupPart::rectMatrix(param.rectX, param.rectY, param.rectWidth, param.rectHeight);
}

void FaceJieMaoV1Filter::loadMaterials(const MakeupV2::makeup_base_param& param) {
    m_material = MakeupPart::loadImage(m_renderEngine, m_resourcePath, param.sequence, "000.png",
                                       param.sequence.hdrTransType);
    MakeupPart::setSampler(*m_renderState, "sucaiImageTexture", m_material.get());
}

bool FaceJieMaoV1Filter::initialize(const VRC::CBundle&, const MakeupV2::makeup_base_param* param,
                                    FaceBaseV2Param* face) {
    if (m_isInit) return true;
    VRC::ProgramManager* programs = m_renderEngine ? m_renderEngine->getProgramManager() : nullptr;
    if (!programs || !param || !face) return false;
    std::string vertex, fragment;
    programTexts(*param, vertex, fragment);
    m_program = programs->getOrCreateProgram(MakeupPart::programName(m_className, vertex, fragment), vertex, fragment);
    m_renderState->m_program = m_program;
    m_renderState->m_graphicsState.m_blend = false;
    MakeupPart::applyBlendFactors(*m_renderState, *param);
    loadMaterials(*param);
    MakeupPart::setFloat(*m_renderState, "intensity", param->intensity);
    m_mvpMatrix = pixelToClip(static_cast<float>(face->getDetectWidth()), static_cast<float>(face->getDetectHeight()));
    MakeupPart::setMat4(*m_renderState, "uMVPMatrix", m_mvpMatrix);
    m_stMatrix = materialMatrix(*param);
    MakeupPart::setMat4(*m_renderState, "uSTMatrix", m_stMatrix);
    m_renderPipeline = MakeupPart::makePipeline(m_renderEngine, "makeupv2_mask_target");
    if (!m_renderPipeline) return false;
    m_renderObject->setBeginMode(VRC::BM_TRIANGLES);
    m_isInit = true;
    return true;
}

bool FaceJieMaoV1Filter::begin(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                               FaceBaseV2Param* face, BufferedTextureV2* buffer) {
    if (!param || !m_renderEngine || !face || !buffer || !initialize(frame, param, face)) return false;
    MakeupPart::setSampler(*m_renderState, "inputImageTexture", buffer->getInputTexture().get());
    m_mvpMatrix = pixelToClip(static_cast<float>(face->getDetectWidth()), static_cast<float>(face->getDetectHeight()));
    MakeupPart::setMat4(*m_renderState, "uMVPMatrix", m_mvpMatrix);
    return true;
}

void FaceJieMaoV1Filter::setMesh(const std::vector<VRC::Vec2>& positions, const std::vector<VRC::Vec2>& uvs,
                                 const std::vector<uint16_t>& indices, int faceIndex) {
    updateOpacityAttr(key(), 0, faceIndex, static_cast<int>(positions.size()), m_opacity, 0);
    m_renderObject->setAttributeArray("attPosition", positions, VRC::BU_DYNAMIC);
    m_renderObject->setAttributeArray("attUV", uvs, VRC::BU_DYNAMIC);
    m_renderObject->setAttributeArray("attOpacity", m_opacity.data(), static_cast<unsigned>(m_opacity.size()), 1,
                                      VRC::BU_DYNAMIC);
    m_renderObject->setIndexArray(indices, VRC::BU_DYNAMIC);
}

bool FaceJieMaoV1Filter::render(VRC::RenderPipelineSingleAtt& pipeline, VRC::Texture* target) {
    if (!MakeupPart::bindTarget(pipeline, target)) return false;
    auto active = m_activeIntensityMap.find(key());
    if (active != m_activeIntensityMap.end()) MakeupPart::setFloat(*m_renderState, "intensity", active->second);
    VRC::RenderCommand command(m_renderState.get(), m_renderObject.get(), &pipeline);
    m_renderEngine->pushCommand(&command, VRC::RenderCommandQueue::RT_OPAQUE);
    m_renderEngine->render();
    return true;
}

bool FaceJieMaoV1Filter::draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                              FaceBaseV2Param* face, BufferedTextureV2* buffer, int faceIndex) {
    if (!begin(frame, param, face, buffer)) return false;
    if (!updateTexture(frame, param, face)) return false;
    const FaceBaseV2Param::Points* eyes = face->getEyePartVertex();
    const FaceBaseV2Param::Points* uvs = m_standardFace ? m_standardFace->getEyePartVertex() : nullptr;
    const FaceBaseV2Param::Indices* triangles = face->getEyePartTriangle();
    if (!eyes || !uvs || !triangles || eyes->empty() || eyes->size() != uvs->size()) return false;
    setMesh(*eyes, *uvs, *triangles, faceIndex);
    VRC::SharePtr<VRC::Texture> input = buffer->getInputTexture(), output = buffer->getOutputTexture();
    if (!render(*static_cast<VRC::RenderPipelineSingleAtt*>(m_renderPipeline.get()), output.get())) return false;
    // The lashes go back into the input: the part draws in place.
    const FaceBaseV2Param::Points* rect = face->getEyePartRect();
    const FaceBaseV2Param::Indices* rectTriangles = face->getEyePartRectTriangle();
    if (m_background && rect && rectTriangles)
        m_background->drawRect(output.get(), input.get(), *rect, *rectTriangles, m_mvpMatrix);
    return true;
}

bool FaceJieMaoV1Filter::getIntensityIsZeroFlag(int zPosition, int faceCount) {
    return intensityIsZero(keyPrefix() + std::to_string(zPosition), faceCount);
}

bool FaceJieMaoV1Filter::checkExclusiveFlag(int zPosition) {
    return exclusiveFlag(keyPrefix() + std::to_string(zPosition));
}

void FaceJieMaoV1Filter::fitEye(const std::vector<VRC::Vec2>& templ, const std::vector<VRC::Vec2>& eye, float w,
                                float h, float k, std::vector<VRC::Vec2>& out) {
    out.resize(templ.size());
    for (size_t i = 0; i < templ.size(); ++i)
        out[i] = MakeupAlgorithm::runMLSAffineOne(templ, eye, FaceJieMaoV2Filter::jieMaoAffine(templ[i], w, h, k));
}

// ---------------------------------------------------------------- V2

FaceJieMaoV2Filter::FaceJieMaoV2Filter() { m_className = "FaceJieMaoV2Filter"; }

VRC::Vec2 FaceJieMaoV2Filter::jieMaoAffine(const VRC::Vec2& point, float width, float height, float k) {
    const float x = point.x / width, y = point.y / height;
    // A small sideways fan: the angle grows from the frame's centre outwards.
    const float t = (static_cast<float>(x + x * k * 0.010133996212749519) - 0.5f) * 2.f * 0.10134161f;
    const float nx = static_cast<float>(std::clamp(static_cast<double>(1.f - std::sin(t) * k) * x, 0.0, 1.0));
    const float ny = 1.f - std::clamp((1.f - y) * std::cos(t) * k, 0.f, 1.f);
    return VRC::Vec2(nx * width, ny * height);
}

void FaceJieMaoV2Filter::loadMaterials(const MakeupV2::makeup_base_param& param) {
    m_material = MakeupPart::loadImage(m_renderEngine, m_resourcePath, param.sequence, "000.png",
                                       param.sequence.hdrTransType);
    m_secondMaterial = MakeupPart::loadImage(m_renderEngine, m_resourcePath, param.sequence, "001.png",
                                             param.sequence.hdrTransType);
    m_mirroredStMatrix = mirroredRectMatrix(param.rectX, param.rectY, param.rectWidth, param.rectHeight);
}

bool FaceJieMaoV2Filter::draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                              FaceBaseV2Param* face, BufferedTextureV2* buffer, int faceIndex) {
    if (!begin(frame, param, face, buffer) || !m_background) return false;
    // Both passes write only their mesh; the rest of the output is the frame.
    m_background->draw(buffer->getInputTexture().get(), buffer->getOutputTexture().get(),
                       VRC::SharePtr<VRC::RenderObject>(), VRC::Mat4::IDENTITY);
    drawLeft(frame, param, face, buffer, faceIndex);
    drawRight(frame, param, face, buffer, faceIndex);
    buffer->swap();
    return true;
}

bool FaceJieMaoV2Filter::drawLeft(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                                  FaceBaseV2Param* face, BufferedTextureV2* buffer, int faceIndex) {
    return drawEye(frame, param, face, buffer, faceIndex, 0);
}

bool FaceJieMaoV2Filter::drawRight(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                                   FaceBaseV2Param* face, BufferedTextureV2* buffer, int faceIndex) {
    return drawEye(frame, param, face, buffer, faceIndex, 1);
}

bool FaceJieMaoV2Filter::drawEye(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                                 FaceBaseV2Param* face, BufferedTextureV2* buffer, int faceIndex, int eye) {
    if (!param || !face || !buffer || !m_isInit) return false;
    MakeupPart::setMat4(*m_renderState, "uSTMatrix", eye == 0 ? m_mirroredStMatrix : m_stMatrix);
    m_renderState->m_program = m_program;
    MakeupPart::setSampler(*m_renderState, "inputImageTexture", buffer->getInputTexture().get());
    MakeupPart::setSampler(*m_renderState, "sucaiImageTexture", eye == 0 ? m_secondMaterial.get() : m_material.get());
    if (!updateTexture(frame, param, face)) return false;
    const FaceBaseV2Param::Points* templ = m_standardFace ? m_standardFace->getEyePartVertex() : nullptr;
    const FaceBaseV2Param::Points* eyes = face->getEyePartVertex();
    const FaceBaseV2Param::Indices* triangles = face->getEyePartTriangle();
    if (!templ || !eyes || !triangles || eyes->empty() || templ->size() != eyes->size() || eyes->size() % 2) return false;
    const size_t n = eyes->size() / 2, first = static_cast<size_t>(eye) * n;
    const float w = static_cast<float>(param->rectWidth), h = static_cast<float>(param->rectHeight);
    if (w <= 0.f || h <= 0.f) return false;
    const float ox = static_cast<float>(eye == 0 ? 1280.0 - (param->rectX + param->rectWidth) : param->rectX);
    const float oy = static_cast<float>(param->rectY);

    m_template.resize(n);
    m_uvs.assign(templ->begin() + static_cast<std::ptrdiff_t>(first), templ->begin() + static_cast<std::ptrdiff_t>(first + n));
    for (size_t i = 0; i < n; ++i) m_template[i] = VRC::Vec2(m_uvs[i].x - ox, m_uvs[i].y - oy);
    const std::vector<VRC::Vec2> target(eyes->begin() + static_cast<std::ptrdiff_t>(first),
                                        eyes->begin() + static_cast<std::ptrdiff_t>(first + n));
    fitEye(m_template, target, w, h, eyeOpenFactor(face->getEyeOpenDegree(eye)), m_fitted);

    // Eye 0's triangles are the first half of the list, eye 1's the second,
    // renumbered to its own points.
    const size_t half = triangles->size() / 2;
    m_indices.clear();
    for (size_t i = eye == 0 ? 0 : half; i < (eye == 0 ? half : triangles->size()); ++i) {
        const int index = static_cast<int>((*triangles)[i]) - static_cast<int>(first);
        if (index < 0 || index >= static_cast<int>(n)) continue;
        m_indices.push_back(static_cast<uint16_t>(index));
    }
    setMesh(m_fitted, m_uvs, m_indices, faceIndex);
    VRC::SharePtr<VRC::RenderPipelineSingleAtt> pipeline = MakeupPart::makePipeline(m_renderEngine, "makeupv2_mask_target");
    return pipeline && render(*pipeline, buffer->getOutputTexture().get());
}

// ---------------------------------------------------------------- Pomel

FaceJieMaoPomelFilter::FaceJieMaoPomelFilter() { m_className = "FaceJieMaoPomelFilter"; }

void FaceJieMaoPomelFilter::programTexts(const MakeupV2::makeup_base_param& param, std::string& vertex,
                                         std::string& fragment) {
    if (MakeupPart::packageProgram(param, vertex, fragment)) return;
    FaceJieMaoV1Filter::programTexts(param, vertex, fragment);
}

VRC::Mat4 FaceJieMaoPomelFilter::materialMatrix(const MakeupV2::makeup_base_param& param) {
    return MakeupPart::packageStMatrix(param.stMatrix, m_className);
}

bool FaceJieMaoPomelFilter::draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                                 FaceBaseV2Param* face, BufferedTextureV2* buffer, int faceIndex) {
    if (!begin(frame, param, face, buffer)) return false;
    if (!updateTexture(frame, param, face)) return false;
    const FaceBaseV2Param::Points* uv = m_standardFace ? m_standardFace->getUVDataByType(1) : nullptr;
    const FaceBaseV2Param::Points* eyes = face->getEyePartVertex();
    const FaceBaseV2Param::Indices* triangles = face->getEyePartTriangle();
    if (!eyes || !triangles || eyes->empty() || eyes->size() % 2) return false;
    const size_t n = eyes->size() / 2;
    // Without the lash layout there is no template for this face.
    if (!uv || uv->size() < 2 * n) return false;

    m_template.resize(n);
    for (size_t i = 0; i < n; ++i)
        m_template[i] = VRC::Vec2((*uv)[i].x * 2000.f - 570.f, (1.f - (*uv)[i].y) * 2000.f - 830.f);
    m_positions.clear();
    for (int eye = 0; eye < 2; ++eye) {
        m_eye.assign(eyes->begin() + static_cast<std::ptrdiff_t>(eye * n),
                     eyes->begin() + static_cast<std::ptrdiff_t>((eye + 1) * n));
        fitEye(m_template, m_eye, 330.f, 200.f, eyeOpenFactor(face->getEyeOpenDegree(eye)), m_fitted);
        m_positions.insert(m_positions.end(), m_fitted.begin(), m_fitted.end());
    }
    const std::vector<VRC::Vec2> uvs(uv->begin(), uv->begin() + static_cast<std::ptrdiff_t>(2 * n));
    setMesh(m_positions, uvs, *triangles, faceIndex);
    MakeupPart::setSampler(*m_renderState, "sucaiImageTexture", m_material.get());
    VRC::SharePtr<VRC::RenderPipelineSingleAtt> pipeline = MakeupPart::makePipeline(m_renderEngine, "makeupv2_mask_target");
    VRC::SharePtr<VRC::Texture> input = buffer->getInputTexture(), output = buffer->getOutputTexture();
    if (!pipeline || !render(*pipeline, output.get())) return false;
    // The lashes go back into the input over the mesh: the part draws in place.
    if (m_background) m_background->drawRect(output.get(), input.get(), m_positions, *triangles, m_mvpMatrix);
    return true;
}

}  // namespace VQE
