#include "effect/Features/FaceMakeupV2/filter/FaceEyeDetailsV2Filter.h"

#include <algorithm>

#include "effect/Features/FaceMakeupV2/filter/MakeupLipSupport.h"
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
#include "render_core/core/Texture.h"
#include "render_core/core/VertexIndexSource.h"

namespace VQE {

namespace {
const char* const kOverall = "EyeDetailsIntensity";
const char* const kEyeDetail = "eyeDetailIntensity";
const char* const kPouch = "removePouchIntensity";
const char* const kFolds = "removeNasolabialFoldsIntensity";

// Five taps along one axis; two passes give the separable blur.
const char* const kBlurFragmentV2 =
    "precision highp float;\n"
    "uniform sampler2D inputImageTexture;\n"
    "varying vec2 textureCoordinate;\n"
    "varying vec4 textureShift_1;\n"
    "varying vec4 textureShift_2;\n"
    "void main() {\n"
    "    vec4 centre = texture2D(inputImageTexture, textureCoordinate);\n"
    "    vec3 sum = centre.rgb + texture2D(inputImageTexture, textureShift_1.xy).rgb +\n"
    "               texture2D(inputImageTexture, textureShift_1.zw).rgb +\n"
    "               texture2D(inputImageTexture, textureShift_2.xy).rgb +\n"
    "               texture2D(inputImageTexture, textureShift_2.zw).rgb;\n"
    "    gl_FragColor = vec4(sum * 0.2, centre.a);\n"
    "}\n";
}  // namespace

const char* const FaceEyeDetailsV2Filter::kVertex =
    "attribute vec2 attPosition;\n"
    "attribute vec2 attUV;\n"
    "attribute float attOpacity;\n"
    "attribute float attOpacityEyeDetail;\n"
    "attribute float attOpacityPouch;\n"
    "attribute float attOpacityNasolabialFolds;\n"
    "uniform mat4 uMVPMatrix;\n"
    "uniform mat4 uSTMatrix;\n"
    "varying vec2 texCoord;\n"
    "varying vec2 maskTexCoord;\n"
    "varying float opacity;\n"
    "varying float opacityEyeDetail;\n"
    "varying float opacityPouch;\n"
    "varying float opacityNasolabialFolds;\n"
    "void main() {\n"
    "    gl_Position = uMVPMatrix * vec4(attPosition, 0.0, 1.0);\n"
    "    texCoord = 0.5 * gl_Position.xy + 0.5;\n"
    "    maskTexCoord = (uSTMatrix * vec4(attUV, 0.0, 1.0)).xy;\n"
    "    opacity = attOpacity;\n"
    "    opacityEyeDetail = attOpacityEyeDetail;\n"
    "    opacityPouch = attOpacityPouch;\n"
    "    opacityNasolabialFolds = attOpacityNasolabialFolds;\n"
    "}\n";

// OVERALL_INTENSITY selects the overall mix (the first generation).
const char* const FaceEyeDetailsV2Filter::kFragment =
    "precision highp float;\n"
    "varying vec2 texCoord;\n"
    "varying vec2 maskTexCoord;\n"
    "varying float opacity;\n"
    "varying float opacityEyeDetail;\n"
    "varying float opacityPouch;\n"
    "varying float opacityNasolabialFolds;\n"
    "uniform sampler2D inputImageTexture;\n"
    "uniform sampler2D inputScaledTexture;\n"
    "uniform sampler2D inputScaledBlurTexture;\n"
    "uniform sampler2D inputImageMaskTexture;\n"
    "uniform float intensity;\n"
    "uniform float eyeDetailIntensity;\n"
    "uniform float removePouchIntensity;\n"
    "uniform float removeNasolabialFoldsIntensity;\n"
    "void main() {\n"
    "    vec4 c = texture2D(inputImageTexture, texCoord);\n"
    "    vec4 k = texture2D(inputImageMaskTexture, maskTexCoord);\n"
    "    vec3 r = c.rgb;\n"
    // Sharpen against the 5 x 5 local mean, never darkening.
    "    if (k.b > 0.005 && k.r < 0.005 && eyeDetailIntensity >= 0.01) {\n"
    "        vec3 s = vec3(0.0);\n"
    "        for (int t = -2; t <= 2; t++)\n"
    "            for (int p = -2; p <= 2; p++)\n"
    "                s += texture2D(inputImageTexture, texCoord + float(t) * vec2(0.00208, 0.0) +\n"
    "                               float(p) * vec2(0.0, 0.00134)).rgb;\n"
    "        s = s / 25.0;\n"
    "        s = clamp(s + (c.rgb - s) * 3.0, 0.0, 1.0);\n"
    "        s = max(c.rgb, s);\n"
    "        r = mix(c.rgb, s, eyeDetailIntensity * opacityEyeDetail * k.b * 0.5);\n"
    "    }\n"
    // Lift dark pouch and fold shadows towards the blurred surroundings.
    "    if (k.r > 0.005 && k.b < 0.005 && removePouchIntensity >= 0.01) {\n"
    "        vec3 a = texture2D(inputScaledTexture, texCoord).rgb;\n"
    "        vec3 b = texture2D(inputScaledBlurTexture, texCoord).rgb;\n"
    "        vec3 d = clamp((b - a) * 1.3 + 0.03 * b, 0.0, 0.2);\n"
    "        d = min(r + d, 1.0);\n"
    "        r = mix(r, d, removePouchIntensity * opacityPouch * k.r);\n"
    "    }\n"
    "    if (k.g > 0.005 && removeNasolabialFoldsIntensity >= 0.01) {\n"
    "        vec3 a = texture2D(inputScaledTexture, texCoord).rgb;\n"
    "        vec3 b = texture2D(inputScaledBlurTexture, texCoord).rgb;\n"
    "        vec3 d = clamp((b - a) * 1.4 + 0.05 * b, 0.0, 0.3);\n"
    "        d = min(r + d, 1.0);\n"
    "        r = mix(r, d, removeNasolabialFoldsIntensity * opacityNasolabialFolds * k.g);\n"
    "    }\n"
    "#ifdef OVERALL_INTENSITY\n"
    "    gl_FragColor = vec4(mix(c.rgb, r, intensity * opacity), c.a);\n"
    "#else\n"
    "    gl_FragColor = vec4(r, c.a);\n"
    "#endif\n"
    "}\n";

const char* const FaceEyeDetailsV2Filter::kBlurVertex =
    "attribute vec2 attPosition;\n"
    "attribute vec2 attUV;\n"
    "uniform float texelWidthOffset;\n"
    "uniform float texelHeightOffset;\n"
    "varying vec2 textureCoordinate;\n"
    "varying vec4 textureShift_1;\n"
    "varying vec4 textureShift_2;\n"
    "void main() {\n"
    "    gl_Position = vec4(attPosition, 0.0, 1.0);\n"
    "    textureCoordinate = attUV;\n"
    "    vec2 s = vec2(texelWidthOffset, texelHeightOffset);\n"
    "    textureShift_1 = vec4(attUV - s, attUV + s);\n"
    "    textureShift_2 = vec4(attUV - 2.0 * s, attUV + 2.0 * s);\n"
    "}\n";

FaceEyeDetailsV2Filter::FaceEyeDetailsV2Filter() { m_className = "FaceEyeDetailsV2Filter"; }

FaceEyeDetailsV2Filter::~FaceEyeDetailsV2Filter() = default;

bool FaceEyeDetailsV2Filter::buildCommon(const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face,
                                         bool withIntensity, const char* fragment) {
    VRC::ProgramManager* programs = m_renderEngine->getProgramManager();
    if (!programs || !m_standardFace) return false;
    const std::string head = withIntensity ? "#define OVERALL_INTENSITY\n" : "";
    m_program = programs->getOrCreateProgram(m_className, kVertex, head + fragment);
    if (!m_program) {
        VQE_LOGE("%s: program could not be made", m_className.c_str());
        return false;
    }
    m_renderState->m_program = m_program;
    m_renderState->m_graphicsState.m_blend = false;
    if (param->mask.imageCount > 0)
        m_maskTexture = MakeupV2::loadImage(m_renderEngine, m_resourcePath,
                                            m_resourcePath + param->mask.path + param->mask.name + "000.png");
    MakeupV2::bindSampler(*m_renderState, "inputImageMaskTexture", m_maskTexture.get());
    if (withIntensity) MakeupV2::setUniform(*m_renderState, "intensity", param->intensity);
    MakeupV2::setUniform(*m_renderState, kEyeDetail, param->faceBeauty.eyeDetailIntensity);
    MakeupV2::setUniform(*m_renderState, kPouch, param->faceBeauty.removePouchIntensity);
    MakeupV2::setUniform(*m_renderState, kFolds, param->faceBeauty.removeNasolabialFoldsIntensity);
    VRC::SharePtr<VRC::RenderPipelineSingleAtt> pipeline(new VRC::RenderPipelineSingleAtt(""));
    pipeline->m_colorTarget = m_renderEngine->createTextureTarget("makeupv2_eyedetail_target", nullptr, true,
                                                                  VRC::Color(0.f, 0.f, 0.f, 0.f));
    if (!pipeline->m_colorTarget) return false;
    m_renderPipeline = pipeline;
    m_mvpMatrix = pixelToClip(static_cast<float>(face->getDetectWidth()), static_cast<float>(face->getDetectHeight()));
    MakeupV2::setUniform(*m_renderState, "uMVPMatrix", m_mvpMatrix);
    MakeupV2::setUniform(*m_renderState, "uSTMatrix", m_stMatrix);
    m_renderObject->setBeginMode(VRC::BM_TRIANGLES);
    VRC::VertexIndexSourceManager* sources = m_renderEngine->getVertexIndexSourceManager();
    if (!sources) return false;
    m_quad = sources->createVertexIndexSource(
        {VRC::Vec3(-1, -1, 0), VRC::Vec3(1, -1, 0), VRC::Vec3(-1, 1, 0), VRC::Vec3(1, 1, 0)}, {0, 1, 2, 1, 3, 2},
        {VRC::Vec2(0, 0), VRC::Vec2(1, 0), VRC::Vec2(0, 1), VRC::Vec2(1, 1)}, {}, {});
    return static_cast<bool>(m_quad);
}

bool FaceEyeDetailsV2Filter::initialize(const VRC::CBundle&, const MakeupV2::makeup_base_param* param,
                                        FaceBaseV2Param* face) {
    if (!m_renderEngine || !param || !face) return false;
    if (!m_isInit) {
        m_stMatrix = VRC::Mat4::IDENTITY;
        if (param->rectWidth > 0 && param->rectHeight > 0) {
            const double w = param->rectWidth, h = param->rectHeight;
            m_stMatrix.set(static_cast<float>(1.0 / w), 0.f, 0.f, static_cast<float>(-param->rectX / w), 0.f,
                           static_cast<float>(1.0 / h), 0.f, static_cast<float>(-param->rectY / h), 0.f, 0.f, 1.f,
                           0.f, 0.f, 0.f, 0.f, 1.f);
        }
        if (!buildCommon(param, face, true, kFragment)) return false;
        const VRC::Viewport blurSize(0, 0, 324, 576);
        const std::string fragment = kBlurFragmentV2;
        m_blur1Command = createRenderCmd(blurSize, "blur1", m_blurTexture1, m_quad, kBlurVertex, fragment, false);
        m_blur2Command = createRenderCmd(blurSize, "blur2", m_blurTexture2, m_quad, kBlurVertex, fragment, false);
        if (!m_blur1Command || !m_blur2Command) return false;
        MakeupV2::setUniform(*m_blur1Command->m_renderState, "texelWidthOffset", 0.0046296f);
        MakeupV2::setUniform(*m_blur1Command->m_renderState, "texelHeightOffset", 0.f);
        MakeupV2::setUniform(*m_blur2Command->m_renderState, "texelWidthOffset", 0.f);
        MakeupV2::setUniform(*m_blur2Command->m_renderState, "texelHeightOffset", 0.0026042f);
        addSampler(*m_blur2Command, "inputImageTexture", m_blurTexture1);
        finishInit(*param);
    }
    updateMvp(*face);
    return true;
}

void FaceEyeDetailsV2Filter::finishInit(const MakeupV2::makeup_base_param& param) {
    if (!m_hasIntensityMap) {
        m_intensityMap[key(kPouch)] = param.faceBeauty.removePouchIntensity;
        m_intensityMap[key(kFolds)] = param.faceBeauty.removeNasolabialFoldsIntensity;
        m_intensityMap[key(kEyeDetail)] = param.faceBeauty.eyeDetailIntensity;
    }
    m_isInit = true;
}

void FaceEyeDetailsV2Filter::updateMvp(const FaceBaseV2Param& face) {
    m_mvpMatrix = pixelToClip(static_cast<float>(face.getDetectWidth()), static_cast<float>(face.getDetectHeight()));
    MakeupV2::setUniform(*m_renderState, "uMVPMatrix", m_mvpMatrix);
}

const std::string& FaceEyeDetailsV2Filter::key(const char* prefix) const {
    if (m_keysZ != m_zPosition) {
        m_keys.clear();
        m_keysZ = m_zPosition;
    }
    for (const auto& k : m_keys)
        if (k.first == prefix) return k.second;
    m_keys.emplace_back(prefix, prefix + std::to_string(m_zPosition));
    return m_keys.back().second;
}

bool FaceEyeDetailsV2Filter::needsBlur() {
    for (std::map<std::string, float>* table : {&m_intensityMap, &m_activeIntensityMap})
        for (const char* name : {kPouch, kFolds}) {
            const std::string& k = key(name);
            if (table == &m_activeIntensityMap && !table->count(k)) m_placeholders.insert(k);
            if ((*table)[k] > 0.f) return true;
        }
    return false;
}

void FaceEyeDetailsV2Filter::setActiveIntensity(const std::string& name, float value) {
    m_placeholders.erase(name);
    MakeupBaseV2Filter::setActiveIntensity(name, value);
}

bool FaceEyeDetailsV2Filter::buildMesh(const FaceList* faces, FaceBaseV2Param* single, int count, int positionKind,
                                       int uvKind) {
    const FaceBaseV2Param::Points* uv = m_standardFace->getFaceVertex(uvKind);
    const FaceBaseV2Param::Indices* triangles = m_standardFace->getFaceTriangle(3);
    if (!uv || !triangles || uv->empty()) return false;
    m_positions.clear();
    m_uvs.clear();
    m_indices.clear();
    for (int i = 0; i < count; ++i) {
        FaceBaseV2Param* face = single ? single : (*faces)[static_cast<size_t>(i)].get();
        const FaceBaseV2Param::Points* points = face ? face->getFaceVertex(positionKind) : nullptr;
        // Every face must pair point for point with the standard face.
        if (!points || points->size() != uv->size()) return false;
        const size_t base = m_positions.size();
        if (base + points->size() > 65535) return false;
        m_positions.insert(m_positions.end(), points->begin(), points->end());
        m_uvs.insert(m_uvs.end(), uv->begin(), uv->end());
        for (uint16_t t : *triangles) {
            if (t >= points->size()) return false;
            m_indices.push_back(static_cast<uint16_t>(base + t));
        }
    }
    m_renderObject->setAttributeArray("attPosition", m_positions, VRC::BU_DYNAMIC);
    m_renderObject->setAttributeArray("attUV", m_uvs, VRC::BU_DYNAMIC);
    m_renderObject->setIndexArray(m_indices, VRC::BU_DYNAMIC);
    return true;
}

void FaceEyeDetailsV2Filter::pushCommand(const VRC::SharePtr<VRC::RenderCommand>& command) {
    m_renderEngine->pushCommand(command.get(), VRC::RenderCommandQueue::RT_OPAQUE);
    ++m_blurPasses;
}

void FaceEyeDetailsV2Filter::pushBlur(const VRC::SharePtr<VRC::Texture>& input,
                                      const VRC::SharePtr<VRC::RenderCommand>& scale, VRC::Texture* scaled) {
    addSampler(scale ? *scale : *m_blur1Command, "inputImageTexture", input);
    MakeupV2::bindSampler(*m_renderState, "inputScaledTexture", scaled);
    MakeupV2::bindSampler(*m_renderState, "inputScaledBlurTexture", m_blurTexture2.get());
    if (scale) pushCommand(scale);
    pushCommand(m_blur1Command);
    pushCommand(m_blur2Command);
}

const std::string FaceEyeDetailsV2Filter::kPouchOpacity = "attOpacityPouch";
const std::string FaceEyeDetailsV2Filter::kFoldsOpacity = "attOpacityNasolabialFolds";
const std::string FaceEyeDetailsV2Filter::kEyeDetailOpacity = "attOpacityEyeDetail";
const std::string FaceEyeDetailsV2Filter::kOverallOpacity = "attOpacity";

void FaceEyeDetailsV2Filter::uploadOpacities(
    std::initializer_list<std::pair<const char*, const std::string*>> arrays, int count, int perFace) {
    for (const auto& a : arrays) {
        updateOpacityAttr(key(a.first), count, perFace, m_opacity, count * perFace);
        m_renderObject->setAttributeArray(*a.second, m_opacity.data(), static_cast<unsigned>(m_opacity.size()), 1,
                                          VRC::BU_DYNAMIC);
    }
}

void FaceEyeDetailsV2Filter::renderMain() {
    VRC::RenderCommand command(m_renderState.get(), m_renderObject.get(), m_renderPipeline.get());
    m_renderEngine->pushCommand(&command, VRC::RenderCommandQueue::RT_OPAQUE);
    m_renderEngine->render();
}

void FaceEyeDetailsV2Filter::writeEffectUniforms(bool active, float scale, bool overallKey) {
    for (const char* name : {kPouch, kFolds, kEyeDetail}) {
        const std::map<std::string, float>& table = active ? m_activeIntensityMap : m_intensityMap;
        auto it = table.find(key(name));
        // Entries the blur decision created are no values of the app's.
        if (it == table.end() || (active && isPlaceholder(it->first))) continue;
        const float s = name == kEyeDetail ? 1.f : scale;
        MakeupV2::setUniform(*m_renderState, name, it->second * s);
    }
    if (!active || !overallKey) return;
    // The part's own key scales the whole retouch.
    auto it = m_activeIntensityMap.find(key(kOverall));
    if (it != m_activeIntensityMap.end()) MakeupV2::setUniform(*m_renderState, "intensity", it->second);
}

void FaceEyeDetailsV2Filter::pushMain(BufferedTextureV2& buffer) {
    VRC::SharePtr<VRC::Texture> output = buffer.getOutputTexture();
    auto* pipeline = static_cast<VRC::RenderPipelineSingleAtt*>(m_renderPipeline.get());
    if (auto* colour = dynamic_cast<VRC::TextureTarget*>(pipeline->m_colorTarget.get())) {
        colour->setTexture(output.get());
        colour->m_clearMask = 0;
    }
    pipeline->m_viewport = VRC::Viewport(0, 0, m_viewport.m_width, m_viewport.m_height);
    if (pipeline->m_viewport.m_width == 0 || pipeline->m_viewport.m_height == 0)
        pipeline->m_viewport = VRC::Viewport(0, 0, output->getWidth(), output->getHeight());
}

bool FaceEyeDetailsV2Filter::draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                                  const FaceList& faces, int faceCount, BufferedTextureV2* buffer) {
    const int n = std::min(faceCount, static_cast<int>(faces.size()));
    if (!param || !buffer || n < 1 || !initialize(frame, param, faces[0].get())) return false;
    VRC::SharePtr<VRC::Texture> input = buffer->getInputTexture();
    if (!input || !buffer->getOutputTexture()) return false;
    MakeupV2::bindSampler(*m_renderState, "inputImageTexture", input.get());
    if (!buildMesh(&faces, nullptr, n, 3, 3)) return false;
    const int perFace = static_cast<int>(m_positions.size()) / n;
    uploadOpacities({{kPouch, &kPouchOpacity},
                     {kFolds, &kFoldsOpacity},
                     {kEyeDetail, &kEyeDetailOpacity},
                     {kOverall, &kOverallOpacity}},
                    n, perFace);
    if (needsBlur()) pushBlur(input, nullptr, input.get());
    pushMain(*buffer);
    writeEffectUniforms(false, 1.f, true);
    writeEffectUniforms(true, 1.f, true);
    renderMain();
    return true;
}

bool FaceEyeDetailsV2Filter::draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                                  FaceBaseV2Param* face, BufferedTextureV2* buffer, int) {
    if (!param || !face || !buffer || !initialize(frame, param, face)) return false;
    VRC::SharePtr<VRC::Texture> input = buffer->getInputTexture();
    if (!input || !buffer->getOutputTexture()) return false;
    MakeupV2::bindSampler(*m_renderState, "inputImageTexture", input.get());
    if (!buildMesh(nullptr, face, 1, 3, 3)) return false;
    if (needsBlur()) pushBlur(input, nullptr, input.get());
    pushMain(*buffer);
    writeEffectUniforms(false, 1.f, false);
    renderMain();
    return true;
}

bool FaceEyeDetailsV2Filter::getIntensityIsZeroFlag(int zPosition, int faceCount) {
    return intensityIsZero(kOverall + std::to_string(zPosition), faceCount);
}

bool FaceEyeDetailsV2Filter::checkExclusiveFlag(int zPosition) {
    return exclusiveFlag(kOverall + std::to_string(zPosition));
}

}  // namespace VQE
