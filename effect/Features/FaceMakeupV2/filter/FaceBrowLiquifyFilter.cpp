#include "effect/Features/FaceMakeupV2/filter/FaceBrowLiquifyFilter.h"

#include <algorithm>
#include <cmath>

#include "effect/Features/FaceMakeupV2/algorithm/MakeupAlgorithm.h"
#include "effect/Features/FaceMakeupV2/filter/MakeupPartCommon.h"
#include "effect/Features/FaceMakeupV2/param/FaceBaseV2Param.h"
#include "effect/Features/FaceMakeupV2/param/FaceParamV2CV240.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/Command.h"
#include "render_core/core/GraphicsConfiguration.h"
#include "render_core/core/Program.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/Texture.h"
#include "render_core/core/Vec4.h"

namespace VQE {

namespace {

// The brows in the kind-3 face mesh of the CV model.
const int kLeftIndex[13] = {90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102};
const int kRightIndex[13] = {103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115};
// Pair i joins a point on one brow edge with the point opposite it.
const int kThinSrcIndex[12] = {91, 92, 93, 94, 95, 96, 109, 108, 107, 106, 105, 104};
const int kThinDstIndex[12] = {97, 98, 99, 100, 101, 102, 115, 114, 113, 112, 111, 110};

const char* const kThinVertex =
    "attribute vec2 attPosition;\n"
    "attribute float attOpacityThin;\n"
    "uniform mat4 uMVPMatrix;\n"
    "varying vec2 texCoord;\n"
    "varying float varOpacityThin;\n"
    "void main() {\n"
    "    gl_Position = uMVPMatrix * vec4(attPosition, 0.0, 1.0);\n"
    "    texCoord = 0.5 * gl_Position.xy + 0.5;\n"
    "    varOpacityThin = attOpacityThin;\n"
    "}\n";

// k is where the ray from t through d leaves the ellipse: the rim stays put
// and the inside is pulled towards the target.  A degenerate ray (d = t)
// would divide by zero; such a point stays.
const char* const kThinFragment =
    "precision highp float;\n"
    "#define SIZE 15\n"
    "varying vec2 texCoord;\n"
    "varying float varOpacityThin;\n"
    "uniform sampler2D inputImageTexture;\n"
    "uniform vec2 uSrc[SIZE];\n"
    "uniform vec2 uDst[SIZE];\n"
    "uniform vec2 uRadius[SIZE];\n"
    "uniform float intensity;\n"
    "uniform int nPoint;\n"
    "vec2 stretch(vec2 curr, vec2 center, vec2 target, float scale, vec2 radius) {\n"
    "    vec2 d = curr - center;\n"
    "    vec2 q = d / radius;\n"
    "    if (!(dot(q, q) < 1.0)) return curr;\n"
    "    vec2 t = (target - center) * scale;\n"
    "    vec2 vt = t / radius;\n"
    "    vec2 vk = (d - t) / radius;\n"
    "    float a = dot(vk, vk);\n"
    "    if (abs(a) < 1e-8) return curr;\n"
    "    float b = 2.0 * dot(vt, vk);\n"
    "    float c = dot(vt, vt) - 1.0;\n"
    "    float k = (-b + sqrt(b * b - 4.0 * a * c)) / (2.0 * a);\n"
    "    vec2 p0 = t + (d - t) * k;\n"
    "    return p0 / k + center;\n"
    "}\n"
    "void main() {\n"
    "    vec2 curr = texCoord;\n"
    "    float s = intensity * varOpacityThin;\n"
    "    for (int i = 0; i < SIZE; ++i) {\n"
    "        if (i >= nPoint) break;\n"
    "        curr = stretch(curr, uSrc[i], uDst[i], 0.15 * s, uRadius[i]);\n"
    "        curr = stretch(curr, uDst[i], uSrc[i], 0.12 * s, uRadius[i]);\n"
    "    }\n"
    "    gl_FragColor = texture2D(inputImageTexture, curr);\n"
    "}\n";

// Uniform vectors the thinning fragment stage declares: uSrc, uDst and
// uRadius (15 each), intensity and nPoint.  Beyond GLES 2's 16.
constexpr int kThinFragmentVectors = 3 * 15 + 2;

// The thinning of devices whose fragment stage cannot hold its uniforms: the
// liquify is computed on the CPU at each mesh vertex, and the mesh samples
// there.
const char* const kThinCpuVertex =
    "attribute vec2 attPosition;\n"
    "attribute vec2 attUV;\n"
    "uniform mat4 uMVPMatrix;\n"
    "varying vec2 texCoord;\n"
    "void main() {\n"
    "    gl_Position = uMVPMatrix * vec4(attPosition, 0.0, 1.0);\n"
    "    texCoord = attUV;\n"
    "}\n";
const char* const kThinCpuFragment =
    "precision highp float;\n"
    "varying vec2 texCoord;\n"
    "uniform sampler2D inputImageTexture;\n"
    "void main() {\n"
    "    gl_FragColor = texture2D(inputImageTexture, texCoord);\n"
    "}\n";

// Drawn at the moved positions, reading the unmoved ones where the mask is
// bright: a triangle-mesh warp that leaves the image in place where it is dark.
const char* const kWarpVertex =
    "attribute vec2 attPosition;\n"
    "attribute vec2 attPosition1;\n"
    "attribute vec2 attUV;\n"
    "uniform mat4 uMVPMatrix;\n"
    "uniform mat4 uSTMatrix;\n"
    "varying vec2 dstCoord;\n"
    "varying vec2 offset;\n"
    "varying vec2 maskTexCoord;\n"
    "void main() {\n"
    "    vec2 srcCoord = 0.5 * (uMVPMatrix * vec4(attPosition, 0.0, 1.0)).xy + 0.5;\n"
    "    vec4 coord = uMVPMatrix * vec4(attPosition1, 0.0, 1.0);\n"
    "    dstCoord = 0.5 * coord.xy + 0.5;\n"
    "    offset = srcCoord - dstCoord;\n"
    "    gl_Position = coord;\n"
    "    maskTexCoord = (uSTMatrix * vec4(attUV, 0.0, 1.0)).xy;\n"
    "}\n";
const char* const kWarpFragment =
    "precision highp float;\n"
    "varying vec2 dstCoord;\n"
    "varying vec2 offset;\n"
    "varying vec2 maskTexCoord;\n"
    "uniform sampler2D inputImageTexture;\n"
    "uniform sampler2D maskImageTexture;\n"
    "void main() {\n"
    "    float weight = texture2D(maskImageTexture, maskTexCoord).r;\n"
    "    gl_FragColor = texture2D(inputImageTexture, dstCoord + offset * weight);\n"
    "}\n";

// Premultiplied in and out, as the other blended parts.
const char* const kMaterialBody =
    "void main() {\n"
    "    vec4 src = texture2D(inputImageTexture, texCoord);\n"
    "    vec4 m = texture2D(sucaiImageTexture, sucaiTexCoord) * clamp(intensity * varOpacity, 0.0, 1.0);\n"
    "    float srcAlpha = src.a > 0.0 ? src.a : src.a + 0.000001;\n"
    "    float mAlpha = m.a > 0.0 ? m.a : m.a + 0.000001;\n"
    "    vec3 base = clamp(src.rgb / srcAlpha, 0.0, 1.0);\n"
    "    vec3 colour = mix(base, blendModel(base, clamp(m.rgb / mAlpha, 0.0, 1.0)), m.a);\n"
    "    float alpha = src.a + m.a * (1.0 - src.a);\n"
    "    gl_FragColor = vec4(colour * alpha, alpha);\n"
    "}\n";

float distance(const VRC::Vec2& a, const VRC::Vec2& b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

FaceBrowLiquifyFilter::FaceBrowLiquifyFilter()
    : m_thinSrc(kPairs), m_thinDst(kPairs), m_thinRadius(kPairs) {
    m_className = "FaceBrowLiquifyFilter";
}

VRC::Vec2 FaceBrowLiquifyFilter::stretch(const VRC::Vec2& curr, const VRC::Vec2& center, const VRC::Vec2& target,
                                         float scale, const VRC::Vec2& radius) {
    const float dx = curr.x - center.x, dy = curr.y - center.y;
    const float qx = dx / radius.x, qy = dy / radius.y;
    if (!(qx * qx + qy * qy < 1.f)) return curr;
    const float tx = (target.x - center.x) * scale, ty = (target.y - center.y) * scale;
    const float vtx = tx / radius.x, vty = ty / radius.y;
    const float vkx = (dx - tx) / radius.x, vky = (dy - ty) / radius.y;
    const float a = vkx * vkx + vky * vky;
    if (std::fabs(a) < 1e-8f) return curr;
    const float b = 2.f * (vtx * vkx + vty * vky);
    const float c = vtx * vtx + vty * vty - 1.f;
    const float k = (-b + std::sqrt(b * b - 4.f * a * c)) / (2.f * a);
    const float px = tx + (dx - tx) * k, py = ty + (dy - ty) * k;
    return VRC::Vec2(px / k + center.x, py / k + center.y);
}

VRC::Vec2 FaceBrowLiquifyFilter::thinned(const VRC::Vec2& texCoord, float s) const {
    VRC::Vec2 curr = texCoord;
    for (int i = 0; i < kPairs; ++i) {
        const size_t k = static_cast<size_t>(i);
        curr = stretch(curr, m_thinSrc[k], m_thinDst[k], 0.15f * s, m_thinRadius[k]);
        curr = stretch(curr, m_thinDst[k], m_thinSrc[k], 0.12f * s, m_thinRadius[k]);
    }
    return curr;
}

void FaceBrowLiquifyFilter::buildCpuThinMesh(const std::vector<VRC::Vec2>& points,
                                             const std::vector<unsigned short>& triangles) {
    // The liquify varies over a few pixels inside its ellipses: a triangle
    // that may reach into one is split into n x n smaller ones so that the
    // per-vertex result follows the per-pixel one; elsewhere the liquify is
    // the identity, which the mesh carries exactly.
    const auto texCoordOf = [&](const VRC::Vec2& p) {
        const VRC::Vec4 clip = m_mvpMatrix * VRC::Vec4(p.x, p.y, 0.f, 1.f);
        return VRC::Vec2(0.5f * clip.x + 0.5f, 0.5f * clip.y + 0.5f);
    };
    struct Box {
        float x0, y0, x1, y1;
    };
    std::vector<Box> reach;
    for (int i = 0; i < kPairs; ++i) {
        const size_t k = static_cast<size_t>(i);
        const VRC::Vec2& r = m_thinRadius[k];
        for (const VRC::Vec2& c : {m_thinSrc[k], m_thinDst[k]})
            reach.push_back({c.x - std::fabs(r.x), c.y - std::fabs(r.y), c.x + std::fabs(r.x), c.y + std::fabs(r.y)});
    }
    std::vector<VRC::Vec2> coords(points.size());
    for (size_t v = 0; v < points.size(); ++v) coords[v] = texCoordOf(points[v]);
    std::vector<bool> split(triangles.size() / 3, false);
    size_t splitCount = 0;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const VRC::Vec2 &a = coords[triangles[t]], &b = coords[triangles[t + 1]], &c = coords[triangles[t + 2]];
        const Box box{std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::max({a.x, b.x, c.x}),
                      std::max({a.y, b.y, c.y})};
        for (const Box& e : reach)
            if (box.x0 <= e.x1 && e.x0 <= box.x1 && box.y0 <= e.y1 && e.y0 <= box.y1) {
                split[t / 3] = true;
                ++splitCount;
                break;
            }
    }
    // As fine as 16-bit indices allow, at most 16 parts per edge.
    int n = 16;
    while (n > 1 && points.size() + splitCount * static_cast<size_t>((n + 1) * (n + 2) / 2) > 65535) --n;
    m_thinCpuPositions.assign(points.begin(), points.end());
    m_thinCpuOpacity.assign(points.size(), 0.f);
    for (size_t v = 0; v < points.size() && v < m_opacity.size(); ++v) m_thinCpuOpacity[v] = m_opacity[v];
    m_thinCpuIndices.clear();
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const unsigned short ia = triangles[t], ib = triangles[t + 1], ic = triangles[t + 2];
        if (!split[t / 3] || n == 1) {
            m_thinCpuIndices.insert(m_thinCpuIndices.end(), {ia, ib, ic});
            continue;
        }
        // Vertex (i, j) lies at a + (b - a) i / n + (c - a) j / n, i + j <= n.
        const size_t first = m_thinCpuPositions.size();
        const auto at = [&](int i, int j) {
            return static_cast<unsigned short>(first + static_cast<size_t>(j * (n + 1) - j * (j - 1) / 2 + i));
        };
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i + j <= n; ++i) {
                const float wb = float(i) / float(n), wc = float(j) / float(n), wa = 1.f - wb - wc;
                const VRC::Vec2 &pa = points[ia], &pb = points[ib], &pc = points[ic];
                m_thinCpuPositions.emplace_back(wa * pa.x + wb * pb.x + wc * pc.x, wa * pa.y + wb * pb.y + wc * pc.y);
                m_thinCpuOpacity.push_back(wa * m_thinCpuOpacity[ia] + wb * m_thinCpuOpacity[ib] +
                                           wc * m_thinCpuOpacity[ic]);
            }
        for (int j = 0; j < n; ++j)
            for (int i = 0; i + j < n; ++i) {
                m_thinCpuIndices.insert(m_thinCpuIndices.end(), {at(i, j), at(i + 1, j), at(i, j + 1)});
                if (i + j + 1 < n)
                    m_thinCpuIndices.insert(m_thinCpuIndices.end(), {at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
            }
    }
    m_thinUVs.resize(m_thinCpuPositions.size());
    for (size_t v = 0; v < m_thinCpuPositions.size(); ++v)
        m_thinUVs[v] = thinned(texCoordOf(m_thinCpuPositions[v]), m_thinIntensity * m_thinCpuOpacity[v]);
}

bool FaceBrowLiquifyFilter::initialize(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                                       FaceBaseV2Param* face) {
    if (!m_isInit && !m_refused) {
        VRC::ProgramManager* programs = m_renderEngine ? m_renderEngine->getProgramManager() : nullptr;
        if (!programs || !param || !face) return false;
        if (param->browV2.leftPoints.size() < kBrowPoints || param->browV2.rightPoints.size() < kBrowPoints) {
            // The brow shape needs all 13 points of each outline.
            VQE_LOGI("%s: leftPoints %zu and rightPoints %zu, 13 of each needed; the part is not drawn",
                     m_className.c_str(), param->browV2.leftPoints.size(), param->browV2.rightPoints.size());
            m_refused = true;
            return false;
        }
        m_renderPipeline = MakeupPart::makePipeline(m_renderEngine, "makeupv2_mask_target");
        if (!m_renderPipeline) return false;
        m_mvpMatrix =
            pixelToClip(static_cast<float>(face->getDetectWidth()), static_cast<float>(face->getDetectHeight()));
        m_stMatrix = MakeupPart::rectMatrix(param->rectX, param->rectY, param->rectWidth, param->rectHeight);

        m_thinRenderObject = new VRC::RenderObject();
        m_thinRenderState = new VRC::RenderState("");
        m_cpuThin = !VRC::GraphicsConfiguration::fitsFragmentStage(m_renderEngine->getConfiguration(),
                                                                   kThinFragmentVectors);
        m_thinRenderState->m_program =
            m_cpuThin ? programs->getOrCreateProgram(m_className + "brow_thin_cpu", kThinCpuVertex, kThinCpuFragment)
                      : programs->getOrCreateProgram(m_className + "brow_thin", kThinVertex, kThinFragment);
        MakeupPart::setVec2Array(*m_thinRenderState, "uSrc", m_thinSrc);
        MakeupPart::setVec2Array(*m_thinRenderState, "uDst", m_thinDst);
        MakeupPart::setVec2Array(*m_thinRenderState, "uRadius", m_thinRadius);
        MakeupPart::setInt(*m_thinRenderState, "nPoint", kPairs);
        m_thinIntensity = param->browV2.thinIntensity;
        MakeupPart::setFloat(*m_thinRenderState, "intensity", m_thinIntensity);
        MakeupPart::setMat4(*m_thinRenderState, "uMVPMatrix", m_mvpMatrix);

        m_material = MakeupPart::loadImage(m_renderEngine, m_resourcePath, param->blendSequence, "000.png",
                                           param->blendSequence.hdrTransType);
        MakeupPart::setSampler(*m_renderState, "sucaiImageTexture", m_material.get());
        MakeupPart::setMat4(*m_renderState, "uSTMatrix", m_stMatrix);
        MakeupPart::setMat4(*m_renderState, "uMVPMatrix", m_mvpMatrix);
        MakeupPart::setFloat(*m_renderState, "intensity", param->intensity);
        const std::string fragment =
            MakeupPart::blendedFragment(MakeupPart::kMaterialHead, param->blendMode, kMaterialBody);
        m_renderState->m_program = programs->getOrCreateProgram(
            MakeupPart::programName(m_className, MakeupPart::kMaterialVertex, fragment), MakeupPart::kMaterialVertex,
            fragment);
        m_renderState->m_graphicsState.m_blend = false;

        initializeWarpedBrow(frame, param, face);

        const FaceBaseV2Param::Points* standard = m_standardFace ? m_standardFace->getFaceVertex(3) : nullptr;
        m_templatePoints = standard ? *standard : std::vector<VRC::Vec2>();
        m_leftPoints = param->browV2.leftPoints;
        m_rightPoints = param->browV2.rightPoints;
        if (m_templatePoints.size() > static_cast<size_t>(kRightIndex[12])) {
            for (int i = 0; i < kBrowPoints; ++i) {
                m_templatePoints[static_cast<size_t>(kLeftIndex[i])] = m_leftPoints[static_cast<size_t>(i)];
                m_templatePoints[static_cast<size_t>(kRightIndex[i])] = m_rightPoints[static_cast<size_t>(i)];
            }
        }
        m_renderObject->setBeginMode(VRC::BM_TRIANGLES);
        m_thinRenderObject->setBeginMode(VRC::BM_TRIANGLES);
        m_warpRenderObject->setBeginMode(VRC::BM_TRIANGLES);
        m_isInit = true;
    }
    return m_isInit && dynamic_cast<FaceParamV2CV240*>(face) != nullptr;
}

void FaceBrowLiquifyFilter::initializeWarpedBrow(const VRC::CBundle&, const MakeupV2::makeup_base_param* param,
                                                 FaceBaseV2Param* face) {
    m_mvpMatrix = pixelToClip(static_cast<float>(face->getDetectWidth()), static_cast<float>(face->getDetectHeight()));
    m_stMatrix = MakeupPart::rectMatrix(param->rectX, param->rectY, param->rectWidth, param->rectHeight);
    m_warpRenderObject = new VRC::RenderObject();
    m_warpRenderState = new VRC::RenderState("");
    if (VRC::ProgramManager* programs = m_renderEngine->getProgramManager())
        m_warpRenderState->m_program = programs->getOrCreateProgram(m_className + "brow_warp", kWarpVertex, kWarpFragment);
    m_mask = MakeupPart::loadImage(m_renderEngine, m_resourcePath, param->mask, "000.png", 0);
    MakeupPart::setSampler(*m_warpRenderState, "maskImageTexture", m_mask.get());
    MakeupPart::setMat4(*m_warpRenderState, "uMVPMatrix", m_mvpMatrix);
    MakeupPart::setMat4(*m_warpRenderState, "uSTMatrix", m_stMatrix);
}

bool FaceBrowLiquifyFilter::render(VRC::RenderState* state, VRC::RenderObject* object, BufferedTextureV2* buffer) {
    auto* pipeline = static_cast<VRC::RenderPipelineSingleAtt*>(m_renderPipeline.get());
    if (!MakeupPart::bindTarget(*pipeline, buffer->getOutputTexture().get())) return false;
    VRC::RenderCommand command(state, object, pipeline);
    m_renderEngine->pushCommand(&command, VRC::RenderCommandQueue::RT_OPAQUE);
    m_renderEngine->render();
    return true;
}

bool FaceBrowLiquifyFilter::draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                                 FaceBaseV2Param* face, BufferedTextureV2* buffer, int faceIndex) {
    if (!param || !m_renderEngine || !face || !buffer || !initialize(frame, param, face)) return false;
    const FaceBaseV2Param::Points* points = face->getFaceVertex(3);
    const FaceBaseV2Param::Indices* triangles = face->getFaceTriangle(3);
    if (!points || !triangles || points->size() != m_templatePoints.size() ||
        points->size() <= static_cast<size_t>(kRightIndex[12]))
        return false;
    m_mvpMatrix = pixelToClip(static_cast<float>(face->getDetectWidth()), static_cast<float>(face->getDetectHeight()));
    for (VRC::RenderState* state : {m_thinRenderState.get(), m_warpRenderState.get(), m_renderState.get()})
        MakeupPart::setMat4(*state, "uMVPMatrix", m_mvpMatrix);
    drawThinedBrow(frame, param, face, buffer, faceIndex);
    drawTriangleWarpedBrow(frame, param, face, buffer);
    drawSucaiBrow(frame, param, face, buffer, faceIndex);
    return true;
}

void FaceBrowLiquifyFilter::drawThinedBrow(const VRC::CBundle&, const MakeupV2::makeup_base_param*,
                                           FaceBaseV2Param* face, BufferedTextureV2* buffer, int faceIndex) {
    MakeupPart::setSampler(*m_thinRenderState, "inputImageTexture", buffer->getInputTexture().get());
    const FaceBaseV2Param::Points& p = *face->getFaceVertex(3);
    const float w = static_cast<float>(face->getDetectWidth()), h = static_cast<float>(face->getDetectHeight());
    for (int i = 0; i < kPairs; ++i) {
        const VRC::Vec2& src = p[static_cast<size_t>(kThinSrcIndex[i])];
        const VRC::Vec2& dst = p[static_cast<size_t>(kThinDstIndex[i])];
        m_thinSrc[static_cast<size_t>(i)] = VRC::Vec2(src.x / w, src.y / h);
        m_thinDst[static_cast<size_t>(i)] = VRC::Vec2(dst.x / w, dst.y / h);
        const float rx = 1.5f * distance(src, p[static_cast<size_t>(kThinSrcIndex[i] - 1)]);
        const float ry = distance(src, dst);
        m_thinRadius[static_cast<size_t>(i)] = VRC::Vec2(rx / w, ry / h);
    }
    m_thinRadius[0].x = m_thinRadius[1].x;
    updateOpacityAttr(thinKey(), 0, faceIndex, static_cast<int>(p.size()), m_opacity, 0);
    m_thinRenderObject->setAttributeArray("attPosition", p, VRC::BU_DYNAMIC);
    m_thinRenderObject->setIndexArray(*face->getFaceTriangle(3), VRC::BU_DYNAMIC);
    auto active = m_activeIntensityMap.find(thinKey());
    if (active != m_activeIntensityMap.end()) m_thinIntensity = active->second;
    if (m_cpuThin) {
        buildCpuThinMesh(p, *face->getFaceTriangle(3));
        m_thinRenderObject->setAttributeArray("attPosition", m_thinCpuPositions, VRC::BU_DYNAMIC);
        m_thinRenderObject->setAttributeArray("attUV", m_thinUVs, VRC::BU_DYNAMIC);
        m_thinRenderObject->setIndexArray(m_thinCpuIndices, VRC::BU_DYNAMIC);
    } else {
        MakeupPart::setVec2Array(*m_thinRenderState, "uSrc", m_thinSrc);
        MakeupPart::setVec2Array(*m_thinRenderState, "uDst", m_thinDst);
        MakeupPart::setVec2Array(*m_thinRenderState, "uRadius", m_thinRadius);
        m_thinRenderObject->setAttributeArray("attOpacityThin", m_opacity.data(),
                                              static_cast<unsigned>(m_opacity.size()), 1, VRC::BU_DYNAMIC);
        MakeupPart::setFloat(*m_thinRenderState, "intensity", m_thinIntensity);
    }
    if (render(m_thinRenderState.get(), m_thinRenderObject.get(), buffer)) buffer->swap();
}

void FaceBrowLiquifyFilter::drawTriangleWarpedBrow(const VRC::CBundle&, const MakeupV2::makeup_base_param*,
                                                   FaceBaseV2Param* face, BufferedTextureV2* buffer) {
    const FaceBaseV2Param::Points& p = *face->getFaceVertex(3);
    const FaceBaseV2Param::Points* standard = m_standardFace ? m_standardFace->getFaceVertex(3) : nullptr;
    if (!standard || standard->size() != p.size()) return;
    const FaceBaseV2Param::Points& s = *standard;
    m_warpedPoints = p;
    for (const int* brow : {kLeftIndex, kRightIndex}) {
        const std::vector<VRC::Vec2>& shape = brow == kLeftIndex ? m_leftPoints : m_rightPoints;
        std::vector<VRC::Vec2> source, target;
        for (int i = 1; i < kBrowPoints; ++i) {
            source.push_back(s[static_cast<size_t>(brow[i])]);
            target.push_back(p[static_cast<size_t>(brow[i])]);
        }
        for (int a = 0; a < kBrowPoints; ++a)
            m_warpedPoints[static_cast<size_t>(brow[a])] =
                MakeupAlgorithm::runMLSAffineOne(source, target, shape[static_cast<size_t>(a)]);
    }
    MakeupPart::setSampler(*m_warpRenderState, "inputImageTexture", buffer->getInputTexture().get());
    m_warpRenderObject->setAttributeArray("attPosition", p, VRC::BU_DYNAMIC);
    m_warpRenderObject->setAttributeArray("attPosition1", m_warpedPoints, VRC::BU_DYNAMIC);
    m_warpRenderObject->setAttributeArray("attUV", s, VRC::BU_DYNAMIC);
    m_warpRenderObject->setIndexArray(*face->getFaceTriangle(3), VRC::BU_DYNAMIC);
    if (render(m_warpRenderState.get(), m_warpRenderObject.get(), buffer)) buffer->swap();
}

void FaceBrowLiquifyFilter::drawSucaiBrow(const VRC::CBundle&, const MakeupV2::makeup_base_param*,
                                          FaceBaseV2Param* face, BufferedTextureV2* buffer, int faceIndex) {
    if (m_warpedPoints.size() != m_templatePoints.size()) return;
    MakeupPart::setSampler(*m_renderState, "inputImageTexture", buffer->getInputTexture().get());
    updateOpacityAttr(key(), 0, faceIndex, static_cast<int>(m_warpedPoints.size()), m_opacity, 0);
    m_renderObject->setAttributeArray("attOpacity", m_opacity.data(), static_cast<unsigned>(m_opacity.size()), 1,
                                      VRC::BU_DYNAMIC);
    m_renderObject->setAttributeArray("attPosition", m_warpedPoints, VRC::BU_DYNAMIC);
    m_renderObject->setAttributeArray("attUV", m_templatePoints, VRC::BU_DYNAMIC);
    m_renderObject->setIndexArray(*face->getFaceTriangle(3), VRC::BU_DYNAMIC);
    auto active = m_activeIntensityMap.find(key());
    if (active != m_activeIntensityMap.end()) MakeupPart::setFloat(*m_renderState, "intensity", active->second);
    render(m_renderState.get(), m_renderObject.get(), buffer);
}

bool FaceBrowLiquifyFilter::getIntensityIsZeroFlag(int zPosition, int faceCount) {
    return intensityIsZero("BrowLiquifyIntensity" + std::to_string(zPosition), faceCount);
}

bool FaceBrowLiquifyFilter::checkExclusiveFlag(int zPosition) {
    return exclusiveFlag("BrowLiquifyIntensity" + std::to_string(zPosition));
}

}  // namespace VQE
