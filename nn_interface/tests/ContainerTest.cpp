#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "inference/core/CpuFeatures.h"
#include "nn_interface/NNInterfaceImpl/src/BrevaltoDisassembler.h"
#include "nn_interface/NNInterfaceImpl/src/DecoderTable.h"
#include "nn_interface/NNInterfaceImpl/src/Float16.h"
#include "nn_interface/NNInterfaceImpl/src/Md5.h"
#include "nn_interface/NNInterfaceImpl/src/VexoNNInternalConfig.h"
#include "nn_interface/tests/FacadeTestSupport.h"

namespace VEXONN {
namespace {

using nnpack::ContainerOptions;
using testing::LogRecorder;
using testing::Pack;

const std::string kText = "C\n1 1\nDataV2 img 1 1 1 4 4 0 0\nRelu r img out\n";
const std::vector<uint8_t> kWeights = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// Reads a container the way Init does (digest check on).
int Read(const std::vector<uint8_t>& container, VexoNNInternalConfig& config, bool verify = true) {
    config.modelBuffer = container.data();
    config.modelSize = static_cast<int32_t>(container.size());
    config.verifyModel = verify;
    return BrevaltoDisassembler::disassemble(config);
}

void PutWord(std::vector<uint8_t>& c, size_t at, uint32_t v) { std::memcpy(c.data() + at, &v, 4); }
uint32_t Word(const std::vector<uint8_t>& c, size_t at) {
    uint32_t v;
    std::memcpy(&v, c.data() + at, 4);
    return v;
}

TEST(DecoderTableTest, IsAPermutationWithItsInverse) {
    std::vector<int> seen(256, 0);
    for (int b = 0; b < 256; ++b) {
        ++seen[DECODER_TABLE[b]];
        EXPECT_EQ(ENCODER_TABLE[DECODER_TABLE[b]], b);
    }
    for (int b = 0; b < 256; ++b) EXPECT_EQ(seen[b], 1) << b;
}

TEST(Md5Test, Rfc1321Suite) {
    const struct {
        std::string input;
        const char* hex;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        uint8_t digest[16];
        md5(reinterpret_cast<const uint8_t*>(c.input.data()), c.input.size(), digest);
        char hex[33];
        for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
        EXPECT_STREQ(hex, c.hex) << '"' << c.input << '"';
    }
}

TEST(ContainerTest, VersionsKeysAndOptionalSections) {
    const std::vector<std::vector<uint8_t>> extras = {{0xA1, 0xA2}, {0xB1, 0xB2, 0xB3}, {0xC1}};
    const struct {
        const char* name;
        int version;
        uint32_t keyLength;
        bool extras;
        bool scrambled;
        bool sectionsStored;
    } cases[] = {
        {"version 1, count 6", 1, 8, true, false, false},
        {"version 2", 2, 8, true, true, true},
        {"version 3 scrambled", 3, 8, true, true, true},
        {"version 3, long key section", 3, 24, false, true, false},
        {"version 3 in the clear", 3, 0, true, false, true},
        {"version 0", 0, 8, false, false, false},
        {"version 7 scrambled", 7, 8, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ContainerOptions o;
        o.version = c.version;
        o.keySectionLength = c.keyLength;
        if (c.extras) o.extraSections = extras;
        const std::vector<uint8_t> container = Pack(kText, kWeights, o);
        // A scrambled text is not readable in the container.
        const bool plainInside =
            std::search(container.begin(), container.end(), kText.begin(), kText.end()) != container.end();
        EXPECT_EQ(plainInside, !c.scrambled);

        LogRecorder log;
        VexoNNInternalConfig config;
        ASSERT_EQ(Read(container, config), 0) << log.All();
        EXPECT_EQ(config.netText, kText);
        ASSERT_EQ(config.weightsSize, kWeights.size());
        EXPECT_EQ(std::vector<uint8_t>(config.weights.get(), config.weights.get() + config.weightsSize), kWeights);
        EXPECT_NE(config.weights.get(), nullptr);
        if (c.sectionsStored) {
            ASSERT_EQ(config.section3Size, 2u);
            EXPECT_EQ(config.section3.get()[1], 0xA2);
            EXPECT_NE(config.section3.get(), container.data() + Word(container, 40));  // a copy
            EXPECT_EQ(config.section4, container.data() + Word(container, 48));        // in place
            EXPECT_EQ(config.section4Size, 3u);
            EXPECT_EQ(config.section5, container.data() + Word(container, 56));
            EXPECT_EQ(config.section5Size, 1u);
        } else {
            EXPECT_EQ(config.section3, nullptr);
            EXPECT_EQ(config.section3Size, 0u);
            EXPECT_EQ(config.section4, nullptr);
            EXPECT_EQ(config.section5, nullptr);
        }
    }
}

TEST(ContainerTest, OnlyTheFirstEightKeyBytesMatter) {
    ContainerOptions o;
    o.keySectionLength = 24;
    o.digest = false;
    std::vector<uint8_t> container = Pack(kText, kWeights, o);
    const uint32_t keyAt = Word(container, 32);
    for (uint32_t i = 8; i < 24; ++i) container[keyAt + i] ^= 0xFF;
    VexoNNInternalConfig config;
    ASSERT_EQ(Read(container, config), 0);
    EXPECT_EQ(config.netText, kText);
    // A changed key byte among the first 8 gives another text.
    container[keyAt + 7] ^= 0x01;
    VexoNNInternalConfig other;
    ASSERT_EQ(Read(container, other), 0);
    EXPECT_NE(other.netText, kText);
}

TEST(ContainerTest, DigestRightWrongOrAbsent) {
    {
        LogRecorder log;
        VexoNNInternalConfig config;
        EXPECT_EQ(Read(Pack(kText, kWeights), config), 0);
        EXPECT_FALSE(log.Has("This model has NOT been inserted validation information.")) << log.All();
    }
    {
        LogRecorder log;
        std::vector<uint8_t> container = Pack(kText, kWeights);
        container[container.size() - 20] ^= 0x10;  // a weight byte, under the digest
        VexoNNInternalConfig config;
        EXPECT_EQ(Read(container, config), 10);
        EXPECT_TRUE(log.Has("disassemble found the model maybe not complete.", 1)) << log.All();
        EXPECT_TRUE(config.netText.empty());
        EXPECT_EQ(config.weights, nullptr);
        // Without the check the same bytes read.
        EXPECT_EQ(Read(container, config, false), 0);
    }
    {
        LogRecorder log;
        ContainerOptions o;
        o.digest = false;
        VexoNNInternalConfig config;
        EXPECT_EQ(Read(Pack(kText, kWeights, o), config), 0);
        EXPECT_TRUE(log.Has("This model has NOT been inserted validation information.", 0)) << log.All();
    }
}

TEST(ContainerTest, RunningSizeOfVersionTwoCountsTheKeySectionAsSixteen) {
    // Count 2: header, then (8 + length) per section, no key section.
    ContainerOptions two;
    two.version = 2;
    two.count = 2;
    two.digest = false;
    const std::vector<uint8_t> c2 = Pack(kText, kWeights, two);
    EXPECT_EQ(c2.size(), 12 + (8 + kText.size() + 1) + (8 + kWeights.size()));
    EXPECT_EQ(CheckMd5sum(c2.data(), c2.size(), 2), 0);

    // Count 3: the key section adds exactly 16 whatever its length field says.
    ContainerOptions three;
    three.version = 2;
    three.keySectionLength = 999;
    for (bool digest : {false, true}) {
        three.digest = digest;
        const std::vector<uint8_t> c3 = Pack(kText, kWeights, three);
        EXPECT_EQ(c3.size(), c2.size() + 16 + (digest ? 16 : 0));
        EXPECT_EQ(Word(c3, 28), 999u);
        EXPECT_EQ(CheckMd5sum(c3.data(), c3.size(), 2), 0);
        VexoNNInternalConfig config;
        ASSERT_EQ(Read(c3, config), 0);
        EXPECT_EQ(config.netText, kText);
        // Read as version 3 the same sizes no longer add up.
        EXPECT_EQ(CheckMd5sum(c3.data(), c3.size(), 3), 10);
    }
}

TEST(ContainerTest, RefusedContainers) {
    const std::vector<uint8_t> good = Pack(kText, kWeights);
    const struct {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* message;
    } cases[] = {
        {"fileLen above the buffer", [](std::vector<uint8_t>& c) { PutWord(c, 4, static_cast<uint32_t>(c.size() + 1)); },
         "fileLen"},
        {"bad magic", [](std::vector<uint8_t>& c) { c[1] = 'N'; }, nullptr},
        {"sizes add up to nothing", [](std::vector<uint8_t>& c) { PutWord(c, 20, Word(c, 20) + 1); },
         "disassemble found the model maybe not correct."},
        {"shorter than its header", [](std::vector<uint8_t>& c) { c.resize(8); }, nullptr},
        {"table beyond the buffer", [](std::vector<uint8_t>& c) { PutWord(c, 8, 0x10000000); }, nullptr},
        // Lengths whose sum only matches fileLen once it wraps 32 bits.
        {"running size past 32 bits",
         [](std::vector<uint8_t>& c) {
             PutWord(c, 12, Word(c, 12) + 0x80000000u);
             PutWord(c, 20, Word(c, 20) + 0x80000000u);
         },
         "disassemble found the model maybe not correct."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> container = good;
        c.damage(container);
        LogRecorder log;
        VexoNNInternalConfig config;
        EXPECT_EQ(Read(container, config), 10) << log.All();
        if (c.message && std::string(c.message) == "fileLen") {
            const std::string n = std::to_string(good.size());
            EXPECT_TRUE(log.Has("disassemble found the model size maybe not correct: header->fileLen is " +
                                    std::to_string(good.size() + 1) + " while model buffer size is " + n + ".",
                                1))
                << log.All();
        } else if (c.message) {
            EXPECT_TRUE(log.Has(c.message, 1)) << log.All();
        }
        EXPECT_TRUE(config.netText.empty());
        EXPECT_EQ(config.weights, nullptr);
    }
    LogRecorder log;
    VexoNNInternalConfig config;
    config.modelBuffer = nullptr;
    config.modelSize = 5;
    EXPECT_EQ(BrevaltoDisassembler::disassemble(config), 10);
    EXPECT_TRUE(log.Has("disassemble config error: model buffer is null((nil)) or model buffer size is invalid(5).", 1));
}

// Sections that lie outside the buffer are refused even without the digest
// check, which would otherwise catch most of them.
TEST(ContainerTest, SectionsOutsideTheBufferAreRefusedWithoutVerification) {
    ContainerOptions o;
    o.digest = false;
    o.extraSections = {{1}, {2}, {3}};
    const std::vector<uint8_t> good = Pack(kText, kWeights, o);
    const uint32_t big = 0xFFFFFFF0u;
    const struct {
        const char* name;
        size_t at;
        uint32_t value;
        const char* field;
    } cases[] = {
        {"text length", 12, big, "the text section"},
        {"text offset", 16, big, "the text section"},
        {"weight length", 20, big, "the weight section"},
        {"weight offset", 24, static_cast<uint32_t>(good.size() - 2), "the weight section"},
        {"key offset", 32, static_cast<uint32_t>(good.size() - 4), "the key bytes"},
        {"section 3", 36, big, "section 3"},
        {"section 4", 48, big, "section 4"},
        {"section 5", 52, 2, "section 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> container = good;
        PutWord(container, c.at, c.value);
        if (c.at == 52) PutWord(container, 56, static_cast<uint32_t>(good.size() - 1));
        LogRecorder log;
        VexoNNInternalConfig config;
        EXPECT_EQ(Read(container, config, false), 10);
        EXPECT_NE(log.All().find(c.field), std::string::npos) << log.All();
        EXPECT_TRUE(config.netText.empty());
    }
    // A plain text without its NUL inside the section.
    ContainerOptions clear = o;
    clear.keySectionLength = 0;
    std::vector<uint8_t> container = Pack(kText, kWeights, clear);
    PutWord(container, 12, Word(container, 12) - 1);
    LogRecorder log;
    VexoNNInternalConfig config;
    EXPECT_EQ(Read(container, config, false), 10);
    EXPECT_TRUE(log.Has("disassemble found the text section without its terminating NUL.", 1)) << log.All();
}

// Every truncation and every single-bit flip of small containers either reads
// cleanly or gives 10; the sanitizer build shows nothing is read outside.
TEST(ContainerTest, TruncatedAndBitFlippedCorpus) {
    std::vector<std::vector<uint8_t>> seeds;
    for (int version : {1, 2, 3}) {
        for (bool digest : {false, true}) {
            ContainerOptions o;
            o.version = version;
            o.digest = digest;
            o.extraSections = {{1, 2}, {3}, {4, 5, 6}};
            seeds.push_back(Pack(kText, kWeights, o));
        }
    }
    ContainerOptions fp16;
    fp16.fp16 = true;
    fp16.fp16Trailer = true;
    fp16.digest = false;
    seeds.push_back(Pack("C 1 2\\n\n1 1\nDataV2 img 1 1 1 4 4 0 0\nRelu r img out\n", std::vector<uint8_t>(12, 0x3C),
                         fp16));
    Config::mLogCallback = nullptr;
    for (const auto& seed : seeds) {
        for (size_t len = 0; len < seed.size(); ++len) {
            // Exact-size heap copies so that any overread is seen.
            std::vector<uint8_t> cut(seed.begin(), seed.begin() + len);
            if (len >= 8) PutWord(cut, 4, static_cast<uint32_t>(len));  // past the length check
            for (bool verify : {true, false}) {
                VexoNNInternalConfig config;
                const int rc = Read(cut, config, verify);
                EXPECT_TRUE(rc == 0 || rc == 10) << len << " " << rc;
            }
        }
        for (size_t bit = 0; bit < seed.size() * 8; ++bit) {
            std::vector<uint8_t> flipped = seed;
            flipped[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
            for (bool verify : {true, false}) {
                VexoNNInternalConfig config;
                const int rc = Read(flipped, config, verify);
                EXPECT_TRUE(rc == 0 || rc == 10) << bit << " " << rc;
                if (rc == 0) {
                    EXPECT_LE(config.weightsSize, 2 * flipped.size() + 4);
                }
            }
        }
    }
}

// The rule of the half-float widening, written out once more as the oracle.
uint32_t ReferenceHalf(uint16_t h) {
    const uint32_t sign = static_cast<uint32_t>(h & 0x8000) << 16;
    uint32_t m = h & 0x7FFF;
    if (m > 0x3FF) m += 0x1C000;
    if (m >= 0x23C00) m += 0x1C000;
    if (m < 0x400) {
        const float v = static_cast<float>(m) * 5.9604644775390625e-8f;
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return bits | sign;
    }
    return (m << 13) | sign;
}

uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

TEST(Float16Test, ScalarAndBufferGiveTheExactBitsInBothForms) {
    const struct {
        uint16_t half;
        uint32_t bits;
    } table[] = {
        {0x0001, 0x33800000}, {0x03FF, 0x387FC000}, {0x7C00, 0x7F800000}, {0xFC00, 0xFF800000},
        {0x7E00, 0x7FC00000}, {0x8000, 0x80000000}, {0x3C00, 0x3F800000}, {0x7C01, 0x7F802000},
    };
    for (const auto& t : table) EXPECT_EQ(Bits(float16_to_float32(t.half)), t.bits) << std::hex << t.half;
    EXPECT_EQ(float16_to_float32(0x0001), std::ldexp(1.0f, -24));
    EXPECT_EQ(float16_to_float32(0x03FF), 1023 * std::ldexp(1.0f, -24));

    std::vector<uint16_t> all(65536 + 3);
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint16_t>(i * 40503u);
    for (const auto& t : table) all[all.size() - 3 + (&t - table) % 3] = t.half;
    for (bool portable : {false, true}) {
        SCOPED_TRACE(portable ? "portable" : "vector");
        brevalto::ForcePortableKernels(portable);
        for (int64_t n : {int64_t{0}, int64_t{3}, int64_t{4}, int64_t{17}, static_cast<int64_t>(all.size())}) {
            std::vector<float> out(static_cast<size_t>(n) + 1, -7.0f);
            float16buffer_to_float32buffer(all.data(), out.data(), n);
            for (int64_t i = 0; i < n; ++i) ASSERT_EQ(Bits(out[i]), ReferenceHalf(all[i])) << std::hex << all[i];
            EXPECT_EQ(out[n], -7.0f);  // nothing past n
        }
        std::vector<uint16_t> tableHalves;
        for (const auto& t : table) tableHalves.push_back(t.half);
        std::vector<float> out(tableHalves.size());
        float16buffer_to_float32buffer(tableHalves.data(), out.data(), static_cast<int64_t>(out.size()));
        for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(Bits(out[i]), table[i].bits) << i;
    }
    brevalto::ForcePortableKernels(false);
}

TEST(Float16Test, MarkedWeightsAreWidenedWithOrWithoutTrailer) {
    const std::vector<uint8_t> halves = {0x00, 0x3C, 0x00, 0xC0, 0x00, 0x38, 0x11, 0x22, 0x33, 0x44};
    const struct {
        const char* text;
        uint64_t size;
        std::vector<float> floats;
        bool trailer;
    } cases[] = {
        {"one two three\\n rest", 16, {1.0f, -2.0f, 0.5f}, true},
        {"one two\\n rest", 20, {1.0f, -2.0f, 0.5f}, false},
        {"one two three four", 20, {1.0f, -2.0f, 0.5f}, false},  // no backslash-n: no trailer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        VexoNNInternalConfig config;
        config.netText = std::string(kFp16Marker, 4) + c.text;
        config.weights = ByteArray(new uint8_t[halves.size()]);
        std::memcpy(config.weights.get(), halves.data(), halves.size());
        config.weightsSize = halves.size();
        const uint8_t* original = config.weights.get();
        LogRecorder log;
        ASSERT_EQ(config.CheckFp16AndConvertModel(), 0);
        EXPECT_TRUE(log.Has("UpdateModel from fp16 to fp32.", 0));
        EXPECT_EQ(config.netText, c.text);
        ASSERT_EQ(config.weightsSize, c.size);
        EXPECT_EQ(config.fp16Weights.get(), original);
        const float* f = reinterpret_cast<const float*>(config.weights.get());
        for (size_t i = 0; i < c.floats.size(); ++i) EXPECT_EQ(f[i], c.floats[i]) << i;
        if (c.trailer) {
            EXPECT_EQ(std::memcmp(config.weights.get() + 12, halves.data() + 6, 4), 0);
        }

        config.CheckFp16AndResetModel();
        EXPECT_EQ(config.netText, std::string(kFp16Marker, 4) + c.text);
        EXPECT_EQ(config.weightsSize, halves.size());
        EXPECT_EQ(config.weights.get(), original);
        EXPECT_EQ(std::vector<uint8_t>(config.weights.get(), config.weights.get() + 10), halves);
        EXPECT_EQ(config.fp16Weights, nullptr);
        config.CheckFp16AndResetModel();  // nothing more to undo
        EXPECT_EQ(config.weightsSize, halves.size());
    }
}

TEST(Float16Test, UnmarkedTextsAndShortTrailersAreLeftAlone) {
    VexoNNInternalConfig plain;
    plain.netText = "C\n1 1\n";
    plain.weights = ByteArray(new uint8_t[2]{1, 2});
    plain.weightsSize = 2;
    EXPECT_EQ(plain.CheckFp16AndConvertModel(), 0);
    EXPECT_EQ(plain.weightsSize, 2u);
    EXPECT_EQ(plain.fp16Weights, nullptr);
    plain.netText = "E\\n";  // shorter than the marker
    EXPECT_EQ(plain.CheckFp16AndConvertModel(), 0);
    EXPECT_EQ(plain.netText, "E\\n");

    // A trailer asked for with fewer than 4 weight bytes cannot be honoured.
    LogRecorder log;
    VexoNNInternalConfig shortTrailer;
    shortTrailer.netText = std::string(kFp16Marker, 4) + "a b c\\n";
    shortTrailer.weights = ByteArray(new uint8_t[3]{1, 2, 3});
    shortTrailer.weightsSize = 3;
    EXPECT_EQ(shortTrailer.CheckFp16AndConvertModel(), 10);
    EXPECT_EQ(shortTrailer.weightsSize, 3u);
    EXPECT_EQ(shortTrailer.netText.substr(0, 4), std::string(kFp16Marker, 4));
    EXPECT_FALSE(log.lines.empty());

    // The same through the reader.
    ContainerOptions o;
    o.digest = false;
    const std::vector<uint8_t> container = Pack(std::string(kFp16Marker, 4) + "a b c\\n", {1, 2, 3}, o);
    VexoNNInternalConfig config;
    EXPECT_EQ(Read(container, config), 10);
}

TEST(Float16Test, WriterAndReaderRoundTripHalfWeights) {
    std::vector<float> values = testing::RandomFloats(9, 5);
    std::vector<uint8_t> weights;
    testing::Append(weights, values);
    const uint32_t check = 1234;
    weights.insert(weights.end(), reinterpret_cast<const uint8_t*>(&check), reinterpret_cast<const uint8_t*>(&check) + 4);
    ContainerOptions o;
    o.fp16 = true;
    o.fp16Trailer = true;
    const std::string text = "C 1 2\\n\nrest\n";
    const std::vector<uint8_t> container = Pack(text, weights, o);
    VexoNNInternalConfig config;
    ASSERT_EQ(Read(container, config), 0);
    EXPECT_EQ(config.netText, text);
    ASSERT_EQ(config.weightsSize, 9 * 4 + 4u);
    const float* f = reinterpret_cast<const float*>(config.weights.get());
    for (size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(f[i], values[i], 1e-3) << i;
    uint32_t got;
    std::memcpy(&got, config.weights.get() + 36, 4);
    EXPECT_EQ(got, check);
}

}  // namespace
}  // namespace VEXONN
