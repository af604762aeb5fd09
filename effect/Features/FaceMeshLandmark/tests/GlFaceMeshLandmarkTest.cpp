// The face-mesh landmark overlay on a real context: a package program that
// outputs its render-cache texture, drawn on a synthetic kind-2 mesh, against
// a CPU rasterisation of the same indexed triangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "effect/Features/FaceMeshLandmark/filter/FaceMeshLandmarkFilter.h"
#include "effect/Features/FaceMeshLandmark/tests/FaceMeshLandmarkTestSupport.h"
#include "effect/base/RCResultTexture.h"
#include "effect/base/RenderCache.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "render_core/core/BaseShaders.h"
#include "render_core/core/CBundle.h"

namespace {

using VRC::Vec2;

constexpr char kFragment[] = R"(precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture1;
void main() {
    gl_FragColor = texture2D(inputImageTexture1, textureCoordinate);
}
)";

float edge(const Vec2& a, const Vec2& b, const Vec2& p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

float distanceToSegment(const Vec2& a, const Vec2& b, const Vec2& p) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    const float t = std::clamp(len2 > 0.f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.f, 0.f, 1.f);
    return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}

// 1 where a pixel centre lies inside a triangle (by more than a twentieth of
// a pixel), 0 where it lies more than a pixel from every triangle, 2 (not
// judged) between.  Neighbouring triangles sample the same place, so their
// shared edges need no care.
std::vector<unsigned char> rasterise(const std::vector<VRC::Vec3>& vertices, const std::vector<uint16_t>& indices,
                                     unsigned w, unsigned h) {
    std::vector<unsigned char> cover(w * h, 0);
    auto pixel = [&](uint16_t i) { return Vec2((vertices[i].x + 1.f) * 0.5f * w, (vertices[i].y + 1.f) * 0.5f * h); };
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        Vec2 a = pixel(indices[t]), b = pixel(indices[t + 1]), c = pixel(indices[t + 2]);
        if (edge(a, b, c) < 0) std::swap(b, c);
        auto distance = [](const Vec2& p, const Vec2& q, const Vec2& r) {
            return edge(p, q, r) / std::max(std::hypot(q.x - p.x, q.y - p.y), 1e-6f);
        };
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x) {
                const Vec2 p(x + 0.5f, y + 0.5f);
                unsigned char& out = cover[y * w + x];
                if (out == 1) continue;
                const float inside = std::min({distance(a, b, p), distance(b, c, p), distance(c, a, p)});
                if (inside > 0.05f) {
                    out = 1;
                } else if (inside > -0.05f || std::min({distanceToSegment(a, b, p), distanceToSegment(b, c, p),
                                                        distanceToSegment(c, a, p)}) < 1.f) {
                    out = 2;
                }
            }
    }
    return cover;
}

class GlFaceMeshLandmarkTest : public chain_test::GlEngineTest {
protected:
    VRC::SharePtr<VQE::RCResultTexture> cacheTexture(const std::vector<unsigned char>& rgba, unsigned w, unsigned h) {
        m_textures.push_back(upload(rgba, w, h));
        VRC::SharePtr<VQE::RCResultTexture> result(new VQE::RCResultTexture("mesh_source", {0, 0, 1, 1}, w, h));
        result->setTexture(m_textures.back().get(), VRC::PF_RGBA8);
        return result;
    }
    std::vector<VRC::SharePtr<VRC::Texture>> m_textures;
};

// Pixels inside the mesh carry the cache texture at the same place (the
// texture coordinate is the mesh's own position), the rest the frame.
size_t countWrong(const std::vector<unsigned char>& out, const std::vector<unsigned char>& cover,
                  const std::vector<unsigned char>& source, const std::vector<unsigned char>& frame, size_t& inside) {
    size_t wrong = 0;
    for (size_t i = 0; i < cover.size(); ++i) {
        if (cover[i] == 2) continue;
        const std::vector<unsigned char>& expected = cover[i] == 1 ? source : frame;
        inside += cover[i] == 1;
        for (int c = 0; c < 4; ++c) wrong += std::abs(out[i * 4 + c] - expected[i * 4 + c]) > 2;
    }
    return wrong;
}

