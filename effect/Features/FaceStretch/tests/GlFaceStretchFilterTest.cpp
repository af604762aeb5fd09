// The stretch filter on a real context: its configuration rules, the warp
// against a CPU reference of the vertex stage at the mesh vertices (probed
// per pixel), the cases that leave the frame, and a package script that
// edits a template point.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/FaceDistortionV3/tests/MeshProbe.h"
#include "effect/Features/FaceDistortionV3/tests/UniformLimitsSupport.h"
#include "effect/Features/FaceMakeupV2/algorithm/MakeupGeometry.h"
#include "effect/Features/FaceStretch/FaceStretchFeature.h"
#include "effect/Features/FaceStretch/FaceStretchFilter.h"
#include "effect/Features/FaceStretch/parser/FaceStretchParser.h"
#include "effect/algorithm/FixedFace/FixedFaceSource.h"
#include "effect/base/EffectScriptInfos.h"
#include "effect/effect_framework/luasystem/LuaEventBase.h"
#include "effect/effect_framework/algorithm/AlgorithmResultPetFace.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "render_core/core/CBundle.h"

namespace {

using VQE::FaceStretchFilter;
using VQE::FixedFace;
using VQE::FixedFaceSource;
using VQE::vqe_filter_face_stretch_st;
using VRC::Vec2;

constexpr int kW = 360, kH = 640;
constexpr int kTolerance = 4;

std::vector<unsigned char> checker(int w, int h) {
    std::vector<unsigned char> p(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* px = &p[static_cast<size_t>((y * w + x) * 4)];
            const bool dark = ((x / 12) + (y / 12)) & 1;
            px[0] = static_cast<unsigned char>(dark ? 40 : 230);
            px[1] = static_cast<unsigned char>(20 + (x * 200) / w);
            px[2] = static_cast<unsigned char>(20 + (y * 200) / h);
            px[3] = 255;
        }
    return p;
}

FixedFace standardFace() { return FixedFaceSource::syntheticFace(kW, kH, 120.f, Vec2(180.f, 300.f)); }

// A 106-point template (the standard face in pixels) whose mouth corners are
// pulled up and out by `lift` pixels; the mouth middle and the nose stay.
vqe_filter_face_stretch_st* mouthLiftRecord(float lift, float rate = 1.f) {
    auto* r = new vqe_filter_face_stretch_st();
    const FixedFace face = standardFace();
    for (const Vec2& p : face.points) r->info.face.insert(r->info.face.end(), {p.x, p.y});
    r->info.width = kW;
    r->info.height = kH;
    r->info.type = 0;
    r->info.normalized = 0;
    const auto pair = [&](int i, float dx, float dy) {
        const Vec2 p = face.points[static_cast<size_t>(i)];
        r->info.src.insert(r->info.src.end(), {p.x, p.y});
        r->info.dst.insert(r->info.dst.end(), {p.x + dx, p.y + dy});
    };
    pair(84, -0.3f * lift, -lift);
    pair(90, 0.3f * lift, -lift);
    pair(87, 0.f, 0.f);
    pair(93, 0.f, 0.f);
    pair(46, 0.f, 0.f);
    r->info.count = 5;
    r->info.rate = rate;
    return r;
}

// The vertex stage on the CPU: where a mesh vertex samples, in pixels.
Vec2 shaderSample(const FaceStretchFilter& f, const Vec2& uv) {
    const Vec2 at = f.warpedUV(uv);
    return Vec2(at.x * kW, at.y * kH);
}

class GlFaceStretchFilter : public chain_test::GlEngineTest {
protected:
    std::unique_ptr<FaceStretchFilter> makeFilter(vqe_filter_face_stretch_st* record) {
        std::unique_ptr<FaceStretchFilter> f(new FaceStretchFilter());
        prepare(*f, "stretch", kW, kH);
        f->setParam(record);
        return f;
    }
    std::vector<unsigned char> drawFrame(FaceStretchFilter& filter, const std::vector<unsigned char>& frame,
                                         const std::vector<FixedFace>& faces,
                                         const algorithm_result_pet_face_st* pets = nullptr) {
        auto input = upload(frame, kW, kH, "stretch_input");
        filter.setInputTexture(input.get(), 0);
        FixedFaceSource source(faces);
        VqeRequirement need;
        need.setAlgorithm(0);
        source.refreshAlgorithm(need);
        VRC::CBundle bundle;
        if (!faces.empty()) source.processWithBuffer(nullptr, kW, kH, 0, 0, bundle, 1.f, 1.f);
        if (pets) bundle.SetHandle("petfacedetect", const_cast<algorithm_result_pet_face_st*>(pets));
        bundle.SetInt("display_width", kW);
        bundle.SetInt("display_height", kH);
        filter.processNewFrame(bundle, 0);
        std::vector<unsigned char> out;
        EXPECT_NE(filter.getOutputTexture(), nullptr);
        if (filter.getOutputTexture()) out = read(filter.getOutputTexture());
        CALV_EXPECT_NO_GL_ERROR();
        return out;
    }
    // The CPU reference of the whole frame for the filter's current controls.
    std::vector<unsigned char> reference(const FaceStretchFilter& f, const std::vector<unsigned char>& frame,
                                         std::vector<char>& skip) {
        const auto& uvs = f.meshUVs();
        std::vector<mesh_probe::Vertex> mesh;
        for (const Vec2& uv : uvs) {
            const Vec2 s = shaderSample(f, uv);
            mesh.push_back({uv.x * kW, uv.y * kH, s.x, s.y});
        }
        const auto& idx = f.meshIndices();
        std::vector<unsigned char> out(frame.size(), 0);
        skip.assign(static_cast<size_t>(kW * kH), 0);
        const int cols = FaceStretchFilter::kMeshColumns - 1, rows = FaceStretchFilter::kMeshRows - 1;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // The two triangles of the pixel's grid cell and its neighbours.
                const int k = std::min(cols - 1, int((x + 0.5) * cols / kW));
                const int a = std::min(rows - 1, int((y + 0.5) * rows / kH));
                std::vector<uint16_t> local;
                for (int da = -1; da <= 1; ++da)
                    for (int dk = -1; dk <= 1; ++dk) {
                        const int ca = a + da, ck = k + dk;
                        if (ca < 0 || ca >= rows || ck < 0 || ck >= cols) continue;
                        const size_t first = static_cast<size_t>((ca * cols + ck) * 6);
                        local.insert(local.end(), idx.begin() + first, idx.begin() + first + 6);
                    }
                const mesh_probe::Probe p = mesh_probe::probe(mesh, local, 0, x + 0.5, y + 0.5, 0.02);
                const size_t i = static_cast<size_t>(y * kW + x);
                if (p.triangle < 0 || p.onEdge) {
                    skip[i] = 1;
                    continue;
                }
                for (int c = 0; c < 4; ++c)
                    out[i * 4 + c] = static_cast<unsigned char>(
                        std::lround(std::clamp(mesh_probe::samplePixel(frame, kW, kH, p.u, p.v, c), 0.0, 1.0) * 255.0));
            }
        return out;
    }
    void expectReference(const FaceStretchFilter& f, const std::vector<unsigned char>& out,
                         const std::vector<unsigned char>& frame, const std::string& name) {
        std::vector<char> skip;
        const std::vector<unsigned char> expected = reference(f, frame, skip);
        std::vector<unsigned char> masked = out;
        for (size_t i = 0; i < skip.size(); ++i)
            if (skip[i]) std::copy(&expected[i * 4], &expected[i * 4 + 4], &masked[i * 4]);
        expectImage(masked, expected, kW, kH, kTolerance, name);
    }
};

