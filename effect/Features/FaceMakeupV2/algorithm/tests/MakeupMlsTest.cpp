#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "effect/Features/FaceMakeupV2/algorithm/MakeupAlgorithm.h"
#include "foundation/log/VQELog.h"
#include "render_core/testing/LogCapture.h"

using VQE::MakeupAlgorithm;
using VRC::Vec2;

namespace {

constexpr int kFirst = 180;

struct Scene {
    std::vector<Vec2> P;  // source anchors
    std::vector<float> W;
    std::vector<Vec2> V;  // points; the warped ones from kFirst on
};

// Anchors and points scattered over the unit square (the standard face's
// coordinates), fixed seed.
Scene scene(int anchors = 40, int warped = 60) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(0.05f, 0.95f);
    Scene s;
    for (int j = 0; j < anchors; ++j) {
        s.P.emplace_back(u(rng), u(rng));
        s.W.push_back(j % 3 == 0 ? 3.0f : 1.0f);
    }
    s.V.resize(static_cast<size_t>(kFirst));
    for (int i = 0; i < warped; ++i) s.V.emplace_back(u(rng), u(rng));
    return s;
}

Vec2 affine(const Vec2& p) { return Vec2(1.3f * p.x - 0.4f * p.y + 0.2f, 0.25f * p.x + 0.9f * p.y - 0.1f); }

std::vector<Vec2> mapAll(const std::vector<Vec2>& v, Vec2 (*f)(const Vec2&)) {
    std::vector<Vec2> o;
    for (const Vec2& p : v) o.push_back(f(p));
    return o;
}

std::vector<Vec2> warpCached(MakeupAlgorithm& alg, const Scene& s, const std::vector<Vec2>& Q) {
    const int last = static_cast<int>(s.V.size()) - 1;
    alg.initMlsCache2(s.P, Q, s.W, s.V, kFirst, last);
    std::vector<Vec2> out(s.V.size());
    for (int k = kFirst; k <= last; ++k) alg.MlsAffineWithCache2(s.P, Q, s.V, out, k);
    return out;
}

TEST(MakeupMls, EmptyRowRangeLogsAndLeavesTheCacheAlone) {
    const Scene s = scene();
    MakeupAlgorithm alg;
    calv_test::LogCapture log;
    alg.initMlsCache2(s.P, s.P, s.W, s.V, kFirst, kFirst - 1);
    EXPECT_TRUE(log.contains("MakeupAlgorithm::initMlsCache2 negative row number: 0")) << log.text();
    EXPECT_EQ(log.levelOf("negative row number"), VQEBasic::VQELog::callbackLevel(7));
    EXPECT_FALSE(alg.mlsCache().m_valid);
}

TEST(MakeupMls, IdenticalAnchorsGiveTheIdentityAndAffineMapsAreReproduced) {
    const Scene s = scene();
    struct Case {
        const char* name;
        Vec2 (*map)(const Vec2&);
    } cases[] = {{"identity", [](const Vec2& p) { return p; }}, {"affine", affine}};
    for (const Case& c : cases) {
        const std::vector<Vec2> Q = mapAll(s.P, c.map);
        MakeupAlgorithm alg;
        const std::vector<Vec2> out = warpCached(alg, s, Q);
        for (size_t k = kFirst; k < s.V.size(); ++k) {
            const Vec2 want = c.map(s.V[k]);
            EXPECT_NEAR(out[k].x, want.x, 1e-4f) << c.name << " " << k;
            EXPECT_NEAR(out[k].y, want.y, 1e-4f) << c.name << " " << k;
            const Vec2 one = MakeupAlgorithm::runMLSAffineOne(s.P, Q, s.V[k]);
            EXPECT_NEAR(one.x, want.x, 1e-4f) << c.name << " " << k;
            EXPECT_NEAR(one.y, want.y, 1e-4f) << c.name << " " << k;
        }
    }
}

