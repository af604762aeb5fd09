#include "effect/Features/FaceStretch/FaceStretchFilter.h"

#include <algorithm>
#include <array>
#include <string>

#include "effect/Features/FaceStretch/parser/FaceStretchParser.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultPetFace.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/BaseShaders.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/GraphicsConfiguration.h"
#include "render_core/core/Program.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/VertexIndexSource.h"

namespace VQE {

namespace {

// Similarity moving least squares from the destinations back to the sources,
// per mesh vertex: the vertex samples the frame where the transform that
// best maps the destinations onto the sources (weighted by closeness to the
// vertex) takes it.  The frame corners are fixed controls, so the border
// stays.  A small constant in the weight keeps far controls from vanishing
// at large sizes (u_ratio grows with the frame height).
const char* const kStretchVertexBody = R"(
attribute vec3 attPosition;
attribute vec2 attUV;
uniform vec4 u_ctrl_vec[MAX_CTRL_COUNT];
uniform int u_ctrl_count;
uniform float u_width;
uniform float u_height;
uniform float u_ratio;
varying vec2 textureCoordinate;

float weightOf(vec2 z, vec2 fv) {
    vec2 d = z - fv;
    return 1.0 / (0.25 * dot(d, d) + 500.0 * u_ratio + 1e-5);
}

void accumulate(vec2 p, vec2 q, vec2 fv, inout float ws, inout vec2 ps, inout vec2 qs) {
    float w = weightOf(q, fv);
    ws += w;
    ps += w * p;
    qs += w * q;
}

void moment(vec2 p, vec2 q, vec2 fv, vec2 ps, vec2 qs, inout vec2 vr, inout float ms) {
    float w = weightOf(q, fv);
    vec2 ph = p - ps;
    vec2 qh = q - qs;
    vec2 d = fv - qs;
    float c = ph.x * qh.y - ph.y * qh.x;
    vr += w * d * dot(ph, qh) + w * d.yx * vec2(c, -c);
    ms += w * dot(qh, qh);
}

void main() {
    gl_Position = vec4(attPosition, 1.0);
    if (u_ctrl_count == 0) {
        textureCoordinate = clamp(attUV, 0.0, 1.0);
        return;
    }
    vec2 size = vec2(u_width, u_height);
    vec2 fv = attUV * size;
    vec2 c0 = vec2(0.0, 0.0);
    vec2 c1 = vec2(0.0, u_height);
    vec2 c2 = vec2(u_width, 0.0);
    vec2 c3 = vec2(u_width, u_height);
    float ws = 0.0;
    vec2 ps = vec2(0.0);
    vec2 qs = vec2(0.0);
    for (int i = 0; i < MAX_CTRL_COUNT; ++i) {
        if (i >= u_ctrl_count) break;
        accumulate(u_ctrl_vec[i].xy, u_ctrl_vec[i].zw, fv, ws, ps, qs);
    }
    accumulate(c0, c0, fv, ws, ps, qs);
    accumulate(c1, c1, fv, ws, ps, qs);
    accumulate(c2, c2, fv, ws, ps, qs);
    accumulate(c3, c3, fv, ws, ps, qs);
    ps /= ws;
    qs /= ws;
    vec2 vr = vec2(0.0);
    float ms = 0.0;
    for (int i = 0; i < MAX_CTRL_COUNT; ++i) {
        if (i >= u_ctrl_count) break;
        moment(u_ctrl_vec[i].xy, u_ctrl_vec[i].zw, fv, ps, qs, vr, ms);
    }
    moment(c0, c0, fv, ps, qs, vr, ms);
    moment(c1, c1, fv, ps, qs, vr, ms);
    moment(c2, c2, fv, ps, qs, vr, ms);
    moment(c3, c3, fv, ps, qs, vr, ms);
    vec2 v = vr / ms + ps;
    textureCoordinate = clamp(v / size, 0.0, 1.0);
}
)";

const char* const kStretchFragment = R"(precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
void main() {
    gl_FragColor = texture2D(inputImageTexture, textureCoordinate);
}
)";

}  // namespace

FaceStretchFilter::FaceStretchFilter()
    : m_templateP(std::make_shared<std::vector<VRC::Vec2>>()),
      m_templateQ(std::make_shared<std::vector<VRC::Vec2>>()),
      m_stretchP(std::make_shared<std::vector<VRC::Vec2>>()),
      m_stretchQ(std::make_shared<std::vector<VRC::Vec2>>()) {
    m_className = "FaceStretchFilter";
    setTag(TYPE_NAME);
    std::fill(std::begin(m_ctrlVec), std::end(m_ctrlVec), VRC::Vec4(0.f, 0.f, 0.f, 0.f));
    buildMesh();
}

