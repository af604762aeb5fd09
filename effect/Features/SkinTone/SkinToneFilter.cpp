#include "effect/Features/SkinTone/SkinToneFilter.h"

#include <algorithm>

#include "effect/algorithm/FaceMesh/FaceZV106.h"
#include "effect/Features/SkinTone/parser/SkinToneParser.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/core/TextureState.h"
#include "render_core/core/Vec3.h"

namespace VQE {

namespace {

constexpr const char* kFrameSampler = "inputImageTexture1";
constexpr const char* kMaskSampler = "inputImageTexture2";
constexpr const char* kIntensityUniform = "intensity";
constexpr const char* kResolutionUniform = "bgResolution";

// Positions arrive in clip space; the mask is sampled at the standard mesh.
constexpr char kVertexShader[] = R"(attribute vec2 attPosition;
attribute vec2 attUV;
varying vec2 skinTextureCoords;
varying vec2 textureCoords;
void main() {
    gl_Position = vec4(attPosition, 0.0, 1.0);
    skinTextureCoords = attUV;
    textureCoords = attPosition * 0.5 + 0.5;
}
)";

// The mask is loaded premultiplied: fg.rgb / fg.a is its own colour.  Where
// the mask is transparent that division is 0/0, so the blend colour is taken
// as 0 there; its weight fg.a is 0 anyway and the frame stays as it is.
// Overlay: 2 bg b below bg 0.5, else 1 - 2 (1 - bg)(1 - b), per channel.
constexpr char kFragmentShader[] = R"(precision highp float;
varying vec2 skinTextureCoords;
varying vec2 textureCoords;
uniform sampler2D inputImageTexture1;
uniform sampler2D inputImageTexture2;
uniform vec2 bgResolution;
uniform float intensity;
void main() {
    vec4 fg = texture2D(inputImageTexture2, skinTextureCoords);
    vec2 f = gl_FragCoord.xy;
    if (f.y < 0.0) f.y = bgResolution.y + f.y;
    vec4 bg = texture2D(inputImageTexture1, f / bgResolution);
    vec3 blend = fg.a > 0.0 ? clamp(fg.rgb / fg.a, 0.0, 1.0) : vec3(0.0);
    vec3 low = 2.0 * bg.rgb * blend;
    vec3 high = 1.0 - 2.0 * (1.0 - bg.rgb) * (1.0 - blend);
    vec3 overlay = mix(high, low, step(bg.rgb, vec3(0.4999999)));
    vec3 c = mix(bg.rgb, overlay, fg.a);
    c = mix(bg.rgb, c, intensity);
    gl_FragColor = vec4(c, 1.0);
}
)";

}  // namespace