TEST(MakeupMls, CachedEqualsUncachedAndTheCacheIsBuiltOnce) {
    Scene s = scene();
    // Unit weights, so that the single-point form (which has none) is the oracle.
    s.W.assign(s.P.size(), 1.0f);
    std::mt19937 rng(11);
    std::normal_distribution<float> jitter(0.0f, 0.03f);
    MakeupAlgorithm alg;
    for (int frame = 0; frame < 3; ++frame) {
        std::vector<Vec2> Q = mapAll(s.P, affine);
        for (Vec2& q : Q) q += Vec2(jitter(rng), jitter(rng));
        const std::vector<Vec2> out = warpCached(alg, s, Q);
        for (size_t k = kFirst; k < s.V.size(); ++k) {
            const Vec2 one = MakeupAlgorithm::runMLSAffineOne(s.P, Q, s.V[k]);
            EXPECT_NEAR(out[k].x, one.x, 1e-4f) << frame << " " << k;
            EXPECT_NEAR(out[k].y, one.y, 1e-4f) << frame << " " << k;
        }
    }
    // Later calls reuse the weights of the first points given.
    const float w00 = alg.mlsCache().m_weights.at(0, 0);
    Scene moved = s;
    for (size_t k = kFirst; k < moved.V.size(); ++k) moved.V[k] += Vec2(0.01f, 0.0f);
    alg.initMlsCache2(moved.P, moved.P, moved.W, moved.V, kFirst, static_cast<int>(moved.V.size()) - 1);
    EXPECT_EQ(alg.mlsCache().m_weights.at(0, 0), w00);
}

TEST(MakeupMls, APointOnAnAnchorLandsOnItsTarget) {
    const Scene s = scene();
    std::vector<Vec2> Q = mapAll(s.P, affine);
    Q[5] += Vec2(0.3f, -0.2f);  // not on the affine map: only the exact rule hits it
    const Vec2 got = MakeupAlgorithm::runMLSAffineOne(s.P, Q, s.P[5]);
    EXPECT_EQ(got, Q[5]);
    // In the cache the coinciding anchor dominates with weight 1000 x its own.
    Scene on = s;
    on.V[kFirst] = s.P[5];
    MakeupAlgorithm alg;
    alg.initMlsCache2(on.P, Q, on.W, on.V, kFirst, static_cast<int>(on.V.size()) - 1);
    EXPECT_FLOAT_EQ(alg.mlsCache().m_weights.at(0, 5), 1000.0f * on.W[5]);
}

TEST(MakeupMls, CollinearAnchorsStayFinite) {
    Scene s = scene(12, 10);
    for (size_t j = 0; j < s.P.size(); ++j) s.P[j] = Vec2(0.1f + 0.07f * static_cast<float>(j), 0.5f);
    const std::vector<Vec2> Q = mapAll(s.P, [](const Vec2& p) { return Vec2(p.x + 0.25f, p.y - 0.125f); });
    MakeupAlgorithm alg;
    const std::vector<Vec2> out = warpCached(alg, s, Q);
    for (size_t k = kFirst; k < s.V.size(); ++k) {
        ASSERT_TRUE(std::isfinite(out[k].x) && std::isfinite(out[k].y)) << k;
        // Translation by q* - p* (here the anchors' own shift).
        EXPECT_NEAR(out[k].x, s.V[k].x + 0.25f, 1e-4f);
        EXPECT_NEAR(out[k].y, s.V[k].y - 0.125f, 1e-4f);
        const Vec2 one = MakeupAlgorithm::runMLSAffineOne(s.P, Q, s.V[k]);
        EXPECT_NEAR(one.x, s.V[k].x + 0.25f, 1e-4f);
        EXPECT_NEAR(one.y, s.V[k].y - 0.125f, 1e-4f);
    }
}

TEST(MakeupMls, MismatchedInputIsRefused) {
    const Scene s = scene();
    MakeupAlgorithm alg;
    calv_test::LogCapture log;
    alg.initMlsCache2(s.P, std::vector<Vec2>(3), s.W, s.V, kFirst, static_cast<int>(s.V.size()) - 1);
    EXPECT_FALSE(alg.mlsCache().m_valid);
    alg.initMlsCache2(s.P, s.P, s.W, s.V, kFirst, static_cast<int>(s.V.size()));  // one past the end
    EXPECT_FALSE(alg.mlsCache().m_valid);
    std::vector<Vec2> out(s.V.size(), Vec2(-1, -1));
    alg.MlsAffineWithCache2(s.P, s.P, s.V, out, kFirst);
    EXPECT_EQ(out[kFirst], Vec2(-1, -1));
    EXPECT_EQ(MakeupAlgorithm::runMLSAffineOne(s.P, {}, Vec2(0.5f, 0.5f)), Vec2(0.5f, 0.5f));
}

}  // namespace
