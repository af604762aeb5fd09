#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "vision/core/testing/PackageFixtures.h"
#include "vision/modules/faceclustering/src/AHC.h"
#include "vision/modules/faceclustering/src/FaceClusting.h"
#include "vision/modules/faceclustering/src/FaceClustingInterface.h"
#include "vision/modules/faceclustering/src/FaceRecognition.h"

namespace vorpa {
namespace faceclusting {
namespace {

using Clusters = std::vector<std::vector<int>>;

class Handle {
public:
    Handle() { EXPECT_EQ(FaceClusting_CreateHandler(&m_h), 0); }
    ~Handle() { FaceClusting_ReleaseHandle(m_h); }
    void* get() const { return m_h; }
    void set(int kind, float value) { ASSERT_EQ(FaceClusting_SetParamF(m_h, kind, value), 0); }
    FaceClusting& fields() { return *static_cast<FaceClusting*>(m_h); }

private:
    void* m_h = nullptr;
};

// Vectors of `dim` floats; vector i is zero except for component 0 = x[i]
// (so distances are plain differences on a line).
std::vector<float> OnLine(const std::vector<float>& x, int dim) {
    std::vector<float> v(x.size() * dim, 0.f);
    for (size_t i = 0; i < x.size(); ++i) v[i * dim] = x[i];
    return v;
}

// `perCluster` unit vectors around each of `centres` random unit centres,
// spread `noise` apart, interleaved so cluster members are not neighbours in
// the input.  `truth[i]` is the planted cluster of vector i.
std::vector<float> Planted(int centres, int perCluster, int dim, float noise, unsigned seed, std::vector<int>& truth) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> g(0.f, 1.f);
    auto unit = [&](std::vector<float> v) {
        float n = 0.f;
        for (float x : v) n += x * x;
        n = std::sqrt(n);
        for (float& x : v) x /= n;
        return v;
    };
    std::vector<std::vector<float>> c(centres);
    for (auto& v : c) {
        v.resize(dim);
        for (float& x : v) x = g(rng);
        v = unit(v);
    }
    std::vector<float> out;
    truth.clear();
    for (int k = 0; k < perCluster; ++k) {
        for (int j = 0; j < centres; ++j) {
            std::vector<float> v = c[j];
            for (float& x : v) x += noise * g(rng);
            v = unit(v);
            out.insert(out.end(), v.begin(), v.end());
            truth.push_back(j);
        }
    }
    return out;
}

// Clusters of the planted truth, in the output's canonical form.
Clusters TruthClusters(const std::vector<int>& truth) {
    std::map<int, std::vector<int>> by;
    for (size_t i = 0; i < truth.size(); ++i) by[truth[i]].push_back(static_cast<int>(i));
    Clusters out;
    for (auto& e : by) out.push_back(e.second);
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.front() < b.front(); });
    return out;
}

// ---- distances and linkages ----------------------------------------------

TEST(FaceClusteringDistanceTest, DistancesAndNullInputs) {
    const float a[] = {0.6f, 0.8f, 0.f};
    const float b[] = {0.f, 1.f, 0.f};
    const float p[] = {0.25f, 0.25f, 0.5f};
    const float q[] = {0.25f, 0.25f, 0.5f};
    EXPECT_NEAR(euclidean_distance(a, b, 3), std::sqrt(0.36f + 0.04f), 1e-6f);
    EXPECT_NEAR(cosine_distance(a, b, 3), 0.2f, 1e-6f);
    EXPECT_NEAR(bhattacharyya_distance(p, q, 3), 0.f, 1e-6f);
    EXPECT_EQ(euclidean_distance(nullptr, b, 3), 0.f);
    EXPECT_EQ(cosine_distance(a, nullptr, 3), 0.f);
    EXPECT_EQ(bhattacharyya_distance(nullptr, nullptr, 3), 0.f);
}