const unsigned short SkinToneFilter::kTriangles[kTriangleCount * 3] = {
    52, 0, 33, 0, 52, 1, 6, 84, 7, 84, 6, 82, 16, 93, 17, 93, 16, 15, 2, 1, 52, 98, 97, 86, 97, 98, 102, 3, 2, 57,
    13, 94, 14, 94, 13, 12, 4, 3, 57, 7, 84, 8, 5, 4, 82, 84, 10, 9, 10, 84, 11, 6, 5, 82, 94, 15, 14, 15, 94, 93,
    85, 48, 86, 48, 85, 47, 85, 96, 97, 103, 96, 97, 9, 8, 84, 86, 49, 87, 49, 86, 48, 88, 49, 50, 49, 88, 87, 90, 25, 24,
    25, 90, 83, 12, 11, 95, 83, 90, 51, 25, 83, 26, 82, 4, 57, 81, 46, 45, 46, 81, 50, 18, 17, 92, 19, 18, 92, 20, 19, 92,
    38, 43, 37, 43, 38, 68, 21, 20, 91, 82, 57, 73, 22, 21, 90, 57, 74, 73, 74, 57, 53, 23, 22, 90, 78, 67, 43, 67, 78, 55,
    24, 23, 90, 57, 2, 52, 34, 65, 64, 65, 34, 35, 52, 33, 64, 27, 26, 83, 52, 64, 53, 28, 27, 83, 56, 54, 55, 54, 56, 74,
    29, 28, 62, 30, 29, 62, 62, 28, 83, 31, 30, 61, 81, 58, 63, 58, 81, 44, 32, 31, 61, 39, 36, 35, 36, 39, 38, 44, 81, 45,
    33, 34, 64, 35, 36, 65, 39, 35, 40, 38, 37, 36, 36, 37, 66, 59, 68, 69, 68, 59, 58, 79, 68, 58, 68, 79, 43, 62, 77, 60,
    77, 62, 76, 70, 71, 60, 71, 70, 41, 38, 39, 69, 41, 70, 40, 39, 40, 70, 42, 61, 71, 61, 42, 32, 41, 42, 71, 37, 43, 67,
    50, 81, 51, 46, 80, 45, 80, 46, 48, 43, 44, 78, 44, 43, 79, 90, 21, 91, 44, 45, 80, 98, 99, 101, 99, 98, 88, 47, 85, 84,
    92, 17, 93, 80, 48, 47, 84, 82, 47, 48, 46, 49, 91, 20, 92, 49, 46, 50, 51, 90, 89, 50, 51, 89, 76, 83, 81, 83, 76, 62,
    64, 65, 53, 55, 44, 80, 44, 55, 78, 66, 37, 67, 52, 53, 57, 65, 72, 53, 72, 65, 66, 54, 67, 55, 67, 54, 66, 54, 74, 72,
    55, 80, 56, 73, 80, 82, 80, 73, 56, 74, 53, 72, 62, 60, 61, 58, 44, 79, 38, 69, 68, 39, 70, 69, 58, 59, 63, 77, 59, 75,
    59, 77, 63, 71, 61, 60, 61, 30, 62, 63, 77, 76, 76, 81, 63, 65, 36, 66, 66, 54, 72, 59, 69, 75, 75, 70, 60, 70, 75, 69,
    56, 73, 74, 75, 60, 77, 80, 47, 82, 51, 81, 83, 11, 84, 95, 97, 102, 103, 84, 85, 96, 100, 89, 99, 99, 101, 100, 85, 86, 97,
    86, 87, 98, 88, 50, 89, 87, 88, 98, 88, 89, 99, 89, 90, 100, 90, 91, 100, 91, 101, 100, 91, 92, 101, 92, 93, 102, 93, 94, 102,
    94, 12, 95, 103, 95, 96, 94, 95, 103, 95, 84, 96, 103, 102, 94, 92, 102, 101, 101, 102, 98, 33, 0, 116, 34, 33, 116, 115, 34, 116,
    115, 35, 34, 35, 115, 114, 35, 114, 113, 112, 36, 113, 36, 35, 113, 37, 36, 112, 111, 37, 112, 110, 38, 111, 37, 111, 38, 109, 39, 110,
    110, 39, 38, 108, 40, 109, 39, 109, 40, 40, 108, 107, 40, 107, 41, 41, 107, 106, 42, 106, 32, 106, 42, 41, 143, 115, 144, 115, 116, 144,
    116, 117, 144, 142, 114, 143, 114, 115, 143, 113, 142, 141, 113, 114, 142, 140, 113, 141, 112, 113, 140, 111, 140, 139, 111, 112, 140, 138, 111, 139,
    110, 111, 138, 109, 110, 138, 137, 109, 138, 136, 109, 137, 135, 108, 136, 109, 136, 108, 107, 108, 135, 134, 107, 135, 134, 106, 107, 106, 134, 133,
    132, 32, 133, 32, 106, 133, 132, 31, 32, 30, 31, 132, 29, 30, 132, 131, 29, 132, 27, 131, 130, 131, 28, 29, 131, 27, 28, 129, 24, 130,
    24, 25, 130, 130, 25, 26, 130, 26, 27, 129, 23, 24, 22, 23, 129, 128, 22, 129, 20, 128, 127, 128, 21, 22, 128, 20, 21, 127, 19, 20,
    127, 18, 19, 18, 127, 126, 17, 126, 125, 126, 17, 18, 125, 15, 16, 17, 125, 16, 15, 125, 124, 123, 14, 124, 124, 14, 15, 123, 12, 13,
    12, 123, 122, 14, 123, 13, 122, 11, 12, 10, 122, 121, 122, 10, 11, 121, 8, 9, 8, 121, 120, 121, 9, 10, 5, 6, 120, 119, 5, 120,
    120, 7, 8, 120, 6, 7, 119, 4, 5, 119, 3, 4, 118, 3, 119, 117, 0, 118, 1, 2, 118, 118, 0, 1, 3, 118, 2, 0, 117, 116,
};