// 200 stretch pairs need 204 vertex vectors, beyond the 128 every GLES 2
// device offers: under those limits the filter warps on the CPU per mesh
// vertex, its programs fit, and the photo with two faces comes out as it does
// from the vertex stage of an unlimited device.
TEST_F(GlFaceStretchFilter, ManyPairsBeyondTheGles2MinimumWarpOnTheCpuAsTheVertexStageDoes) {
    const limits_test::TwoFacePhoto photo = limits_test::twoFacePhoto();
    const int w = photo.width, h = photo.height;
    const auto record = [&] {
        auto* r = new vqe_filter_face_stretch_st();
        const FixedFace& face = photo.faces[0];
        for (const Vec2& p : face.points) r->info.face.insert(r->info.face.end(), {p.x, p.y});
        r->info.width = w;
        r->info.height = h;
        r->info.type = 0;
        r->info.normalized = 0;
        r->info.count = 200;
        // Every landmark held in place, the mouth corners and the chin pulled.
        for (int j = 0; j < r->info.count; ++j) {
            const int i = j % 106;
            const Vec2 p = face.points[static_cast<size_t>(i)];
            const float dy = (i == 84 || i == 90) ? -12.f : (i == 16 ? 10.f : 0.f);
            r->info.src.insert(r->info.src.end(), {p.x, p.y});
            r->info.dst.insert(r->info.dst.end(), {p.x, p.y + dy});
        }
        return r;
    };
    const auto draw = [&](FaceStretchFilter& filter) {
        auto input = upload(photo.rgba, static_cast<unsigned>(w), static_cast<unsigned>(h), "stretch_photo");
        filter.setInputTexture(input.get(), 0);
        FixedFaceSource source(photo.faces);
        VqeRequirement need;
        need.setAlgorithm(0);
        source.refreshAlgorithm(need);
        VRC::CBundle bundle;
        source.processWithBuffer(nullptr, w, h, 0, 0, bundle, 1.f, 1.f);
        bundle.SetInt("display_width", w);
        bundle.SetInt("display_height", h);
        filter.processNewFrame(bundle, 0);
        EXPECT_NE(filter.getOutputTexture(), nullptr);
        return filter.getOutputTexture() ? read(filter.getOutputTexture()) : std::vector<unsigned char>();
    };
    EXPECT_EQ(FaceStretchFilter::vertexUniformVectors(200), 204);
    std::vector<unsigned char> out;
    {
        limits_test::Gles2MinimumLimits limits(*m_engine);
        std::unique_ptr<FaceStretchFilter> cpu(new FaceStretchFilter());
        prepare(*cpu, "stretch_limits", static_cast<unsigned>(w), static_cast<unsigned>(h));
        cpu->setParam(record());
        out = draw(*cpu);
        EXPECT_TRUE(cpu->warpsOnCpu());
        ASSERT_EQ(cpu->getControlCount(), 200);
        EXPECT_GE(limits_test::expectLiveProgramsWithinGles2Minimums("stretch"), 1u);
    }
    std::unique_ptr<FaceStretchFilter> gpu(new FaceStretchFilter());
    prepare(*gpu, "stretch_limits", static_cast<unsigned>(w), static_cast<unsigned>(h));
    gpu->setParam(record());
    const std::vector<unsigned char> want = draw(*gpu);
    ASSERT_EQ(gpu->getControlCount(), 200);
    EXPECT_FALSE(gpu->warpsOnCpu());
    EXPECT_GT(beauty_test::countOver(want, photo.rgba, 8), 200) << "the stretch moved too little";
    expectImage(out, want, static_cast<unsigned>(w), static_cast<unsigned>(h), 2, "stretch_cpu_warp");
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlFaceStretchFilter, ConfigurationRules) {
    struct Case {
        const char* name;
        void (*edit)(vqe_filter_face_stretch_st&);
        bool valid;
    } cases[] = {
        {"as made", [](vqe_filter_face_stretch_st&) {}, true},
        {"count 300 with matching arrays",
         [](vqe_filter_face_stretch_st& r) {
             r.info.count = 300;
             r.info.src.assign(600, 1.f);
             r.info.dst.assign(600, 1.f);
         },
         false},
        {"count 256", [](vqe_filter_face_stretch_st& r) {
             r.info.count = 256;
             r.info.src.assign(512, 1.f);
             r.info.dst.assign(512, 1.f);
         }, true},
        {"short dst", [](vqe_filter_face_stretch_st& r) { r.info.dst.pop_back(); }, false},
        {"width 0", [](vqe_filter_face_stretch_st& r) { r.info.width = 0; }, false},
        {"normalized -1", [](vqe_filter_face_stretch_st& r) { r.info.normalized = -1; }, false},
        {"type 2 with 106 points", [](vqe_filter_face_stretch_st& r) { r.info.type = 2; }, false},
        {"type 7", [](vqe_filter_face_stretch_st& r) { r.info.type = 7; }, false},
        {"type 1 with 180 points", [](vqe_filter_face_stretch_st& r) {
             r.info.type = 1;
             r.info.face.resize(360);
         }, true},
        {"not a stretch record", nullptr, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<FaceStretchFilter> f(new FaceStretchFilter());
        prepare(*f, "stretch_rules", kW, kH);
        if (c.edit) {
            vqe_filter_face_stretch_st* r = mouthLiftRecord(10.f);
            c.edit(*r);
            f->setParam(r);
        } else {
            f->setParam(new VQE::vqe_base_filter_st());
        }
        f->initialize();
        EXPECT_TRUE(f->isInitialized()) << c.name;
        EXPECT_EQ(f->isValid(), c.valid) << c.name;
    }
    // normalized 1 multiplies the template and the pairs by width and height.
    for (int normalized : {0, 1}) {
        auto* r = mouthLiftRecord(10.f);
        r->info.normalized = normalized;
        r->info.src[0] = 0.5f;
        r->info.src[1] = 0.25f;
        auto f = makeFilter(r);
        f->initialize();
        ASSERT_TRUE(f->isValid());
        const Vec2 p = f->getTemplateP()->at(0);
        EXPECT_FLOAT_EQ(p.x, normalized ? 0.5f * kW : 0.5f);
        EXPECT_FLOAT_EQ(p.y, normalized ? 0.25f * kH : 0.25f);
        EXPECT_EQ(f->getMaxControlCount(), 5);
    }
    // The mesh: 47 x 81 vertices, 7360 triangles.
    FaceStretchFilter mesh;
    EXPECT_EQ(mesh.meshPositions().size(), 3807u);
    EXPECT_EQ(mesh.meshIndices().size(), 7360u * 3u);
    EXPECT_FLOAT_EQ(mesh.meshPositions()[46].x, 1.f);
    EXPECT_FLOAT_EQ(mesh.meshUVs()[3806].y, 1.f);
}

TEST_F(GlFaceStretchFilter, WarpMatchesTheCpuVertexStage) {
    const std::vector<unsigned char> frame = checker(kW, kH);
    // The live face: the template moved, scaled and rolled a little.
    const FixedFace live = FixedFaceSource::syntheticFace(kW, kH, 140.f, Vec2(200.f, 320.f), 8.f);
    auto f = makeFilter(mouthLiftRecord(12.f));
    const std::vector<unsigned char> out = drawFrame(*f, frame, {live});
    ASSERT_EQ(f->getControlCount(), 5);
    EXPECT_FLOAT_EQ(f->getUWidth(), float(kW));
    // The lifted corner moves up on the live face by the scaled lift.
    const VRC::Vec4 corner = f->getControlVectors()[0];
    EXPECT_NEAR(corner.x, live.points[84].x, 0.5f);
    EXPECT_NEAR(corner.y, live.points[84].y, 0.5f);
    EXPECT_LT(corner.w, corner.y - 10.f);
    EXPECT_EQ(f->getStretchP()->size(), 5u);
    EXPECT_FLOAT_EQ(f->getStretchQ()->at(0).y, corner.w);
    expectReference(*f, out, frame, "stretch_warp");
    long changed = 0;
    for (size_t i = 0; i < out.size(); ++i) changed += std::abs(int(out[i]) - int(frame[i])) > 10;
    EXPECT_GT(changed, 100) << "the warp moved nothing";
}

TEST_F(GlFaceStretchFilter, CasesThatLeaveTheFrame) {
    const std::vector<unsigned char> frame = checker(kW, kH);
    const FixedFace live = standardFace();
    const auto same = [&](const std::vector<unsigned char>& out, const char* name) {
        expectImage(out, frame, kW, kH, 1, name);
    };
    {
        auto f = makeFilter(mouthLiftRecord(12.f));
        f->setIntensity(0.f);
        same(drawFrame(*f, frame, {live}), "stretch_intensity0");
        EXPECT_EQ(f->getControlCount(), 5);
    }
    {
        auto f = makeFilter(mouthLiftRecord(12.f, 0.f));
        same(drawFrame(*f, frame, {live}), "stretch_rate0");
    }
    {
        auto f = makeFilter(mouthLiftRecord(12.f));
        f->setIndex(1);  // one face only
        same(drawFrame(*f, frame, {live}), "stretch_index1");
        EXPECT_EQ(f->getControlCount(), 0);
        same(drawFrame(*f, frame, {}), "stretch_no_face");
    }
    {
        // A dog template over a cat: no live points, no stretch.
        auto* r = mouthLiftRecord(12.f);
        r->info.type = 3;
        r->info.face.resize(152);
        auto f = makeFilter(r);
        algorithm_result_pet_face_st pets;
        pets.face_count = 1;
        pets.faces[0].face_pet_type = 1;
        for (int i = 0; i < 76; ++i)
            pets.faces[0].points_array[i] = AIPoint{r->info.face[2 * i] + 3.f, r->info.face[2 * i + 1]};
        same(drawFrame(*f, frame, {}, &pets), "stretch_cat");
        EXPECT_EQ(f->getControlCount(), 0);
        pets.faces[0].face_pet_type = 2;
        drawFrame(*f, frame, {}, &pets);
        EXPECT_EQ(f->getControlCount(), 5) << "a dog follows";
    }
}

// A 180-point template follows the live face's dense layout.
TEST_F(GlFaceStretchFilter, A180PointTemplateFollowsTheLiveFace) {
    auto* r = mouthLiftRecord(12.f);
    std::vector<Vec2> p180;
    VQE::MakeupV2::convertToBE180(standardFace().points, p180, false, false, false);
    ASSERT_EQ(p180.size(), 180u);
    r->info.type = 1;
    r->info.face.clear();
    for (const Vec2& p : p180) r->info.face.insert(r->info.face.end(), {p.x, p.y});
    auto f = makeFilter(r);
    const std::vector<unsigned char> frame = checker(kW, kH);
    const FixedFace live = FixedFaceSource::syntheticFace(kW, kH, 140.f, Vec2(200.f, 320.f), 8.f);
    const std::vector<unsigned char> out = drawFrame(*f, frame, {live});
    ASSERT_TRUE(f->isValid());
    ASSERT_EQ(f->getControlCount(), 5);
    const VRC::Vec4 corner = f->getControlVectors()[0];
    EXPECT_NEAR(corner.x, live.points[84].x, 1.f);
    EXPECT_NEAR(corner.y, live.points[84].y, 1.f);
    EXPECT_LT(corner.w, corner.y - 10.f);
    expectReference(*f, out, frame, "stretch_180");
}

// The script state of one effect: what a feature's package script runs in.
class ScriptHost : public VQE::LuaEventBase {
public:
    ScriptHost() {
        VQE::registerEffectScriptClasses();
        scriptsMgr().Init();
    }
    const char* getClassName() const override { return "LuaEventBase"; }
};

// A package whose script lifts the first template destination by 30 pixels
// on its first update; the next frame warps with the edited template.
TEST_F(GlFaceStretchFilter, ScriptEditOfTheTemplateReachesTheNextFrame) {
    VQE::FaceStretchFeature::registerScriptClass();
    VQE::FaceStretchFeature::registerFeature();
    const std::string dir = platform::testing::scratchDir("face_stretch_script", "pkg") + "/";
    std::unique_ptr<vqe_filter_face_stretch_st> record(mouthLiftRecord(0.f));
    {
        std::ofstream file(dir + "stretch.json");
        file << R"({"template": {"width": 360, "height": 640, "type": 0, "normalized": 0, "face": [)";
        for (size_t i = 0; i < record->info.face.size(); ++i) file << (i ? "," : "") << record->info.face[i];
        file << R"(]}, "stretch": {"count": 5, "src": [)";
        for (size_t i = 0; i < record->info.src.size(); ++i) file << (i ? "," : "") << record->info.src[i];
        file << R"(], "dst": [)";
        for (size_t i = 0; i < record->info.dst.size(); ++i) file << (i ? "," : "") << record->info.dst[i];
        file << "]}}";
    }
    std::ofstream(dir + "content.json") << R"({"tag": "stretch", "content": {"type": "FaceStretchCommon",
        "path": "stretch.json"}})";
    std::ofstream(dir + "event.lua") << R"(