TEST(FaceClusteringDistanceTest, LinkagesWriteTheMatrixAndAnswerTheCompetingValue) {
    struct Case {
        LinkageFn fn;
        float dar, dbr;
        int sa, sb, sr;
        float stored, competing;
    };
    const float floor = 0.895f, slope = 0.29f;
    const Case cases[] = {
        {&single_linkage, 0.7f, 0.9f, 1, 1, 1, 0.7f, 0.7f},
        {&complete_linkage, 0.7f, 0.9f, 1, 1, 1, 0.9f, 0.9f},
        // Two merged vectors against a third at 0.9 from both.
        {&average_linkage, 0.9f, 0.9f, 1, 1, 1, 0.9f, 0.9f * (1.f - 0.29f * std::log10(std::sqrt(2.f)))},
        // 3 + 2 against 2: product 10, the factor is the floor.
        {&average_linkage, 0.5f, 1.0f, 3, 2, 2, 0.7f, 0.7f * 0.895f},
    };
    for (const Case& c : cases) {
        DistMatrix m;
        ASSERT_TRUE(m.allocate(4));
        m.at(0, 2) = m.at(2, 0) = c.dar;
        m.at(1, 2) = m.at(2, 1) = c.dbr;
        const float v = c.fn(m, 0, 1, 3, 2, c.sa, c.sb, c.sr, floor, slope);
        EXPECT_NEAR(m.at(3, 2), c.stored, 1e-6f);
        EXPECT_NEAR(m.at(2, 3), c.stored, 1e-6f);
        EXPECT_NEAR(v, c.competing, 1e-6f);
    }
    DistMatrix m;
    ASSERT_TRUE(m.allocate(4));
    m.at(0, 2) = m.at(1, 2) = 0.9f;
    EXPECT_NEAR(average_linkage(m, 0, 1, 3, 2, 1, 1, 1, 0.895f, 0.29f), 0.8607f, 1e-4f);
}

// ---- one-shot clustering ---------------------------------------------------

