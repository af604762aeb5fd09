#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <random>
#include <set>
#include <string>

#include "vision/core/Encryption.h"
#include "vision/core/ModelPackage.h"
#include "vision/core/Package.h"
#include "vision/core/PackageKeys.h"
#include "vision/core/testing/PackageFixtures.h"

#include "vision/core/tests/AllocationWatch.h"

namespace vorpa {
namespace {

using package::ModelPackage;
using package::Package;
using testing::packageBytes;
using testing::twoModelSpec;

const std::string kRow = "hand.detect";

std::string key(const std::string& row = kRow) { return package::packageKey(row); }

uint32_t readU32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(s[at + i])) << (8 * i);
    return v;
}

void writeU32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Offsets of the first model's fields (each the offset of its length word).
struct Layout {
    size_t versionLen, count, nameLen, keyLen, check, configLen, skipped, weightLen, end;
};

Layout layoutOf(const std::string& pkg) {
    Layout l;
    l.versionLen = 20;
    l.count = l.versionLen + 4 + readU32(pkg, l.versionLen);
    l.nameLen = l.count + 4;
    l.keyLen = l.nameLen + 4 + readU32(pkg, l.nameLen);
    l.check = l.keyLen + 4 + readU32(pkg, l.keyLen);
    l.configLen = l.check + 4;
    l.skipped = l.configLen + 4 + readU32(pkg, l.configLen);
    l.weightLen = l.skipped + 4;
    l.end = l.weightLen + 4 + readU32(pkg, l.weightLen);
    return l;
}

struct Outcome {
    int code;
    std::string log;
};

Outcome readBuf(ModelPackage& pkg, const std::string& bytes) {
    ::testing::internal::CaptureStderr();
    const int code = pkg.InitFromBuf(bytes.data(), static_cast<int>(bytes.size()));
    return {code, ::testing::internal::GetCapturedStderr()};
}

Outcome readBuf(const std::string& bytes, const std::string& authCode = key()) {
    ModelPackage pkg(authCode);
    return readBuf(pkg, bytes);
}

TEST(PackageJsHash, MatchesThePlainLoopWithSignedBytes) {
    auto reference = [](const std::string& s) {
        uint32_t h = 1315423911u;
        for (size_t i = 0; i < s.size(); ++i) {
            const int c = static_cast<signed char>(s[i]);
            h ^= ((h << 5) + static_cast<uint32_t>(c) + (h >> 2));
        }
        return h;
    };
    package::Encryption e;
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(e.get_js_hash(all), reference(all));
    EXPECT_EQ(e.get_js_hash(""), 1315423911u);
    // A high byte subtracts: the hash differs from adding it as unsigned.
    uint32_t unsignedWay = 1315423911u;
    unsignedWay ^= (unsignedWay << 5) + 0xFFu + (unsignedWay >> 2);
    EXPECT_NE(e.get_js_hash("\xff"), unsignedWay);
    EXPECT_EQ(e.get_js_hash("\xff"), reference("\xff"));
    std::mt19937 rng(7);
    for (int n = 0; n < 50; ++n) {
        std::string s(static_cast<size_t>(rng() % 300), '\0');
        for (char& c : s) c = static_cast<char>(rng());
        EXPECT_EQ(e.get_js_hash(s), reference(s));
    }
}

TEST(PackageHeader, TagBytesAreSumsOfTheTwoHalves) {
    package::Encryption e;
    char header[16];
    for (int i = 0; i < 8; ++i) {
        header[i] = static_cast<char>(200 + i);
        header[i + 8] = static_cast<char>(100);
    }
    char tag[8];
    EXPECT_EQ(e.header_decrypt(header, tag), 0);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(static_cast<uint8_t>(tag[i]), (300 + i) % 256);
}