EventHandles = {
    onUpdate = function(self, t)
        local s = Calvorine.castFaceStretchFeature(self)
        local q = s:getTemplateQ()
        local x, y = q:get(0)
        q:set(0, x, y - 30)
        s:setDirty()
        lifted = q:size() .. ":" .. tostring(s:getStretchP():size())
        outside = tostring(q:get(5))
    end,
}
)";
    ScriptHost manager;
    VQE::FaceStretchFeature feature;
    feature.initWithlua(&manager, dir);
    ASSERT_EQ(feature.initWithFile(dir), 0);
    auto* filter = dynamic_cast<FaceStretchFilter*>(feature.getRenderProtocol());
    ASSERT_NE(filter, nullptr);
    prepare(*filter, "stretch_script", kW, kH);
    const std::vector<unsigned char> frame = checker(kW, kH);
    const FixedFace live = standardFace();
    const std::vector<unsigned char> before = drawFrame(*filter, frame, {live});
    expectImage(before, frame, kW, kH, 1, "stretch_script_before");
    const float y0 = filter->getControlVectors()[0].w;
    VRC::CBundle bundle;
    feature.scriptUpdate(&bundle, 0.033);
    EXPECT_TRUE(filter->isDirty());
    const std::vector<unsigned char> after = drawFrame(*filter, frame, {live});
    EXPECT_FALSE(filter->isDirty());
    EXPECT_NEAR(filter->getControlVectors()[0].w, y0 - 30.f, 0.5f);
    expectReference(*filter, after, frame, "stretch_script_after");
    EXPECT_NE(after, before);
    lua_State* L = manager.scriptsMgr().getState();
    ASSERT_NE(L, nullptr);
    lua_getglobal(L, "lifted");
    EXPECT_STREQ(lua_tostring(L, -1), "5:5");
    lua_getglobal(L, "outside");
    EXPECT_STREQ(lua_tostring(L, -1), "nil");
    lua_pop(L, 2);
    feature.resetProtocol();
}

}  // namespace
