#include "effect/Features/FaceDistortionV6/FaceDistortionV6Filter.h"

#include <algorithm>

#include "effect/Features/FaceDistortionV3/FaceTextCursor.h"
#include "effect/Features/FaceDistortionV3/FaceWarpShaders.h"
#include "effect/Features/FaceDistortionV3/FaceWarpState.h"
#include "effect/Features/FaceDistortionV6/FaceDeformationIndices.h"
#include "effect/Features/FaceDistortionV6/FaceDistortionV6Feature.h"
#include "effect/Features/FaceDistortionV6/parser/FaceDistortionV6Parser.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/FaceDisplaySize.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Command.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/RenderTarget.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/core/TextureState.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "render_core/core/Vec4.h"

namespace VQE {

using namespace namespace_pomelold;

namespace {

constexpr const char* kTextureNames[2] = {"dsV6Tex1", "dsV6Tex2"};
constexpr const char* kTargetNames[2] = {"dsV6TexTgt1", "dsV6TexTgt2"};
constexpr const char* kAllKey = "DISTORTION_V6_ALL";

// The mesh is drawn where it lies (normalised positions); its sampling
// point, in pixels, is moved by each action in turn.  An action without a
// radius moves nothing.  Each action is two vec4s, so that the stage declares
// 83 uniform vectors however a driver packs them (GLES 2 guarantees 128):
// points[i] = (start, end), actions[i] = (type, intensity, radius, unused).
constexpr char kActionVertexShader[] = R"(#define MAX_STEP 40
attribute vec3 attPosition;
attribute vec2 attUV;
uniform float texWidth;
uniform float texHeight;
uniform vec4 points[MAX_STEP];
uniform vec4 actions[MAX_STEP];
uniform int RealStep;
varying vec2 textureCoordinate;
void main() {
    gl_Position = vec4(attPosition.xy * 2.0 - 1.0, 0.0, 1.0);
    vec2 size = vec2(texWidth, texHeight);
    vec2 p = attUV * size;
    for (int i = 0; i < MAX_STEP; ++i) {
        if (i >= RealStep) break;
        vec4 action = actions[i];
        float r = action.z;
        if (r <= 0.0) continue;
        vec2 s = points[i].xy;
        vec2 e = points[i].zw;
        float k = action.y;
        int type = int(action.x + 0.5);
        if (type == 0) {
            p = p - (e - s) * clamp(1.0 - distance(p, s) / r, 0.0, 1.0) * k;
        } else if (type == 1) {
            float d = distance(p, e) / r;
            p = e + (p - e) * clamp(1.0 - k * (1.0 - d * d), 0.0, 1.0);
        } else if (type == 2) {
            float d = distance(p, e) / r;
            p = e + (p - e) / clamp(1.0 - k * (1.0 - d * d), 0.0001, 1.0);
        }
    }
    textureCoordinate = p / size;
}
)";

constexpr const char* kActionFragmentShader = face_warp::kSampleFragmentShader;

const int kZoomFace[] = {3, 8, 24, 29, 34, 36, 39, 41, 82, 83, 85, 86, 88, 89, 92, 93, 94};

}  // namespace

FaceDistortionV6Filter::FaceDistortionV6Filter()
    : FaceWarpFilter(kTextureNames, kTargetNames, "FaceDistortionV6Filter") {
    m_className = "FaceDistortionV6Filter";
    setTag(TYPE_NAME);
    allowRTReuseByRecord(false);  // until a record allows it
    m_keyLandmarks.emplace("DISTORTION_V6_ZOOM_EYE", 77);
    m_keyLandmarks.emplace("DISTORTION_V6_ZOOM_EYE", 74);
    for (int i : kZoomFace) m_keyLandmarks.emplace("DISTORTION_V6_ZOOM_FACE", i);
    for (int i = 0; i < kLandmarks; ++i) {
        m_keyLandmarks.emplace(kAllKey, i);
        m_gains[i] = 1.f;
    }
    m_meshPoints.resize(kMeshPoints);
}

FaceDistortionV6Filter::~FaceDistortionV6Filter() = default;

void FaceDistortionV6Filter::setParam(vqe_protocol_param_st* param) {
    FaceWarpFilter::setParam(param);
    const auto* record = dynamic_cast<const vqe_filter_face_distortion_V6_st*>(param);
    allowRTReuseByRecord(record && record->rtReuseFlag);
}

const char* FaceDistortionV6Filter::actionVertexShader() { return kActionVertexShader; }

int FaceDistortionV6Filter::packActions(const std::vector<LmAction_st>& placed, std::vector<VRC::Vec4>& points,
                                        std::vector<VRC::Vec4>& actions) {
    const int steps = std::min({static_cast<int>(placed.size()), static_cast<int>(points.size()),
                                static_cast<int>(actions.size())});
    for (int i = 0; i < steps; ++i) {
        const LmAction_st& a = placed[static_cast<size_t>(i)];
        points[static_cast<size_t>(i)] = VRC::Vec4(a.start.x, a.start.y, a.end.x, a.end.y);
        actions[static_cast<size_t>(i)] = VRC::Vec4(static_cast<float>(a.type), a.intensity, a.radius, 0.f);
    }
    return steps;
}
const char* FaceDistortionV6Filter::actionFragmentShader() { return kActionFragmentShader; }

