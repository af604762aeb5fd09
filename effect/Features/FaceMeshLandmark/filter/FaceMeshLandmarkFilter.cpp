#include "effect/Features/FaceMeshLandmark/filter/FaceMeshLandmarkFilter.h"

#include <algorithm>

#include "effect/base/RenderCache.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFaceMesh.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/Program.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureState.h"
#include "render_core/core/VertexIndexSource.h"

namespace VQE {

namespace {

constexpr int kOutlineLast = 32;
constexpr int kNoseFirst = 43, kNoseLast = 46;
constexpr int kLipFirst = 84, kLipLast = 103;
constexpr int kLandmarks = 106;

// Landmarks 84 to 103 taken from the 64-point lip contour.
constexpr int kLipContourPoint[kLipLast - kLipFirst + 1] = {60, 2,  5,  7,  9,  12, 61, 58, 55, 52,
                                                             49, 46, 62, 18, 22, 26, 63, 41, 37, 33};

VRC::Vec2 mix(const VRC::Vec2& landmark, const VRC::Vec2& vertex, float w) {
    return VRC::Vec2((1.f - w) * landmark.x + w * vertex.x, (1.f - w) * landmark.y + w * vertex.y);
}

}  // namespace

FaceMeshLandmarkFilter::FaceMeshLandmarkFilter() {
    m_className = "FaceMeshLandmarkFilter";
    setTag("FaceMeshLandmarkFilter");
}

FaceMeshLandmarkFilter::~FaceMeshLandmarkFilter() = default;

void FaceMeshLandmarkFilter::setParam(vqe_protocol_param_st* param) {
    VQEImageProcessFilter::setParam(param);
    auto* record = dynamic_cast<vqe_filter_FaceMeshLandmark_st*>(param);
    m_config = record ? record : &m_emptyConfig;
}

void FaceMeshLandmarkFilter::setViewport(const VRC::Viewport& viewport) {
    VQEImageProcessFilter::setViewport(viewport);
    setTextureSize(static_cast<int32_t>(viewport.m_width), static_cast<int32_t>(viewport.m_height));
}

void FaceMeshLandmarkFilter::initialize() {
    if (m_initialized || !m_renderEngine) return;
    VRC::ProgramManager* programs = m_renderEngine->getProgramManager();
    if (!programs) return;
    // Programs are shared by name: two packages' shaders must not meet under one.
    VRC::SharePtr<VRC::Program> program = programs->getOrCreateProgram(
        VRC::ProgramManager::nameForSources(PROGRAM_NAME, m_config->vertSource, m_config->fragSource),
        m_config->vertSource, m_config->fragSource);
    if (!program) {
        VQE_LOGE("FaceMeshLandmarkFilter: the package's program could not be made");
        return;
    }
    if (!m_renderState) m_renderState = new VRC::RenderState("");
    m_renderState->m_program = program;
    if (m_needBlend) m_renderState->m_graphicsState.setBlendType(VRC::BT_TRANSPARENT_ALPHA);
    initializeExtraConfiguration();
    bindCacheTextures(true);
    m_initialized = true;
}

void FaceMeshLandmarkFilter::bindCacheTextures(bool create) {
    if (!m_renderState || !m_effectInterface || !m_effectInterface->isEffectManager()) return;
    RenderCache* cache = m_effectInterface->getRenderCache();
    if (!cache) return;
    auto bind = [&](const char* name, VRC::Texture* texture) {
        if (VRC::TextureState* state = m_renderState->getTextureState(name)) {
            state->setTexture(texture);
        } else if (create) {
            m_renderState->addUniform(VRC::TextureState::create(texture, name));
        }
    };
    const VRC::SharePtr<VRC::Texture> first = cache->getRenderCacheTexture(m_config->inputImageTexture1);
    if (m_config->ShaderType == 1) {
        if (first) bind("inputImageTexture1", first.get());
        return;
    }
    const VRC::SharePtr<VRC::Texture> second = cache->getRenderCacheTexture(m_config->inputImageTexture2);
    if (first && second) {
        bind("inputImageTexture1", first.get());
        bind("inputImageTexture2", second.get());
    }
}

std::vector<int32_t> FaceMeshLandmarkFilter::chooseFaces(const std::vector<int32_t>& faceIds, int32_t faceCount) {
    std::vector<int32_t> chosen;
    for (int32_t id : faceIds) {
        if (static_cast<int32_t>(chosen.size()) == kMaxFaces) break;
        if (id >= 0 && id < faceCount) chosen.push_back(id);
    }
    return chosen;
}

bool FaceMeshLandmarkFilter::buildOneFaceMesh(const algorithm_result_face_mesh_st& mesh,
                                              const algorithm_result_face_st& faces, int32_t faceIndex,
                                              const vqe_filter_FaceMeshLandmark_st& weights,
                                              std::vector<VRC::Vec3>& vertices, std::vector<VRC::Vec2>& uvs) {
    if (faceIndex < 0 || faceIndex >= algorithm_result_face_mesh_st::kMaxFaces ||
        faceIndex >= VORPA_AI_MAX_FACE_NUM)
        return false;
    const face_fitting_mesh_info_st& info = mesh.face_mesh_info[faceIndex];
    // Only whole kind-2 meshes line up with the landmark rules and the index list.
    if (!info.vertex || info.vertex_count / 3 < kVerticesPerFace) return false;
    if (weights.outlineWeight.size() < FaceMeshLandmarkParser::kOutlineWeights) return false;
    const float w = mesh.view_width > 0 ? static_cast<float>(mesh.view_width) : 1.f;
    const float h = mesh.view_height > 0 ? static_cast<float>(mesh.view_height) : 1.f;

    const AIFaceInfoBase& face = faces.face_info.base_infos[faceIndex];
    const AIFaceInfoExtra& extra = faces.face_info.extra_infos[faceIndex];
    VRC::Vec2 landmarks[kLandmarks];
    for (int i = 0; i < kLandmarks; ++i) landmarks[i] = VRC::Vec2(face.points_array[i].x, face.points_array[i].y);
    // Without a lip contour the face's own lip landmarks stay.
    if (extra.lips_count > 0) {
        for (int i = kLipFirst; i <= kLipLast; ++i) {
            const AIPoint& p = extra.lips[kLipContourPoint[i - kLipFirst]];
            landmarks[i] = VRC::Vec2(p.x, p.y);
        }
    }
    for (VRC::Vec2& p : landmarks) p = VRC::Vec2(p.x / w, p.y / h);

    VRC::Vec2 points[kVerticesPerFace];
    for (int i = 0; i < kVerticesPerFace; ++i)
        points[i] = VRC::Vec2(info.vertex[3 * i] / w, info.vertex[3 * i + 1] / h);
    const size_t uvStart = uvs.size();
    for (const VRC::Vec2& p : points) uvs.push_back(p);
    for (int i = 0; i <= kOutlineLast; ++i)
        points[i] = mix(landmarks[i], uvs[uvStart + i], weights.outlineWeight[std::min(i, kOutlineLast - i)]);
    for (int i = kNoseFirst; i <= kNoseLast; ++i) points[i] = mix(landmarks[i], uvs[uvStart + i], weights.noseWeight);
    for (int i = kLipFirst; i <= kLipLast; ++i) points[i] = mix(landmarks[i], uvs[uvStart + i], weights.mouthWeight);
    for (const VRC::Vec2& p : points) vertices.emplace_back(2.f * p.x - 1.f, 2.f * p.y - 1.f, 0.f);
    return true;
}

bool FaceMeshLandmarkFilter::buildIndexTemplate(const uint16_t* indices, int32_t count) {
    if (!indices || count <= 0) return false;
    // An index past one face's vertices would read another face's, or past the list.
    for (int32_t i = 0; i < count; ++i) {
        if (indices[i] >= kVerticesPerFace) {
            VQE_LOGE("FaceMeshLandmarkFilter: mesh index %u is past the %d vertices of a face", indices[i],
                     kVerticesPerFace);
            return false;
        }
    }
    m_indexTemplate.clear();
    m_indexTemplate.reserve(static_cast<size_t>(count) * kMaxFaces);
    for (int k = 0; k < kMaxFaces; ++k)
        for (int32_t i = 0; i < count; ++i)
            m_indexTemplate.push_back(static_cast<uint16_t>(indices[i] + kVerticesPerFace * k));
    m_templateCopyLength = static_cast<size_t>(count);
    m_templateBuilt = true;
    return true;
}

bool FaceMeshLandmarkFilter::draw(VRC::CBundle& bundle) {
    m_drawnFaces.clear();
    if (!m_initialized) initialize();
    if (!m_initialized) return false;
    const auto* mesh = static_cast<const algorithm_result_face_mesh_st*>(bundle.GetHandle("3dfacemesh"));
    const auto* faces = static_cast<const algorithm_result_face_st*>(bundle.GetHandle("facedetect"));
    if (!mesh || !faces || !mesh->face_mesh_cfg) return false;
    const int32_t faceCount = std::min({faces->face_info.face_count, mesh->face_mesh_info_count,
                                        static_cast<int32_t>(algorithm_result_face_mesh_st::kMaxFaces)});
    if (faceCount <= 0 || mesh->face_mesh_cfg->version_code != kMeshKind) return false;

    m_vertices.clear();
    m_uvs.clear();
    for (int32_t f : chooseFaces(m_config->FaceId, faceCount)) {
        if (buildOneFaceMesh(*mesh, *faces, f, *m_config, m_vertices, m_uvs)) m_drawnFaces.push_back(f);
    }
    if (m_drawnFaces.empty()) return false;
    if (!m_templateBuilt && !buildIndexTemplate(mesh->face_mesh_cfg->flist, mesh->face_mesh_cfg->flist_count))
        return false;
    m_indices.assign(m_indexTemplate.begin(),
                     m_indexTemplate.begin() + static_cast<std::ptrdiff_t>(m_templateCopyLength * m_drawnFaces.size()));

    VRC::VertexIndexSourceManager* manager = m_renderEngine->getVertexIndexSourceManager();
    if (!manager) return false;
    m_vertexIndexSource = manager->createVertexIndexSource(m_vertices, m_indices, m_uvs, {}, {});
    if (!m_vertexIndexSource) return false;
    bindCacheTextures(false);
    sendRenderCommand();
    return true;
}

}  // namespace VQE
