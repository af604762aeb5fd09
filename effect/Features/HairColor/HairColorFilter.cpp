#include "effect/Features/HairColor/HairColorFilter.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "effect/Features/HairColor/parser/HairColorParser.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHairColor.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/core/TextureState.h"
#include "render_core/core/Vec4.h"
#include "render_core/core/VertexIndexSource.h"

namespace VQE {

namespace {

// Positions are in [0, 1] of the frame: the frame and the mask are read
// where the fragment lands, the template through the quad's own coordinates.
const char* const kVertexShader = R"(
attribute vec3 attPosition;
attribute vec2 attUV;
varying vec2 alphaMaskCoordinate;
varying vec2 templateCoordinate;
void main() {
    gl_Position = vec4(attPosition.xy * 2.0 - 1.0, 0.0, 1.0);
    alphaMaskCoordinate = attPosition.xy;
    templateCoordinate = vec2(attUV.x, 1.0 - attUV.y);
}
)";

// The colour is mixed in by a strength that grows with the pixel's
// brightness; the result is then scaled by a shading term from the pixel's
// CIE lightness (divided by the segmentation's reflector and squashed by a
// logistic curve), so dark strands stay dark in the new colour.  Outside the
// mask the shading term is 255 and the colour is the pixel: no change.
const char* const kFragmentShader = R"(
precision highp float;
varying vec2 alphaMaskCoordinate;
varying vec2 templateCoordinate;
uniform sampler2D inputImageTexture1;
uniform sampler2D hairColorMaskTexture;
uniform sampler2D templateTexture;
uniform vec4 uHairColor;
uniform float reflector;
uniform float strength;
uniform int hairColorFillType;
void main() {
    vec4 color = texture2D(inputImageTexture1, alphaMaskCoordinate);
    float mask = texture2D(hairColorMaskTexture, alphaMaskCoordinate).a;
    vec4 hairColor = hairColorFillType == 0 ? uHairColor : texture2D(templateTexture, templateCoordinate);
    float y = 0.212671 * color.r + 0.715160 * color.g + 0.072169 * color.b;
    float L = y > 0.008856 ? 116.0 * pow(y, 1.0 / 3.0) - 16.0 : 903.3 * y;
    float l = L / 100.0 * 255.0 / reflector;
    l = (1.0 / (1.0 + exp(-l / 200.0)) - 0.5) * 800.0;
    l = l * mask + 255.0 * (1.0 - mask);
    float s = clamp(strength * (1.0 + (color.r + color.g + color.b) / 3.0), 0.0, 1.0);
    vec4 c = (hairColor * s + color * (1.0 - s)) * mask + color * (1.0 - mask);
    vec4 result = clamp(l * c / 255.0, 0.0, 1.0);
    gl_FragColor = vec4(result.rgb, 1.0);
}
)";

constexpr float kPi = 3.14159265358979f;
constexpr float kStrengthScale = 0.6f;
constexpr float kEyeScale = 20.f;
constexpr float kYawFree = 20.f;
constexpr float kYawRange = 60.f;
constexpr float kRollGrowth = 0.33f;
constexpr float kStretchRange = 0.7f;
constexpr float kStretchStart = 0.15f;
constexpr float kTiny = 1e-6f;

VRC::Vec2 rotate(const VRC::Vec2& v, float degrees) {
    const float r = degrees * kPi / 180.f;
    const float c = std::cos(r), s = std::sin(r);
    return VRC::Vec2(c * v.x - s * v.y, s * v.x + c * v.y);
}

VRC::Vec2 xy(const VRC::Vec3& v) { return VRC::Vec2(v.x, v.y); }

}  // namespace

HairColorFilter::HairColorFilter() {
    m_className = "HairColor";
    setTag(TYPE_NAME);
    m_needBlend = true;
}

HairColorFilter::~HairColorFilter() = default;

void HairColorFilter::setParam(vqe_protocol_param_st* param) {
    VQEImageProcessFilter::setParam(param);
    m_needBlend = true;
}

const char* HairColorFilter::vertexShader() { return kVertexShader; }
const char* HairColorFilter::fragmentShader() { return kFragmentShader; }

