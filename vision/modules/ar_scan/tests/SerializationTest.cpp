#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "vision/modules/ar_scan/src/DBoW3/Database.h"
#include "vision/modules/ar_scan/src/DBoW3/Vocabulary.h"
#include "vision/modules/ar_scan/src/core/Serialization.h"
#include "vision/modules/ar_scan/testing/ArScanWriters.h"
#include "vision/modules/ar_scan/tests/ArScanTestUtil.h"

namespace vorpa {
namespace {

using arscan_testing::TargetRecord;
using arscan_testing::WriteModelBuffer;
using arscan_testing::WriteModelHeader;
using grid::Serialization;

struct Lists {
    std::vector<cv::Mat> descriptors;
    std::vector<std::vector<cv::KeyPoint>> keypoints;
    std::vector<cv::Size> sizes;
    std::vector<std::string> names;
};

Lists Load(const std::string& bytes, bool compressed = false) {
    Lists l;
    EXPECT_TRUE(Serialization::LoadFromBuffer(bytes.data(), bytes.size(), l.descriptors, l.keypoints, l.sizes,
                                              l.names, compressed));
    return l;
}

std::string ErrorOf(const std::string& bytes) {
    Lists l;
    l.names.push_back("kept");
    try {
        Serialization::LoadFromBuffer(bytes.data(), bytes.size(), l.descriptors, l.keypoints, l.sizes, l.names,
                                      false);
    } catch (const std::runtime_error& e) {
        // Nothing is appended from a refused buffer.
        EXPECT_EQ(l.names.size(), 1u);
        EXPECT_TRUE(l.descriptors.empty());
        return e.what();
    }
    return "(no error)";
}

TargetRecord Target(const std::string& name, int k, int cols, int type, uint64_t seed) {
    TargetRecord t;
    t.name = name;
    t.width = 320;
    t.height = 240;
    for (int i = 0; i < k; ++i) t.positions.emplace_back(int16_t(i * 3), int16_t(200 - i));
    t.descriptors = cv::Mat(k, cols, type);
    cv::RNG rng(seed);
    if (k > 0) rng.fill(t.descriptors, cv::RNG::UNIFORM, 0, 255);
    return t;
}

TEST(ArScanModelBuffer, TargetsLoadIntoFourParallelLists) {
    const std::vector<TargetRecord> targets = {Target("poster", 40, 32, CV_8U, 1), Target("cup", 0, 32, CV_8U, 2),
                                               Target("abcdefgh", 3, 32, CV_8U, 3)};
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed);
        std::string bytes = WriteModelBuffer(targets, 32, CV_8U, 8);
        if (compressed) bytes = arscan_testing::Compress(bytes);
        const Lists l = Load(bytes, compressed);
        ASSERT_EQ(l.names, (std::vector<std::string>{"poster", "cup", "abcdefgh"}));
        ASSERT_EQ(l.descriptors.size(), 3u);
        ASSERT_EQ(l.keypoints.size(), 3u);
        ASSERT_EQ(l.sizes, std::vector<cv::Size>(3, cv::Size(320, 240)));
        EXPECT_TRUE(arscan_test::SameBytes(l.descriptors[0], targets[0].descriptors));
        // K = 0: no keypoints and a 0 by C matrix.
        EXPECT_TRUE(l.keypoints[1].empty());
        EXPECT_EQ(l.descriptors[1].rows, 0);
        EXPECT_EQ(l.descriptors[1].cols, 32);
        const cv::KeyPoint& k = l.keypoints[0][5];
        EXPECT_EQ(k.pt, cv::Point2f(15, 195));
        EXPECT_EQ(k.size, 0.f);
        EXPECT_EQ(k.angle, -1.f);
        EXPECT_EQ(k.response, 0.f);
        EXPECT_EQ(k.octave, 0);
        EXPECT_EQ(k.class_id, -1);
    }
}