// ---- gains ----------------------------------------------------------------------

int FaceDistortionV6Filter::setIntensity(const std::string& key, float value) {
    const auto range = m_keyLandmarks.equal_range(key);
    if (range.first == range.second) return -1;
    for (auto it = range.first; it != range.second; ++it) m_gains[it->second] = value;
    return 0;
}

int FaceDistortionV6Filter::getIntensity(const std::string& key, float& value) {
    const auto range = m_keyLandmarks.equal_range(key);
    if (range.first == range.second) return -1;
    value = m_gains[std::prev(range.second)->second];
    return 0;
}

float FaceDistortionV6Filter::getGain(int landmark) const {
    const auto it = m_gains.find(landmark);
    return it == m_gains.end() ? 1.f : it->second;
}

// ---- files ----------------------------------------------------------------------

bool FaceDistortionV6Filter::readParamFile(const std::string& path, std::vector<LmRepresentParam_st>& out) {
    std::string text;
    if (!face_files::readWholeFile(path, text)) return false;
    // Numbers with one separator between.
    face_files::TextCursor cursor(text);
    bool warned = false;
    for (;;) {
        LmRepresentParam_st r{};
        // A separator follows every value but the last of a record.
        if (!cursor.readInt(r.actionType) || !cursor.readStrictSeparator() || !cursor.readInt(r.id) ||
            !cursor.readStrictSeparator() || !cursor.readFloat(r.startAlong) || !cursor.readStrictSeparator() ||
            !cursor.readFloat(r.startAcross) || !cursor.readStrictSeparator() || !cursor.readFloat(r.endAlong) ||
            !cursor.readStrictSeparator() || !cursor.readFloat(r.endAcross) || !cursor.readStrictSeparator() ||
            !cursor.readInt(r.anchor) || !cursor.readStrictSeparator() || !cursor.readFloat(r.radiusFactor) ||
            !cursor.readStrictSeparator() || !cursor.readFloat(r.intensity))
            break;
        if (r.anchor < 0 || r.anchor >= kLandmarks) {
            VQE_LOGW("FaceDistortionV6Filter: %s: an action anchored at landmark %d is left out", path.c_str(),
                     r.anchor);
            continue;
        }
        if (static_cast<int>(out.size()) >= kMaxSteps) {
            if (!warned) VQE_LOGW("FaceDistortionV6Filter: %s holds more than %d actions; the rest are left out",
                                  path.c_str(), kMaxSteps);
            warned = true;
            continue;
        }
        out.push_back(r);
    }
    return true;
}

void FaceDistortionV6Filter::loadFiles() {
    if (m_filesLoaded) return;
    m_filesLoaded = true;
    const auto* config = dynamic_cast<const vqe_filter_face_distortion_V6_st*>(m_param);
    if (!config) return;
    readParamFile(config->paramFile, m_actions);
    m_reshapeType = config->reshapeType;
    m_maxFaceNum = std::max(0, std::min(config->maxFaceNum, static_cast<int32_t>(kMaxFaceSlots)));
}

// ---- GL objects -------------------------------------------------------------------

bool FaceDistortionV6Filter::createGlObjects() {
    releaseGlObjects();
    if (!m_renderEngine || m_width <= 0 || m_height <= 0) return false;
    VRC::TextureManager* textures = m_renderEngine->getTextureManager();
    VRC::ProgramManager* programs = m_renderEngine->getProgramManager();
    if (!textures || !programs) return false;
    if (!m_pingPong.create(m_renderEngine, m_width, m_height)) return false;
    m_warpState = face_warp::createState(programs, getProgramName() + "_distortionV6", kActionVertexShader,
                                         kActionFragmentShader, m_inputTexture.get(), m_width, m_height,
                                         "FaceDistortionV6Filter", "action");
    if (!m_warpState) return false;
    // The table's own length: a triangulation of the rest points.
    const std::vector<uint16_t>& list = LustrinEngine::s_faceDeformationIndex;
    m_mesh = face_warp::createIndexedMesh(list);
    if (!m_mesh) return false;
    return !list.empty();
}

void FaceDistortionV6Filter::replayParameters() {
    if (auto* feature = dynamic_cast<FaceDistortionV6Feature*>(m_feature)) feature->replayStoredParameters();
}

// ---- drawing --------------------------------------------------------------------------

std::vector<int> FaceDistortionV6Filter::facesToDraw(int n) const {
    std::vector<int> wanted;
    const std::vector<int32_t>& list = getFaceIndex();
    if (!list.empty() && list.size() <= static_cast<size_t>(kMaxFaces))
        wanted.assign(list.begin(), list.end());
    else
        wanted = {0, 1, 2, 3, 4};
    std::vector<int> out;
    for (int i : wanted)
        if (i >= 0 && i < n && static_cast<int>(out.size()) < kMaxFaces) out.push_back(i);
    return out;
}