HairColorFilter::QuadUV HairColorFilter::getUV(int rotation, float a, float b, float c, float d) {
    QuadUV q;
    switch (rotation) {
        case 1:
            q.corner[0] = VRC::Vec2(a, d), q.corner[1] = VRC::Vec2(a, c), q.corner[2] = VRC::Vec2(b, d),
            q.corner[3] = VRC::Vec2(b, c);
            break;
        case 2:
            q.corner[0] = VRC::Vec2(b, d), q.corner[1] = VRC::Vec2(a, d), q.corner[2] = VRC::Vec2(b, c),
            q.corner[3] = VRC::Vec2(a, c);
            break;
        case 3:
            q.corner[0] = VRC::Vec2(b, c), q.corner[1] = VRC::Vec2(b, d), q.corner[2] = VRC::Vec2(a, c),
            q.corner[3] = VRC::Vec2(a, d);
            break;
        default:
            q.corner[0] = VRC::Vec2(a, c), q.corner[1] = VRC::Vec2(b, c), q.corner[2] = VRC::Vec2(a, d),
            q.corner[3] = VRC::Vec2(b, d);
            break;
    }
    return q;
}

VRC::Vec2 HairColorFilter::layoutEyeVector(const VRC::Vec2& eye, float rollDegrees, float yawDegrees, float width) {
    const float turned = std::max(std::fabs(yawDegrees) - kYawFree, 0.f) / kYawRange;
    return rotate(eye, rollDegrees) * (kEyeScale / width) * (turned * turned + 1.f);
}

void HairColorFilter::initialize() {
    if (m_initialized) return;
    VQEImageProcessFilter::initialize(std::string(kVertexShader), std::string(kFragmentShader));
    if (!m_initialized) return;
    setFloatVec4(VRC::Vec4(0.f, 0.f, 0.f, 0.f), "uHairColor");
    setFloat(0.f, "reflector");
    setFloat(0.f, "strength");
    setInteger(0, "hairColorFillType");
    updateFirstTextureSampler();

    auto* config = dynamic_cast<vqe_filter_haircolor_st*>(getParam());
    const vqe_hair_color_fill_st* fill = config ? config->fill.get() : nullptr;
    if (!fill) {
        // Parsed without a fill: there is nothing to colour the hair with.
        if (!m_warnedNoFill) VQE_LOGW("HairColorFilter: the configuration has no fill, nothing is drawn");
        m_warnedNoFill = true;
        return;
    }
    m_strength = kStrengthScale * fill->strength;
    m_followFace = fill->followFace;
    m_stretchY = fill->stretchY;
    m_fillUsable = true;
    if (fill->type != 0) {
        m_templateTexture = m_renderEngine->getTextureManager()->createTexture2DByFile(fill->colorTemplate);
        if (!m_templateTexture) {
            VQE_LOGE("HairColorFilter: colour template %s could not be loaded", fill->colorTemplate.c_str());
            m_fillUsable = false;
        } else {
            bool added = false;
            updateSampler("templateTexture", m_templateTexture.get(), added);
            if (isPowerOfTwo(m_templateTexture->getWidth()) && isPowerOfTwo(m_templateTexture->getHeight())) {
                if (VRC::TextureState* state = getRenderState()->getTextureState("templateTexture"))
                    state->setWrapMode(VRC::WM_REPEAT, VRC::WM_REPEAT, VRC::WM_REPEAT);
            }
        }
    } else if (!fill->colors.empty()) {
        const VRC::Color& c = fill->colors.front();
        setFloatVec4(VRC::Vec4(c.r, c.g, c.b, c.a), "uHairColor");
    }
    setInteger(fill->type, "hairColorFillType");
    setFloat(m_strength, "strength");
}

