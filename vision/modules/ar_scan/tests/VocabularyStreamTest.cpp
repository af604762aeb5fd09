#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/quicklz/QuickLz.h"
#include "vision/modules/ar_scan/src/DBoW3/CompressedContainer.h"
#include "vision/modules/ar_scan/src/DBoW3/Database.h"
#include "vision/modules/ar_scan/src/DBoW3/ScoringObject.h"
#include "vision/modules/ar_scan/src/DBoW3/Vocabulary.h"
#include "vision/modules/ar_scan/testing/ArScanWriters.h"
#include "vision/modules/ar_scan/tests/ArScanTestUtil.h"

namespace vorpa {
namespace {

using DBoW3::CompressedContainer;
using DBoW3::Database;
using DBoW3::Vocabulary;
using arscan_testing::BinaryDescriptor;
using arscan_testing::VocabularyStreamWriter;
using arscan_test::ExpectSameTree;
using arscan_test::RandomDescriptors;
using arscan_test::Rows;

const std::string kNotAppropriate = "Vocabulary::fromStream is not of appropriate type";

std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no error)";
}

Vocabulary Trained() {
    std::srand(11);
    Vocabulary voc(4, 3, DBoW3::TF_IDF, DBoW3::L1_NORM);
    voc.create(std::vector<cv::Mat>{RandomDescriptors(80, 1), RandomDescriptors(70, 2), RandomDescriptors(60, 3)});
    return voc;
}

Vocabulary Loaded(const std::string& bytes) {
    Vocabulary voc;
    voc.load(bytes.data(), static_cast<unsigned int>(bytes.size()));
    return voc;
}

TEST(ArScanVocabularyStream, TrainedVocabularyLoadsBackNodeForNodePlainAndCompressed) {
    const Vocabulary trained = Trained();
    ASSERT_GT(trained.size(), 10u);
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed);
        std::ostringstream out;
        trained.toStream(out, compressed);
        const std::string bytes = out.str();
        EXPECT_EQ(uint8_t(bytes[8]), compressed ? 1 : 0);
        const Vocabulary loaded = Loaded(bytes);
        ExpectSameTree(trained, loaded);
        // Same words for the same descriptors.
        const cv::Mat probe = RandomDescriptors(20, 9);
        for (int r = 0; r < probe.rows; ++r) EXPECT_EQ(trained.transform(probe.row(r)), loaded.transform(probe.row(r)));
    }
}

TEST(ArScanVocabularyStream, CompressedStreamIsSmallerForRepetitiveTrees) {
    std::vector<cv::Mat> same(40, BinaryDescriptor(32, 0xA5));
    Vocabulary voc(10, 4, 0, 0);
    voc.create(std::vector<std::vector<cv::Mat>>{same});
    std::ostringstream plain, packed;
    voc.toStream(plain, false);
    voc.toStream(packed, true);
    EXPECT_LT(packed.str().size(), plain.str().size());
    ExpectSameTree(voc, Loaded(packed.str()));
}

// Decompressed length of every block of a container.
std::vector<size_t> ChunkLengths(const std::string& container) {
    uint32_t count = 0;
    std::memcpy(&count, container.data(), 4);
    std::vector<size_t> lengths;
    size_t offset = 4;
    for (uint32_t i = 0; i < count; ++i) {
        size_t total = 0, decompressed = 0;
        EXPECT_TRUE(platform::quicklz::readHeader(container.data() + offset, container.size() - offset, &total,
                                                  &decompressed));
        lengths.push_back(decompressed);
        offset += total;
    }
    EXPECT_EQ(offset, container.size());
    return lengths;
}

