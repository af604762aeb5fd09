#include "effect/Features/FaceDistortionPomel/FaceDistortionPomelFilter.h"

#include <algorithm>

#include "effect/Features/FaceDistortionPomel/FaceDistortionPomelFeature.h"
#include "effect/Features/FaceDistortionPomel/PomelFaceMeshIndices.h"
#include "effect/Features/FaceDistortionPomel/parser/FaceDistortionPomelParser.h"
#include "effect/Features/FaceDistortionV3/FaceDistortionV3Filter.h"
#include "effect/Features/FaceDistortionV3/FaceWarpShaders.h"
#include "effect/Features/FaceDistortionV3/FaceWarpState.h"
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

namespace VQE {

namespace {

constexpr const char* kTextureNames[2] = {"dspomelTex1", "dspomelTex2"};
constexpr const char* kTargetNames[2] = {"dspomelTexTgt1", "dspomelTexTgt2"};

bool isZero(float v) { return v >= -1e-7f && v <= 1e-7f; }

// Positions and sampling points in pixels of the detection image.
constexpr const char* kWarpVertexShader = face_warp::kPixelMeshVertexShader;
constexpr const char* kWarpFragmentShader = face_warp::kSampleFragmentShader;

using Codes = FaceDistortionV3Filter;
// farEye c zoomEye c rotateEye c moveEye zoomNose c moveNose moveMouth c
// zoomMouth moveChin zoomForehead zoomFace cutFace smallFace zoomJawBone
// zoomCheekBone dragLips cornerEye lipEnhance pointyChin shrinkChin eyeType
// roundEye
const int kOrgansOrder[] = {1,  Codes::kOrganSeparator, 0, Codes::kOrganSeparator, 2, Codes::kOrganSeparator, 3, 4,
                            Codes::kOrganSeparator, 5, 7, Codes::kOrganSeparator, 6, 8, 9, 10, 11, 16, 13, 12, 14,
                            15, 17, 18, 19, Codes::kOrganEyeType, 20};

}  // namespace

FaceDistortionPomelFilter::FaceDistortionPomelFilter()
    : FaceWarpFilter(kTextureNames, kTargetNames, "FaceDistortionPomelFilter") {
    m_className = "FaceDistortionPomelFilter";
    setTag(TYPE_NAME);
    std::fill(std::begin(m_organFactors), std::end(m_organFactors), 1.0f);
    allowRTReuseByRecord(false);  // until a record allows it
}

FaceDistortionPomelFilter::~FaceDistortionPomelFilter() = default;

void FaceDistortionPomelFilter::setParam(vqe_protocol_param_st* param) {
    FaceWarpFilter::setParam(param);
    const auto* record = dynamic_cast<const vqe_filter_face_distortion_pomel_st*>(param);
    allowRTReuseByRecord(record && record->rtReuseFlag);
}

const char* FaceDistortionPomelFilter::warpVertexShader() { return kWarpVertexShader; }
const char* FaceDistortionPomelFilter::warpFragmentShader() { return kWarpFragmentShader; }

const std::vector<uint16_t>& FaceDistortionPomelFilter::indices() {
    static const std::vector<uint16_t> list = [] {
        std::vector<uint16_t> v = {366, 367, 368, 369, 368, 367};
        v.insert(v.end(), namespace_pomel::faceMeshIndices.begin(), namespace_pomel::faceMeshIndices.end());
        return v;
    }();
    return list;
}

// ---- intensities ----------------------------------------------------------------

void FaceDistortionPomelFilter::setCurrentFaceID(int id) {
    m_currentFaceId = id;
    if (id == -1) return;
    for (const IDAdjust_pomel& node : m_faceIntensities)
        if (node.faceId == id) return;
    m_faceIntensities.push_back({id, 0.f});
}

void FaceDistortionPomelFilter::setAdjustAllIntensity(float x) {
    if (m_currentFaceId == -1) {
        m_globalIntensity = x;
        return;
    }
    for (IDAdjust_pomel& node : m_faceIntensities)
        if (node.faceId == m_currentFaceId) node.intensity = x;
}

bool FaceDistortionPomelFilter::allIsZero() {
    if (!m_ready) return false;
    if (m_currentFaceId == -1) {
        if (isZero(m_globalIntensity)) return true;
    } else {
        for (const IDAdjust_pomel& node : m_faceIntensities)
            if (node.faceId == m_currentFaceId && isZero(node.intensity)) return true;
    }
    for (int i = 0; i < kOrganCount; ++i)
        if (!isZero(m_organValues[i] * m_organFactors[i])) return false;
    return true;
}

void FaceDistortionPomelFilter::updateFaceList(const algorithm_result_face_st& faces) {
    const int n = std::max(0, std::min<int>({faces.face_info.face_count, m_maxFaceNum, kMaxFaceSlots}));
    m_faceIntensities.remove_if([&](const IDAdjust_pomel& node) {
        for (int f = 0; f < n; ++f)
            if (faces.face_info.base_infos[f].id == node.faceId) return false;
        return true;
    });
}

void FaceDistortionPomelFilter::updateFacePointByFaceID(int faceId) {
    float s = 0.f;
    if (m_currentFaceId == -1) {
        s = m_globalIntensity;
    } else {
        for (const IDAdjust_pomel& node : m_faceIntensities)
            if (node.faceId == faceId) s = node.intensity;
    }
    namespace_pomel::Lmfiveorgan organs;
    for (int i = 0; i < kOrganCount; ++i) organs.data()[i] = m_organValues[i] * m_organFactors[i] * s;
    m_deformer.setOrganParameter(organs, m_eyeType);
}

// ---- files ------------------------------------------------------------------------

bool FaceDistortionPomelFilter::readPointsFile(const std::string& path,
                                               std::vector<namespace_pomel::RepresentInfo_st>& out) {
    return FaceDistortionV3Filter::readPointsFile(path, out);
}

bool FaceDistortionPomelFilter::readOrgansFile(const std::string& path, float* organValues, int32_t& eyeType) {
    return FaceDistortionV3Filter::readOrgansInOrder(path, kOrgansOrder, sizeof kOrgansOrder / sizeof kOrgansOrder[0],
                                                     organValues, eyeType);
}

void FaceDistortionPomelFilter::loadFiles() {
    if (m_filesLoaded) return;
    m_filesLoaded = true;
    const auto* config = dynamic_cast<const vqe_filter_face_distortion_pomel_st*>(m_param);
    if (!config) return;
    m_globalIntensity = config->intensityInitialValue;
    readPointsFile(config->pointsFile, m_representInfos);
    readOrgansFile(config->organsFile, m_organValues, m_eyeType);
    if (m_eyeType < 0 || m_eyeType > 4) {
        VQE_LOGW("FaceDistortionPomelFilter: eye type %d in %s is not 0 to 4; type 2 is used", m_eyeType,
                 config->organsFile.c_str());
        m_eyeType = 2;
    }
    // The face result holds ten faces.
    m_maxFaceNum = std::max(0, std::min(config->maxFaceNum, static_cast<int32_t>(kMaxFaceSlots)));
    updatePingPangCache();
}

// ---- GL objects ----------------------------------------------------------------------

bool FaceDistortionPomelFilter::createGlObjects() {
    releaseGlObjects();
    if (!m_renderEngine || m_width <= 0 || m_height <= 0) return false;
    VRC::TextureManager* textures = m_renderEngine->getTextureManager();
    VRC::ProgramManager* programs = m_renderEngine->getProgramManager();
    if (!textures || !programs) return false;
    m_mesh = face_warp::createIndexedMesh(indices());
    if (!m_mesh) return false;
    std::fill(std::begin(m_vertices), std::end(m_vertices), namespace_pomel::BasicMeshVertex_{0.f, 0.f, 0.f, 0.f, 0.f});
    if (!m_pingPong.create(m_renderEngine, m_width, m_height)) return false;
    m_warpState = face_warp::createState(programs, getProgramName() + "_distortionpomel", kWarpVertexShader,
                                         kWarpFragmentShader, m_inputTexture.get(), m_width, m_height,
                                         "FaceDistortionPomelFilter", "warp");
    return static_cast<bool>(m_warpState);
}

void FaceDistortionPomelFilter::initialize() {
    if (m_renderEngine) ++m_initializations;
    FaceWarpFilter::initialize();
}

void FaceDistortionPomelFilter::replayParameters() {
    if (auto* feature = dynamic_cast<FaceDistortionPomelFeature*>(m_feature)) feature->replayStoredParameters();
}

// ---- drawing ---------------------------------------------------------------------------

void FaceDistortionPomelFilter::setWarpInput(VRC::Texture* texture) { face_warp::setFrame(m_warpState.get(), texture); }

void FaceDistortionPomelFilter::updateVertex(const AIFaceInfoBase& face, int width, int height) {
    updateFacePointByFaceID(face.id);
    namespace_pomel::Point2f_ points[namespace_pomel::facepoints::kLandmarks];
    for (int i = 0; i < namespace_pomel::facepoints::kLandmarks; ++i)
        points[i] = {face.points_array[i].x, face.points_array[i].y};
    m_deformer.computeMeshVertex_SDK(points, m_representInfos.data(), static_cast<int>(m_representInfos.size()),
                                     m_vertices, face.yaw, width, height);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    face_warp::setFrameSize(m_warpState.get(), w, h);
    const float corners[4][2] = {{0.f, 0.f}, {0.f, h}, {w, 0.f}, {w, h}};
    for (int c = 0; c < 4; ++c)
        m_vertices[kFaceVertices + c] = {corners[c][0], corners[c][1], 0.f, corners[c][0], corners[c][1]};
    if (!m_mesh) return;
    std::vector<VRC::Vec3> positions(static_cast<size_t>(kVertexCount));
    std::vector<VRC::Vec2> uvs(static_cast<size_t>(kVertexCount));
    for (int v = 0; v < kVertexCount; ++v) {
        positions[static_cast<size_t>(v)] = VRC::Vec3(m_vertices[v].x, m_vertices[v].y, m_vertices[v].z);
        uvs[static_cast<size_t>(v)] = VRC::Vec2(m_vertices[v].u, m_vertices[v].v);
    }
    m_mesh->setAttributeArray("attPosition", positions, VRC::BU_DYNAMIC);
    m_mesh->setAttributeArray("attUV", uvs, VRC::BU_DYNAMIC);
}

void FaceDistortionPomelFilter::pingPangRender() {
    m_pingPong.drawAndSwap(m_renderEngine, m_warpState.get(), m_mesh.get());
    ++m_lastPingPongDraws;
    m_pingPong.bindFront(m_renderEngine);
    // The next face reads what this one drew.
    setWarpInput(m_pingPong.texture(1));
}

void FaceDistortionPomelFilter::updatePingPangCache() {
    ++m_cacheUpdates;
    if (!getRTTextureFlag()) return;
    if (m_pingPong.takeFromPool(m_renderEngine, getOutputTexture(), m_width, m_height))
        setWarpInput(m_pingPong.texture(0));
}

bool FaceDistortionPomelFilter::draw(VRC::CBundle& bundle) {
    m_lastPingPongDraws = 0;
    m_lastOutputDraws = 0;
    if (!rebuildIfNeeded()) return false;
    const auto* faces = static_cast<const algorithm_result_face_st*>(bundle.GetHandle("facedetect"));
    const int n = faces ? std::min<int>({faces->face_info.face_count, m_maxFaceNum, kMaxFaceSlots}) : 0;
    // No face, an image without size, or nothing to draw with: the frame is copied.
    if (n < 1 || faceDisplayWidth(*faces) <= 0 || faceDisplayHeight(*faces) <= 0 || !m_ready) {
        VQEImageProcessFilter::draw(bundle);
        return true;
    }
    if (n != 1) updatePingPangCache();
    m_pingPong.bindFront(m_renderEngine);
    setWarpInput(m_inputTexture.get());
    updateFaceList(*faces);
    const int W = faceDisplayWidth(*faces), H = faceDisplayHeight(*faces);
    for (int f = 0; f < n - 1; ++f) {
        updateVertex(faces->face_info.base_infos[f], W, H);
        pingPangRender();
    }
    updateVertex(faces->face_info.base_infos[n - 1], W, H);
    pushRenderCommand(m_warpState.get(), m_mesh.get());
    renderNow();
    ++m_lastOutputDraws;
    return true;
}

}  // namespace VQE