TEST_F(GlFaceMeshLandmarkTest, TheChosenFacesShowTheCacheTextureWhereTheMeshLies) {
    constexpr unsigned kW = 96, kH = 48;
    face_mesh_test::CacheOwner owner;
    std::vector<unsigned char> source(kW * kH * 4), second(kW * kH * 4);
    for (unsigned i = 0; i < kW * kH; ++i) {
        const unsigned x = i % kW, y = i / kW;
        const unsigned char s[4] = {static_cast<unsigned char>(x * 2), static_cast<unsigned char>(y * 5), 200, 255};
        const unsigned char t[4] = {30, static_cast<unsigned char>(255 - y * 4), static_cast<unsigned char>(x), 255};
        std::copy(s, s + 4, &source[i * 4]);
        std::copy(t, t + 4, &second[i * 4]);
    }
    owner.cache.setRenderResult("beauty", cacheTexture(source, kW, kH));

    auto filter = std::make_unique<VQE::FaceMeshLandmarkFilter>();
    auto* record = new VQE::vqe_filter_FaceMeshLandmark_st();
    record->FaceId = {1, 0, 5};
    record->ShaderType = 1;
    record->vertSource = VRC::BASE_VERTEX_SHADER;
    record->fragSource = kFragment;
    record->inputImageTexture1 = "beauty";
    record->outlineWeight.assign(17, 1.f);
    record->noseWeight = record->mouthWeight = 1.f;
    filter->setParam(record);
    filter->setEffectInterface(&owner);
    prepare(*filter, "face_mesh", kW, kH);
    const auto frame = chain_test::pattern(kW, kH);
    auto input = upload(frame, kW, kH);

    face_mesh_test::SyntheticMesh synthetic(2);
    auto run = [&]() {
        filter->setInputTexture(input.get(), 0);
        VRC::CBundle bundle;
        synthetic.put(bundle);
        filter->processNewFrame(bundle, 0);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return read(filter->getOutputTexture());
    };

    auto out = run();
    EXPECT_EQ(filter->drawnFaces(), (std::vector<int32_t>{1, 0}));
    ASSERT_EQ(filter->vertices().size(), 306u);
    ASSERT_EQ(filter->indices().size(), 2 * synthetic.flist.size());
    // The second copy of the index list is raised by one face's vertices.
    EXPECT_EQ(filter->indices()[synthetic.flist.size()], synthetic.flist[0] + 153);
    auto cover = rasterise(filter->vertices(), filter->indices(), kW, kH);
    size_t inside = 0;
    EXPECT_EQ(countWrong(out, cover, source, frame, inside), 0u);
    EXPECT_GT(inside, kW * kH / 4);

    // A new texture under the key reaches the existing binding next frame.
    owner.cache.setRenderResult("beauty", cacheTexture(second, kW, kH));
    out = run();
    inside = 0;
    EXPECT_EQ(countWrong(out, cover, second, frame, inside), 0u);

    // One face left: only its copy of the index list is drawn.
    synthetic.faces->face_info.face_count = 1;
    out = run();
    EXPECT_EQ(filter->drawnFaces(), (std::vector<int32_t>{0}));
    EXPECT_EQ(filter->indices().size(), synthetic.flist.size());
    cover = rasterise(filter->vertices(), filter->indices(), kW, kH);
    inside = 0;
    EXPECT_EQ(countWrong(out, cover, second, frame, inside), 0u);
    EXPECT_GT(inside, 0u);

    filter.reset();
    owner.cache.removeRenderResult("beauty");
    m_textures.clear();
}

TEST_F(GlFaceMeshLandmarkTest, MeshesOfAnotherKindOrMissingResultsDrawNothing) {
    auto filter = std::make_unique<VQE::FaceMeshLandmarkFilter>();
    auto* record = new VQE::vqe_filter_FaceMeshLandmark_st();
    record->FaceId = {0};
    record->ShaderType = 1;
    record->vertSource = VRC::BASE_VERTEX_SHADER;
    record->fragSource = kFragment;
    record->outlineWeight.assign(17, 1.f);
    filter->setParam(record);
    prepare(*filter, "face_mesh", 32, 16);

    face_mesh_test::SyntheticMesh other(1, 1);
    VRC::CBundle bundle;
    other.put(bundle);
    EXPECT_FALSE(filter->draw(bundle));
    EXPECT_TRUE(filter->drawnFaces().empty());

    VRC::CBundle empty;
    EXPECT_FALSE(filter->draw(empty));

    face_mesh_test::SyntheticMesh none(0);
    VRC::CBundle noFaces;
    none.put(noFaces);
    EXPECT_FALSE(filter->draw(noFaces));

    // Through the frame step the frame passes unchanged; a kind-2 mesh is drawn.
    const auto frame = chain_test::pattern(32, 16);
    auto input = upload(frame, 32, 16);
    auto run = [&](face_mesh_test::SyntheticMesh& synthetic) {
        filter->setInputTexture(input.get(), 0);
        VRC::CBundle b;
        synthetic.put(b);
        filter->processNewFrame(b, 0);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return read(filter->getOutputTexture());
    };
    expectImage(run(other), frame, 32, 16, 1, "face_mesh_other_kind");
    EXPECT_TRUE(filter->drawnFaces().empty());
    face_mesh_test::SyntheticMesh good(1);
    run(good);
    EXPECT_EQ(filter->drawnFaces(), (std::vector<int32_t>{0}));
}

}  // namespace
