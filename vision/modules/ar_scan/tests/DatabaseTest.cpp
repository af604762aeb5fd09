#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "vision/modules/ar_scan/src/DBoW3/Database.h"
#include "vision/modules/ar_scan/src/DBoW3/Vocabulary.h"
#include "vision/modules/ar_scan/testing/ArScanWriters.h"
#include "vision/modules/ar_scan/tests/ArScanTestUtil.h"

namespace vorpa {
namespace {

using DBoW3::Database;
using DBoW3::query_result_instance;
using DBoW3::Vocabulary;
using arscan_testing::BinaryDescriptor;
using arscan_testing::VocabularyStreamWriter;
using arscan_test::RandomDescriptors;

// Two words: all-zero and all-one centres.
Vocabulary TwoWords() {
    auto w = VocabularyStreamWriter(3, false);
    w.header(2, 1, 0, 0).node(1, 0, 1, BinaryDescriptor(32, 0x00)).node(2, 0, 1, BinaryDescriptor(32, 0xFF));
    w.wordCount(2).word(0, 1).word(1, 2);
    const std::string bytes = w.finish();
    Vocabulary voc;
    voc.load(bytes.data(), static_cast<unsigned int>(bytes.size()));
    return voc;
}

// A zero descriptor with its first `bits` bits set.
cv::Mat NearZero(int bits) {
    cv::Mat d = BinaryDescriptor(32, 0x00);
    for (int b = 0; b < bits; ++b) d.at<uint8_t>(0, b / 8) |= uint8_t(0x80 >> (b % 8));
    return d;
}

cv::Mat Stack(const std::vector<cv::Mat>& rows) {
    cv::Mat m;
    cv::vconcat(rows, m);
    return m;
}

std::vector<cv::KeyPoint> At(const std::vector<cv::Point2f>& points) {
    std::vector<cv::KeyPoint> k;
    for (const auto& p : points) k.emplace_back(p, 0.f);
    return k;
}

TEST(ArScanDatabase, TemplatesGetEntryIdsAndRunningDescriptorIndices) {
    std::srand(2);
    Vocabulary voc(3, 2, 0, 0);
    const cv::Mat first = RandomDescriptors(3, 41);
    const cv::Mat second = RandomDescriptors(2, 42);
    voc.create(std::vector<cv::Mat>{first, second});
    Database db(voc, false, 0);
    EXPECT_EQ(db.getInvertedFile().size(), voc.size());
    EXPECT_EQ(db.add(first), 0u);
    EXPECT_EQ(db.add(second), 1u);
    EXPECT_EQ(db.size(), 2u);
    EXPECT_EQ(db.descriptorCount(), 5u);
    std::map<int32_t, uint32_t> entryOf;
    for (const auto& row : db.getInvertedFile())
        for (const auto& pair : row) entryOf[pair.descriptor_index] = pair.entry_id;
    EXPECT_EQ(entryOf, (std::map<int32_t, uint32_t>{{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}}));
    ASSERT_EQ(db.getDescriptors().size(), 5u);
    // Stored rows share the caller's data.
    EXPECT_EQ(db.getDescriptors()[3].data, second.row(0).data);
}

TEST(ArScanDatabase, ClearKeepsKeypointsAndSizes) {
    Database db(TwoWords(), false, 0);
    db.add(Stack({NearZero(1), NearZero(2)}));
    db.addKeypoints(At({{1, 2}, {3, 4}}));
    db.addSizes(cv::Size(640, 480));
    db.clear();
    EXPECT_EQ(db.size(), 0u);
    EXPECT_EQ(db.descriptorCount(), 0u);
    EXPECT_TRUE(db.getDescriptors().empty());
    ASSERT_EQ(db.getInvertedFile().size(), 2u);
    for (const auto& row : db.getInvertedFile()) EXPECT_TRUE(row.empty());
    EXPECT_EQ(db.getKeypoints().size(), 2u);
    EXPECT_EQ(db.getSizes(), std::vector<cv::Size>{cv::Size(640, 480)});
}

Database Filled() {
    Database db(TwoWords(), false, 0);
    db.add(Stack({NearZero(3), NearZero(1), NearZero(2)}));
    db.addKeypoints(At({{10, 20}, {30, 40}, {50, 60}}));
    db.addSizes(cv::Size(200, 100));
    db.add(Stack({NearZero(5)}));
    db.addKeypoints(At({{70, 80}}));
    db.addSizes(cv::Size(50, 60));
    return db;
}

TEST(ArScanDatabase, QueryAnswersEachRowNearestFirstWithPositions) {
    const Database db = Filled();
    std::vector<std::vector<query_result_instance>> results;
    db.query_match(Stack({NearZero(0), BinaryDescriptor(32, 0xFF), NearZero(4)}), results);
    ASSERT_EQ(results.size(), 3u);
    const auto& hits = results[0];
    ASSERT_EQ(hits.size(), 4u);
    const int32_t order[] = {1, 2, 0, 3};
    const float distances[] = {1, 2, 3, 5};
    const float xs[] = {30, 50, 10, 70};
    const uint32_t entries[] = {0, 0, 0, 1};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(hits[i].descriptor_index, order[i]);
        EXPECT_EQ(hits[i].distance, distances[i]);
        EXPECT_EQ(hits[i].x, xs[i]);
        EXPECT_EQ(hits[i].y, xs[i] + 10);
        EXPECT_EQ(hits[i].entry_id, entries[i]);
    }
    // The all-one word holds no stored descriptor.
    EXPECT_TRUE(results[1].empty());
    ASSERT_EQ(results[2].size(), 4u);
    EXPECT_EQ(results[2][0].distance, 1.f);  // five bits against four
}

TEST(ArScanDatabase, DirectIndexIsNotImplemented) {
    Database db(TwoWords(), true, 2);
    try {
        db.add(NearZero(1));
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "not implement");
    }
}

TEST(ArScanDatabase, CompressedSaveAndLoadRoundTrip) {
    const Database db = Filled();
    std::ostringstream out;
    db.save_compressed(out);
    Database loaded(Vocabulary(), false, 0);
    std::istringstream in(out.str());
    loaded.load_compressed(in);
    EXPECT_EQ(loaded.size(), db.size());
    EXPECT_EQ(loaded.descriptorCount(), db.descriptorCount());
    EXPECT_EQ(loaded.getKeypoints(), db.getKeypoints());
    EXPECT_EQ(loaded.getSizes(), db.getSizes());
    arscan_test::ExpectSameTree(*loaded.getVocabulary(), *db.getVocabulary());
    const cv::Mat queries = Stack({NearZero(0), NearZero(6), BinaryDescriptor(32, 0xFE)});
    std::vector<std::vector<query_result_instance>> a, b;
    db.query_match(queries, a);
    loaded.query_match(queries, b);
    ASSERT_EQ(a.size(), b.size());
    for (size_t q = 0; q < a.size(); ++q) {
        ASSERT_EQ(a[q].size(), b[q].size());
        for (size_t i = 0; i < a[q].size(); ++i) {
            EXPECT_EQ(a[q][i].descriptor_index, b[q][i].descriptor_index);
            EXPECT_EQ(a[q][i].distance, b[q][i].distance);
            EXPECT_EQ(a[q][i].x, b[q][i].x);
        }
    }

    // A damaged stream changes nothing.
    std::string damaged = out.str();
    damaged.resize(damaged.size() - 3);
    std::istringstream bad(damaged);
    EXPECT_THROW(loaded.load_compressed(bad), std::runtime_error);
    EXPECT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded.getKeypoints().size(), 4u);
}

}  // namespace
}  // namespace vorpa