const char* SkinToneFilter::vertexShader() { return kVertexShader; }
const char* SkinToneFilter::fragmentShader() { return kFragmentShader; }

SkinToneFilter::SkinToneFilter() {
    m_className = "SkinToneFilter";
    setTag(TYPE_NAME);
    setOrderKey(ORDER_KEY);
    m_needBlend = true;
}

SkinToneFilter::~SkinToneFilter() = default;

void SkinToneFilter::setParam(vqe_protocol_param_st* param) {
    const bool replaced = param != m_param;
    VQEFilter::setParam(param);
    // Outside the faces the frame must be the input: the mesh covers only them.
    m_needBlend = true;
    if (replaced) m_skinInitialized = false;
}

namespace {

// The generator's mesh builders work on 3D points; the mesh here is flat.
template <class Step>
void onFlatMesh(std::vector<VRC::Vec2>& p, Step step) {
    if (p.size() < static_cast<size_t>(SkinToneFilter::kMeshPoints)) return;
    VRC::Vec3 v[SkinToneFilter::kMeshPoints];
    for (int i = 0; i < SkinToneFilter::kMeshPoints; ++i) v[i] = VRC::Vec3(p[static_cast<size_t>(i)].x, p[static_cast<size_t>(i)].y, 0.f);
    step(v);
    for (int i = 0; i < SkinToneFilter::kMeshPoints; ++i) p[static_cast<size_t>(i)] = VRC::Vec2(v[i].x, v[i].y);
}

}  // namespace

void SkinToneFilter::addForeheadPoints(std::vector<VRC::Vec2>& p) {
    onFlatMesh(p, [](VRC::Vec3* v) { FaceZV106::deriveForehead(v, kForeheadHeight); });
}

void SkinToneFilter::addBorderPoints(std::vector<VRC::Vec2>& p) {
    onFlatMesh(p, [](VRC::Vec3* v) { FaceZV106::deriveBorders(v); });
}

void SkinToneFilter::calculateStandFacePoint(const vqe_skin_tone_config_st& config) {
    m_standardMesh.clear();
    if (config.maskType < 0 || config.maskType > 2) return;
    if (config.standFaceTexcoordData.size() < vqe_skin_tone_config_st::kStandardPointValues ||
        config.maskRectWidth <= 0 || config.maskRectHeight <= 0)
        return;
    m_standardMesh.resize(kMeshPoints);
    for (int i = 0; i < kLandmarks; ++i)
        m_standardMesh[static_cast<size_t>(i)] =
            VRC::Vec2(config.standFaceTexcoordData[static_cast<size_t>(2 * i)],
                      config.standFaceTexcoordData[static_cast<size_t>(2 * i + 1)]);
    addForeheadPoints(m_standardMesh);
    addBorderPoints(m_standardMesh);
    for (VRC::Vec2& p : m_standardMesh) {
        const double u = (static_cast<double>(p.x) - config.maskRectX) / config.maskRectWidth;
        const double v = (static_cast<double>(p.y) - config.maskRectY) / config.maskRectHeight;
        p = VRC::Vec2(static_cast<float>(u), static_cast<float>(v));
    }
}

void SkinToneFilter::calculateDetectFacePoint(const AIFaceInfo& faces, const vqe_skin_tone_config_st& config) {
    const int count = std::max(0, std::min<int>(faces.face_count, algorithm_result_face_st::kMaxFaces));
    m_faceMeshes.assign(static_cast<size_t>(count), {});
    if (config.maskType < 0 || config.maskType > 2 || m_frameWidth <= 0 || m_frameHeight <= 0) {
        m_faceMeshes.clear();
        return;
    }
    const float w = static_cast<float>(m_frameWidth);
    const float h = static_cast<float>(m_frameHeight);
    for (int f = 0; f < count; ++f) {
        std::vector<VRC::Vec2>& mesh = m_faceMeshes[static_cast<size_t>(f)];
        mesh.resize(kMeshPoints);
        const AIFaceInfoBase& face = faces.base_infos[f];
        for (int i = 0; i < kLandmarks; ++i)
            mesh[static_cast<size_t>(i)] = VRC::Vec2(face.points_array[i].x, face.points_array[i].y);
        addForeheadPoints(mesh);
        addBorderPoints(mesh);
        for (VRC::Vec2& p : mesh) p = VRC::Vec2(2.f * p.x / w - 1.f, 2.f * p.y / h - 1.f);
    }
}

