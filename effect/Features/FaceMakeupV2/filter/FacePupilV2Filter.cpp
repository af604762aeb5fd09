#include "effect/Features/FaceMakeupV2/filter/FacePupilV2Filter.h"

#include <algorithm>

#include "effect/Features/Base/ImageBaseProcessor.h"
#include "effect/Features/FaceMakeupV2/filter/MakeupBlendFunctions.h"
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
#include "render_core/core/RenderTarget.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureState.h"

namespace VQE {

namespace {

// attPosition.z is the vertex's weight: 0 keeps the frame, 1 shows the iris.
const char* const kIrisVertex =
    "attribute vec3 attPosition;\n"
    "attribute vec3 attUV;\n"
    "attribute float attOpacity;\n"
    "attribute float attOpacityReflect;\n"
    "uniform mat4 uMVPMatrix;\n"
    "varying vec2 texCoord;\n"
    "varying vec2 sucaiTexCoord;\n"
    "varying float weight;\n"
    "varying float varOpacity;\n"
    "varying float varOpacityReflect;\n"
    "void main() {\n"
    "    gl_Position = uMVPMatrix * vec4(attPosition.xy, 0.0, 1.0);\n"
    "    texCoord = 0.5 * gl_Position.xy + 0.5;\n"
    "    sucaiTexCoord = attUV.xy;\n"
    "    weight = attPosition.z;\n"
    "    varOpacity = attOpacity;\n"
    "    varOpacityReflect = attOpacityReflect;\n"
    "}\n";

const char* const kIrisHead =
    "precision highp float;\n"
    "varying vec2 texCoord;\n"
    "varying vec2 sucaiTexCoord;\n"
    "varying float weight;\n"
    "varying float varOpacity;\n"
    "varying float varOpacityReflect;\n"
    "uniform sampler2D inputImageTexture;\n"
    "uniform sampler2D sucaiImageTexture;\n"
    "uniform sampler2D reflectImageTexture;\n"
    "uniform float intensity;\n"
    "uniform bool enableReflect;\n"
    "uniform float reflectIntensity;\n";

std::string irisBody(bool unpremultiply) {
    return std::string(
               "void main() {\n"
               "    vec4 src = texture2D(inputImageTexture, texCoord);\n"
               "    vec4 m = texture2D(sucaiImageTexture, sucaiTexCoord);\n") +
           // A transparent texel is nudged so the division stays finite.
           (unpremultiply ? "    m.rgb = m.rgb / max(m.a, 0.000001);\n" : "") +
           "    vec3 d = blendModel(src.rgb, clamp(m.rgb, 0.0, 1.0), 1.0);\n"
           "    d = mix(src.rgb, d, m.a * intensity * varOpacity);\n"
           "    if (enableReflect) {\n"
           "        vec4 r = texture2D(reflectImageTexture, sucaiTexCoord);\n"
           "        vec3 t = reflectBlend(d, clamp(r.rgb, 0.0, 1.0), 1.0);\n"
           "        d = mix(d, t, reflectIntensity * r.a * varOpacityReflect);\n"
           "    }\n"
           "    gl_FragColor = vec4(mix(src.rgb, d, weight), src.a);\n"
           "}\n";
}

std::string cutoffVertex(bool flip) {
    return std::string(
               "attribute vec2 attPosition;\n"
               "attribute vec2 attUV;\n"
               "uniform mat4 uMVPMatrix;\n"
               "uniform mat4 uSTMatrix;\n"
               "varying vec2 texCoord;\n"
               "varying vec2 maskTexCoord;\n"
               "void main() {\n"
               "    gl_Position = uMVPMatrix * vec4(attPosition, 0.0, 1.0);\n"
               "    texCoord = 0.5 * gl_Position.xy + 0.5;\n"
               "    vec2 c = (uSTMatrix * vec4(attUV, 0.0, 1.0)).xy;\n") +
           (flip ? "    maskTexCoord = vec2(c.x, 1.0 - c.y);\n" : "    maskTexCoord = c;\n") + "}\n";
}

std::string cutoffFragment(bool premultiplied) {
    return std::string(
               "precision highp float;\n"
               "varying vec2 texCoord;\n"
               "varying vec2 maskTexCoord;\n"
               "uniform sampler2D inputImageTexture;\n"
               "uniform sampler2D maskImageTexture;\n"
               "void main() {\n"
               "    vec4 s = texture2D(inputImageTexture, texCoord);\n"
               "    float k = texture2D(maskImageTexture, maskTexCoord).r;\n") +
           (premultiplied ? "    gl_FragColor = s * k;\n" : "    gl_FragColor = vec4(s.rgb, k * s.a);\n") + "}\n";
}

}  // namespace

FacePupilV2Filter::FacePupilV2Filter()
    : m_cutoffState(new VRC::RenderState("")), m_cutoffObject(new VRC::RenderObject()) {
    m_className = "FacePupilV2Filter";
}

std::string FacePupilV2Filter::getBlendFuncString(EffectBlendMode blendMode, bool enableReflect,
                                                  EffectBlendMode reflectBlendMode) const {
    std::string text = std::string(kIrisHead) + getBlendFunction(blendMode) + "\n#define blendModel " +
                       getBlendName(blendMode) + "\n";
    if (enableReflect) {
        text += getBlendFunction(reflectBlendMode) + "\n#define reflectBlend " + getBlendName(reflectBlendMode) + "\n";
    } else {
        text += "\n#define reflectBlend " + getBlendName(blendMode) + "\n";
    }
    return text + irisBody(isPomel());
}

void FacePupilV2Filter::addTextureToState(VRC::RenderState* state, VRC::Texture* texture, const char* name) {
    if (state && name) MakeupPart::setSampler(*state, name, texture);
}

void FacePupilV2Filter::addTextureToState(VRC::RenderState* state, VRC::Texture* texture, const char* name,
                                          int filterMode) {
    if (!state || !name) return;
    MakeupPart::setSampler(*state, name, texture);
    if (VRC::TextureState* binding = state->getTextureState(name)) {
        const auto mode = static_cast<VRC::FilterMode>(filterMode);
        binding->setFilterMode(mode, mode, mode);
    }
}

void FacePupilV2Filter::loadMaterials(const MakeupV2::makeup_base_param& param) {
    const bool reflect = param.pupilV2.enableReflect;
    if (param.version > 1.5f) {
        m_irisMaterial = MakeupPart::loadImage(m_renderEngine, m_resourcePath, param.sequence, "000.png",
                                               param.sequence.hdrTransType);
        if (reflect)
            m_reflectMaterial = MakeupPart::loadImage(m_renderEngine, m_resourcePath, param.blendSequence, "000.png",
                                                      param.blendSequence.hdrTransType);
    } else {
        m_irisMaterial = MakeupPart::loadImage(m_renderEngine, m_resourcePath, param.blendSequence, "000.png",
                                               param.blendSequence.hdrTransType);
        if (reflect)
            m_reflectMaterial = MakeupPart::loadImage(m_renderEngine, m_resourcePath, param.blendSequence, "002.png",
                                                      param.blendSequence.hdrTransType);
    }
}

bool FacePupilV2Filter::initialize(const VRC::CBundle&, const MakeupV2::makeup_base_param* param,
                                   FaceBaseV2Param* face) {
    if (m_isInit) return true;
    VRC::ProgramManager* programs = m_renderEngine ? m_renderEngine->getProgramManager() : nullptr;
    if (!programs || !param || !face) return false;
    m_renderPipeline = MakeupPart::makePipeline(m_renderEngine, "makeupv2_mask_target");
    if (!m_renderPipeline) return false;
    m_mvpMatrix = pixelToClip(static_cast<float>(face->getDetectWidth()), static_cast<float>(face->getDetectHeight()));

    std::string vertex = kIrisVertex;
    m_irisFragment = getBlendFuncString(static_cast<EffectBlendMode>(param->blendMode), param->pupilV2.enableReflect,
                                        static_cast<EffectBlendMode>(param->pupilV2.reflectBlendMode));
    if (isPomel() && !param->vertexShader.empty() && !param->fragmentShader.empty()) {
        vertex = param->vertexShader;
        m_irisFragment = param->fragmentShader;
    }
    m_renderState->m_program =
        programs->getOrCreateProgram(MakeupPart::programName(m_className + "first", vertex, m_irisFragment), vertex,
                                     m_irisFragment);
    m_renderState->m_graphicsState.m_blend = false;
    if (isPomel()) MakeupPart::applyBlendFactors(*m_renderState, *param);

    loadMaterials(*param);
    const int filter = isPomel() ? VRC::FM_LINEAR : 0;
    const auto bind = [&](VRC::RenderState* state, VRC::Texture* t, const char* name) {
        if (filter) addTextureToState(state, t, name, filter);
        else addTextureToState(state, t, name);
    };
    bind(m_renderState.get(), m_irisMaterial.get(), "sucaiImageTexture");
    bind(m_renderState.get(), m_reflectMaterial.get(), "reflectImageTexture");
    MakeupPart::setFloat(*m_renderState, "intensity", param->intensity);
    m_renderState->addUniform(VRC::ShaderUniform::create("enableReflect", param->pupilV2.enableReflect));
    MakeupPart::setFloat(*m_renderState, "reflectIntensity", param->pupilV2.reflectIntensity);
    MakeupPart::setMat4(*m_renderState, "uMVPMatrix", m_mvpMatrix);

    const std::string cutV = cutoffVertex(isPomel()), cutF = cutoffFragment(isPomel());
    m_cutoffState->m_program =
        programs->getOrCreateProgram(MakeupPart::programName(m_className + "second", cutV, cutF), cutV, cutF);
    m_mask = MakeupPart::loadImage(m_renderEngine, m_resourcePath, param->mask, "000.png", 0);
    bind(m_cutoffState.get(), m_mask.get(), "maskImageTexture");
    m_stMatrix = isPomel() ? MakeupPart::packageStMatrix(param->stMatrix, m_className)
                           : MakeupPart::rectMatrix(param->rectX, param->rectY, param->rectWidth, param->rectHeight);
    MakeupPart::setMat4(*m_cutoffState, "uSTMatrix", m_stMatrix);
    MakeupPart::setMat4(*m_cutoffState, "uMVPMatrix", m_mvpMatrix);
    if (isPomel()) {
        m_cutoffState->m_graphicsState.setBlendSeparate(VRC::BF_ONE, VRC::BF_ONE_MINUS_SRC_ALPHA, VRC::BF_ONE,
                                                        VRC::BF_ONE_MINUS_SRC_ALPHA);
    } else {
        m_cutoffState->m_graphicsState.setBlendSeparate(VRC::BF_SRC_ALPHA, VRC::BF_ONE_MINUS_SRC_ALPHA, VRC::BF_ZERO,
                                                        VRC::BF_ONE);
    }
    m_renderObject->setBeginMode(VRC::BM_TRIANGLES);
    m_cutoffObject->setBeginMode(VRC::BM_TRIANGLES);

    if (!(isPomel() && m_rtTextureFlag))
        m_rtTexture = createEmptyTexture(static_cast<int>(m_viewport.m_width), static_cast<int>(m_viewport.m_height),
                                         "makeup_rt_texture", false);
    m_isInit = true;
    return true;
}

bool FacePupilV2Filter::updateTexture(const VRC::CBundle&, const MakeupV2::makeup_base_param* param,
                                      FaceBaseV2Param*) {
    ImageBaseProcessor* iris = getSequenceProcessor(MakeupV2::RESOURCES_SEQUENCE);
    ImageBaseProcessor* reflect = getSequenceProcessor(MakeupV2::RESOURCES_BLEND);
    if (iris) {
        if (!param || param->triggerLua == 0 || m_isShow) {
            m_irisMaterial = iris->getFrame(false);
            if (reflect) m_reflectMaterial = reflect->getFrame(false);
        } else {
            m_irisMaterial.reset();
            m_reflectMaterial.reset();
            if (m_isPlay) {
                iris->getFrame(true);
                if (reflect) reflect->getFrame(false);
            }
        }
    }
    if (m_irisMaterial) return true;
    VQE_LOGI("%s [%s %d] %s: getFrame() FAILED.", m_className.c_str(), __FILE__, __LINE__, "updateTexture");
    return false;
}

bool FacePupilV2Filter::buildIrisMesh(const FaceList& faces, int count) {
    const std::vector<VRC::Vec3>* standard = m_standardFace ? m_standardFace->getPupilVertex(2) : nullptr;
    const FaceBaseV2Param::Indices* triangles = m_standardFace ? m_standardFace->getPupilTriangle() : nullptr;
    if (!standard || !triangles || standard->empty()) return false;
    const size_t n = standard->size();
    std::vector<VRC::Vec3> uv(n);
    if (isPomel()) {
        const FaceBaseV2Param::Points* texture = m_standardFace->getUVDataByType(2);
        const FaceBaseV2Param::Points* alpha = m_standardFace->getUVDataByType(3);
        // Without the profile's pupil layout there are no material coordinates.
        if (!texture || !alpha || texture->size() < n || alpha->size() < n) return false;
        for (size_t k = 0; k < n; ++k) uv[k] = VRC::Vec3((*texture)[k].x, (*texture)[k].y, (*alpha)[k].x);
    } else {
        uv = *standard;
    }
    m_positions3.clear(), m_uvs3.clear(), m_indices.clear();
    for (int i = 0; i < count; ++i) {
        const std::vector<VRC::Vec3>* pupil = faces[static_cast<size_t>(i)]->getPupilVertex(2);
        if (!pupil || pupil->size() != n) return false;
        m_positions3.insert(m_positions3.end(), pupil->begin(), pupil->end());
        m_uvs3.insert(m_uvs3.end(), uv.begin(), uv.end());
        for (uint16_t index : *triangles) m_indices.push_back(static_cast<uint16_t>(index + i * n));
    }
    const int total = static_cast<int>(m_positions3.size());
    updateOpacityAttr(irisKey(), count, static_cast<int>(n), m_opacity, total);
    updateOpacityAttr(reflectKey(), count, static_cast<int>(n), m_opacityReflect, total);
    m_renderObject->setAttributeArray("attPosition", m_positions3, VRC::BU_DYNAMIC);
    m_renderObject->setAttributeArray("attUV", m_uvs3, VRC::BU_DYNAMIC);
    m_renderObject->setAttributeArray("attOpacity", m_opacity.data(), static_cast<unsigned>(m_opacity.size()), 1,
                                      VRC::BU_DYNAMIC);
    m_renderObject->setAttributeArray("attOpacityReflect", m_opacityReflect.data(),
                                      static_cast<unsigned>(m_opacityReflect.size()), 1, VRC::BU_DYNAMIC);
    m_renderObject->setIndexArray(m_indices, VRC::BU_DYNAMIC);
    return true;
}

bool FacePupilV2Filter::buildCutoffMesh(const FaceList& faces, int count) {
    if (!m_standardFace) return false;
    const FaceBaseV2Param::Points* uv =
        isPomel() ? m_standardFace->getUVDataByType(1) : m_standardFace->getFaceVertex(3);
    const FaceBaseV2Param::Indices* triangles =
        isPomel() ? m_standardFace->getEyePartTriangle() : m_standardFace->getFaceTriangle(3);
    if (!uv || !triangles || uv->empty()) return false;
    const size_t n = uv->size();
    m_positions.clear(), m_uvs.clear(), m_cutoffIndices.clear();
    for (int i = 0; i < count; ++i) {
        FaceBaseV2Param* face = faces[static_cast<size_t>(i)].get();
        const FaceBaseV2Param::Points* points = isPomel() ? face->getEyePartVertex() : face->getFaceVertex(3);
        if (!points || points->size() != n) return false;
        m_positions.insert(m_positions.end(), points->begin(), points->end());
        m_uvs.insert(m_uvs.end(), uv->begin(), uv->end());
        for (uint16_t index : *triangles) m_cutoffIndices.push_back(static_cast<uint16_t>(index + i * n));
    }
    m_cutoffObject->setAttributeArray("attPosition", m_positions, VRC::BU_DYNAMIC);
    m_cutoffObject->setAttributeArray("attUV", m_uvs, VRC::BU_DYNAMIC);
    m_cutoffObject->setIndexArray(m_cutoffIndices, VRC::BU_DYNAMIC);
    return true;
}

bool FacePupilV2Filter::prepareRtTexture(FaceBaseV2Param* first) {
    const int w = static_cast<int>(m_viewport.m_width), h = static_cast<int>(m_viewport.m_height);
    if (isPomel() && m_rtTextureFlag) {
        m_rtTexture = createEmptyTexture(w, h, "makeup_rt_texture", true);
    } else if (!m_rtTexture || static_cast<int>(m_rtTexture->getWidth()) != first->getWidth() ||
               static_cast<int>(m_rtTexture->getHeight()) != first->getHeight()) {
        m_rtTexture = createEmptyTexture(w, h, "makeup_rt_texture", false);
    }
    return static_cast<bool>(m_rtTexture);
}

bool FacePupilV2Filter::runIris(bool applyActive) {
    if (isPomel()) {
        // Plain replacement: the pass writes the blended frame itself.
        m_renderState->m_graphicsState.setBlendSeparate(VRC::BF_ONE, VRC::BF_ZERO, VRC::BF_ONE, VRC::BF_ZERO);
    }
    auto* pipeline = static_cast<VRC::RenderPipelineSingleAtt*>(m_renderPipeline.get());
    if (!MakeupPart::bindTarget(*pipeline, m_rtTexture.get())) return false;
    // Outside the pupils the intermediate texture must be transparent.
    pipeline->m_colorTarget->m_clearMask = 3;
    if (applyActive) {
        auto iris = m_activeIntensityMap.find(irisKey());
        if (iris != m_activeIntensityMap.end()) MakeupPart::setFloat(*m_renderState, "intensity", iris->second);
        auto reflect = m_activeIntensityMap.find(reflectKey());
        if (reflect != m_activeIntensityMap.end())
            MakeupPart::setFloat(*m_renderState, "reflectIntensity", reflect->second);
    }
    VRC::RenderCommand command(m_renderState.get(), m_renderObject.get(), pipeline);
    m_renderEngine->pushCommand(&command, VRC::RenderCommandQueue::RT_OPAQUE);
    m_renderEngine->render();
    return true;
}

bool FacePupilV2Filter::runCutoff(BufferedTextureV2* buffer) {
    addTextureToState(m_cutoffState.get(), m_rtTexture.get(), "inputImageTexture");
    if (isPomel()) addTextureToState(m_cutoffState.get(), m_rtTexture.get(), "inputImageTexture", VRC::FM_LINEAR);
    MakeupPart::setMat4(*m_cutoffState, "uMVPMatrix", m_mvpMatrix);
    auto* pipeline = static_cast<VRC::RenderPipelineSingleAtt*>(m_renderPipeline.get());
    if (!MakeupPart::bindTarget(*pipeline, buffer->getInputTexture().get())) return false;
    VRC::RenderCommand command(m_cutoffState.get(), m_cutoffObject.get(), pipeline);
    m_renderEngine->pushCommand(&command, VRC::RenderCommandQueue::RT_OPAQUE);
    m_renderEngine->render();
    return true;
}

bool FacePupilV2Filter::draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                             const FaceList& faces, int faceCount, BufferedTextureV2* buffer) {
    const int count = std::min(faceCount, static_cast<int>(faces.size()));
    if (!param || !m_renderEngine || !buffer || count < 1 || !initialize(frame, param, faces[0].get())) return false;
    if (param->version > (isPomel() ? 3.5f : 1.5f) && !updateTexture(frame, param, faces[0].get())) return false;
    const int filter = isPomel() ? VRC::FM_LINEAR : 0;
    const auto bind = [&](VRC::Texture* t, const char* name) {
        if (filter) addTextureToState(m_renderState.get(), t, name, filter);
        else addTextureToState(m_renderState.get(), t, name);
    };
    bind(buffer->getInputTexture().get(), "inputImageTexture");
    bind(m_irisMaterial.get(), "sucaiImageTexture");
    bind(m_reflectMaterial.get(), "reflectImageTexture");
    if (!buildIrisMesh(faces, count) || !buildCutoffMesh(faces, count) || !prepareRtTexture(faces[0].get())) {
        if (isPomel() && m_rtTextureFlag && m_rtTexture) m_rtTexture->reduceOccupy();
        if (isPomel() && m_rtTextureFlag) m_rtTexture.reset();
        return false;
    }
    FaceBaseV2Param* first = faces[0].get();
    m_mvpMatrix = pixelToClip(static_cast<float>(first->getDetectWidth()), static_cast<float>(first->getDetectHeight()));
    MakeupPart::setMat4(*m_renderState, "uMVPMatrix", m_mvpMatrix);
    const bool drew = runIris(true) && runCutoff(buffer);
    if (isPomel() && m_rtTextureFlag) {
        // The pooled texture goes back once the cut-off has read it.
        if (m_rtTexture) m_rtTexture->reduceOccupy();
        m_rtTexture.reset();
    }
    return drew;
}