FaceStretchFilter::~FaceStretchFilter() = default;

std::string FaceStretchFilter::vertexShaderSource(int maxControls) {
    // GLSL has no arrays of length 0: a filter without pairs keeps one unused slot.
    return "precision highp float;\n#define MAX_CTRL_COUNT " + std::to_string(std::max(1, maxControls)) +
           "\n#define MIN_DIS_DECAY 0.1\n" + kStretchVertexBody;
}

const char* FaceStretchFilter::fragmentShaderSource() { return kStretchFragment; }

int FaceStretchFilter::vertexUniformVectors(int maxControls) {
    // u_ctrl_vec, then u_ctrl_count, u_width, u_height and u_ratio.
    return std::max(1, maxControls) + 4;
}

VRC::Vec2 FaceStretchFilter::warpedUV(const VRC::Vec2& uv) const {
    if (m_ctrlCount == 0) return VRC::Vec2(std::clamp(uv.x, 0.f, 1.f), std::clamp(uv.y, 0.f, 1.f));
    // The vertex stage's sums in double: the controls, then the four fixed
    // frame corners.
    const double W = m_uWidth, H = m_uHeight;
    const double ratio = (H / 1280.0) * (H / 1280.0);
    const double fx = uv.x * W, fy = uv.y * H;
    struct Control {
        double px, py, qx, qy;
    };
    std::vector<Control> c;
    c.reserve(static_cast<size_t>(m_ctrlCount) + 4);
    for (int i = 0; i < m_ctrlCount; ++i) c.push_back({m_ctrlVec[i].x, m_ctrlVec[i].y, m_ctrlVec[i].z, m_ctrlVec[i].w});
    for (const auto& corner : {std::array<double, 2>{0, 0}, {0, H}, {W, 0}, {W, H}})
        c.push_back({corner[0], corner[1], corner[0], corner[1]});
    const auto weight = [&](const Control& k) {
        const double dx = k.qx - fx, dy = k.qy - fy;
        return 1.0 / (0.25 * (dx * dx + dy * dy) + 500.0 * ratio + 1e-5);
    };
    double ws = 0, psx = 0, psy = 0, qsx = 0, qsy = 0;
    for (const Control& k : c) {
        const double w = weight(k);
        ws += w, psx += w * k.px, psy += w * k.py, qsx += w * k.qx, qsy += w * k.qy;
    }
    psx /= ws, psy /= ws, qsx /= ws, qsy /= ws;
    double vx = 0, vy = 0, ms = 0;
    for (const Control& k : c) {
        const double w = weight(k);
        const double phx = k.px - psx, phy = k.py - psy, qhx = k.qx - qsx, qhy = k.qy - qsy;
        const double dx = fx - qsx, dy = fy - qsy;
        const double dot = phx * qhx + phy * qhy, cr = phx * qhy - phy * qhx;
        vx += w * (dx * dot + dy * cr);
        vy += w * (dy * dot - dx * cr);
        ms += w * (qhx * qhx + qhy * qhy);
    }
    return VRC::Vec2(static_cast<float>(std::clamp((vx / ms + psx) / W, 0.0, 1.0)),
                     static_cast<float>(std::clamp((vy / ms + psy) / H, 0.0, 1.0)));
}

void FaceStretchFilter::buildMesh() {
    m_meshPositions.clear();
    m_meshUVs.clear();
    m_meshIndices.clear();
    for (int a = 0; a < kMeshRows; ++a) {
        for (int k = 0; k < kMeshColumns; ++k) {
            const float u = float(k) / float(kMeshColumns - 1), v = float(a) / float(kMeshRows - 1);
            m_meshPositions.emplace_back((u - 0.5f) * 2.f, (v - 0.5f) * 2.f, 0.f);
            m_meshUVs.emplace_back(u, v);
        }
    }
    for (int a = 0; a + 1 < kMeshRows; ++a) {
        for (int k = 0; k + 1 < kMeshColumns; ++k) {
            const uint16_t b = static_cast<uint16_t>(kMeshColumns * a + k);
            m_meshIndices.insert(m_meshIndices.end(), {b, uint16_t(b + 1), uint16_t(b + kMeshColumns)});
            m_meshIndices.insert(m_meshIndices.end(),
                                 {uint16_t(b + 1), uint16_t(b + kMeshColumns), uint16_t(b + kMeshColumns + 1)});
        }
    }
}

