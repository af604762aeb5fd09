#pragma once
// What the drawing tests of the face-mesh filters share: the checker frame,
// the face record a filter is handed, files of one test, the CPU warp of one
// face through a triangle mesh, and a fixture that draws one frame through a
// filter and compares it with the warp, face after face.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include "effect/Features/FaceDistortionV3/tests/MeshProbe.h"
#include "effect/algorithm/FixedFace/FixedFaceSource.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "render_core/core/CBundle.h"

namespace face_warp_test {

constexpr int kTolerance = 4;

// 24-pixel checks with ramps along x (green) and y (blue).
inline std::vector<unsigned char> checker(int w, int h) {
    std::vector<unsigned char> p(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* px = &p[static_cast<size_t>((y * w + x) * 4)];
            const bool dark = ((x / 24) + (y / 24)) & 1;
            px[0] = static_cast<unsigned char>(dark ? 50 : 220);
            px[1] = static_cast<unsigned char>(30 + (x * 190) / w);
            px[2] = static_cast<unsigned char>(30 + (y * 190) / h);
            px[3] = 255;
        }
    return p;
}

inline AIFaceInfoBase faceInfo(const VQE::FixedFace& face) {
    AIFaceInfoBase info{};
    for (int i = 0; i < 106; ++i) {
        info.points_array[i].x = face.points[static_cast<size_t>(i)].x;
        info.points_array[i].y = face.points[static_cast<size_t>(i)].y;
    }
    info.yaw = face.yaw;
    info.pitch = face.pitch;
    info.id = face.id;
    return info;
}

inline VQE::FixedFace astronaut() {
    VQE::FixedFace face;
    EXPECT_TRUE(VQE::FixedFaceSource::loadFaceFile(
        std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/tests/data/astronaut_face106.json", face));
    return face;
}

// The face scaled by num / den, with the frame it was found in.
inline VQE::FixedFace scaledFace(VQE::FixedFace face, int num, int den) {
    for (VRC::Vec2& p : face.points) p = VRC::Vec2(p.x * num / den, p.y * num / den);
    face.width = face.width * num / den;
    face.height = face.height * num / den;
    return face;
}

// Each test writes its own files: ctest runs the tests of a suite in
// parallel processes, and one of them deletes its files half-way.
inline std::string writeFile(const std::string& tag, const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + "gl_" + tag + "_" + std::to_string(::getpid()) + "_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
    std::ofstream(path) << text;
    return path;
}

// One face's warp of an image on the CPU: triangles in list order (a later
// one wins, as in GL), sampled bilinearly where the mesh says.  state: 0
// outside every face triangle, 1 inside one, 2 within a hundredth of a pixel
// of a face triangle's edge (GL's fill rule decides; not compared), 3 inside
// an earlier face only.
struct Warp {
    std::vector<unsigned char> rgba;
    std::vector<char> state;
};

// Triangles from index `first` on; those starting at a vertex from
// `vertexCount` on are left out.  `uncertain` marks pixels of `image` whose
// value GL may have drawn otherwise (edge pixels of an earlier face); a pixel
// sampling one of them is uncertain as well.  V is any vertex with drawn
// (x, y) and sampled (u, v) positions in pixels.
template <class V>
Warp warp(const std::vector<unsigned char>& image, const std::vector<char>* uncertain, int w, int h, const V* v,
          const std::vector<uint16_t>& idx, size_t first,
          size_t vertexCount = std::numeric_limits<size_t>::max()) {
    Warp out{image, std::vector<char>(static_cast<size_t>(w * h), 0)};
    std::vector<int> owner(static_cast<size_t>(w * h), -1);
    std::vector<std::array<double, 3>> weights(static_cast<size_t>(w * h));
    for (size_t t = first; t + 2 < idx.size(); t += 3) {
        if (idx[t] >= vertexCount) continue;
        const V& a = v[idx[t]];
        const V& b = v[idx[t + 1]];
        const V& c = v[idx[t + 2]];
        const double area = (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
        if (std::fabs(area) < 1e-9) continue;
        const int x0 = std::max(0, int(std::floor(std::min({a.x, b.x, c.x}))) - 1);
        const int x1 = std::min(w - 1, int(std::ceil(std::max({a.x, b.x, c.x}))) + 1);
        const int y0 = std::max(0, int(std::floor(std::min({a.y, b.y, c.y}))) - 1);
        const int y1 = std::min(h - 1, int(std::ceil(std::max({a.y, b.y, c.y}))) + 1);
        if (x0 > x1 || y0 > y1) continue;
        const double la = std::hypot(double(c.x) - b.x, double(c.y) - b.y);
        const double lb = std::hypot(double(a.x) - c.x, double(a.y) - c.y);
        const double lc = std::hypot(double(b.x) - a.x, double(b.y) - a.y);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                const auto e = [&](const V& p, const V& q) {
                    return ((double(q.x) - p.x) * (py - p.y) - (double(q.y) - p.y) * (px - p.x)) / area;
                };
                const double wa = e(b, c), wb = e(c, a), wc = e(a, b);
                // Pixel distances to the three edges.
                const double m = std::min({wa * std::fabs(area) / la, wb * std::fabs(area) / lb,
                                           wc * std::fabs(area) / lc});
                if (m < -0.01) continue;
                const size_t i = static_cast<size_t>(y * w + x);
                out.state[i] = m < 0.01 ? 2 : 1;
                owner[i] = static_cast<int>(t);
                weights[i] = {wa, wb, wc};
            }
    }
    for (size_t i = 0; i < owner.size(); ++i) {
        if (out.state[i] != 1) continue;
        const size_t t = static_cast<size_t>(owner[i]);
        const V& a = v[idx[t]];
        const V& b = v[idx[t + 1]];
        const V& c = v[idx[t + 2]];
        const double u = weights[i][0] * a.u + weights[i][1] * b.u + weights[i][2] * c.u;
        const double s = weights[i][0] * a.v + weights[i][1] * b.v + weights[i][2] * c.v;
        if (uncertain) {
            const int x0 = static_cast<int>(std::floor(u - 0.5)), y0 = static_cast<int>(std::floor(s - 0.5));
            bool touched = false;
            for (int dy = 0; dy <= 1; ++dy)
                for (int dx = 0; dx <= 1; ++dx) {
                    const int xi = std::clamp(x0 + dx, 0, w - 1), yi = std::clamp(y0 + dy, 0, h - 1);
                    touched = touched || (*uncertain)[static_cast<size_t>(yi * w + xi)] == 2;
                }
            if (touched) {
                out.state[i] = 2;
                continue;
            }
        }
        for (int k = 0; k < 4; ++k)
            out.rgba[i * 4 + static_cast<size_t>(k)] = static_cast<unsigned char>(
                std::lround(std::clamp(mesh_probe::samplePixel(image, w, h, u, s, k), 0.0, 1.0) * 255.0));
    }
    return out;
}

// The first `count` faces warped one after the other: faceWarp(f, acc) warps
// face f of what the faces before it made.  A pixel near an edge of any
// earlier face stays uncertain; one inside an earlier face only is state 3.
template <class FaceWarp>
Warp warpFaceAfterFace(const std::vector<unsigned char>& frame, int w, int h, int count, FaceWarp faceWarp) {
    Warp acc{frame, std::vector<char>(static_cast<size_t>(w * h), 0)};
    for (int f = 0; f < count; ++f) {
        Warp next = faceWarp(f, acc);
        for (size_t i = 0; i < next.state.size(); ++i) {
            if (acc.state[i] == 2 && next.state[i] == 0) next.state[i] = 2;
            if (acc.state[i] != 0 && next.state[i] == 0) next.state[i] = acc.state[i] == 2 ? 2 : 3;
        }
        acc = std::move(next);
    }
    return acc;
}

// A real engine and a filter drawn one frame at a time; `tag` names the
// input texture ("<tag>_input") and the files the test writes.
class GlFaceWarpTest : public chain_test::GlEngineTest {
protected:
    explicit GlFaceWarpTest(const char* tag) : m_tag(tag) {}

    std::string writeFile(const std::string& name, const std::string& text) const {
        return face_warp_test::writeFile(m_tag, name, text);
    }

    // Draws one frame; the output read back.
    template <class F>
    std::vector<unsigned char> drawFrame(F& filter, const std::vector<unsigned char>& frame, int w, int h,
                                         const std::vector<VQE::FixedFace>& faces) {
        auto input = upload(frame, static_cast<unsigned>(w), static_cast<unsigned>(h), (m_tag + "_input").c_str());
        return drawInput(filter, input.get(), w, h, faces);
    }
    template <class F>
    std::vector<unsigned char> drawInput(F& filter, VRC::Texture* input, int w, int h,
                                         const std::vector<VQE::FixedFace>& faces) {
        filter.setInputTexture(input, 0);
        VQE::FixedFaceSource source(faces);
        VqeRequirement need;
        need.setAlgorithm(0);
        source.refreshAlgorithm(need);
        VRC::CBundle bundle;
        source.processWithBuffer(nullptr, w, h, 0, 0, bundle, 1.f, 1.f);
        filter.processNewFrame(bundle, 0);
        std::vector<unsigned char> out;
        EXPECT_NE(filter.getOutputTexture(), nullptr);
        if (filter.getOutputTexture()) out = read(filter.getOutputTexture());
        CALV_EXPECT_NO_GL_ERROR();
        return out;
    }

    // Pixels inside a face within the tolerance, pixels outside every face
    // exactly the frame.
    void expectMatches(const std::vector<unsigned char>& out, const Warp& e, const std::vector<unsigned char>& frame,
                       int w, int h, long minInside, const std::string& name) {
        ASSERT_EQ(out.size(), e.rgba.size());
        long inside = 0, outsideDiff = 0, insideOver = 0;
        std::vector<unsigned char> expected = e.rgba;
        for (size_t i = 0; i < e.state.size(); ++i) {
            if (e.state[i] == 2) {
                std::copy(&out[i * 4], &out[i * 4 + 4], &expected[i * 4]);
                continue;
            }
            for (int k = 0; k < 4; ++k) {
                const size_t j = i * 4 + static_cast<size_t>(k);
                if (e.state[i] == 0 && out[j] != frame[j]) ++outsideDiff;
                if (e.state[i] != 0 && std::abs(int(out[j]) - int(e.rgba[j])) > kTolerance) ++insideOver;
            }
            inside += e.state[i] == 1 || e.state[i] == 3;
        }
        EXPECT_GE(inside, minInside) << name;
        EXPECT_EQ(outsideDiff, 0) << name << ": pixels outside the meshes changed";
        EXPECT_EQ(insideOver, 0) << name;
        if (outsideDiff || insideOver) expectImage(out, expected, w, h, kTolerance, name);
    }

    std::string m_tag;
};

}  // namespace face_warp_test
