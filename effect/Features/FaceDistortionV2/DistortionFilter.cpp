#include "effect/Features/FaceDistortionV2/DistortionFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "effect/Features/FaceDistortionV2/DistortionPrimitives.h"
#include "effect/Features/FaceDistortionV2/FaceDistortionV2Types.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/Texture.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec4.h"

namespace VQE {

namespace {

constexpr const char* kDeclarations =
    "precision highp float;\n"
    "varying highp vec2 textureCoordinate;\n"
    "uniform highp sampler2D inputImageTexture1;\n"
    "uniform float aspectRatio;\n";

// Samplers are highp: with the default lowp sampler some drivers carry the
// whole lookup, coordinate included, at half precision (a tenth of a texel
// off at 720 pixels).
// The coordinate map carries no image sampler.  The precision line stays:
// the fragment stage has no default float precision.
constexpr const char* kMoverDeclarations =
    "precision highp float;\n"
    "varying highp vec2 textureCoordinate;\n"
    "uniform float aspectRatio;\n";

// y stretched by the aspect ratio about 0.5 so circles stay circles.
constexpr const char* kMainStart =
    "void main() {\n"
    "highp vec2 textureCoordinateToUse = vec2(textureCoordinate.x, textureCoordinate.y * aspectRatio + 0.5 - 0.5 * aspectRatio);\n";

constexpr const char* kMainEnd =
    "highp vec2 sampleAt = vec2(textureCoordinateToUse.x, 0.5 + (textureCoordinateToUse.y - 0.5) / aspectRatio);\n"
    "gl_FragColor = texture2D(inputImageTexture1, sampleAt);\n"
    "}\n";

// Integer part in red/green, fraction in blue/alpha: 16 bits per axis.
constexpr const char* kMainEndMover =
    "highp vec2 sampleAt = vec2(textureCoordinateToUse.x, 0.5 + (textureCoordinateToUse.y - 0.5) / aspectRatio);\n"
    "highp vec2 m = 255.0 * sampleAt;\n"
    "gl_FragColor = vec4(floor(m) / 255.0, fract(m));\n"
    "}\n";

// The map is interpolated here rather than by the texture unit: filtered
// RGBA8 results may come back at 8 bits, which would drop the fraction the
// red/green integer part gains between two map texels.
constexpr const char* kMoverFragment =
    "precision highp float;\n"
    "varying highp vec2 textureCoordinate;\n"
    "uniform highp sampler2D inputImageTexture1;\n"
    "uniform highp sampler2D inputImageTexture2;\n"
    "uniform highp vec2 mapSize;\n"
    "highp vec2 coordinateAt(highp vec2 texel) {\n"
    "    texel = clamp(texel, vec2(0.0), mapSize - 1.0);\n"
    "    highp vec4 t = texture2D(inputImageTexture2, (texel + 0.5) / mapSize);\n"
    "    return (255.0 * t.rg + t.ba) / 255.0;\n"
    "}\n"
    "void main() {\n"
    "    highp vec2 p = textureCoordinate * mapSize - 0.5;\n"
    "    highp vec2 i = floor(p);\n"
    "    highp vec2 f = p - i;\n"
    "    highp vec2 c0 = mix(coordinateAt(i), coordinateAt(i + vec2(1.0, 0.0)), f.x);\n"
    "    highp vec2 c1 = mix(coordinateAt(i + vec2(0.0, 1.0)), coordinateAt(i + vec2(1.0, 1.0)), f.x);\n"
    "    gl_FragColor = texture2D(inputImageTexture1, mix(c0, c1, f.y));\n"
    "}\n";

struct P2 {
    float x, y;
};

}  // namespace

DistortionFilter::DistortionFilter() {
    m_className = "DistortionFilter";
    setTag("DistortionFilter");
}

void DistortionFilter::setDistortions(const std::vector<DistortionBase*>& list) {
    m_distortions = list;
    m_colorMover = list.size() > static_cast<size_t>(kColorMoverThreshold);
}

bool DistortionFilter::generate() {
    std::string uniforms, code;
    unsigned index = 1;
    for (DistortionBase* d : m_distortions) {
        d->SetIdx(index++);
        uniforms += d->GetUniformString();
        code += "{\n" + d->GetFilterString() + "}\n";
    }
    m_fragmentShader = std::string(m_colorMover ? kMoverDeclarations : kDeclarations) + uniforms + kMainStart +
                       code + (m_colorMover ? kMainEndMover : kMainEnd);
    m_vertexShader = kDefaultVertexShader;
    // Programs are cached by name; the generated text differs per package,
    // so the name carries its hash.
    char suffix[24];
    std::snprintf(suffix, sizeof(suffix), "#%016zx", std::hash<std::string>()(m_fragmentShader));
    m_className = std::string("DistortionFilter") + suffix;
    return true;
}

void DistortionFilter::initialize() {
    if (m_fragmentShader.empty()) generate();
    VQEImageProcessFilter::initialize();
}

bool DistortionFilter::place(DistortionBase& d, float v) {
    vqe_face_distortionV2_item_st* it = d.m_item;
    auto* prim = dynamic_cast<Bulge*>(&d);
    if (!it || !prim) return false;
    if (!distortionIndicesValid(*it, m_pointCount)) {
        // A landmark changed at run time to one the face lacks: this
        // primitive sits the frame out.
        prim->Enable(false);
        return true;
    }
    prim->Enable(true);
    const P2* P = reinterpret_cast<const P2*>(m_facePoints);
    const float r = m_ratio;
    const auto interp = [P](int i1, int i2, int i3, float l1, float l2) {
        return P2{(1 - l2) * P[i1].x + l2 * ((1 - l1) * P[i2].x + l1 * P[i3].x),
                  (1 - l2) * P[i1].y + l2 * ((1 - l1) * P[i2].y + l1 * P[i3].y)};
    };
    const auto radius = [P, v](int cood, int i1, int i2, float scale) {
        const float dx = P[i1].x - P[i2].x, dy = P[i1].y - P[i2].y;
        if (cood == 0) return scale * std::fabs(dx);
        if (cood == 2) return scale * std::sqrt(dx * dx + v * dy * v * dy);
        return scale * std::fabs(v * P[i1].y - v * P[i2].y);
    };
    const P2 c = interp(it->c_idx1, it->c_idx2, it->c_idx3, it->c_lamda1, it->c_lamda2);
    const float rx = radius(it->rx_cood, it->rx_idx1, it->rx_idx2, it->rx_scale);
    const float ry = radius(it->ry_cood, it->ry_idx1, it->ry_idx2, it->ry_scale);
    float angle = 0.f;
    P2 dir{0.f, 0.f};
    if (it->angle_type != 0) {
        const P2& s = P[it->angle_dir_start_idx];
        const P2& e = P[it->angle_dir_end_idx];
        dir = P2{e.x - s.x, v * (e.y - s.y)};
        const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y);
        const P2 axis = it->angle_type == 2 ? P2{0.f, 1.f} : P2{1.f, 0.f};
        // A zero-length direction has no angle.
        if (len > 0.f) {
            angle = std::acos(std::clamp((dir.x * axis.x + dir.y * axis.y) / len, -1.f, 1.f));
            if (axis.x * dir.y - axis.y * dir.x < 0.f) angle = -angle;
        }
    }
    const auto unit = [](P2 e) {
        const float len = std::sqrt(e.x * e.x + e.y * e.y);
        return len > 0.f ? P2{e.x / len, e.y / len} : P2{0.f, 0.f};
    };
    switch (it->type) {
        case 1: case 2: case 4: case 5:
            prim->SetCenter(c.x, c.y);
            prim->SetRadius(rx, ry);
            prim->SetScale(it->scale_x * r, it->scale_y * r);
            prim->SetRange(it->range_min, it->range_max);
            prim->SetSignFlag(static_cast<float>(it->sign_x), static_cast<float>(it->sign_y));
            prim->SetAngle(angle);
            if (it->type == 5) {
                if (auto* ex = dynamic_cast<BulgeEx*>(prim)) {
                    const float p[8] = {it->ext_s0_x * r, it->ext_s0_y * r, it->ext_px, it->ext_py,
                                        it->ext_curve0_x, it->ext_curve0_y, it->ext_curve1_x, it->ext_curve1_y};
                    ex->SetParamsEx(p);
                }
            }
            return true;
        case 3: {
            P2 t;
            if (it->t_idx1 >= 0 && it->t_idx2 >= 0) {
                t = interp(it->t_idx1, it->t_idx2, it->t_idx3, it->t_lamda1, it->t_lamda2);
            } else if (it->t_idx1 < 0) {
                if (it->angle_type == 0) {
                    t = P2{c.x + rx, c.y};
                } else {
                    P2 e = unit(dir);
                    if (it->angle_type == 2) e = P2{e.y, -e.x};
                    t = P2{c.x + rx * e.x, c.y + rx * e.y / v};
                }
            } else {
                if (it->angle_type == 0) {
                    t = P2{c.x, c.y + ry / v};
                } else {
                    P2 e = unit(dir);
                    if (it->angle_type == 1) e = P2{-e.y, e.x};
                    t = P2{c.x + ry * e.x, c.y + ry * e.y / v};
                }
            }
            auto* shift = dynamic_cast<Shift*>(prim);
            if (!shift) return false;
            shift->SetCenter(c.x, c.y);
            shift->SetRadius(rx, ry);
            shift->SetScale(it->curve * r, it->t_scale * r);
            shift->SetTarget(t.x, t.y);
            shift->SetAngle(angle);
            return true;
        }
        case 8: {
            auto* stretch = dynamic_cast<Stretch*>(prim);
            if (!stretch) return false;
            const P2 p = interp(it->t_idx1, it->t_idx2, it->t_idx3, it->t_lamda1, it->t_lamda2);
            stretch->SetCenter(c.x, c.y);
            stretch->SetRadius(rx, ry);
            stretch->SetTarget(c.x + (p.x - c.x) * r, c.y + (p.y - c.y) * r);
            stretch->SetAngle(angle);
            return true;
        }
        default:
            return false;
    }
}