TEST(FaceClusteringTest, SmallSetsOnALine) {
    struct Case {
        const char* name;
        std::vector<float> x;
        int link, dist;
        Clusters expected;
    };
    const Case cases[] = {
        {"one vector", {0.f}, 1, 1, {{0}}},
        {"distance 0.5", {0.f, 0.5f}, 1, 1, {{0, 1}}},
        {"distance 0.95", {0.f, 0.95f}, 1, 1, {{0}, {1}}},
        {"sorted output", {0.f, 5.f, 10.f, 0.3f}, 1, 1, {{0, 3}, {1}, {2}}},
        // A chain 0 - 0.8 - 1.7: single linkage joins it, complete does not.
        {"single chain", {0.f, 0.8f, 1.7f}, 2, 1, {{0, 1, 2}}},
        {"link 7 is single", {0.f, 0.8f, 1.7f}, 7, 1, {{0, 1, 2}}},
        {"complete chain", {0.f, 0.8f, 1.7f}, 3, 1, {{0, 1}, {2}}},
        {"average chain", {0.f, 0.8f, 1.7f}, 1, 1, {{0, 1}, {2}}},
        {"distance 0 is euclidean", {0.f, 0.5f, 3.f}, 1, 0, {{0, 1}, {2}}},
    };
    for (const Case& c : cases) {
        Handle h;
        h.set(2, 4.f);
        h.set(4, static_cast<float>(c.link));
        h.set(5, static_cast<float>(c.dist));
        const std::vector<float> v = OnLine(c.x, 4);
        Clusters out;
        ASSERT_EQ(FaceClusting_DoClustering(h.get(), v.data(), static_cast<int>(c.x.size()), out), 0) << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(FaceClusteringTest, AverageLinkageSizeFactorDecidesAMerge) {
    // 0 and 1 merge first (0.1); 2 sits 0.92 from the pair's mean distance:
    // raw 0.92 would not pass 0.91, scaled by 0.956 it does.
    const std::vector<float> v = OnLine({0.f, 0.1f, 0.97f}, 2);
    Handle h;
    h.set(2, 2.f);
    h.set(3, 0.91f);
    Clusters out;
    ASSERT_EQ(FaceClusting_DoClustering(h.get(), v.data(), 3, out), 0);
    EXPECT_EQ(out, (Clusters{{0, 1, 2}}));
    h.set(4, 3.f);  // complete linkage compares 0.97 itself
    ASSERT_EQ(FaceClusting_DoClustering(h.get(), v.data(), 3, out), 0);
    EXPECT_EQ(out, (Clusters{{0, 1}, {2}}));
}

TEST(FaceClusteringTest, RecoversPlantedClusters) {
    std::vector<int> truth;
    const std::vector<float> v = Planted(6, 8, 128, 0.03f, 7, truth);
    for (int link : {1, 2, 3}) {
        for (int dist : {1, 2}) {
            Handle h;
            h.set(4, static_cast<float>(link));
            h.set(5, static_cast<float>(dist));
            if (dist == 2) h.set(3, 0.3f);
            Clusters out;
            ASSERT_EQ(FaceClusting_DoClustering(h.get(), v.data(), static_cast<int>(truth.size()), out), 0);
            EXPECT_EQ(out, TruthClusters(truth)) << link << "/" << dist;
        }
    }
}

TEST(FaceClusteringTest, RefusesBadInputWithoutTouchingTheOutput) {
    const std::vector<float> v = OnLine({0.f, 1.f}, 128);
    struct Case {
        const float* data;
        int count;
        int dim;
    };
    const Case cases[] = {{nullptr, 2, 128}, {v.data(), 0, 128}, {v.data(), -3, 128}, {v.data(), 2, 0}};
    for (const Case& c : cases) {
        Handle h;
        h.fields().feature_dim = c.dim;
        Clusters out = {{42}};
        EXPECT_EQ(FaceClusting_DoClustering(h.get(), c.data, c.count, out), -1);
        EXPECT_EQ(out, (Clusters{{42}}));
    }
    Clusters out;
    EXPECT_EQ(FaceClusting_DoClustering(nullptr, v.data(), 2, out), -1);
    EXPECT_EQ(FaceClusting_DoClusteringBatch(nullptr, v.data(), 2, out), -1);
}

TEST(FaceClusteringTest, ACountWhoseMatrixCannotExistFailsAsAnAllocation) {
    // 2n + 1 and its square overflow int and exhaust memory; the call must
    // answer -1 before any vector is read.
    const float one = 0.f;
    Handle h;
    h.set(2, 1.f);
    Clusters out;
    EXPECT_EQ(FaceClusting_DoClustering(h.get(), &one, 1 << 30, out), -1);
    EXPECT_EQ(FaceClusting_DoClustering(h.get(), &one, 0x7fffffff, out), -1);
}

TEST(FaceClusteringTest, SetParamKinds) {
    Handle h;
    const FaceClusting defaults;
    struct Case {
        int kind;
        float value;
        int rc;
    };
    const Case cases[] = {{12, 11.f, 0}, {12, 0.f, 0}, {2, -1.f, -1}, {13, 5.f, 0}, {0, 5.f, 0}};
    for (const Case& c : cases) EXPECT_EQ(FaceClusting_SetParamF(h.get(), c.kind, c.value), c.rc) << c.kind;
    EXPECT_EQ(h.fields().max_merge_rounds, 10);
    EXPECT_EQ(h.fields().feature_dim, 128);
    EXPECT_EQ(FaceClusting_SetParamF(nullptr, 3, 1.f), -1);

    h.set(12, 3.9f);
    h.set(11, 17.8f);
    h.set(4, 3.f);
    h.set(1, 0.5f);
    EXPECT_EQ(h.fields().max_merge_rounds, 3);
    EXPECT_EQ(h.fields().batch_size, 17);
    EXPECT_EQ(h.fields().link_type, 3);
    EXPECT_EQ(h.fields().recognition.threshold(), 0.5f);
    EXPECT_EQ(defaults.dist_threshold, 0.943f);
    EXPECT_EQ(defaults.recognition.threshold(), 0.3f);
}

// ---- batch clustering ------------------------------------------------------

TEST(FaceClusteringBatchTest, AvgDistFactor) {
    const std::vector<std::vector<float>> a = {{0.f, 0.f}};
    const std::vector<std::vector<float>> b = {{0.5f, 0.f}};
    auto r = avg_dist(a, 1, b, 1, 0.885f, 0.29f);
    EXPECT_NEAR(r.first, 0.5f, 1e-6f);
    EXPECT_NEAR(r.second, 0.5f, 1e-6f);
    r = avg_dist(a, 10, b, 10, 0.885f, 0.29f);
    EXPECT_NEAR(r.first, 0.5f * 0.885f, 1e-6f);
    // Two representatives against one: mean over the pairs.
    const std::vector<std::vector<float>> a2 = {{0.f, 0.f}, {1.f, 0.f}};
    r = avg_dist(a2, 1, b, 1, 0.f, 0.f);
    EXPECT_NEAR(r.second, 1.0f, 1e-6f);
    EXPECT_NEAR(r.first, 0.5f, 1e-6f);
}

TEST(FaceClusteringBatchTest, OneBatchEqualsOneShot) {
    std::vector<int> truth;
    const std::vector<float> v = Planted(40, 50, 128, 0.03f, 11, truth);
    ASSERT_EQ(truth.size(), 2000u);
    Handle h;
    Clusters one, batch;
    ASSERT_EQ(FaceClusting_DoClustering(h.get(), v.data(), 2000, one), 0);
    ASSERT_EQ(FaceClusting_DoClusteringBatch(h.get(), v.data(), 2000, batch), 0);
    EXPECT_EQ(batch, one);
    EXPECT_EQ(one, TruthClusters(truth));

    // One more vector, far from all: a second batch of one, kept (batch 1
    // drops nothing), and the first batch's clusters unchanged.
    std::vector<float> more = v;
    std::vector<float> far(128, 0.f);
    far[0] = -1.f;
    more.insert(more.end(), far.begin(), far.end());
    ASSERT_EQ(FaceClusting_DoClusteringBatch(h.get(), more.data(), 2001, batch), 0);
    Clusters expected = one;
    expected.push_back({2000});
    EXPECT_EQ(batch, expected);
}

TEST(FaceClusteringBatchTest, PlantedClustersAcrossBatches) {
    // Members of every cluster are spread over all batches; representatives
    // unite them again.
    std::vector<int> truth;
    const std::vector<float> v = Planted(5, 12, 32, 0.03f, 5, truth);
    Handle h;
    h.set(2, 32.f);
    h.set(11, 20.f);  // three batches of 20
    Clusters out;
    ASSERT_EQ(FaceClusting_DoClusteringBatch(h.get(), v.data(), 60, out), 0);
    EXPECT_EQ(out, TruthClusters(truth));
}

// Unit vectors in 32-D: Dir(k, a) is e_2k turned by angle a towards e_2k+1.
// Different k are sqrt(2) apart; equal k are 2 sin(|a - b| / 2) apart.
constexpr int DIR_DIM = 32;
std::vector<float> Dirs(const std::vector<std::pair<int, float>>& dirs) {
    std::vector<float> v(dirs.size() * DIR_DIM, 0.f);
    for (size_t i = 0; i < dirs.size(); ++i) {
        v[i * DIR_DIM + 2 * dirs[i].first] = std::cos(dirs[i].second);
        v[i * DIR_DIM + 2 * dirs[i].first + 1] = std::sin(dirs[i].second);
    }
    return v;
}
// The angle whose chord is d.
float ChordAngle(float d) { return 2.f * std::asin(d / 2.f); }

TEST(FaceClusteringBatchTest, BatchRules) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, float>> dirs;
        Clusters expected;
    };
    const Case cases[] = {
        // Batch 1 with a single far vector keeps it.
        {"second batch single kept", {{0, 0.f}, {0, 0.1f}, {1, 0.f}}, {{0, 1}, {2}}},
        // Two single vectors 0.5 apart in different batches unite.
        {"0.5 apart unite", {{0, 0.f}, {1, 0.f}, {0, ChordAngle(0.5f)}, {2, 0.f}}, {{0, 2}, {1}, {3}}},
        // Batch 3 (d = 3) drops its single-vector clusters.
        {"batch 3 drops singles",
         {{0, 0.f}, {1, 0.f}, {2, 0.f}, {3, 0.f}, {4, 0.f}, {5, 0.f}, {6, 0.f}, {7, 0.f}},
         {{0}, {1}, {2}, {3}, {4}, {5}}},
        // A pair in batch 3 survives and unites with the earlier vector.
        {"batch 3 keeps pairs",
         {{0, 0.f}, {1, 0.f}, {2, 0.f}, {3, 0.f}, {4, 0.f}, {5, 0.f}, {0, 0.2f}, {0, 0.3f}},
         {{0, 6, 7}, {1}, {2}, {3}, {4}, {5}}},
    };
    for (const Case& c : cases) {
        Handle h;
        h.set(2, static_cast<float>(DIR_DIM));
        h.set(11, 2.f);
        const std::vector<float> v = Dirs(c.dirs);
        Clusters out;
        ASSERT_EQ(FaceClusting_DoClusteringBatch(h.get(), v.data(), static_cast<int>(c.dirs.size()), out), 0) << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(FaceClusteringBatchTest, MergeRoundsLimitTheUnions) {
    // Batch 0: A and a far D.  Batch 1: B (0.3 from A) and C (0.75 from A,
    // 0.46 from B; kept apart inside the batch).  Round 1 compares the new
    // B and C with the old A and D only: B joins A, C is too far from A.
    // Round 2 compares the grown cluster with every root: the mean distance
    // (0.75 + 0.46) / 2 scaled by 0.956 is below 0.6, so C joins.
    const std::vector<float> v =
        Dirs({{0, 0.f}, {3, 0.f}, {0, ChordAngle(0.3f)}, {0, ChordAngle(0.75f)}});
    struct Case {
        int rounds;
        Clusters expected;
    };
    const Case cases[] = {{1, {{0, 2}, {1}, {3}}}, {2, {{0, 2, 3}, {1}}}, {10, {{0, 2, 3}, {1}}}};
    for (const Case& c : cases) {
        Handle h;
        h.set(2, static_cast<float>(DIR_DIM));
        h.set(3, 0.4f);
        h.set(10, 0.6f);
        h.set(11, 2.f);
        h.set(12, static_cast<float>(c.rounds));
        Clusters out;
        ASSERT_EQ(FaceClusting_DoClusteringBatch(h.get(), v.data(), 4, out), 0);
        EXPECT_EQ(out, c.expected) << c.rounds;
    }
}

TEST(FaceClusteringBatchTest, TwoNewClustersOfOneBatchNeverMeetUnlessOneGrew) {
    // B and C arrive together, both far from every old cluster: neither
    // changes in round 1, so no later round compares them.
    const std::vector<float> v = Dirs({{0, 0.f}, {1, 0.f}, {2, 0.f}, {2, ChordAngle(0.5f)}});
    Handle h;
    h.set(2, static_cast<float>(DIR_DIM));
    h.set(3, 0.4f);
    h.set(11, 2.f);
    Clusters out;
    ASSERT_EQ(FaceClusting_DoClusteringBatch(h.get(), v.data(), 4, out), 0);
    EXPECT_EQ(out, (Clusters{{0}, {1}, {2}, {3}}));
}

TEST(FaceClusteringBatchTest, InvalidBatchSizeAndEmptyInput) {
    Handle h;
    const float x[2] = {0.f, 0.f};
    h.set(2, 2.f);
    Clusters out = {{9}};
    EXPECT_EQ(FaceClusting_DoClusteringBatch(h.get(), x, 0, out), 0);
    EXPECT_TRUE(out.empty());
    h.set(11, 0.f);
    EXPECT_EQ(FaceClusting_DoClusteringBatch(h.get(), x, 1, out), -11);
    h.set(11, 5.f);
    EXPECT_EQ(FaceClusting_DoClusteringBatch(h.get(), nullptr, 1, out), -1);
}

// ---- incremental clustering ------------------------------------------------

TEST(FaceClusteringIncrementalTest, Assignments) {
    // Existing vectors 0 and 1 near 0, 2 near 5.
    const std::vector<float> existing = OnLine({0.f, 0.1f, 5.f}, 2);
    const std::map<int, std::vector<int>> clusters = {{0, {0, 1}}, {2, {2}}};
    struct Case {
        const char* name;
        std::vector<float> x;
        std::map<int, std::vector<int>> expected;
    };
    const Case cases[] = {
        {"far opens the smallest free id, the next joins it", {20.f, 20.2f}, {{1, {0, 1}}}},
        {"near joins", {0.05f, 5.1f}, {{0, {0}}, {2, {1}}}},
    };
    for (const Case& c : cases) {
        Handle h;
        h.set(2, 2.f);
        const std::vector<float> nv = OnLine(c.x, 2);
        std::map<int, std::vector<int>> out = {{7, {7}}};
        ASSERT_EQ(FaceClusting_DoIncrementallyClusting(h.get(), existing.data(), 3, clusters, nv.data(),
                                                       static_cast<int>(c.x.size()), out),
                  0)
            << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(FaceClusteringIncrementalTest, ThresholdTieIsExact) {
    // Mean distance exactly equal to the threshold, with exact binary values.
    const std::vector<float> existing = OnLine({0.f}, 2);
    const std::vector<float> nv = OnLine({0.5f}, 2);
    Handle h;
    h.set(2, 2.f);
    h.set(3, 0.5f);
    std::map<int, std::vector<int>> out;
    ASSERT_EQ(FaceClusting_DoIncrementallyClusting(h.get(), existing.data(), 1, {{0, {0}}}, nv.data(), 1, out), 0);
    EXPECT_EQ(out, (std::map<int, std::vector<int>>{{1, {0}}}));
}

TEST(FaceClusteringIncrementalTest, EmptyStartAndErrors) {
    Handle h;
    h.set(2, 2.f);
    const std::vector<float> nv = OnLine({1.f, 1.1f}, 2);
    std::map<int, std::vector<int>> out;
    ASSERT_EQ(FaceClusting_DoIncrementallyClusting(h.get(), nv.data(), 0, {}, nv.data(), 2, out), 0);
    EXPECT_EQ(out, (std::map<int, std::vector<int>>{{0, {0, 1}}}));

    struct Case {
        const float* f;
        int count;
        std::map<int, std::vector<int>> clusters;
        const float* n;
        int newCount;
        int rc;
    };
    const Case cases[] = {
        {nullptr, 0, {}, nv.data(), 1, -1},
        {nv.data(), 0, {}, nullptr, 1, -1},
        {nv.data(), -1, {}, nv.data(), 1, -1},
        {nv.data(), 1, {}, nv.data(), -1, -1},
        // Positions outside the caller's array would be read as vectors.
        {nv.data(), 2, {{0, {2}}}, nv.data(), 1, -2},
        {nv.data(), 2, {{0, {-1}}}, nv.data(), 1, -2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FaceClusting_DoIncrementallyClusting(h.get(), c.f, c.count, c.clusters, c.n, c.newCount, out), c.rc);
    }
    h.fields().feature_dim = 0;
    EXPECT_EQ(FaceClusting_DoIncrementallyClusting(h.get(), nv.data(), 1, {}, nv.data(), 1, out), -2);
    EXPECT_EQ(FaceClusting_DoIncrementallyClusting(nullptr, nv.data(), 1, {}, nv.data(), 1, out), -1);
}

// ---- recognition -----------------------------------------------------------

void PutInt(std::string& s, int32_t v) {
    for (int k = 0; k < 4; ++k) s.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * k)) & 0xff));
}