void FaceStretchFilter::loadConfiguration() {
    m_valid = false;
    m_templateP->clear();
    m_templateQ->clear();
    m_face295.clear();
    m_face180.clear();
    m_faceOther.clear();
    const auto* record = dynamic_cast<const vqe_filter_face_stretch_st*>(m_param);
    if (!record) {
        VQE_LOGE("FaceStretchFilter: the configuration is not a face stretch record");
        return;
    }
    const vqe_face_stretch_info_st& info = record->info;
    m_pairCount = std::min(kMaxControls, std::max(0, info.count));
    m_type = info.type;
    m_width = info.width;
    m_height = info.height;
    m_normalized = info.normalized;
    if (!m_indexSet) m_faceIndex = info.index;
    m_rate = info.rate;
    m_xScale = info.normalized == 1 ? float(info.width) : 1.0f;
    m_yScale = info.normalized == 1 ? float(info.height) : 1.0f;
    m_valid = m_width > 0 && m_height > 0 && m_type >= 0 && m_normalized >= 0;
    const size_t numbers = static_cast<size_t>(2 * m_pairCount);
    if (info.count >= 0 && info.src.size() == numbers && info.dst.size() == numbers) {
        for (int j = 0; j < m_pairCount; ++j) {
            m_templateP->emplace_back(info.src[2 * j] * m_xScale, info.src[2 * j + 1] * m_yScale);
            m_templateQ->emplace_back(info.dst[2 * j] * m_xScale, info.dst[2 * j + 1] * m_yScale);
        }
        m_maxCtrlCount = m_pairCount;
    } else {
        m_valid = false;
    }
    if (!m_valid) {
        VQE_LOGE("FaceStretchFilter: stretch configuration refused (count %d, %zu / %zu numbers, type %d)", info.count,
                 info.src.size(), info.dst.size(), info.type);
        return;
    }
    std::vector<VRC::Vec2> face;
    for (size_t i = 0; i + 1 < info.face.size(); i += 2) face.emplace_back(info.face[i] * m_xScale, info.face[i + 1] * m_yScale);
    const bool odd = info.face.size() % 2 != 0;
    std::vector<VRC::Vec2>* templ = nullptr;
    if ((m_type == 0 && face.size() == 106) || (m_type == 3 && face.size() == 76)) {
        m_faceOther = face;
        templ = &m_faceOther;
    } else if (m_type == 1 && face.size() == 180) {
        m_face180 = face;
        m_face295 = FaceControl::gen_180_to_295_points(face);
        templ = &m_face295;
    } else if (m_type == 2 && face.size() == 295) {
        m_face295 = face;
        templ = &m_face295;
    }
    if (!templ || odd) {
        VQE_LOGE("FaceStretchFilter: template of type %d with %zu numbers refused", m_type, info.face.size());
        m_valid = false;
        return;
    }
    m_faceControl.init_template(*templ, *m_templateP, *m_templateQ);
}

void FaceStretchFilter::initialize() {
    if (m_initialized || !m_renderEngine) return;
    loadConfiguration();
    m_ctrlCount = 0;
    m_uWidth = m_uHeight = 1.0f;
    VRC::ProgramManager* programs = m_renderEngine->getProgramManager();
    if (!programs) return;
    // The array length is part of the source: one program per length.  A
    // device whose vertex stage cannot hold that many controls draws the
    // mesh with the base vertex stage, sampling where the CPU computed the
    // warp for each vertex.
    m_cpuWarp = !VRC::GraphicsConfiguration::fitsVertexStage(m_renderEngine->getConfiguration(),
                                                             vertexUniformVectors(m_maxCtrlCount));
    VRC::SharePtr<VRC::Program> program =
        m_cpuWarp ? programs->getOrCreateProgram(getProgramName() + " cpu", VRC::BASE_VERTEX_SHADER, kStretchFragment)
                  : programs->getOrCreateProgram(getProgramName() + " " + std::to_string(std::max(1, m_maxCtrlCount)),
                                                 vertexShaderSource(m_maxCtrlCount), kStretchFragment);
    if (!program) {
        VQE_LOGE("FaceStretchFilter: stretch program could not be made");
        return;
    }
    m_renderState = new VRC::RenderState("");
    m_renderState->m_program = program;
    m_samplerAdded = false;
    m_initialized = true;
    if (!m_cpuWarp) setWarpUniforms();
    m_dirty = false;
}

void FaceStretchFilter::setWarpUniforms() {
    setFloatVec4Array(m_ctrlVec, std::max(1, m_maxCtrlCount), "u_ctrl_vec");
    setInteger(m_ctrlCount, "u_ctrl_count");
    setFloat(m_uWidth, "u_width");
    setFloat(m_uHeight, "u_height");
    setFloat((m_uHeight / 1280.f) * (m_uHeight / 1280.f), "u_ratio");
}