bool DistortionFilter::draw(VRC::CBundle& bundle) {
    if (!m_facePoints || m_pointCount <= 0) return false;
    if (!validDraw()) return false;
    const float w = static_cast<float>(m_viewport.m_width), h = static_cast<float>(m_viewport.m_height);
    const float v = w > 0.f ? h / w : 1.f;
    setFloat(v, "aspectRatio");
    std::vector<VRC::Vec4> block;
    for (DistortionBase* d : m_distortions) {
        if (!place(*d, v)) {
            VQE_LOGW("DistortionFilter: distortion type %d cannot be drawn", d->m_item ? d->m_item->type : -1);
            return false;
        }
        const vqe_distortion_param_st& p = d->GetParams();
        const int used = d->GetUniformUsed();
        block.assign(static_cast<size_t>(used), VRC::Vec4());
        for (int k = 0; k < used && 4 * k + 3 < p.count; ++k)
            block[static_cast<size_t>(k)] = VRC::Vec4(p.buffer[4 * k], p.buffer[4 * k + 1], p.buffer[4 * k + 2],
                                                      p.buffer[4 * k + 3]);
        setFloatVec4Array(block.data(), used, p.name);
    }
    return VQEImageProcessFilter::draw(bundle);
}

ColorMoverFilter::ColorMoverFilter() {
    m_className = "ColorMoverFilter";
    setTag("ColorMoverFilter");
    m_fragmentShader = kMoverFragment;
}

bool ColorMoverFilter::draw(VRC::CBundle& bundle) {
    if (!validDraw()) return false;
    if (VRC::Texture* map = m_secondInputTexture.get())
        setSize(VRC::Vec2(static_cast<float>(map->getWidth()), static_cast<float>(map->getHeight())), "mapSize");
    return VQEImageProcessTwoInputFilter::draw(bundle);
}

}  // namespace VQE