std::string Gallery(const std::string& name, int dim, const std::vector<int>& counts, const std::vector<float>& vectors) {
    std::string s;
    PutInt(s, static_cast<int32_t>(name.size()));
    s += name;
    PutInt(s, dim);
    PutInt(s, static_cast<int32_t>(counts.size()));
    for (int c : counts) PutInt(s, c);
    s.append(reinterpret_cast<const char*>(vectors.data()), vectors.size() * sizeof(float));
    return s;
}

// Unit vector e_k in `dim` dimensions.
std::vector<float> E(int k, int dim) {
    std::vector<float> v(dim, 0.f);
    v[k] = 1.f;
    return v;
}

std::string GalleryPackage(const std::string& weight, const std::string& model = "base") {
    vpack::PackageSpec spec;
    spec.seeded = true;
    spec.seed = 94;
    vpack::ModelSpec m;
    m.name = model;
    m.config = "gallery";
    m.weight = weight;
    spec.models.push_back(m);
    return testing::packageBytes(spec, "faceclustering");
}

TEST(FaceRecognitionTest, RowsToIdentities) {
    std::vector<float> rows;
    for (int k = 0; k < 5; ++k) {
        const auto e = E(k, 8);
        rows.insert(rows.end(), e.begin(), e.end());
    }
    FaceRecognition r;
    EXPECT_EQ(r._idx2id(0), -1);
    const std::string g = Gallery("people", 8, {2, 3}, rows);
    ASSERT_EQ(r.init_data(g.data(), static_cast<int>(g.size())), 0);
    const int expected[] = {0, 0, 1, 1, 1, -1};
    for (int row = 0; row < 6; ++row) EXPECT_EQ(r._idx2id(row), expected[row]) << row;

    // Each stored vector is found by itself; three queries keep their order.
    std::vector<float> q;
    for (int k : {4, 0, 2}) {
        const auto e = E(k, 8);
        q.insert(q.end(), e.begin(), e.end());
    }
    std::vector<int> ids;
    ASSERT_EQ(r.match_batch(q.data(), 3, ids), 0);
    EXPECT_EQ(ids, (std::vector<int>{1, 0, 1}));
}