TEST(ArScanModelBuffer, EmptyBufferAndFloatDescriptors) {
    const Lists none = Load(WriteModelHeader(0, 32, 0, 16));
    EXPECT_TRUE(none.descriptors.empty() && none.keypoints.empty() && none.sizes.empty() && none.names.empty());

    // Type 5 with C = 64: 256 bytes per row.
    const TargetRecord t = Target("f", 2, 64, CV_32F, 4);
    const std::string bytes = WriteModelBuffer({t}, 64, CV_32F, 4);
    EXPECT_EQ(bytes.size(), 16u + 4 + 6 + 2 * 4 + 2 * 256);
    const Lists l = Load(bytes);
    ASSERT_EQ(l.descriptors.size(), 1u);
    EXPECT_EQ(l.descriptors[0].type(), CV_32F);
    EXPECT_TRUE(arscan_test::SameBytes(l.descriptors[0], t.descriptors));
    // Trailing bytes are ignored.
    EXPECT_EQ(Load(bytes + "tail").names.size(), 1u);
}

TEST(ArScanModelBuffer, DamagedBuffersRaiseBeforeReadingOn) {
    const std::string good = WriteModelBuffer({Target("one", 4, 32, CV_8U, 5)}, 32, CV_8U, 8);
    std::string negativeK = good;
    const int16_t minusOne = -1;
    std::memcpy(&negativeK[16 + 8 + 4], &minusOne, 2);
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"type 1", WriteModelHeader(5, 32, 1, 8) + std::string(1000, 'x')},
        {"negative target count", WriteModelHeader(-1, 32, 0, 8)},
        {"negative name length", WriteModelHeader(1, 32, 0, -4) + std::string(100, '\0')},
        {"zero columns", WriteModelHeader(1, 0, 0, 4) + std::string(100, '\0')},
        {"negative keypoint count", negativeK},
        {"cut inside a record", good.substr(0, good.size() - 7)},
        {"cut inside the name", good.substr(0, 20)},
        {"count beyond the records", WriteModelHeader(1000000, 32, 0, 8) + good.substr(16)},
        {"header cut", good.substr(0, 10)},
        {"empty", std::string()},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const std::string error = ErrorOf(bytes);
        EXPECT_NE(error, "(no error)");
        if (std::string(name) == "type 1")
            EXPECT_EQ(error, "Serialization::RawDataFromStream not implement descriptors_dtype\n");
    }
}

TEST(ArScanModelBuffer, LoadStreamCopiesOrDecompresses) {
    const std::string payload(23456, 'q');
    std::istringstream plainIn(payload);
    std::ostringstream plainOut;
    Serialization::LoadStream(plainIn, plainOut, false);
    EXPECT_EQ(plainOut.str(), payload);
    std::istringstream packedIn(arscan_testing::Compress(payload));
    std::ostringstream packedOut;
    Serialization::LoadStream(packedIn, packedOut, true);
    EXPECT_EQ(packedOut.str(), payload);
}

// What the scanner's model building does with both buffers: a vocabulary
// trained from the targets' descriptors survives a compressed write and
// read, and a database on it finds each target's own descriptors.
TEST(ArScanModelBuffer, TargetsTrainAVocabularyThatSurvivesCompressionAndFindsThem) {
    std::vector<TargetRecord> targets;
    for (int i = 0; i < 4; ++i) targets.push_back(Target("target" + std::to_string(i), 60, 32, CV_8U, 100 + i));
    const Lists l = Load(WriteModelBuffer(targets, 32, CV_8U, 32));

    std::srand(99);
    DBoW3::Vocabulary trained(10, 4, 0, 0);
    trained.create(l.descriptors);
    std::ostringstream out;
    trained.toStream(out, true);
    const std::string bytes = out.str();
    DBoW3::Vocabulary voc;
    voc.load(bytes.data(), static_cast<unsigned int>(bytes.size()));
    arscan_test::ExpectSameTree(trained, voc);

    DBoW3::Database db(voc, false, 0);
    for (size_t t = 0; t < l.descriptors.size(); ++t) {
        EXPECT_EQ(db.add(l.descriptors[t]), t);
        db.addKeypoints(l.keypoints[t]);
        db.addSizes(l.sizes[t]);
    }
    std::vector<std::vector<DBoW3::query_result_instance>> results;
    db.query_match(l.descriptors[2], results);
    ASSERT_EQ(results.size(), 60u);
    for (int r = 0; r < 60; ++r) {
        ASSERT_FALSE(results[size_t(r)].empty());
        const auto& best = results[size_t(r)][0];
        EXPECT_EQ(best.distance, 0.f);
        EXPECT_EQ(best.entry_id, 2u);
        EXPECT_EQ(best.descriptor_index, 120 + r);
        EXPECT_EQ(best.x, l.keypoints[2][size_t(r)].pt.x);
    }
}

}  // namespace
}  // namespace vorpa
