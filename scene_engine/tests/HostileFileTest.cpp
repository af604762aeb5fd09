// Engine files from a package are outside input: each hostile file below
// must fail (or read what is sound in it) with a log line, never crash,
// overrun or allocate from a number in the file.  Run under AddressSanitizer.

#include <cstring>

#include "foundation/tests/EngineLogCapture.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Serializer.h"
#include "scene_engine/tests/FileFixture.h"

namespace calv_testing {

namespace {

using Bytes = std::string;

void u32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(char(v >> (8 * i)));
}
void i32(Bytes& b, int32_t v) { u32(b, uint32_t(v)); }
uint32_t hashOf(const char* name) { return Name(name).getHash(); }

struct Entry {
    int32_t localId;
    uint32_t typeHash;
    int32_t size;
};

Bytes binaryFile(const std::vector<Entry>& entries, const Bytes& data, int32_t version = 2, int32_t count = -99,
                 int32_t extra = 0) {
    Bytes b = "%SerializedFormat%@\n";
    i32(b, version);
    i32(b, count == -99 ? int32_t(entries.size()) : count);
    i32(b, extra);
    b += std::string(32, '\0');
    for (const Entry& e : entries) {
        i32(b, e.localId);
        u32(b, e.typeHash);
        i32(b, e.size);
    }
    return b + data;
}

}  // namespace

class HostileFiles : public FileTest {
protected:
    // The record of a TestAsset whose count is n.
    Bytes assetRecord(int n) {
        SharePtr<TestAsset> a = make<TestAsset>();
        a->m_count = n;
        std::vector<unsigned char> out;
        Serializer::ObjectToBytes(m_assets.get(), out, a.get(), -1);
        return Bytes(out.begin(), out.end());
    }
};

TEST_F(HostileFiles, FailCleanly) {
    struct Case {
        const char* name;
        Bytes bytes;
        int count;  // the count read from local id 1, or -1 for no object
    };
    const uint32_t asset = hashOf("TestAsset");
    const Bytes one = assetRecord(1), two = assetRecord(2);
    std::vector<Case> cases;
    cases.push_back({"table count past the end", binaryFile({}, "", 2, 1000), -1});
    cases.push_back({"negative count", binaryFile({}, "", 2, -1), -1});
    cases.push_back({"negative entry size", binaryFile({{1, asset, -5}}, one), -1});
    cases.push_back({"entry running past the end", binaryFile({{1, asset, 500}}, one), -1});
    cases.push_back({"extra past the end", binaryFile({{1, asset, int32_t(one.size())}}, one, 2, -99, 1 << 30), -1});
    cases.push_back({"overlapping entries (a repeated id)",
                     binaryFile({{1, asset, int32_t(one.size())}, {1, asset, int32_t(two.size())}}, one + two), 1});
    cases.push_back({"truncated binary header", Bytes("%SerializedFormat%@\n") + std::string(10, '\0'), -1});
    cases.push_back({"unknown version", binaryFile({{1, asset, int32_t(one.size())}}, one, 7), -1});
    cases.push_back({"unknown class hash", binaryFile({{1, hashOf("Nope"), 12}}, [] {
                         Bytes r;
                         u32(r, hashOf("Nope"));
                         i32(r, 2);
                         i32(r, 0);
                         return r;
                     }()), -1});
    {
        // A Vector in a Vector ... 100,000 deep, inside one property.
        Bytes value;
        for (int i = 0; i < 100000; ++i) {
            u32(value, hashOf("Vector"));
            i32(value, 34);
            i32(value, 1);
        }
        Bytes record;
        u32(record, asset);
        i32(record, 2);
        i32(record, 1);
        u32(record, hashOf("any"));
        i32(record, int32_t(value.size()));
        record += value;
        cases.push_back({"binary value nested 100,000 deep", binaryFile({{1, asset, int32_t(record.size())}}, record), -1});
    }
    cases.push_back({"text with a repeated local id",
                     "%YAML 1.1\n--- !TestAsset &1\ncount: 1\n--- !TestAsset &1\ncount: 2\n", 1});
    cases.push_back({"10,000-character class name",
                     "%YAML 1.1\n--- !" + std::string(10000, 'A') + " &1\ncount: 1\n", -1});
    cases.push_back({"header with a negative local id", "%YAML 1.1\n--- !X &-4\ncount: 1\n", -1});
    cases.push_back({"negative local id inside a document",
                     "%YAML 1.1\n--- !TestAsset &1\ncount: 3\n--- !X &-4\ncount: 9\n", 3});
    cases.push_back({"local id beyond 32 bits", "%YAML 1.1\n--- !TestAsset &99999999999\ncount: 1\n", -1});
    cases.push_back({"flow value nested 100,000 deep",
                     "%YAML 1.1\n--- !TestAsset &1\nany: " + std::string(100000, '[') + std::string(100000, ']') +
                         "\n",
                     -1});
    {
        std::string deep = "%YAML 1.1\n--- !TestAsset &1\nany: ";
        for (int i = 0; i < 3000; ++i) deep += "- ";
        cases.push_back({"block value nested 3,000 deep", deep + "1\n", -1});
    }
    {
        std::string deep = "%YAML 1.1\n--- !TestAsset &1\nany: ";
        for (int i = 0; i < 300; ++i) deep += "[";
        for (int i = 0; i < 300; ++i) deep += "]";
        cases.push_back({"value nested deeper than the readers follow", deep + "\n", -1});
    }
    {
        // Each object refers to the next: 5,000 nested reads.
        std::string chain = "%YAML 1.1\n";
        for (int i = 1; i <= 5000; ++i)
            chain += "--- !TestAsset &" + std::to_string(i) + "\nlink: {localId: " + std::to_string(i + 1) + "}\n";
        chain += "--- !TestAsset &5001\ncount: 1\n";
        cases.push_back({"reference chain 5,000 long", chain, -1});
        // A chain well within the bound reads.
        std::string shortChain = "%YAML 1.1\n";
        for (int i = 1; i <= 200; ++i)
            shortChain += "--- !TestAsset &" + std::to_string(i) + "\ncount: 7\nlink: {localId: " +
                          std::to_string(i + 1) + "}\n";
        shortChain += "--- !TestAsset &201\ncount: 1\n";
        cases.push_back({"reference chain 200 long", shortChain, 7});
    }
    cases.push_back({"YAML syntax error", "%YAML 1.1\n--- !TestAsset &1\ncount: [1, 2\n", -1});
    cases.push_back({"only the version line", "%YAML 1.1", -1});
    cases.push_back({"bitset of 2^30 bits",
                     "%YAML 1.1\n--- !TestAsset &1\nany: {__class: DynamicBitset, numBits: 1073741824, values: [1]}\n",
                     -1});
    cases.push_back({"number where a key should be", "%YAML 1.1\n--- !TestAsset &1\n? [1, 2]\n: 3\ncount: 4\n", 4});

    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string name = "hostile" + std::to_string(i) + ".scene";
        writeText(name, c.bytes);
        SharePtr<AssetManager> fresh(create<AssetManager>());
        fresh->setRootDir(m_root);
        EngineLogCapture log;
        SharePtr<Object> o(fresh->SyncLoad(name));
        if (c.count < 0) {
            EXPECT_FALSE(o) << c.name;
            EXPECT_GE(log.count("load file '" + name + "' failed!"), 1) << c.name;
        } else {
            ASSERT_TRUE(o) << c.name;
            EXPECT_EQ(static_cast<TestAsset*>(o.get())->m_count, c.count) << c.name;
        }
    }
}

}  // namespace calv_testing