TEST(ArScanCompressedContainer, PayloadsAreCutIntoChunksOfTenThousandBytes) {
    struct Case {
        size_t length;
        std::vector<size_t> chunks;
    };
    const std::vector<Case> cases = {{25000, {10000, 10000, 5000}}, {20000, {10000, 10000}}, {0, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::string payload(c.length, '\0');
        for (size_t i = 0; i < payload.size(); ++i) payload[i] = char((i * 7919) >> 3);
        const std::string container = arscan_testing::Compress(payload);
        EXPECT_EQ(ChunkLengths(container), c.chunks);
        std::istringstream in(container);
        EXPECT_EQ(CompressedContainer::read(in, "refused"), payload);
    }
}

TEST(ArScanCompressedContainer, LastChunksOfOneToFiveBytesRoundTrip) {
    for (size_t tail = 1; tail <= 5; ++tail) {
        SCOPED_TRACE(tail);
        std::string payload(10000 + tail, 'x');
        for (size_t i = 0; i < payload.size(); i += 3) payload[i] = char(i);
        const std::string container = arscan_testing::Compress(payload);
        EXPECT_EQ(ChunkLengths(container), (std::vector<size_t>{10000, tail}));
        std::istringstream in(container);
        EXPECT_EQ(CompressedContainer::read(in, "refused"), payload);
    }
}

std::string LargeBlock(uint8_t flag, uint32_t total, uint32_t decompressed, size_t bodyBytes) {
    std::string b(1, char(flag));
    b.append(reinterpret_cast<const char*>(&total), 4);
    b.append(reinterpret_cast<const char*>(&decompressed), 4);
    b.append(bodyBytes, '\x11');
    return b;
}

TEST(ArScanCompressedContainer, ContainersBeyondTheirBytesOrBuffersAreRefused) {
    auto withCount = [](uint32_t count, const std::string& blocks) {
        return std::string(reinterpret_cast<const char*>(&count), 4) + blocks;
    };
    const std::string good = arscan_testing::Compress(std::string(300, 'a'));
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"chunk count beyond the stream", withCount(0xFFFFFFFFu, good.substr(4))},
        {"block longer than 10400 bytes", withCount(1, LargeBlock(0x47, 10401, 9000, 10392))},
        {"block growing past 10000 bytes", withCount(1, LargeBlock(0x46, 9 + 10001, 10001, 10001))},
        {"stream ends inside a block", good.substr(0, good.size() - 1)},
        {"foreign coding", withCount(1, LargeBlock(0x47, 9 + 30, 200, 30))},
        {"no count", std::string("\x01\x00", 2)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        std::istringstream in(bytes);
        EXPECT_EQ(ErrorOf([&] { CompressedContainer::read(in, "refused"); }), "refused");
    }
}

TEST(ArScanVocabularyStream, LoadAndMagicErrorsCarryTheirMessages) {
    Vocabulary voc;
    EXPECT_EQ(ErrorOf([&] { voc.load(nullptr, 10); }), "Vocabulary::load failed");
    EXPECT_EQ(ErrorOf([&] { voc.load("abc", 0); }), "Vocabulary::load failed");
    const std::string wrongMagic = VocabularyStreamWriter(0, false, 88877711234ULL).finish();
    EXPECT_EQ(ErrorOf([&] { Loaded(wrongMagic); }), kNotAppropriate);
    EXPECT_EQ(ErrorOf([&] { Loaded(std::string("\x81\x3f", 2)); }), kNotAppropriate);
}

TEST(ArScanVocabularyStream, NodeCountZeroIsTheEmptyVocabulary) {
    for (bool compressed : {false, true}) {
        const Vocabulary voc = Loaded(VocabularyStreamWriter(0, compressed).finish());
        EXPECT_TRUE(voc.empty());
        EXPECT_EQ(voc.size(), 0u);
        std::vector<std::pair<int, double>> words{{1, 2.0}};
        voc.transform_to_word_id(Rows(RandomDescriptors(4, 5)), words);
        EXPECT_TRUE(words.empty());
        Database db(voc, false, 0);
        EXPECT_TRUE(db.getInvertedFile().empty());
        std::vector<std::vector<DBoW3::query_result_instance>> results;
        db.query_match(RandomDescriptors(3, 6), results);
        ASSERT_EQ(results.size(), 3u);
        for (const auto& r : results) EXPECT_TRUE(r.empty());
    }
}

// Root with two leaves whose centres are equally far from 0x00 bytes.
VocabularyStreamWriter TwoLeaves(bool leafTwoFirst) {
    VocabularyStreamWriter w(3, false);
    w.header(2, 1, 0, 0);
    if (leafTwoFirst) w.node(2, 0, 1.0, BinaryDescriptor(32, 0xF0));
    w.node(1, 0, 1.0, BinaryDescriptor(32, 0x0F));
    if (!leafTwoFirst) w.node(2, 0, 1.0, BinaryDescriptor(32, 0xF0));
    w.wordCount(2).word(0, 1).word(1, 2);
    return w;
}