TEST(FaceRecognitionTest, ThresholdDecides) {
    const int dim = 4;
    std::vector<float> rows = E(0, dim);
    FaceRecognition r;
    const std::string g = Gallery("one", dim, {1}, rows);
    ASSERT_EQ(r.init_data(g.data(), static_cast<int>(g.size())), 0);
    struct Case {
        float cosine;
        float threshold;
        int id;
    };
    const Case cases[] = {
        {0.75f, 0.3f, 0},    // distance 0.25
        {0.6f, 0.3f, -1},    // 0.4
        {0.75f, 0.25f, -1},  // exactly the threshold
        {0.6f, 0.5f, 0},     // kind 1 with 0.5
        {0.5f, 0.5f, -1},
    };
    for (const Case& c : cases) {
        r.setThreshold(c.threshold);
        const float q[dim] = {c.cosine, std::sqrt(1.f - c.cosine * c.cosine), 0.f, 0.f};
        std::vector<int> ids;
        ASSERT_EQ(r.match_batch(q, 1, ids), 0);
        EXPECT_EQ(ids, std::vector<int>{c.id}) << c.cosine << " " << c.threshold;
    }
}

TEST(FaceRecognitionTest, ThroughTheCInterface) {
    Handle h;
    const float q[4] = {1.f, 0.f, 0.f, 0.f};
    std::vector<int> ids;
    EXPECT_EQ(FaceClusting_DoRecognition(h.get(), q, 1, ids), -1);  // nothing loaded yet

    std::vector<float> rows = E(1, 4);
    const auto e0 = E(0, 4);
    rows.insert(rows.end(), e0.begin(), e0.end());
    const std::string pkg = GalleryPackage(Gallery("two", 4, {1, 1}, rows));
    ASSERT_FALSE(pkg.empty());
    ASSERT_EQ(FaceClusting_SetModelFromBuf(h.get(), pkg.data(), static_cast<int>(pkg.size())), 0);
    ASSERT_EQ(FaceClusting_DoRecognition(h.get(), q, 1, ids), 0);
    EXPECT_EQ(ids, std::vector<int>{1});

    const std::string path = testing::writeTestFile("faceclustering_gallery.pkg", pkg);
    Handle h2;
    ASSERT_EQ(FaceClusting_SetModel(h2.get(), path.c_str()), 0);
    ids.clear();
    ASSERT_EQ(FaceClusting_DoRecognition(h2.get(), q, 1, ids), 0);
    EXPECT_EQ(ids, std::vector<int>{1});
    EXPECT_EQ(FaceClusting_SetModel(h2.get(), "/nonexistent/gallery.pkg"), -5);

    // K = 0 loads; every query gets -1.
    const std::string empty = GalleryPackage(Gallery("none", 4, {}, {}));
    ASSERT_EQ(FaceClusting_SetModelFromBuf(h.get(), empty.data(), static_cast<int>(empty.size())), 0);
    ids.clear();
    const float q2[8] = {1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f};
    ASSERT_EQ(FaceClusting_DoRecognition(h.get(), q2, 2, ids), 0);
    EXPECT_EQ(ids, (std::vector<int>{-1, -1}));
}