VRC::Texture* HairColorFilter::updateMask(const algorithm_result_hair_color_st& hair) {
    VRC::TextureManager* textures = m_renderEngine->getTextureManager();
    const int textureId = hair.reserved;
    if (textureId > 0) {
        // A GL name is only trusted while a texture registered with the
        // manager holds it: a bare name may already be deleted or reused.
        // The sampler reads normalised coordinates, so the registered
        // texture's own size is what counts.
        if (VRC::Texture* registered = textures->findRegisteredTexture(static_cast<unsigned>(textureId))) {
            m_maskTexture = registered;
            m_maskWrapped = true;
            m_refusedMaskName = 0;
            return registered;
        }
        if (m_refusedMaskName != textureId) {
            VQE_LOGE("HairColorFilter: hair mask texture %d is not a texture of this frame, %s", textureId,
                     hair.width > 0 && hair.height > 0 ? "its mask bytes are used" : "no mask drawn");
            m_refusedMaskName = textureId;
        }
    }
    if (hair.width <= 0 || hair.height <= 0) {
        m_maskTexture.reset();
        return nullptr;
    }
    if (static_cast<size_t>(hair.width) * static_cast<size_t>(hair.height) > algorithm_result_hair_color_st::kMaskBytes) {
        VQE_LOGE("HairColorFilter: hair mask %d x %d exceeds its record, nothing drawn", hair.width, hair.height);
        return nullptr;
    }
    const unsigned w = static_cast<unsigned>(hair.width), h = static_cast<unsigned>(hair.height);
    // A wrapped texture belongs to someone else: never write into it.
    if (!m_maskTexture || m_maskWrapped) {
        m_maskTexture = textures->createTexture("hairColorAlphaTextureId", VRC::TT_2D, w, h, 0, VRC::PF_A8, hair.mask,
                                                false);
        m_maskWrapped = false;
    } else {
        m_maskTexture->initWithData(hair.mask, VRC::PF_A8, w, h, false, 0);
    }
    return m_maskTexture.get();
}

void HairColorFilter::dropDepartedFaces(const int32_t* ids, int count) {
    const std::set<int> present(ids, ids + std::max(count, 0));
    for (auto it = m_vectorSmoothers.begin(); it != m_vectorSmoothers.end();)
        it = present.count(it->first) ? std::next(it) : m_vectorSmoothers.erase(it);
    for (auto it = m_floatSmoothers.begin(); it != m_floatSmoothers.end();)
        it = present.count(it->first) ? std::next(it) : m_floatSmoothers.erase(it);
}

std::vector<int> HairColorFilter::smoothedFaceIds() const {
    std::vector<int> ids;
    for (const auto& entry : m_vectorSmoothers) ids.push_back(entry.first);
    return ids;
}

bool HairColorFilter::getVertices(std::vector<VRC::Vec3>& positions, std::vector<unsigned short>& indices,
                                  std::vector<VRC::Vec2>& uvs, const AIFaceInfoBase& face,
                                  const algorithm_result_hair_color_st& hair) {
    const float w = static_cast<float>(m_viewport.m_width), h = static_cast<float>(m_viewport.m_height);
    if (w <= 0.f || h <= 0.f) return false;
    auto& vectors = m_vectorSmoothers[face.id];
    auto& floats = m_floatSmoothers[face.id];
    if (vectors.empty()) vectors.resize(kVectorSmoothers);
    if (floats.empty()) floats.resize(kFloatSmoothers);

    const AIPoint* p = face.points_array;
    const int first = face.yaw > 0.f ? 58 : 52, second = face.yaw > 0.f ? 61 : 55;
    const int order[kVectorSmoothers] = {first, second, 43, 46, 43};
    for (int i = 0; i < kVectorSmoothers; ++i) vectors[i].add(VRC::Vec3(p[order[i]].x, p[order[i]].y, 0.f));

    const VRC::Vec2 anchor = xy(vectors[4].getAverage()) * VRC::Vec2(1.f / w, 1.f / h);
    const VRC::Vec2 eye = xy(vectors[1].getAverage()) - xy(vectors[0].getAverage());
    const float roll = face.roll;
    const VRC::Vec2 e = layoutEyeVector(eye, roll, face.yaw, w);
    const float tw = m_templateTexture ? static_cast<float>(m_templateTexture->getWidth()) : 1.f;
    const float th = m_templateTexture ? static_cast<float>(m_templateTexture->getHeight()) : 1.f;
    const float aspect = (th / tw) * (w / h);
    const float k = aspect * e.x;

    // Into the face's frame: centred on the anchor, roll undone in pixels,
    // grown while the head is tilted.
    const float grow = std::fabs(std::sin(2.f * roll * kPi / 180.f)) * kRollGrowth + 1.f;
    const auto toFace = [&](float x, float y) {
        const VRC::Vec2 d = (VRC::Vec2(x, y) - anchor) * VRC::Vec2(w, h);
        return rotate(d, roll) * VRC::Vec2(1.f / w, 1.f / h) * grow;
    };
    const auto toFrame = [&](float x, float y) {
        const VRC::Vec2 q = rotate(VRC::Vec2(x * w, y * h), -roll) * VRC::Vec2(1.f / w, 1.f / h) + anchor;
        return VRC::Vec3(q.x, q.y, 0.f);
    };
    const VRC::Vec2 corners[4] = {toFace(hair.rect.left, hair.rect.bottom), toFace(hair.rect.right, hair.rect.bottom),
                                  toFace(hair.rect.left, hair.rect.top), toFace(hair.rect.right, hair.rect.top)};
    float minX = 0.f, maxX = 0.f, minY = 0.f, maxY = 0.f;
    for (const VRC::Vec2& c : corners) {
        minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
    }
    floats[0].add(minX);
    floats[1].add(maxX);
    floats[2].add(minY);
    floats[3].add(maxY);
    const float a0 = floats[0].getAverage(), a1 = floats[1].getAverage();
    const float a2 = floats[2].getAverage(), a3 = floats[3].getAverage();

    float X = e.x, Y = 0.5f, K = k;
    if (m_stretchY) {
        if (std::fabs(k) < kTiny) return false;
        X = e.x * ((a3 - a2) / k / kStretchRange);
        K = aspect * X;
        if (std::fabs(K) < kTiny) return false;
        Y = face.pitch / kYawRange * kStretchStart + kStretchStart + a3 / K;
    }
    // A face whose eyes coincide gives no scale to lay the template out by.
    if (std::fabs(X) < kTiny || std::fabs(K) < kTiny || !std::isfinite(X) || !std::isfinite(K)) return false;

    const unsigned short b = static_cast<unsigned short>(positions.size());
    positions.push_back(toFrame(a0, a3));
    positions.push_back(toFrame(a1, a3));
    positions.push_back(toFrame(a0, a2));
    positions.push_back(toFrame(a1, a2));
    for (unsigned short i : {0, 1, 2, 2, 1, 3}) indices.push_back(static_cast<unsigned short>(b + i));
    const QuadUV q = getUV(0, a0 / X + 0.5f, a1 / X + 0.5f, Y - a3 / K, Y - a2 / K);
    uvs.insert(uvs.end(), q.corner, q.corner + 4);
    return true;
}