TEST(ArScanVocabularyStream, EqualDistancesDescendIntoTheChildListedFirst) {
    const cv::Mat zero = BinaryDescriptor(32, 0x00);
    uint32_t word = 9;
    double value = 0;
    ASSERT_TRUE(Loaded(TwoLeaves(false).finish()).transform(zero, word, value));
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(value, 128.0);
    ASSERT_TRUE(Loaded(TwoLeaves(true).finish()).transform(zero, word, value));
    EXPECT_EQ(word, 1u);
}

TEST(ArScanVocabularyStream, WeightingAboveOneAndScoringSixRaise) {
    auto w = VocabularyStreamWriter(3, false);
    w.header(2, 1, 0, 2).node(1, 0, 1, BinaryDescriptor(32, 0)).node(2, 0, 1, BinaryDescriptor(32, 0xFF));
    w.wordCount(2).word(0, 1).word(1, 2);
    const Vocabulary idf = Loaded(w.finish());
    std::vector<std::pair<int, double>> words;
    EXPECT_EQ(ErrorOf([&] { idf.transform_to_word_id(Rows(RandomDescriptors(2, 1)), words); }), "TODO FUNCTION");
    EXPECT_EQ(ErrorOf([] { Vocabulary v(10, 4, 0, 6); }), "\n\tNot implement");
    auto six = VocabularyStreamWriter(2, false);
    six.header(2, 1, 6, 0).node(1, 0, 1, BinaryDescriptor(32, 0)).wordCount(1).word(0, 1);
    EXPECT_EQ(ErrorOf([&] { Loaded(six.finish()); }), "\n\tNot implement");

    // Each scoring type picks its object and norm.
    struct Norm {
        int scoring;
        bool normalise;
        DBoW3::LNorm norm;
    };
    for (const Norm& n : {Norm{0, true, DBoW3::L1}, Norm{1, true, DBoW3::L2}, Norm{2, true, DBoW3::L1},
                          Norm{3, true, DBoW3::L1}, Norm{4, true, DBoW3::L1}, Norm{5, false, DBoW3::L1}}) {
        Vocabulary v(10, 4, 0, n.scoring);
        ASSERT_NE(v.getScoringObject(), nullptr);
        DBoW3::LNorm norm = DBoW3::L1;
        EXPECT_EQ(v.getScoringObject()->mustNormalize(norm), n.normalise);
        if (n.normalise) EXPECT_EQ(norm, n.norm);
    }
    EXPECT_EQ(Vocabulary(10, 4, 0, 7).getScoringObject(), nullptr);
}