void FaceStretchFilter::drawCpuWarp() {
    if (!m_cpuMesh) {
        m_cpuMesh = new VRC::RenderObject();
        m_cpuMesh->setAttributeArray("attPosition", m_meshPositions, VRC::BU_STATIC);
        m_cpuMesh->setIndexArray(m_meshIndices, VRC::BU_STATIC);
        m_cpuMesh->setBeginMode(VRC::BM_TRIANGLES);
    }
    m_cpuUVs.resize(m_meshUVs.size());
    for (size_t i = 0; i < m_meshUVs.size(); ++i) m_cpuUVs[i] = warpedUV(m_meshUVs[i]);
    m_cpuMesh->setAttributeArray("attUV", m_cpuUVs, VRC::BU_DYNAMIC);
    pushRenderCommand(m_renderState.get(), m_cpuMesh.get());
    renderNow();
}

bool FaceStretchFilter::updateControls(VRC::CBundle& bundle, int displayWidth, int displayHeight) {
    const auto* faces = static_cast<const algorithm_result_face_st*>(bundle.GetHandle("facedetect"));
    const auto* pets = static_cast<const algorithm_result_pet_face_st*>(bundle.GetHandle("petfacedetect"));
    const bool applies =
        m_valid && m_faceIndex >= 0 &&
        (m_type == 3 ? pets && m_faceIndex < std::min(pets->face_count, int(algorithm_result_pet_face_st::kMaxFaces))
                     : faces && m_faceIndex < std::min(faces->face_info.face_count, int(algorithm_result_face_st::kMaxFaces)));
    if (!applies) return false;
    if (m_dirty) {
        m_faceControl.update_template(*m_templateP, *m_templateQ);
        m_dirty = false;
    }
    std::vector<VRC::Vec2> live;
    switch (m_type) {
        case 0: live = FaceControl::gen_106_points(faces->face_info, m_faceIndex, 1.f, 1.f); break;
        // The 180-point template follows the live face's dense layout, with
        // its extra contours where the detector gave them.
        case 1: live = FaceControl::gen_295_points(faces->face_info, m_faceIndex, 1.f, 1.f); break;
        case 2:
            live = FaceControl::gen_106_to_295_points(FaceControl::gen_106_points(faces->face_info, m_faceIndex, 1.f, 1.f));
            break;
        case 3:
            if (pets->faces[m_faceIndex].face_pet_type == 2) live = FaceControl::gen_pet_dog_points(*pets, m_faceIndex, 1.f, 1.f);
            break;
        default: break;
    }
    if (live.empty() || displayWidth <= 0 || displayHeight <= 0) return false;
    m_faceControl.update_face(live);
    const std::vector<VRC::Vec2>& deformed = m_faceControl.getDeformedPoints();
    const size_t n = static_cast<size_t>(m_pairCount);
    // Controls that do not match the template give nothing to stretch.
    if (deformed.size() != 2 * n || n == 0) return false;
    m_uWidth = float(displayWidth);
    m_uHeight = float(displayHeight);
    const double t = double(m_intensity) * double(m_rate);
    m_stretchP->resize(n);
    m_stretchQ->resize(n);
    for (size_t j = 0; j < n; ++j) {
        const VRC::Vec2 s = deformed[j], d = deformed[n + j];
        const float qx = static_cast<float>((1.0 - t) * s.x + t * d.x);
        const float qy = static_cast<float>((1.0 - t) * s.y + t * d.y);
        m_ctrlVec[j] = VRC::Vec4(s.x, s.y, qx, qy);
        (*m_stretchP)[j] = s;
        (*m_stretchQ)[j] = VRC::Vec2(qx, qy);
    }
    m_ctrlCount = static_cast<int>(n);
    return true;
}

bool FaceStretchFilter::draw(VRC::CBundle& bundle) {
    if (!validDraw()) return false;
    m_displayWidth = bundle.GetInt("display_width");
    m_displayHeight = bundle.GetInt("display_height");
    m_ctrlCount = 0;
    m_uWidth = m_uHeight = 1.0f;
    // Without a face the mesh draws with no controls: the frame passes as it is.
    updateControls(bundle, m_displayWidth, m_displayHeight);
    if (m_ctrlCount == 0) m_uWidth = m_uHeight = 1.0f;
    if (m_cpuWarp) {
        updateSampler("inputImageTexture", m_inputTexture.get(), m_samplerAdded);
        drawCpuWarp();
        return true;
    }
    setWarpUniforms();
    if (!m_vertexIndexSource) {
        if (VRC::VertexIndexSourceManager* manager = m_renderEngine->getVertexIndexSourceManager())
            m_vertexIndexSource = manager->createVertexIndexSource(m_meshPositions, m_meshIndices, m_meshUVs, {}, {});
    }
    updateSampler("inputImageTexture", m_inputTexture.get(), m_samplerAdded);
    return VQEImageProcessFilter::draw(bundle);
}

}  // namespace VQE
