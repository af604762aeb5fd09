#include "effect/Features/FaceDistortionV3/FaceDistortionV3Filter.h"

#include <algorithm>
#include <cstdio>

#include "effect/Features/FaceDistortionV3/FaceDistortionV3Feature.h"
#include "effect/Features/FaceDistortionV3/FaceTextCursor.h"
#include "effect/Features/FaceDistortionV3/FaceWarpShaders.h"
#include "effect/Features/FaceDistortionV3/FaceWarpState.h"
#include "effect/Features/FaceDistortionV3/PlasticineTolvaneIndices.h"
#include "effect/Features/FaceDistortionV3/TolvaneProfileIndices.h"
#include "effect/Features/FaceDistortionV3/parser/FaceDistortionV3Parser.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/FaceDisplaySize.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/BufferDescription.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/DataBuffer.h"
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

namespace VQE {

namespace {

constexpr const char* kAllKey = "DISTORTION_V3_ALL";
constexpr const char* kEnableKey = "DISTORTION_V3_ENABLE";
constexpr const char* kFaceIdKey = "DISTORTION_V3_FACE_ID";

const char* const kStandardKeys[Lmfiveorgan_st::kCount] = {
    "DISTORTION_V3_ZOOM_EYE",       "DISTORTION_V3_FAR_EYE",       "DISTORTION_V3_ROTATE_EYE",
    "DISTORTION_V3_ZOOM_NOSE",      "DISTORTION_V3_MOVE_NOSE",     "DISTORTION_V3_ZOOM_MOUTH",
    "DISTORTION_V3_MOVE_MOUTH",     "DISTORTION_V3_MOVE_CHIN",     "DISTORTION_V3_ZOOM_FOREHEAD",
    "DISTORTION_V3_ZOOM_FACE",      "DISTORTION_V3_CUT_FACE",      "DISTORTION_V3_ZOOM_CHEEK_BONE",
    "DISTORTION_V3_ZOOM_JAW_BONE",  "DISTORTION_V3_DRAG_LIPS",     "DISTORTION_V3_CORNER_EYE",
    "DISTORTION_V3_SMALL_FACE",     "DISTORTION_V3_LIP_ENHANCE",   "DISTORTION_V3_POINTY_CHIN",
    "DISTORTION_V3_FACE_SMOOTH"};

const char* const kTolvaneKeys[FaceDistortionV3Filter::TolvaneOrgans::kCount] = {
    "DISTORTION_V3_NEW_TOLVANE_ZOOM_EYE",       "DISTORTION_V3_NEW_TOLVANE_FAR_EYE",
    "DISTORTION_V3_NEW_TOLVANE_ROTATE_EYE",     "DISTORTION_V3_NEW_TOLVANE_MOVE_EYE",
    "DISTORTION_V3_NEW_TOLVANE_ZOOM_NOSE",      "DISTORTION_V3_NEW_TOLVANE_MOVE_NOSE",
    "DISTORTION_V3_NEW_TOLVANE_ZOOM_MOUTH",     "DISTORTION_V3_NEW_TOLVANE_MOVE_MOUTH",
    "DISTORTION_V3_NEW_TOLVANE_MOVE_CHIN",      "DISTORTION_V3_NEW_TOLVANE_ZOOM_FOREHEAD",
    "DISTORTION_V3_NEW_TOLVANE_ZOOM_FACE",      "DISTORTION_V3_NEW_TOLVANE_CUT_FACE",
    "DISTORTION_V3_NEW_TOLVANE_ZOOM_CHEEK_BONE", "DISTORTION_V3_NEW_TOLVANE_ZOOM_JAW_BONE",
    "DISTORTION_V3_NEW_TOLVANE_DRAG_LIPS",      "DISTORTION_V3_NEW_TOLVANE_CORNER_EYE",
    "DISTORTION_V3_NEW_TOLVANE_SMALL_FACE",     "DISTORTION_V3_NEW_TOLVANE_LIP_ENHANCE",
    "DISTORTION_V3_NEW_TOLVANE_POINTY_CHIN",    "DISTORTION_V3_NEW_TOLVANE_VFACE",
    "DISTORTION_V3_NEW_TOLVANE_TEMPLE",         "DISTORTION_V3_NEW_TOLVANE_JUMP_EYEBROW"};

template <size_t N>
int keyIndex(const char* const (&keys)[N], const std::string& key) {
    for (size_t i = 0; i < N; ++i)
        if (key == keys[i]) return static_cast<int>(i);
    return -1;
}

bool isZero(float v) { return v >= -1e-7f && v <= 1e-7f; }

constexpr const char* kMeshVertexShader = face_warp::kPixelMeshVertexShader;
constexpr const char* kMeshFragmentShader = face_warp::kSampleFragmentShader;

// ---- text readers --------------------------------------------------------------

using face_files::readWholeFile;
using face_files::TextCursor;

// Organs file items: an entry index, a separator (kSep) or the eye type (kEye).
constexpr int kSep = -1;
constexpr int kEye = -2;

// farEye c zoomEye c rotateEye zoomNose c moveNose moveMouth c zoomMouth
// moveChin zoomForehead zoomFace cutFace smallFace zoomJawBone zoomCheekBone
// dragLips cornerEye lipEnhance pointyChin faceSmooth eyeType
const int kStandardOrder[] = {1, kSep, 0, kSep, 2, 3, kSep, 4, 6, kSep, 5, 7, 8, 9, 10, 15, 12, 11, 13, 14, 16, 17,
                              18, kEye};
// farEye c zoomEye c rotateEye c moveEye zoomNose c moveNose moveMouth c
// zoomMouth moveChin zoomForehead zoomFace cutFace smallFace zoomJawBone
// zoomCheekBone dragLips cornerEye lipEnhance pointyChin temple eyeType vFace
// jumpEyebrow
const int kTolvaneOrder[] = {1, kSep, 0, kSep, 2, kSep, 3, 4, kSep, 5, 7, kSep, 6, 8, 9, 10, 11, 16, 13, 12, 14, 15,
                             17, 18, 20, kEye, 19, 21};

}  // namespace

// ---- construction ---------------------------------------------------------------

FaceDistortionV3Filter::FaceDistortionV3Filter() {
    m_className = "FaceDistortionV3Filter";
    setTag(TYPE_NAME);
    m_paramAdjust.setAllToValue(1.0f);
    m_keyScale.setAllToValue(1.0f);
}

FaceDistortionV3Filter::~FaceDistortionV3Filter() {
    clearRTTextureIn();
    releaseMesh();
}

const char* FaceDistortionV3Filter::meshVertexShader() { return kMeshVertexShader; }
const char* FaceDistortionV3Filter::meshFragmentShader() { return kMeshFragmentShader; }

const std::vector<uint16_t>& FaceDistortionV3Filter::standardIndices() {
    static const std::vector<uint16_t> indices = [] {
        std::vector<uint16_t> v = {290, 291, 292, 293, 292, 291};
        const std::vector<uint16_t>& table = LustrinEngine::Plasticine_tolvane_Indices;
        for (size_t i = 6; i < table.size() && v.size() < static_cast<size_t>(kStandardIndexCount); ++i)
            v.push_back(table[i]);
        return v;
    }();
    return indices;
}

const std::vector<uint16_t>& FaceDistortionV3Filter::tolvaneIndices() {
    static const std::vector<uint16_t> indices = [] {
        std::vector<uint16_t> v = {311, 312, 313, 314, 313, 312};
        const std::vector<uint16_t>& table = namespace_tolvane_new::TolvaneMeshIndices;
        v.insert(v.end(), table.begin(), table.end());
        return v;
    }();
    return indices;
}

// ---- intensities ----------------------------------------------------------------

FaceDistortionV3Filter::TolvaneOrgans& FaceDistortionV3Filter::tolvaneTarget(bool faceIdKey) {
    if (m_adjustType != 1 || (!faceIdKey && m_currentFaceId == -1)) return m_tolvaneOrgans;
    return m_perFaceOrgans[m_currentFaceId];  // an absent record starts at zero
}

int FaceDistortionV3Filter::setIntensity(const std::string& key, float value) {
    if (!isTolvane()) {
        if (key == kEnableKey) {
            m_globalIntensity = value;
        } else if (key == kAllKey) {
            m_paramAdjust.setAllToValue(value);
        } else {
            const int i = keyIndex(kStandardKeys, key);
            if (i >= 0) m_paramAdjust.data()[i] = value;
        }
        return 0;
    }
    if (key == kFaceIdKey) {
        if (m_adjustType == 1) setCurrentFaceID(static_cast<int32_t>(value));
        return 0;
    }
    const int i = keyIndex(kTolvaneKeys, key);
    if (key != kAllKey && i < 0) return 0;
    TolvaneOrgans& target = tolvaneTarget(false);
    if (i < 0)
        target.setAllToValue(value);
    else
        target.data()[i] = value;
    return 0;
}

int FaceDistortionV3Filter::getIntensity(const std::string& key, float& value) {
    if (!isTolvane()) {
        const int i = keyIndex(kStandardKeys, key);
        if (i < 0) return -1;
        value = m_paramAdjust.data()[i];
        return 0;
    }
    const int i = keyIndex(kTolvaneKeys, key);
    if (i < 0) return -1;
    value = tolvaneTarget(false).data()[i];
    return 0;
}

bool FaceDistortionV3Filter::allIsZero() {
    if (!m_filesRead) return false;
    if (!isTolvane()) {
        for (int i = 0; i < Lmfiveorgan_st::kCount; ++i)
            if (!isZero(m_fileOrgans.data()[i] * m_paramAdjust.data()[i] * m_globalIntensity)) return false;
        return true;
    }
    auto zero = [this](const TolvaneOrgans& r) {
        for (int i = 0; i < TolvaneOrgans::kCount; ++i)
            if (!isZero(r.data()[i] * m_keyScale.data()[i] * m_globalIntensity)) return false;
        return true;
    };
    if (m_adjustType == 1)
        for (const auto& entry : m_perFaceOrgans)
            if (!zero(entry.second)) return false;
    return zero(m_tolvaneOrgans);
}

void FaceDistortionV3Filter::setCurrentFaceID(int32_t id) {
    m_currentFaceId = id;
    if (id != -1 && isTolvane() && m_adjustType == 1 && m_perFaceOrgans.find(id) == m_perFaceOrgans.end())
        m_perFaceOrgans.emplace(id, m_tolvaneOrgans);
}

void FaceDistortionV3Filter::updateFaceList(const algorithm_result_face_st& faces) {
    if (!isTolvane() || m_adjustType != 1 || m_perFaceOrgans.empty()) return;
    const int n = std::max(0, std::min<int>({faces.face_info.face_count, m_maxFaceNum, algorithm_result_face_st::kMaxFaces}));
    for (auto it = m_perFaceOrgans.begin(); it != m_perFaceOrgans.end();) {
        bool seen = false;
        for (int f = 0; f < n && !seen; ++f) seen = faces.face_info.base_infos[f].id == it->first;
        it = seen ? std::next(it) : m_perFaceOrgans.erase(it);
    }
}

// ---- files ------------------------------------------------------------------------

bool FaceDistortionV3Filter::readPointsFile(const std::string& path, std::vector<RepresentInfo>& out) {
    std::string text;
    if (!readWholeFile(path, text)) return false;
    TextCursor cursor(text);
    while (!cursor.atEnd()) {
        long index = 0;
        float along = 0.f;
        float across = 0.f;
        if (!cursor.readInt(index) || !cursor.readAnySeparator() || !cursor.readFloat(along) ||
            !cursor.readAnySeparator() || !cursor.readFloat(across))
            break;
        // A control point names one of the 106 landmarks; any other index
        // would read outside the face's points.
        if (index < 0 || index >= facepoints::kLandmarks) {
            VQE_LOGW("FaceDistortionV3Filter: points file %s names landmark %ld; reading stops", path.c_str(), index);
            break;
        }
        if (out.size() >= kMaxControlPoints) {
            VQE_LOGE("FaceDistortionV3Filter: points file %s holds more than %zu points; refused", path.c_str(),
                     kMaxControlPoints);
            out.clear();
            return false;
        }
        out.push_back({static_cast<int32_t>(index), along, across});
    }
    return true;
}

bool FaceDistortionV3Filter::readStandardOrgansFile(const std::string& path, Lmfiveorgan_st& organs,
                                                    int32_t& eyeType) {
    return readOrgansInOrder(path, kStandardOrder, sizeof kStandardOrder / sizeof kStandardOrder[0], organs.data(),
                             eyeType);
}

bool FaceDistortionV3Filter::readTolvaneOrgansFile(const std::string& path, TolvaneOrgans& organs, int32_t& eyeType) {
    return readOrgansInOrder(path, kTolvaneOrder, sizeof kTolvaneOrder / sizeof kTolvaneOrder[0], organs.data(),
                             eyeType);
}

bool FaceDistortionV3Filter::readOrgansInOrder(const std::string& path, const int* order, size_t count, float* values,
                                               int32_t& eyeType) {
    static_assert(kOrganSeparator == kSep && kOrganEyeType == kEye, "one item code for both readers");
    std::string text;
    if (!order || !values || !readWholeFile(path, text)) return false;
    TextCursor cursor(text);
    for (size_t i = 0; i < count; ++i) {
        const int item = order[i];
        if (item == kSep) {
            if (!cursor.readStrictSeparator()) {
                if (!cursor.atEnd()) VQE_LOGW("FaceDistortionV3Filter: organs file %s lacks a separator; reading stops", path.c_str());
                return true;
            }
        } else if (item == kEye) {
            long v = 0;
            if (!cursor.readInt(v)) return true;
            eyeType = static_cast<int32_t>(v);
        } else {
            float v = 0.f;
            if (!cursor.readFloat(v)) return true;
            values[item] = v;
        }
    }
    return true;
}

void FaceDistortionV3Filter::loadFiles() {
    if (m_filesRead) return;
    m_filesRead = true;
    const auto* config = dynamic_cast<const vqe_filter_face_distortion_v3_st*>(m_param);
    if (!config) return;
    m_reshapeType = config->reshapeType;
    m_adjustType = config->adjustType;
    m_globalIntensity = config->intensityInitialValue;
    // The per-face records and the face result hold ten faces.
    m_maxFaceNum = std::max(0, std::min(config->maxFaceNum, static_cast<int32_t>(kMaxFaceSlots)));
    readPointsFile(config->pointsFile, m_controlPoints);
    if (isTolvane())
        readTolvaneOrgansFile(config->organsFile, m_tolvaneOrgans, m_tolvaneEyeType);
    else
        readStandardOrgansFile(config->organsFile, m_fileOrgans, m_eyeType);
}

// ---- mesh ---------------------------------------------------------------------------

bool FaceDistortionV3Filter::updateVertices(const AIFaceInfoBase& face, int width, int height) {
    if (width <= 0 || height <= 0) return false;
    Point2f_ points[facepoints::kLandmarks];
    for (int i = 0; i < facepoints::kLandmarks; ++i) points[i] = {face.points_array[i].x, face.points_array[i].y};
    const int controlCount = static_cast<int>(m_controlPoints.size());
    int first = facepoints::kVertexCount;
    if (isTolvane()) {
        // A face with its own record is drawn with it; the others share one.
        const TolvaneOrgans* source = &m_tolvaneOrgans;
        if (m_adjustType == 1) {
            const auto own = m_perFaceOrgans.find(face.id);
            if (own != m_perFaceOrgans.end()) source = &own->second;
        }
        TolvaneOrgans values;
        for (int i = 0; i < TolvaneOrgans::kCount; ++i)
            values.data()[i] = source->data()[i] * m_keyScale.data()[i] * m_globalIntensity;
        m_tolvaneGenerator.setOrganParameter(values, m_tolvaneEyeType, m_cheekBoneType, m_jawBoneType);
        m_tolvaneGenerator.computeMeshVertex_SDK(points, m_controlPoints.data(), controlCount, face.yaw, m_vertices,
                                                 width, height, face.pitch);
        first = namespace_tolvane_new::facepoints::kVertexCount;
    } else {
        Lmfiveorgan_st values;
        for (int i = 0; i < Lmfiveorgan_st::kCount; ++i)
            values.data()[i] = m_fileOrgans.data()[i] * m_paramAdjust.data()[i] * m_globalIntensity;
        m_standardGenerator.setOrganParameter(values, m_eyeType);
        m_standardGenerator.computeMeshVertex_SDK(points, m_controlPoints.data(), controlCount, face.yaw, m_vertices,
                                                  width, height);
    }
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float corners[4][2] = {{0.f, 0.f}, {0.f, h}, {w, 0.f}, {w, h}};
    for (int c = 0; c < 4; ++c)
        m_vertices[first + c] = {corners[c][0], corners[c][1], 0.f, corners[c][0], corners[c][1]};
    return true;
}

bool FaceDistortionV3Filter::hasGlObjects() const {
    return m_workTextures[0] || m_workTextures[1] || m_workTargets[0] || m_workTargets[1] || m_meshState ||
           m_meshObject || m_workPipeline;
}

void FaceDistortionV3Filter::releaseMesh() {
    m_meshObject.reset();
    m_meshState.reset();
    m_workPipeline.reset();
    for (int i = 0; i < 2; ++i) {
        m_workTargets[i].reset();
        m_workTextures[i].reset();
    }
    m_meshReady = false;
}

namespace {
bool isPooled(const VRC::Texture* t) { return t && t->getTag() == VRC::TextureManager::kPoolTag; }
}  // namespace

bool FaceDistortionV3Filter::ensureWorkTextures() {
    if (!m_renderEngine || m_width <= 0 || m_height <= 0) return false;
    VRC::TextureManager* textures = m_renderEngine->getTextureManager();
    if (!textures) return false;
    static const char* const kTargetNames[2] = {"dsv3TexTgt1", "dsv3TexTgt2"};
    const bool shared = getRTTextureFlag();
    for (int i = 0; i < 2; ++i) {
        if (shared) {
            // Pool textures are lent for one frame and the chain's other nodes
            // draw into them between our frames: both are fetched anew for
            // every draw and held until it ends, so neither can be the frame's
            // input, its output or the other work texture.
            VRC::Texture* t = textures->fetchTextureFromPool("", VRC::TT_2D, static_cast<unsigned>(m_width),
                                                             static_cast<unsigned>(m_height), 0, false, VRC::PF_RGBA8,
                                                             false);
            if (!t) return false;
            t->addOccupy();
            m_workTextures[i] = t;
        } else if (!m_workTextures[i] || isPooled(m_workTextures[i].get())) {
            m_workTextures[i] = textures->createTextureWithAB("", VRC::TT_2D, static_cast<unsigned>(m_width),
                                                              static_cast<unsigned>(m_height), 0, VRC::PF_RGBA8,
                                                              nullptr, false);
            if (!m_workTextures[i]) return false;
        } else if (m_workTargets[i]) {
            continue;
        }
        if (auto* target = dynamic_cast<VRC::TextureTarget*>(m_workTargets[i].get())) {
            target->setTexture(m_workTextures[i].get());
        } else {
            m_workTargets[i] = m_renderEngine->createTextureTarget(kTargetNames[i], m_workTextures[i].get(), true,
                                                                   VRC::Color(0.f, 0.f, 0.f, 0.f));
            if (!m_workTargets[i]) return false;
        }
    }
    return true;
}

void FaceDistortionV3Filter::clearRTTextureIn() {
    for (const VRC::SharePtr<VRC::Texture>& t : m_workTextures)
        if (isPooled(t.get()) && t->occupyCount() == 1) t->reduceOccupy();
}

VRC::BufferLayoutDescription FaceDistortionV3Filter::meshLayout() {
    // One interleaved stream of BasicMeshVertex: drawn position, then the
    // sampling position 12 bytes in.
    VRC::BufferLayoutDescription layout;
    layout.addBufferDescription(VRC::BufferDescription("attPosition", 0, 3, VRC::DT_FLOAT, false, 0));
    layout.addBufferDescription(VRC::BufferDescription("attUV", 1, 2, VRC::DT_FLOAT, false, 12));
    return layout;
}

void FaceDistortionV3Filter::uploadVertices(int vertexCount) {
    auto* data = new VRC::DataBuffer(VRC::DT_FLOATNV);
    data->setData(reinterpret_cast<float*>(m_vertices), static_cast<size_t>(vertexCount), 5, false);
    m_meshLayout.setStreamDataBuffer(data);
    m_meshObject->setBufferLayoutDescription(m_meshLayout);
}

bool FaceDistortionV3Filter::initMesh() {
    releaseMesh();
    if (!m_renderEngine) return false;
    VRC::ProgramManager* programs = m_renderEngine->getProgramManager();
    if (!programs) return false;
    m_meshState = face_warp::createState(programs, getProgramName() + "_distortion", kMeshVertexShader,
                                         kMeshFragmentShader, m_inputTexture.get(), m_width, m_height,
                                         "FaceDistortionV3Filter", "mesh");
    if (!m_meshState) return false;
    m_workPipeline = new VRC::RenderPipelineSingleAtt("");
    m_workPipeline->m_viewport = VRC::Viewport(0, 0, static_cast<unsigned>(m_width), static_cast<unsigned>(m_height));
    m_meshObject = new VRC::RenderObject();
    if (!m_meshObject) return false;
    m_meshObject->setBeginMode(VRC::BM_TRIANGLES);
    m_meshLayout = meshLayout();
    const std::vector<uint16_t>& indices = activeIndices();
    m_meshObject->setIndexArray(indices.data(), static_cast<unsigned>(indices.size()), VRC::BU_STATIC);
    // Corners hold 1.0 until the first face rewrites them.
    std::fill(std::begin(m_vertices), std::end(m_vertices), BasicMeshVertex{0.f, 0.f, 0.f, 0.f, 0.f});
    const int first = activeVertexCount() - 4;
    m_vertices[first + 1] = {0.f, 1.f, 0.f, 0.f, 1.f};
    m_vertices[first + 2] = {1.f, 0.f, 0.f, 1.f, 0.f};
    m_vertices[first + 3] = {1.f, 1.f, 0.f, 1.f, 1.f};
    return true;
}

void FaceDistortionV3Filter::setViewport(const VRC::Viewport& viewport) {
    VQEImageProcessFilter::setViewport(viewport);
    m_width = static_cast<int>(viewport.m_width);
    m_height = static_cast<int>(viewport.m_height);
}

void FaceDistortionV3Filter::initialize() {
    if (!m_renderEngine) return;
    VQEImageProcessFilter::initialize();
    loadFiles();
    m_initWidth = m_width;
    m_initHeight = m_height;
    m_meshReady = initMesh();
}

void FaceDistortionV3Filter::replayIntensities() {
    if (auto* feature = dynamic_cast<FaceDistortionV3Feature*>(m_feature)) feature->replayStoredParameters();
}

void FaceDistortionV3Filter::passThrough(VRC::CBundle& bundle) { VQEImageProcessFilter::draw(bundle); }

bool FaceDistortionV3Filter::draw(VRC::CBundle& bundle) {
    m_lastFaceDraws = 0;
    if (!m_renderEngine) return false;
    const bool resized = m_width != m_initWidth || m_height != m_initHeight;
    if (!m_meshReady || resized) {
        initialize();
        // A rebuilt filter gets its settings back; on the first build this
        // also moves values set before the profile was known to the right
        // records.
        replayIntensities();
    }
    // The app switched every parameter of this filter off.
    const auto& exclusive = getExclusiveMap();
    const auto all = exclusive.find(EXCLUSIVE_ALL_PARAM);
    if (all != exclusive.end() && all->second) {
        passThrough(bundle);
        return true;
    }
    const auto* faces = static_cast<const algorithm_result_face_st*>(bundle.GetHandle("facedetect"));
    const int n = faces ? std::min<int>({faces->face_info.face_count, m_maxFaceNum, algorithm_result_face_st::kMaxFaces})
                        : 0;
    // The frame's own textures may come from the shared pool: held while the
    // work textures are fetched, the pool cannot lend them out again.
    const VRC::TextureReuseGuard holdInput(m_inputTexture.get());
    const VRC::TextureReuseGuard holdOutput(getOutputTexture());
    // No face to warp, an image without size, or nothing to draw with: the
    // frame is copied.
    if (n <= 0 || faceDisplayWidth(*faces) <= 0 || faceDisplayHeight(*faces) <= 0 || !m_meshReady ||
        !ensureWorkTextures()) {
        clearRTTextureIn();
        passThrough(bundle);
        return true;
    }
    if (isTolvane() && m_adjustType == 1) updateFaceList(*faces);
    const int W = faceDisplayWidth(*faces);
    const int H = faceDisplayHeight(*faces);
    const int vertexCount = isTolvane() ? kTolvaneVertices : kStandardVertices;
    VRC::Texture* source = m_inputTexture.get();
    int work = 0;
    for (int f = 0; f < n; ++f) {
        if (!updateVertices(faces->face_info.base_infos[f], W, H)) continue;
        face_warp::setFrame(m_meshState.get(), source);
        face_warp::setFrameSize(m_meshState.get(), static_cast<float>(W), static_cast<float>(H));
        uploadVertices(vertexCount);
        ++m_lastFaceDraws;
        if (f == n - 1) break;
        // Every face but the last renders into a work texture the next face reads.
        m_workPipeline->m_colorTarget = m_workTargets[work];
        VRC::SharePtr<VRC::RenderCommand> command(
            new VRC::RenderCommand(m_meshState.get(), m_meshObject.get(), m_workPipeline.get()));
        m_renderEngine->pushCommand(command.get(), VRC::RenderCommandQueue::RT_OPAQUE);
        m_renderEngine->render();
        source = m_workTextures[work].get();
        work = 1 - work;
    }
    if (m_lastFaceDraws == 0) {
        clearRTTextureIn();
        passThrough(bundle);
        return true;
    }
    pushRenderCommand(m_meshState.get(), m_meshObject.get());
    renderNow();
    // Drawn: the pool may lend the work textures to the next node.
    clearRTTextureIn();
    return true;
}

}  // namespace VQE