TEST(ModelPackageRead, TwoModelsWithSettingsReadBackUnchanged) {
    const vpack::PackageSpec spec = twoModelSpec();
    const std::string bytes = packageBytes(spec, kRow);
    ASSERT_FALSE(bytes.empty());
    for (bool fromPath : {false, true}) {
        ModelPackage pkg(key());
        if (fromPath) {
            ASSERT_EQ(pkg.InitFromPath(testing::writeTestFile("two_models.pkg", bytes)), 0);
        } else {
            ASSERT_EQ(pkg.InitFromBuf(bytes.data(), static_cast<int>(bytes.size())), 0);
        }
        std::string version;
        EXPECT_EQ(pkg.GetVersion(version), 0);
        EXPECT_EQ(version, spec.version);
        for (const vpack::ModelSpec& m : spec.models) {
            std::map<std::string, std::string> entry{{"stale", "x"}};
            ASSERT_EQ(pkg.Extract(m.name, entry), 0) << m.name;
            EXPECT_EQ(entry.size(), 2u);
            EXPECT_EQ(entry["config"], m.config);
            EXPECT_EQ(entry["weight"], m.weight);
        }
        std::map<std::string, float> floats{{"stale", 1.0f}};
        std::map<std::string, int> ints{{"stale", 1}};
        EXPECT_EQ(pkg.Extract(floats), 0);
        EXPECT_EQ(pkg.Extract(ints), 0);
        EXPECT_EQ(floats, (std::map<std::string, float>{{"CropMarginv1", 0.25f}, {"threshold", -3.5f}}));
        EXPECT_EQ(ints, (std::map<std::string, int>{{"CropTypev1", 2}, {"det_input_w", -160}}));
    }
}

TEST(ModelPackageRead, EdgeCasesOfTheLayout) {
    const std::string good = packageBytes(twoModelSpec(), kRow);
    ASSERT_FALSE(good.empty());

    Outcome o = readBuf(good.substr(0, 19));
    EXPECT_EQ(o.code, -1);
    EXPECT_EQ(o.log,
              "VORPA_E_LOG your buf data len is far less than exception, please provide the correct buf\n");

    o = readBuf(good.substr(0, 20));  // parsed: the header passes, the size does not
    EXPECT_EQ(o.code, -3);
    EXPECT_NE(o.log.find("model file size in your provide model is 20, but what we expection size is: " +
                         std::to_string(good.size())),
              std::string::npos)
        << o.log;

    vpack::PackageSpec v1 = twoModelSpec("v1");
    o = readBuf(packageBytes(v1, kRow));
    EXPECT_EQ(o.code, -2);
    EXPECT_EQ(o.log, "VORPA_E_LOG the model type your provide: v1 is NOT support in this version\n");

    o = readBuf(good + "x");
    EXPECT_EQ(o.code, -3);
    EXPECT_EQ(o.log, "VORPA_E_LOG model file size in your provide model is " + std::to_string(good.size() + 1) +
                         ", but what we expection size is: " + std::to_string(good.size()) +
                         ", please checking the model file\n");

    o = readBuf(good, key("skeleton"));  // another module's key
    EXPECT_EQ(o.code, -4);
    EXPECT_EQ(o.log, "VORPA_E_LOG the auth_code your provide is not the correct one\n");
}

TEST(ModelPackageRead, TagTextEndsAtItsFirstZeroByte) {
    vpack::PackageSpec spec = twoModelSpec();
    spec.tag = std::string("v3\0zz", 5);
    Outcome o = readBuf(packageBytes(spec, kRow));
    EXPECT_EQ(o.code, 0) << o.log;
    spec.tag = "v3abcdef";  // eight bytes, no zero: the whole eight are the tag
    o = readBuf(packageBytes(spec, kRow));
    EXPECT_EQ(o.code, -2);
    EXPECT_NE(o.log.find(": v3abcdef is NOT"), std::string::npos) << o.log;
}

TEST(ModelPackageRead, EmptyV2AndDuplicateNames) {
    vpack::PackageSpec none = twoModelSpec();
    none.models.clear();
    ModelPackage empty(key());
    ASSERT_EQ(readBuf(empty, packageBytes(none, kRow)).code, 0);
    std::map<std::string, std::string> entry;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(empty.Extract("det", entry), -2);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "VORPA_E_LOG there are not model named [det] in the model file, please checking if your provide the "
              "correct one ?\n");

    ModelPackage v2(key());
    ASSERT_EQ(readBuf(v2, packageBytes(twoModelSpec("v2"), kRow)).code, 0);
    std::map<std::string, float> floats{{"x", 1}};
    std::map<std::string, int> ints{{"x", 1}};
    EXPECT_EQ(v2.Extract(floats), 0);
    EXPECT_EQ(v2.Extract(ints), 0);
    EXPECT_TRUE(floats.empty());
    EXPECT_TRUE(ints.empty());
    ASSERT_EQ(v2.Extract("kp", entry), 0);
    EXPECT_EQ(entry["weight"], std::string(37, '\x5a'));

    vpack::PackageSpec twice = twoModelSpec();
    twice.models[1].name = "det";
    ModelPackage dup(key());
    ASSERT_EQ(readBuf(dup, packageBytes(twice, kRow)).code, 0);
    ASSERT_EQ(dup.Extract("det", entry), 0);
    EXPECT_EQ(entry["config"], twice.models[0].config);
}