void FaceDistortionV6Filter::setActionInput(VRC::Texture* texture) {
    face_warp::setFrame(m_warpState.get(), texture);
}

bool FaceDistortionV6Filter::updateVertex(const AIFaceInfoBase& face, int width, int height) {
    if (width <= 0 || height <= 0) return false;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    VPoint2f_ pixels[kLandmarks], normalised[kLandmarks];
    for (int i = 0; i < kLandmarks; ++i) {
        pixels[i] = {face.points_array[i].x, face.points_array[i].y};
        normalised[i] = {pixels[i].x / w, pixels[i].y / h};
    }
    lm_compute_interpolation_points(normalised, m_meshPoints.data(), face.yaw);
    std::vector<LmRepresentParam_st> actions = m_actions;
    for (LmRepresentParam_st& a : actions) a.intensity *= getGain(a.anchor);
    calcDeformationV6(actions, pixels, face.yaw, m_lastActions);
    if (!m_warpState || !m_mesh) return true;
    std::vector<VRC::Vec3> positions(static_cast<size_t>(kMeshPoints));
    std::vector<VRC::Vec2> uvs(static_cast<size_t>(kMeshPoints));
    for (int v = 0; v < kMeshPoints; ++v) {
        positions[static_cast<size_t>(v)] = VRC::Vec3(m_meshPoints[v].x, m_meshPoints[v].y, 0.f);
        uvs[static_cast<size_t>(v)] = VRC::Vec2(m_meshPoints[v].x, m_meshPoints[v].y);
    }
    m_mesh->setAttributeArray("attPosition", positions, VRC::BU_DYNAMIC);
    m_mesh->setAttributeArray("attUV", uvs, VRC::BU_DYNAMIC);
    // Uniform arrays keep their full length; RealStep says how many count.
    std::vector<VRC::Vec4> points(kMaxSteps, VRC::Vec4(0.f, 0.f, 0.f, 0.f));
    std::vector<VRC::Vec4> packed(kMaxSteps, VRC::Vec4(0.f, 0.f, 0.f, 0.f));
    const int steps = packActions(m_lastActions, points, packed);
    const auto put = [this](const char* name, const std::vector<VRC::Vec4>& values) {
        if (VRC::ShaderUniform* u = m_warpState->getShaderUniform(name))
            u->setData(values.data(), values.size());
        else
            m_warpState->addUniform(VRC::ShaderUniform::create(name, values.data(), values.size()));
    };
    put("points", points);
    put("actions", packed);
    const auto scalar = [this](const char* name, auto value) {
        if (VRC::ShaderUniform* u = m_warpState->getShaderUniform(name))
            u->setData(value);
        else
            m_warpState->addUniform(VRC::ShaderUniform::create(name, value));
    };
    scalar("RealStep", steps);
    scalar("texWidth", w);
    scalar("texHeight", h);
    return true;
}

void FaceDistortionV6Filter::passThrough(VRC::Texture* texture) {
    updateSampler("inputImageTexture1", texture, m_firstSamplerAdded);
    ensureVertexSource();
    sendRenderCommand();
}

void FaceDistortionV6Filter::updatePingPangCache() {
    if (getRTTextureFlag()) m_pingPong.takeFromPool(m_renderEngine, getOutputTexture(), m_width, m_height);
}

bool FaceDistortionV6Filter::draw(VRC::CBundle& bundle) {
    m_lastFaceDraws = 0;
    if (!rebuildIfNeeded()) return false;
    if (!isInitialized()) return false;
    const auto* faces = static_cast<const algorithm_result_face_st*>(bundle.GetHandle("facedetect"));
    const int n = faces ? std::min<int>({faces->face_info.face_count, m_maxFaceNum, kMaxFaceSlots}) : 0;
    const std::vector<int> drawn = n > 0 ? facesToDraw(n) : std::vector<int>();
    // No face to draw, an image without size, or nothing to draw with: the
    // frame is copied.
    if (drawn.empty() || !m_ready || faceDisplayWidth(*faces) <= 0 || faceDisplayHeight(*faces) <= 0) {
        passThrough(m_inputTexture.get());
        return true;
    }
    const int W = faceDisplayWidth(*faces), H = faceDisplayHeight(*faces);
    updatePingPangCache();
    setActionInput(m_inputTexture.get());
    for (int f : drawn) {
        updateVertex(faces->face_info.base_infos[f], W, H);
        m_pingPong.bindFront(m_renderEngine);
        m_pingPong.drawAndSwap(m_renderEngine, m_warpState.get(), m_mesh.get());
        ++m_lastFaceDraws;
        // The next face reads what this one drew.
        setActionInput(m_pingPong.texture(1));
    }
    passThrough(m_pingPong.texture(1));
    return true;
}

}  // namespace VQE