bool HairColorFilter::draw(VRC::CBundle& bundle) {
    if (!validDraw() || !m_fillUsable) return false;
    const auto* hair = static_cast<const algorithm_result_hair_color_st*>(bundle.GetHandle("haircolor"));
    if (!hair) return false;
    VRC::Texture* mask = updateMask(*hair);
    if (!mask) return false;
    updateSampler("hairColorMaskTexture", mask, m_maskSamplerAdded);
    // The shading divides by the reflector; one that is not positive leaves it as measured.
    setFloat(hair->reflection > 0.f ? hair->reflection : 1.f, "reflector");

    std::vector<VRC::Vec3> positions;
    std::vector<unsigned short> indices;
    std::vector<VRC::Vec2> uvs;
    if (m_followFace) {
        const auto* faces = static_cast<const algorithm_result_face_st*>(bundle.GetHandle("facedetect"));
        const int count = faces ? std::min(faces->face_info.face_count, VORPA_AI_MAX_FACE_NUM) : 0;
        int32_t ids[VORPA_AI_MAX_FACE_NUM] = {};
        for (int i = 0; i < count; ++i) ids[i] = faces->face_info.base_infos[i].id;
        dropDepartedFaces(ids, count);
        if (count < 1) return false;
        if (!getVertices(positions, indices, uvs, faces->face_info.base_infos[0], *hair)) return false;
    } else {
        const HairColorRect& r = hair->rect;
        positions = {VRC::Vec3(r.left, r.bottom, 0.f), VRC::Vec3(r.right, r.bottom, 0.f),
                     VRC::Vec3(r.left, r.top, 0.f), VRC::Vec3(r.right, r.top, 0.f)};
        indices = {0, 1, 2, 2, 3, 1};
        const QuadUV q = getUV(hair->rotateType, 0.f, 1.f, 0.f, 1.f);
        uvs.assign(q.corner, q.corner + 4);
    }
    VRC::VertexIndexSourceManager* sources = m_renderEngine->getVertexIndexSourceManager();
    if (!sources) return false;
    m_vertexIndexSource = sources->createVertexIndexSource(positions, indices, uvs, {}, {});
    if (!m_vertexIndexSource) return false;
    m_vertexIndexSource->setBeginMode(VRC::BM_TRIANGLES);
    updateFirstTextureSampler();
    sendRenderCommand();
    return true;
}

}  // namespace VQE