TEST(ModelPackageRead, SecondV3ReadAddsToTheSettings) {
    vpack::PackageSpec a = twoModelSpec();
    a.floats = {{"a", 1.0f}, {"shared", 2.0f}};
    a.ints = {{"i", 1}};
    vpack::PackageSpec b = twoModelSpec();
    b.floats = {{"b", 3.0f}, {"shared", 4.0f}, {"shared", 5.0f}};  // a repeated name keeps the later value
    b.ints = {};
    ModelPackage pkg(key());
    ASSERT_EQ(readBuf(pkg, packageBytes(a, kRow)).code, 0);
    ASSERT_EQ(readBuf(pkg, packageBytes(b, kRow)).code, 0);
    std::map<std::string, float> floats;
    std::map<std::string, int> ints;
    pkg.Extract(floats);
    pkg.Extract(ints);
    EXPECT_EQ(floats, (std::map<std::string, float>{{"a", 1.0f}, {"b", 3.0f}, {"shared", 5.0f}}));
    EXPECT_EQ(ints, (std::map<std::string, int>{{"i", 1}}));
}

TEST(ModelPackageRead, DamagedFieldsEachGiveTheirCodeAndMessage) {
    const std::string good = packageBytes(twoModelSpec(), kRow);
    ASSERT_FALSE(good.empty());
    const Layout l = layoutOf(good);
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        int code;
        const char* log;
    };
    const Case cases[] = {
        {"negative version length", l.versionLen, 0xFFFFFFFFu, -3, "error version_len -1\n"},
        {"overlong version length", l.versionLen, 0x7FFFFFFFu, -3, "error version_len 2147483647\n"},
        {"negative model count", l.count, static_cast<uint32_t>(-5), -3, "error num_model -5\n"},
        {"huge model count", l.count, 0x7FFFFFFFu, -3, nullptr},
        {"negative name length", l.nameLen, static_cast<uint32_t>(-2), -3, "error name_len -2\n"},
        {"overlong key length", l.keyLen, 0x10000000u, -3, "error key_len 268435456\n"},
        {"negative config length", l.configLen, 0x80000000u, -3, "error config_len -2147483648\n"},
        {"overlong weight length", l.weightLen, static_cast<uint32_t>(good.size()), -3, nullptr},
        {"check value", l.check, 0x12345678u, -4, "the auth_code your provide is not the correct one\n"},
        {"key plaintext length", l.check - 4, 0u, -5, "decrypt key using the auth_code fails\n"},
        {"config plaintext length", l.skipped - 4, 999u, -6, "decrypt config using the key fails\n"},
    };
    for (const Case& c : cases) {
        std::string bad = good;
        writeU32(bad, c.at, c.value);
        const Outcome o = readBuf(bad);
        EXPECT_EQ(o.code, c.code) << c.what << ": " << o.log;
        if (c.log) {
            EXPECT_EQ(o.log, std::string("VORPA_E_LOG ") + c.log) << c.what;
        }
        EXPECT_EQ(o.log.find(key().substr(0, 32)), std::string::npos) << "a key reached the log";
    }
}

TEST(ModelPackageRead, FailedReadLeavesThePackageNotReady) {
    const std::string good = packageBytes(twoModelSpec(), kRow);
    std::string bad = good;
    writeU32(bad, layoutOf(good).check, 1);
    ModelPackage pkg(key());
    ASSERT_EQ(readBuf(pkg, good).code, 0);
    ASSERT_EQ(readBuf(pkg, bad).code, -4);
    std::map<std::string, std::string> entry;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(pkg.Extract("det", entry), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "VORPA_E_LOG you don't init yet! please init the Package first\n");
}

TEST(ModelPackageRead, UnopenableFile) {
    ModelPackage pkg(key());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(pkg.InitFromPath("/nonexistent/model.pkg"), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "VORPA_E_LOG open file path /nonexistent/model.pkg fail, please check the exists of the path\n");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(pkg.InitFromBuf(nullptr, 100), -1);
    ::testing::internal::GetCapturedStderr();
}

