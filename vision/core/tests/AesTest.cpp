#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "tools/vpack/PackageWriter.h"
#include "vision/core/Aes.h"

namespace vorpa {
namespace {

std::string fromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

std::string withLength(std::string blocks, uint32_t l) {
    for (int i = 0; i < 4; ++i) blocks += static_cast<char>((l >> (8 * i)) & 0xFF);
    return blocks;
}

// Runs the wrapper over a text field; the plaintext, or "<fail>".
std::string decipher(const std::string& field, const std::string& key) {
    unsigned char* out = nullptr;
    unsigned len = 0;
    const int rc = AES_DecryptWrapper(reinterpret_cast<const unsigned char*>(field.data()),
                                      static_cast<unsigned>(field.size()),
                                      reinterpret_cast<const unsigned char*>(key.data()),
                                      static_cast<unsigned>(key.size()), &out, &len);
    if (rc != 0) {
        EXPECT_EQ(out, nullptr);
        return "<fail>";
    }
    std::string plain(reinterpret_cast<char*>(out), len);
    std::free(out);
    return plain;
}

TEST(AesDecrypt, KnownAnswerVectorsForAllKeySizes) {
    const std::string plain = fromHex("00112233445566778899aabbccddeeff");
    struct Vector {
        const char* key;
        const char* cipher;
    };
    const Vector vectors[] = {
        {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089"},
    };
    for (const Vector& v : vectors) {
        EXPECT_EQ(decipher(withLength(fromHex(v.cipher), 16), fromHex(v.key)), plain) << v.key;
    }
}

TEST(AesDecrypt, DeciphersWhatOpenSslEnciphersForEveryLength) {
    std::mt19937 rng(82);
    for (unsigned keyLen : {16u, 24u, 32u}) {
        std::string key(keyLen, '\0');
        for (char& c : key) c = static_cast<char>(rng());
        for (size_t n = 1; n <= 100; ++n) {
            std::string plain(n, '\0');
            for (char& c : plain) c = static_cast<char>(rng());
            std::string field;
            ASSERT_TRUE(vpack::encipherField(plain, key, field));
            ASSERT_EQ(field.size(), (n + 15) / 16 * 16 + 4);
            EXPECT_EQ(decipher(field, key), plain) << "key " << keyLen << " length " << n;
        }
    }
}

TEST(AesDecrypt, PlaintextLengthMustLieInTheLastBlock) {
    const std::string key(32, 'k');
    std::string field;
    ASSERT_TRUE(vpack::encipherField(std::string(48, 'p'), key, field));  // N = 3
    const std::string blocks = field.substr(0, 48);
    struct Case {
        uint32_t l;
        bool ok;
    };
    const Case cases[] = {{48, true}, {33, true}, {40, true}, {32, false}, {49, false}, {0, false}, {0xFFFFFFFFu, false}};
    for (const Case& c : cases) {
        const std::string out = decipher(withLength(blocks, c.l), key);
        if (c.ok) {
            EXPECT_EQ(out, std::string(c.l, 'p')) << c.l;
        } else {
            EXPECT_EQ(out, "<fail>") << c.l;
        }
    }
}

TEST(AesDecrypt, RefusesBadShapesAndArguments) {
    const std::string key(16, 'k');
    EXPECT_EQ(decipher(std::string(19, 'c'), key), "<fail>");            // shorter than one block and a length
    EXPECT_EQ(decipher(withLength(std::string(17, 'c'), 16), key), "<fail>");  // not whole blocks
    EXPECT_EQ(decipher(withLength(std::string(16, 'c'), 16), std::string(20, 'k')), "<fail>");
    EXPECT_EQ(decipher(withLength(std::string(16, 'c'), 16), std::string()), "<fail>");

    const unsigned char c[20] = {};
    unsigned char* out = nullptr;
    unsigned len = 0;
    EXPECT_EQ(AES_DecryptWrapper(nullptr, 20, c, 16, &out, &len), -1);
    EXPECT_EQ(AES_DecryptWrapper(c, 20, nullptr, 16, &out, &len), -1);
    EXPECT_EQ(AES_DecryptWrapper(c, 20, c, 16, nullptr, &len), -1);
    EXPECT_EQ(AES_DecryptWrapper(c, 20, c, 16, &out, nullptr), -1);
    EXPECT_EQ(out, nullptr);
}

TEST(NetDecode, ShortKeysArePaddedWithWAndLongOnesCut) {
    const std::string text = "Input data 0 1 data\nReLU relu 1 1 data out\n";
    std::string field;
    ASSERT_TRUE(vpack::encipherField(text, std::string("abcde") + std::string(27, 'W'), field));
    EXPECT_EQ(NetDecode(field, "abcde"), text);
    EXPECT_NE(NetDecode(field, "abcdf"), text);

    const std::string forty = "0123456789abcdefghijABCDEFGHIJklmnopqrst";
    ASSERT_TRUE(vpack::encipherField(text, forty.substr(0, 32), field));
    EXPECT_EQ(NetDecode(field, forty), text);
    EXPECT_EQ(NetDecode(field.substr(0, 19), forty), "");
}

}  // namespace
}  // namespace vorpa
