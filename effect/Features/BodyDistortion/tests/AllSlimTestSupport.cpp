#include "effect/Features/BodyDistortion/tests/AllSlimTestSupport.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "effect/Features/BodyDistortion/BodyGeometry.h"
#include "effect/Features/GlobalFilter/tests/ColourFilterReference.h"

namespace slim_test {

algorithm_result_skeleton_st frontalFigure(float dx, float dy, float score) {
    algorithm_result_skeleton_st sk = body_test::stickFigure(dx, dy);
    SkeletonKeyPoint* k = sk.bodies[0].key_points;
    static const int kPairs[][2] = {{2, 5}, {3, 6}, {4, 7}, {8, 11}, {9, 12}, {10, 13}, {14, 15}, {16, 17}};
    for (const auto& p : kPairs) std::swap(k[p[0]], k[p[1]]);
    for (SkeletonKeyPoint& p : sk.bodies[0].key_points) p.score = score;
    return sk;
}

algorithm_result_skeleton_st lyingFigure() {
    algorithm_result_skeleton_st sk = frontalFigure();
    for (SkeletonKeyPoint& k : sk.bodies[0].key_points) {
        // Upright (u, v) = (1280 - y, x).
        const float u = k.x * 0.5f + 300.0f, v = k.y * 0.5f + 20.0f;
        k.x = v;
        k.y = 1280.0f - u;
    }
    sk.orientation = 1;
    return sk;
}

algorithm_result_face_st faceRecord(const std::vector<VQE::FixedFace>& faces, float rectSide) {
    algorithm_result_face_st rec;
    const int n = std::min(static_cast<int>(faces.size()), static_cast<int>(algorithm_result_face_st::kMaxFaces));
    rec.face_info.face_count = n;
    for (int i = 0; i < n; ++i) {
        AIFaceInfoBase& f = rec.face_info.base_infos[i];
        float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
        for (int j = 0; j < 106 && j < static_cast<int>(faces[i].points.size()); ++j) {
            const VRC::Vec2 p = faces[i].points[j];
            f.points_array[j].x = p.x;
            f.points_array[j].y = p.y;
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
        if (rectSide > 0.0f) {
            const VRC::Vec2 c = (faces[i].points[74] + faces[i].points[77]) * 0.5f;
            x0 = c.x - rectSide / 2;
            x1 = c.x + rectSide / 2;
            y0 = c.y - rectSide / 2;
            y1 = c.y + rectSide / 2;
        }
        f.rect.left = static_cast<int>(std::lround(x0));
        f.rect.right = static_cast<int>(std::lround(x1));
        f.rect.top = static_cast<int>(std::lround(y0));
        f.rect.bottom = static_cast<int>(std::lround(y1));
        f.roll = faces[i].roll;
        f.id = faces[i].id;
        f.score = 1.0f;
    }
    return rec;
}

VRC::Vec2 faceHeadCentre(const VQE::FixedFace& face) {
    std::vector<VRC::Vec2> pts;
    for (int i : {74, 77, 2, 30, 46}) pts.push_back(face.points[i]);
    return VRC::Vec2(VQE::get_center_point_x_normal(pts), VQE::get_mean_point_normal(pts).y);
}

VQE::FixedFace faceAt(VRC::Vec2 centre, float eyeDistance, float roll) {
    VQE::FixedFace face = VQE::FixedFaceSource::syntheticFace(720, 1280, eyeDistance, centre, roll);
    const VRC::Vec2 shift = centre - faceHeadCentre(face);
    for (VRC::Vec2& p : face.points) p = p + shift;
    return face;
}

VRC::Vec2 headPoint(const algorithm_result_skeleton_st& sk) {
    return VQE::get_mean_point(VQE::get_kpts({0, 14, 15, 16, 17}, sk));
}

algorithm_result_skeleton_st photoUpperBody() {
    algorithm_result_skeleton_st sk;
    sk.body_count = 1;
    sk.width = 512;
    sk.height = 512;
    struct P {
        int k;
        float x, y;
    };
    // Her right side is on the image left.
    static const P kPoints[] = {{0, 224, 127}, {1, 222, 232}, {2, 100, 275}, {3, 62, 410},  {4, 150, 492},
                                {5, 342, 282}, {14, 202, 101}, {15, 248, 103}, {16, 165, 120}, {17, 290, 120}};
    for (const P& p : kPoints) sk.bodies[0].key_points[p.k] = {p.x, p.y, true, 0.9f};
    sk.bodies[0].rect = {40, 512, 360, 20};
    return sk;
}

std::string examplePackage() {
    return std::string(CALV_SOURCE_DIR) + "/effect/Features/BodyDistortion/resources/allslim/";
}

std::string exampleShader() { return examplePackage() + "distortion/allslim.frag"; }

namespace {

struct V2 {
    float x, y;
};

V2 scaleRegion(V2 p, V2 c, const VRC::Vec4& box, float k) {
    if (k == 1.0f || box.y <= box.x || box.w <= box.z) return p;
    if (p.x <= box.x || p.x >= box.y || p.y <= box.z || p.y >= box.w) return p;
    const V2 d{p.x - c.x, p.y - c.y};
    const float hx = d.x < 0.0f ? c.x - box.x : box.y - c.x;
    const float hy = d.y < 0.0f ? c.y - box.z : box.w - c.y;
    if (hx <= 0.0f || hy <= 0.0f) return p;
    const float tx = d.x / hx, ty = d.y / hy;
    const float r2 = tx * tx + ty * ty;
    if (r2 >= 1.0f) return p;
    const float w = (1.0f - r2) * (1.0f - r2);
    const float f = 1.0f + (k - 1.0f) * w;
    return V2{c.x + d.x * f, c.y + d.y * f};
}

V2 xy(const VRC::Vec4& v) { return V2{v.x, v.y}; }
V2 zw(const VRC::Vec4& v) { return V2{v.z, v.w}; }
V2 boxCentre(const VRC::Vec4& b) { return V2{(b.x + b.y) * 0.5f, (b.z + b.w) * 0.5f}; }

}  // namespace

std::vector<unsigned char> exampleReference(const calv_test::FloatImage& frame, const VQE::AllSlimUniforms& u) {
    const int W = frame.width, H = frame.height;
    const bool turned = u.orient == 1 || u.orient == 3;
    const V2 tex = turned ? V2{u.resolution.y, u.resolution.x} : V2{u.resolution.x, u.resolution.y};
    std::vector<unsigned char> out(static_cast<size_t>(W) * H * 4);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const V2 q{(x + 0.5f) / W * tex.x, (y + 0.5f) / H * tex.y};
            V2 p = q;
            if (u.orient == 1) p = V2{tex.y - q.y, q.x};
            else if (u.orient == 2) p = V2{tex.x - q.x, tex.y - q.y};
            else if (u.orient == 3) p = V2{q.y, tex.x - q.x};
            const VRC::Vec4 wb = u.whole_body_centre_n_scale.group(2);
            p = scaleRegion(p, xy(wb), u.whole_body_param.group(2), wb.z);
            p = scaleRegion(p, xy(u.head_centre_n_scale), u.head_param.group(2), u.head_centre_n_scale.z);
            p = scaleRegion(p, xy(u.legs_centre_n_scale), u.legs_param.group(2), u.legs_centre_n_scale.z);
            p = scaleRegion(p, xy(u.stretch_legs_centre_n_scale), u.stretch_legs_param.group(2),
                            u.stretch_legs_centre_n_scale.z);
            p = scaleRegion(p, xy(u.waist_centre_n_scale), u.waist_param.group(2), u.waist_centre_n_scale.z);
            p = scaleRegion(p, xy(u.hip_centre_n_scale), u.hip_param.group(2), u.hip_centre_n_scale.z);
            p = scaleRegion(p, xy(u.stretch_hip_centre_n_scale), u.stretch_hip_param.group(2),
                            u.stretch_hip_centre_n_scale.z);
            p = scaleRegion(p, xy(u.breast_centre_n_scale1), u.breast_param1.group(2), u.breast_centre_n_scale1.z);
            p = scaleRegion(p, xy(u.breast_centre_n_scale2), u.breast_param2.group(2), u.breast_centre_n_scale1.w);
            p = scaleRegion(p, xy(u.sho_centre_n_scale), u.sho_param1.group(2), u.sho_target_x_ratio_1);
            p = scaleRegion(p, zw(u.sho_centre_n_scale), u.sho_param2.group(2), u.sho_target_x_ratio_2);
            const VRC::Vec4 flags = u.arm_param1.group(3);
            if (flags.x > 0.5f) p = scaleRegion(p, boxCentre(u.arm_param2.group(0)), u.arm_param2.group(0), flags.z);
            if (flags.y > 0.5f) p = scaleRegion(p, boxCentre(u.arm_param2.group(1)), u.arm_param2.group(1), flags.w);
            V2 s = p;
            if (u.orient == 1) s = V2{p.y, tex.y - p.x};
            else if (u.orient == 2) s = V2{tex.x - p.x, tex.y - p.y};
            else if (u.orient == 3) s = V2{tex.x - p.y, p.x};
            const calv_test::Rgba c = frame.sample(s.x / tex.x, s.y / tex.y);
            unsigned char* o = &out[(static_cast<size_t>(y) * W + x) * 4];
            const float ch[4] = {c.r, c.g, c.b, c.a};
            for (int k = 0; k < 4; ++k)
                o[k] = static_cast<unsigned char>(std::lround(std::clamp(ch[k], 0.0f, 1.0f) * 255.0f));
        }
    }
    return out;
}

}  // namespace slim_test