TEST(ModelPackageState, RefusedAuthCodeLeavesNoPackage) {
    ::testing::internal::CaptureStderr();
    ModelPackage pkg("short");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "VORPA_E_LOG the auth_code your provide seems not be the correct size ( 5 vs 48)\n"
              "VORPA_E_LOG ModelPackage init with auth_code fails, please checking the auth_code your provide\n");
    const std::string good = packageBytes(twoModelSpec(), kRow);
    std::map<std::string, std::string> entry;
    std::map<std::string, float> floats;
    std::map<std::string, int> ints;
    std::string version;
    struct Call {
        std::function<int()> run;
        const char* log;
    };
    const Call calls[] = {
        {[&] { return pkg.InitFromPath("x"); }, "Model package is not inited yet! please init first\n"},
        {[&] { return pkg.InitFromBuf(good.data(), static_cast<int>(good.size())); },
         "Model Package is not inited yet! please init first\n"},
        {[&] { return pkg.GetVersion(version); }, "Model Package is not inited yet! please init first!\n"},
        {[&] { return pkg.Extract("det", entry); }, "Model Package is not inited yet! please init first\n"},
        {[&] { return pkg.Extract(floats); }, "Model Package is not inited yet! please init first\n"},
        {[&] { return pkg.Extract(ints); }, "Model Package is not inited yet!, please init first\n"},
    };
    for (const Call& c : calls) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(c.run(), -1);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string("VORPA_E_LOG ") + c.log);
    }

    ModelPackage released(key());
    ASSERT_EQ(readBuf(released, good).code, 0);
    EXPECT_EQ(released.Release(), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(released.GetVersion(version), -1);
    ::testing::internal::GetCapturedStderr();
}

TEST(ModelPackageState, PackageWithoutKeyRefusesToRead) {
    Package p;
    const std::string good = packageBytes(twoModelSpec(), kRow);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(p.unpack(good.data(), static_cast<int>(good.size())), -5);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "VORPA_E_LOG please provide the auth_code with correct size\n");
    EXPECT_FALSE(p.ready());
}

// Runs one read of damaged bytes while watching the largest allocation; the
// bound allows a log line beside the copies of the package.
int watchedRead(const std::string& bytes, size_t& largest) {
    ModelPackage pkg(key());
    ::testing::internal::CaptureStderr();
    testing::AllocationWatch watch;
    const int code = pkg.InitFromBuf(bytes.data(), static_cast<int>(bytes.size()));
    largest = watch.largest();
    ::testing::internal::GetCapturedStderr();
    return code;
}

TEST(ModelPackageDamage, EveryTruncationEndsInACodeWithinItsSize) {
    const std::string good = packageBytes(twoModelSpec(), kRow);
    ASSERT_FALSE(good.empty());
    for (size_t cut = 0; cut < good.size(); ++cut) {
        for (bool patchTotal : {false, true}) {
            std::string bytes = good.substr(0, cut);
            // With the stored total patched to the cut the reader goes on to
            // meet the lengths that run past the end.
            if (patchTotal && cut >= 20) writeU32(bytes, 16, static_cast<uint32_t>(cut));
            size_t largest = 0;
            const int code = watchedRead(bytes, largest);
            EXPECT_LT(code, 0) << "cut " << cut;
            EXPECT_LE(largest, cut + 256) << "cut " << cut;
        }
    }
}

TEST(ModelPackageDamage, SeededBitFlipsEndInACodeWithinTheSize) {
    const std::string good = packageBytes(twoModelSpec(), kRow);
    ASSERT_FALSE(good.empty());
    std::mt19937 rng(20261217);
    const std::set<int> codes = {0, -2, -3, -4, -5, -6};
    for (int i = 0; i < 1000; ++i) {
        std::string bytes = good;
        const size_t bit = rng() % (bytes.size() * 8);
        bytes[bit / 8] = static_cast<char>(bytes[bit / 8] ^ (1 << (bit % 8)));
        size_t largest = 0;
        const int code = watchedRead(bytes, largest);
        EXPECT_EQ(codes.count(code), 1u) << "bit " << bit << " code " << code;
        EXPECT_LE(largest, bytes.size() + 256) << "bit " << bit;
    }
}

}  // namespace
}  // namespace vorpa