void SkinToneFilter::initialize(VRC::CBundle&, vqe_skin_tone_config_st& config) {
    if (!m_renderEngine) return;
    calculateStandFacePoint(config);
    m_maskTexture.reset();
    m_renderState.reset();
    m_renderObject.reset();
    if (!config.maskPath.empty() && !m_standardMesh.empty()) {
        VRC::SharePtr<VRC::Program> program = m_renderEngine->getProgramManager()->getOrCreateProgram(
            m_className, kVertexShader, kFragmentShader);
        // Opened through the confinement of the folder holding it: a mask
        // swapped for a link out of the package is refused like a missing one.
        m_maskTexture =
            m_renderEngine->getTextureManager()->createTexture2DByPackageFile(std::string(), config.maskPath);
        if (!m_maskTexture)
            VQE_LOGE("SkinToneFilter: mask image \"%s\" cannot be loaded; faces are left as they are",
                     config.maskPath.c_str());
        if (program && m_maskTexture) {
            if (m_intensity < 0.f) m_intensity = config.skinIntensity;
            m_renderState = new VRC::RenderState(m_className);
            m_renderState->m_program = program;
            m_renderState->addUniform(VRC::TextureState::create(m_maskTexture.get(), kMaskSampler));
            m_renderState->addUniform(VRC::TextureState::create(m_inputTexture.get(), kFrameSampler));
            m_renderState->addUniform(VRC::ShaderUniform::create(kIntensityUniform, m_intensity));
            m_renderState->addUniform(VRC::ShaderUniform::create(
                kResolutionUniform, VRC::Vec2(static_cast<float>(m_viewport.m_width),
                                              static_cast<float>(m_viewport.m_height))));
            m_renderObject = VRC::RenderObject::create(std::vector<VRC::Vec2>(), std::vector<unsigned short>(),
                                                       std::vector<VRC::Vec2>());
            m_renderObject->setAttributeArray("attUV", m_standardMesh, VRC::BU_STATIC);
            m_renderObject->setIndexArray(kTriangles, kTriangleCount * 3, VRC::BU_STATIC);
            m_renderObject->setBeginMode(VRC::BM_TRIANGLES);
        }
    }
    m_skinInitialized = true;
}

bool SkinToneFilter::draw(VRC::CBundle& bundle) {
    m_lastFaceDraws = 0;
    auto* config = dynamic_cast<vqe_skin_tone_config_st*>(m_param);
    if (!config) return false;
    if (!m_skinInitialized) {
        if (!m_renderEngine) return false;
        initialize(bundle, *config);
        if (!m_skinInitialized) return false;
    }
    if (!m_renderEngine) return false;
    const auto* faces = static_cast<const algorithm_result_face_st*>(bundle.GetHandle("facedetect"));
    // Without a face, or without a mask to draw, the frame is what the input
    // copy put there.
    if (!faces || faces->face_info.face_count <= 0 || !m_renderState || !m_renderObject) {
        renderNow();
        return true;
    }
    setFrameSize(static_cast<int>(m_viewport.m_width), static_cast<int>(m_viewport.m_height));
    calculateDetectFacePoint(faces->face_info, *config);
    const VRC::Vec2 resolution(static_cast<float>(m_frameWidth), static_cast<float>(m_frameHeight));
    for (const std::vector<VRC::Vec2>& mesh : m_faceMeshes) {
        m_renderObject->setAttributeArray("attPosition", mesh, VRC::BU_DYNAMIC);
        if (VRC::TextureState* frame = m_renderState->getTextureState(kFrameSampler))
            frame->setTexture(m_inputTexture.get());
        if (VRC::ShaderUniform* u = m_renderState->getShaderUniform(kIntensityUniform)) u->setData(m_intensity);
        if (VRC::ShaderUniform* u = m_renderState->getShaderUniform(kResolutionUniform)) u->setData(resolution);
        pushRenderCommand(m_renderState.get(), m_renderObject.get());
        renderNow();
        ++m_lastFaceDraws;
    }
    return true;
}

}  // namespace VQE