TEST(ArScanVocabularyStream, DamagedStreamsAreRefusedBeforeAnythingIsSized) {
    const cv::Mat d = BinaryDescriptor(32, 0x3C);
    auto base = [] {
        VocabularyStreamWriter w(3, false);
        w.header(2, 1, 0, 0);
        return w;
    };
    std::vector<std::pair<const char*, std::string>> cases;
    {
        VocabularyStreamWriter w(0xFFFFFFFFu, false);
        w.header(2, 1, 0, 0).node(1, 0, 1, d);
        cases.emplace_back("node count 2^32-1 in a short stream", w.finish());
    }
    cases.emplace_back("node id beyond the count",
                       base().node(1, 0, 1, d).node(5, 0, 1, d).wordCount(0).finish());
    cases.emplace_back("parent beyond the count",
                       base().node(1, 0, 1, d).node(2, 7, 1, d).wordCount(0).finish());
    cases.emplace_back("word node beyond the count",
                       base().node(1, 0, 1, d).node(2, 0, 1, d).wordCount(1).word(0, 9).finish());
    cases.emplace_back("word index beyond the count",
                       base().node(1, 0, 1, d).node(2, 0, 1, d).wordCount(1).word(3, 1).finish());
    cases.emplace_back("word count beyond the bytes",
                       base().node(1, 0, 1, d).node(2, 0, 1, d).wordCount(1000).word(0, 1).finish());
    cases.emplace_back("node 0 made a child of node 1",
                       base().node(1, 0, 1, d).node(0, 1, 1, d).wordCount(0).finish());
    cases.emplace_back("node its own parent", base().node(1, 0, 1, d).node(2, 2, 1, d).wordCount(0).finish());
    cases.emplace_back("node listed twice", base().node(1, 0, 1, d).node(1, 0, 1, d).wordCount(0).finish());
    cases.emplace_back("descriptors of 32 and 8 bytes",
                       base().node(1, 0, 1, d).node(2, 0, 1, BinaryDescriptor(8, 1)).wordCount(0).finish());
    cases.emplace_back("binary descriptor of 12 bytes",
                       base().node(1, 0, 1, BinaryDescriptor(12, 1)).node(2, 0, 1, BinaryDescriptor(12, 2))
                           .wordCount(0).finish());
    cases.emplace_back("float and binary descriptors",
                       base().node(1, 0, 1, d).node(2, 0, 1, cv::Mat(1, 8, CV_32F, cv::Scalar(1))).wordCount(0)
                           .finish());
    cases.emplace_back("descriptor of two rows",
                       base().node(1, 0, 1, d).node(2, 0, 1, cv::Mat(2, 32, CV_8U, cv::Scalar(1))).wordCount(0)
                           .finish());
    cases.emplace_back("descriptor of type 1",
                       base().node(1, 0, 1, d).node(2, 0, 1, cv::Mat(1, 32, CV_8S, cv::Scalar(1))).wordCount(0)
                           .finish());
    cases.emplace_back("word slot left empty",
                       base().node(1, 0, 1, d).node(2, 0, 1, d).wordCount(2).word(0, 1).word(0, 2).finish());
    {
        const std::string whole = base().node(1, 0, 1, d).node(2, 0, 1, d).wordCount(0).finish();
        cases.emplace_back("stream cut in the middle of a node", whole.substr(0, 13 + 16 + 28 + 10));
        cases.emplace_back("stream cut before the word count", whole.substr(0, whole.size() - 2));
    }
    {
        // A descriptor header claiming more elements than are left.
        VocabularyStreamWriter w = base().node(1, 0, 1, d);
        const uint32_t id = 2, parent = 0;
        const double weight = 1;
        const int32_t header[3] = {1 << 30, 1, 0};
        w.raw(std::string(reinterpret_cast<const char*>(&id), 4) + std::string(reinterpret_cast<const char*>(&parent), 4) +
              std::string(reinterpret_cast<const char*>(&weight), 8) +
              std::string(reinterpret_cast<const char*>(header), 12) + std::string(40, '\0'));
        cases.emplace_back("descriptor longer than what is left", w.finish());
    }
    {
        VocabularyStreamWriter w(3, true);
        const std::string container =
            std::string("\x01\x00\x00\x00", 4) + LargeBlock(0x47, 10401, 9000, 10392);
        const std::string stream = w.finish();
        cases.emplace_back("oversized chunk", stream.substr(0, 13) + container);
    }
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        Vocabulary voc = Trained();
        EXPECT_EQ(ErrorOf([&] { voc.load(bytes.data(), static_cast<unsigned int>(bytes.size())); }), kNotAppropriate);
        EXPECT_TRUE(voc.empty());
        EXPECT_TRUE(voc.getNodes().empty());
    }
}

TEST(ArScanVocabularyStream, CopiesRebuildTheWordsInNodeOrder) {
    // Word records numbering the leaves against node order.
    auto w = VocabularyStreamWriter(3, false);
    w.header(2, 1, 0, 0).node(1, 0, 1, BinaryDescriptor(32, 0x00)).node(2, 0, 1, BinaryDescriptor(32, 0xFF));
    w.wordCount(2).word(0, 2).word(1, 1);
    const Vocabulary loaded = Loaded(w.finish());
    EXPECT_EQ(loaded.getWordNode(0), 2u);
    EXPECT_EQ(loaded.transform(BinaryDescriptor(32, 0x01)), 1u);

    const Vocabulary copy(loaded);
    EXPECT_EQ(copy.getWordNode(0), 1u);
    EXPECT_EQ(copy.transform(BinaryDescriptor(32, 0x01)), 0u);
    Vocabulary assigned;
    assigned = loaded;
    EXPECT_EQ(assigned.getWordNode(1), 2u);

    Database db(loaded, false, 0);
    EXPECT_EQ(db.getVocabulary()->getWordNode(0), 1u);
    EXPECT_EQ(loaded.getWordNode(0), 2u);
}

}  // namespace
}  // namespace vorpa