TEST(FaceRecognitionTest, RejectedPackages) {
    Handle h;
    const std::string good = Gallery("g", 2, {1}, {1.f, 0.f});
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"not a package", "garbage bytes"},
        {"no base entry", GalleryPackage(good, "other")},
        {"base with an empty weight", GalleryPackage("")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FaceClusting_SetModelFromBuf(h.get(), c.bytes.data(), static_cast<int>(c.bytes.size())), -5) << c.name;
    }
    EXPECT_EQ(FaceClusting_SetModelFromBuf(h.get(), nullptr, 10), -5);
    EXPECT_EQ(FaceClusting_SetModelFromBuf(nullptr, good.data(), 10), -1);
}

TEST(FaceRecognitionTest, TruncatedAndCorruptGalleriesReadNothingPastTheirEnd) {
    std::vector<float> rows;
    for (int k = 0; k < 6; ++k) {
        const auto e = E(k % 3, 3);
        rows.insert(rows.end(), e.begin(), e.end());
    }
    const std::string good = Gallery("gallery-name", 3, {2, 4}, rows);
    std::mt19937 rng(94);
    int accepted = 0;
    // Every truncation: a heap copy of exactly that length, so a sanitizer
    // build sees any read past it.
    for (size_t len = 0; len < good.size(); ++len) {
        std::vector<char> cut(good.begin(), good.begin() + len);
        FaceRecognition r;
        EXPECT_EQ(r.init_data(cut.data(), static_cast<int>(cut.size())), -5) << len;
        EXPECT_FALSE(r.loaded());
    }
    // Bit flips anywhere in the header and counts.
    for (int trial = 0; trial < 400; ++trial) {
        std::vector<char> bad(good.begin(), good.end());
        const size_t at = rng() % (good.size() - rows.size() * 4);
        bad[at] = static_cast<char>(bad[at] ^ (1 << (rng() % 8)));
        FaceRecognition r;
        if (r.init_data(bad.data(), static_cast<int>(bad.size())) == 0) {
            ++accepted;
            // A flip can declare an empty gallery of a huge dimension.
            if (r.dimension() > 64) continue;
            std::vector<int> ids;
            const std::vector<float> q(static_cast<size_t>(std::max(r.dimension(), 1)), 0.5f);
            EXPECT_EQ(r.match_batch(q.data(), 1, ids), 0);
        }
    }
    // Named oversize fields.
    auto withInt = [&](size_t offset, int32_t v) {
        std::string s = good;
        for (int k = 0; k < 4; ++k) s[offset + k] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * k)) & 0xff);
        return s;
    };
    const size_t nameLen = std::strlen("gallery-name");
    const std::pair<size_t, int32_t> fields[] = {
        {0, -1}, {0, 0x7fffffff}, {4 + nameLen, -3}, {8 + nameLen, -1}, {8 + nameLen, 0x40000000},
        {12 + nameLen, -2}, {12 + nameLen, 0x7fffffff}, {4 + nameLen, 0x7fffffff},
    };
    for (const auto& f : fields) {
        const std::string s = withInt(f.first, f.second);
        std::vector<char> bytes(s.begin(), s.end());
        FaceRecognition r;
        EXPECT_EQ(r.init_data(bytes.data(), static_cast<int>(bytes.size())), -5) << f.first << " " << f.second;
    }
    EXPECT_GT(accepted, 0);  // flips in the name are harmless
}

TEST(FaceRecognitionTest, StreamParseMatchesBufferParse) {
    const std::string g = Gallery(std::string("ab\0cd", 5), 2, {1}, {0.f, 1.f});
    std::istringstream in(g);
    FaceRecognition r;
    ASSERT_EQ(r.init_data(in), 0);
    std::vector<int> ids;
    const float q[2] = {0.f, 1.f};
    ASSERT_EQ(r.match_batch(q, 1, ids), 0);
    EXPECT_EQ(ids, std::vector<int>{0});
}

}  // namespace
}  // namespace faceclusting
}  // namespace vorpa