bool FacePupilV2Filter::draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                             FaceBaseV2Param* face, BufferedTextureV2* buffer, int) {
    return drawPupil(frame, param, face, buffer) && drawPupilCutoff(frame, param, face, buffer);
}

bool FacePupilV2Filter::drawPupil(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                                  FaceBaseV2Param* face, BufferedTextureV2* buffer) {
    if (!param || !m_renderEngine || !face || !buffer || !initialize(frame, param, face)) return false;
    if (param->version > 1.5f && !updateTexture(frame, param, face)) return false;
    addTextureToState(m_renderState.get(), buffer->getInputTexture().get(), "inputImageTexture");
    addTextureToState(m_renderState.get(), m_irisMaterial.get(), "sucaiImageTexture");
    addTextureToState(m_renderState.get(), m_reflectMaterial.get(), "reflectImageTexture");
    const std::vector<VRC::Vec3>* pupil = face->getPupilVertex(2);
    const std::vector<VRC::Vec3>* standard = m_standardFace ? m_standardFace->getPupilVertex(2) : nullptr;
    const FaceBaseV2Param::Indices* triangles = face->getPupilTriangle();
    if (!pupil || !standard || !triangles || pupil->size() != standard->size() || !prepareRtTexture(face)) return false;
    m_renderObject->setAttributeArray("attPosition", *pupil, VRC::BU_DYNAMIC);
    m_renderObject->setAttributeArray("attUV", *standard, VRC::BU_DYNAMIC);
    // Without per-face opacities the iris and reflect are fully shown.
    m_opacity.assign(pupil->size(), 1.f);
    m_renderObject->setAttributeArray("attOpacity", m_opacity.data(), static_cast<unsigned>(m_opacity.size()), 1,
                                      VRC::BU_DYNAMIC);
    m_renderObject->setAttributeArray("attOpacityReflect", m_opacity.data(), static_cast<unsigned>(m_opacity.size()),
                                      1, VRC::BU_DYNAMIC);
    m_renderObject->setIndexArray(*triangles, VRC::BU_DYNAMIC);
    m_mvpMatrix = pixelToClip(static_cast<float>(face->getDetectWidth()), static_cast<float>(face->getDetectHeight()));
    MakeupPart::setMat4(*m_renderState, "uMVPMatrix", m_mvpMatrix);
    return runIris(false);
}

bool FacePupilV2Filter::drawPupilCutoff(const VRC::CBundle&, const MakeupV2::makeup_base_param* param,
                                        FaceBaseV2Param* face, BufferedTextureV2* buffer) {
    if (!param || !face || !buffer || !m_isInit || !m_standardFace || !m_rtTexture) return false;
    const FaceBaseV2Param::Points* points = face->getFaceVertex(3);
    const FaceBaseV2Param::Points* uv = m_standardFace->getFaceVertex(3);
    const FaceBaseV2Param::Indices* triangles = face->getFaceTriangle(3);
    if (!points || !uv || !triangles || points->size() != uv->size()) return false;
    m_cutoffObject->setAttributeArray("attPosition", *points, VRC::BU_DYNAMIC);
    m_cutoffObject->setAttributeArray("attUV", *uv, VRC::BU_DYNAMIC);
    m_cutoffObject->setIndexArray(*triangles, VRC::BU_DYNAMIC);
    return runCutoff(buffer);
}

bool FacePupilV2Filter::getIntensityIsZeroFlag(int zPosition, int faceCount) {
    return intensityIsZero(irisPrefix() + std::to_string(zPosition), faceCount);
}

bool FacePupilV2Filter::checkExclusiveFlag(int zPosition) {
    return exclusiveFlag(irisPrefix() + std::to_string(zPosition));
}

FacePupilPomelFilter::FacePupilPomelFilter() { m_className = "FacePupilPomelFilter"; }

void FacePupilPomelFilter::loadMaterials(const MakeupV2::makeup_base_param& param) {
    const MakeupV2::vqe_resource_detail_st& source = param.version > 3.5f ? param.sequence : param.blendSequence;
    m_irisMaterial = MakeupPart::loadImage(m_renderEngine, m_resourcePath, source, "000.png", 0);
    if (param.pupilV2.enableReflect)
        m_reflectMaterial = MakeupPart::loadImage(m_renderEngine, m_resourcePath, source, "002.png", 0);
}

bool FacePupilPomelFilter::draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                                const FaceList& faces, int faceCount, BufferedTextureV2* buffer) {
    return FacePupilV2Filter::draw(frame, param, faces, faceCount, buffer);
}

}  // namespace VQE
