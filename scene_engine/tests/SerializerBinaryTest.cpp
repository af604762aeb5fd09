// The binary form: the bytes of each value, what is left out, references,
// and the reading rules for unknown, cut and long entries.

#include <cstring>
#include <map>

#include "foundation/tests/EngineLogCapture.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/Plane.h"
#include "scene_engine/Runtime/Engine/Foundation/Map.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Serializer.h"
#include "scene_engine/tests/FileFixture.h"

namespace calv_testing {

namespace {

using Bytes = std::vector<unsigned char>;

uint32_t hashOf(const char* name) { return Name(name).getHash(); }

void u32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back((unsigned char)(v >> (8 * i)));
}
void i32(Bytes& b, int32_t v) { u32(b, uint32_t(v)); }
void i64(Bytes& b, int64_t v) {
    u32(b, uint32_t(uint64_t(v)));
    u32(b, uint32_t(uint64_t(v) >> 32));
}
void header(Bytes& b, const char* type, int32_t code) {
    u32(b, hashOf(type));
    i32(b, code);
}
uint32_t u32At(const Bytes& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
float floatAt(const Bytes& b, size_t at) {
    float v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// The value bytes of each property entry of a version-2 record, by name.
std::map<uint32_t, Bytes> entriesOf(const Bytes& record) {
    std::map<uint32_t, Bytes> out;
    const int32_t count = int32_t(u32At(record, 8));
    size_t at = 12;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t name = u32At(record, at);
        const int32_t size = int32_t(u32At(record, at + 4));
        out[name] = Bytes(record.begin() + long(at + 8), record.begin() + long(at + 8 + size_t(size)));
        at += 8 + size_t(size);
    }
    EXPECT_EQ(at, record.size());
    return out;
}

}  // namespace

class SerializerBinaryTest : public FileTest {
protected:
    Bytes recordOf(Object* object, int fileIndex = -1) {
        Bytes out;
        Serializer::ObjectToBytes(m_assets.get(), out, object, fileIndex);
        return out;
    }
    Bytes anyOf(const Variant& value) {
        SharePtr<TestAsset> a = make<TestAsset>();
        a->m_any = value;
        return entriesOf(recordOf(a.get()))[hashOf("any")];
    }
    Object* readV2(const Bytes& b) {
        return Serializer::BytesToObjectV2(m_assets.get(), b.data(), int(b.size()), SerializedObjectIdentifier(0, 0),
                                           nullptr, Name(), nullptr);
    }
    Object* readV1(const Bytes& b) {
        return Serializer::BytesToObject(m_assets.get(), b.data(), int(b.size()), SerializedObjectIdentifier(0, 0),
                                         nullptr, Name(), nullptr);
    }
};

TEST_F(SerializerBinaryTest, ValuesHaveTheirFixedLayouts) {
    Bytes b = anyOf(Variant(true));
    Bytes expect;
    header(expect, "Bool", 4);
    expect.push_back(1);
    EXPECT_EQ(b, expect);

    b = anyOf(Variant(Vector3f(1, 2, 3)));
    ASSERT_EQ(b.size(), 20u);
    EXPECT_EQ(u32At(b, 0), hashOf("Vector3f"));
    EXPECT_EQ(u32At(b, 4), 7u);
    EXPECT_EQ(floatAt(b, 16), 3.0f);

    b = anyOf(Variant(Plane(Vector3f(0, 1, 0), 2)));
    ASSERT_EQ(b.size(), 24u);
    EXPECT_EQ(u32At(b, 4), 14u);
    EXPECT_EQ(floatAt(b, 8), 2.0f);
    EXPECT_EQ(floatAt(b, 12), 0.0f);
    EXPECT_EQ(floatAt(b, 16), 1.0f);
    EXPECT_EQ(floatAt(b, 20), 0.0f);

    b = anyOf(Variant(""));
    expect.clear();
    header(expect, "String", 0);
    i32(expect, 0);
    EXPECT_EQ(b, expect);

    b = anyOf(Variant(Guid(5, 6)));
    ASSERT_EQ(b.size(), 24u);
    EXPECT_EQ(u32At(b, 4), 36u);
}

TEST_F(SerializerBinaryTest, ContainersLeaveOutLocalObjectsNeverFiled) {
    SharePtr<TestAsset> loose = make<TestAsset>();
    Vector v{Variant(1), Variant(loose.get())};
    EngineLogCapture log;
    Bytes b = anyOf(Variant(v));
    EXPECT_EQ(u32At(b, 4), 34u);
    EXPECT_EQ(u32At(b, 8), 1u);

    Map m;
    m.set(Variant("a"), Variant(1));
    m.set(Variant("b"), Variant(loose.get()));
    m.set(Variant("c"), Variant(2));
    b = anyOf(Variant(m));
    EXPECT_EQ(u32At(b, 4), 35u);
    EXPECT_EQ(u32At(b, 8), 2u);
    EXPECT_EQ(log.count("TestAsset is local but is not persistent !"), 2);
}

TEST_F(SerializerBinaryTest, ReferencesAreLocalOrCarryTheirFile) {
    SharePtr<TestAsset> writer = make<TestAsset>();
    SharePtr<TestAsset> near = make<TestAsset>();
    SharePtr<TestShape> far = make<TestShape>();
    place(writer.get(), "w.scene", 1);
    place(near.get(), "w.scene", 4);
    place(far.get(), "o.scene", 3);
    const int fileIndex = persistent()->getPathId(Name("w.scene"));
    writer->m_link = near;
    writer->m_any = Variant(far.get());
    auto entries = entriesOf(recordOf(writer.get(), fileIndex));

    Bytes expect;
    header(expect, "LocalRef", 32);
    i32(expect, 4);
    EXPECT_EQ(entries[hashOf("link")], expect);

    expect.clear();
    header(expect, "ExternalRef", 33);
    i32(expect, 3);
    u32(expect, hashOf("TestShape"));
    i32(expect, 2);
    i32(expect, 7);
    for (char c : std::string("o.scene")) expect.push_back((unsigned char)c);
    i32(expect, 1);
    EXPECT_EQ(entries[hashOf("any")], expect);
}

TEST_F(SerializerBinaryTest, UnknownAndUnserialisedPropertiesAreSkippedBySize) {
    Bytes b;
    header(b, "TestAsset", 2);
    i32(b, 3);
    u32(b, hashOf("noSuchProperty"));  // unknown: skipped by its size
    i32(b, 17);
    header(b, "String", 0);
    i32(b, 5);
    for (char c : std::string("abcde")) b.push_back((unsigned char)c);
    u32(b, hashOf("hidden"));  // known but not serialised
    i32(b, 16);
    header(b, "Int64", 3);
    i64(b, 99);
    u32(b, hashOf("count"));
    i32(b, 16);
    header(b, "Int64", 3);
    i64(b, 5);
    SharePtr<TestAsset> a(static_cast<TestAsset*>(readV2(b)));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->m_count, 5);
    EXPECT_EQ(a->m_hidden, 0);
}

TEST_F(SerializerBinaryTest, CutRecordKeepsWhatWasReadInVersion2AndFailsInVersion1) {
    Bytes v2;
    header(v2, "TestAsset", 2);
    i32(v2, 2);
    u32(v2, hashOf("count"));
    i32(v2, 16);
    header(v2, "Int64", 3);
    i64(v2, 7);
    u32(v2, hashOf("ratio"));
    v2.resize(v2.size() - 2);  // cut inside the second entry's name
    SharePtr<TestAsset> a(static_cast<TestAsset*>(readV2(v2)));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->m_count, 7);

    Bytes v1;
    header(v1, "TestAsset", 2);
    i32(v1, 2);
    u32(v1, hashOf("count"));
    header(v1, "Int64", 3);
    i64(v1, 7);
    u32(v1, hashOf("ratio"));
    header(v1, "Double", 5);
    v1.resize(v1.size() - 3);
    EngineLogCapture log;
    EXPECT_EQ(readV1(v1), nullptr);
    EXPECT_EQ(log.count("Load object:TestAsset"), 1);
}

TEST_F(SerializerBinaryTest, LongMapKeysAreReadAsWritten) {
    Map m;
    const std::string key(2000, 'k');
    m.set(Variant(key), Variant(1));
    m.set(Variant(std::string(70000, 'x')), Variant(2));  // longer than a key length can say: left out
    Bytes b;
    unsigned size = 0;
    Serializer::MapToBytes(m_assets.get(), b, m, -1, size);
    EXPECT_EQ(size, b.size());
    const unsigned char* cursor = b.data();
    int remaining = int(b.size());
    Map back = static_cast<Map>(Serializer::BytesToVariantV2(m_assets.get(), cursor, remaining, -1, nullptr));
    EXPECT_EQ(remaining, 0);
    EXPECT_EQ(back.size(), 1);
    EXPECT_EQ(back.find(Variant(key)).asInt64(), 1);
}

TEST_F(SerializerBinaryTest, ByteRunsLongerThanTheRecordReadAsNil) {
    struct Case {
        const char* name;
        Bytes value;
    };
    // A value header and one int32 (a length or a count), then any further bytes.
    auto valueOf = [](const char* type, int32_t code, int32_t number, Bytes more = {}) {
        Bytes b;
        header(b, type, code);
        i32(b, number);
        b.insert(b.end(), more.begin(), more.end());
        return b;
    };
    Bytes unknownCode;
    header(unknownCode, "Vector2f", 99);
    const std::vector<Case> cases = {
        {"string longer than the record", valueOf("String", 0, 1000)},
        {"negative array count", valueOf("FloatVector", 24, -3)},
        {"array count beyond the record", valueOf("Int32Vector", 19, 1 << 28)},
        {"bitset of 2^30 bits", valueOf("DynamicBitset", 11, 1 << 30)},
        {"string list count beyond the record", valueOf("StringVector", 31, 1 << 29)},
        {"map key longer than the record", valueOf("Map", 35, 1, {0xff, 0xff})},
        {"unknown code", unknownCode},
    };
    for (const Case& c : cases) {
        const unsigned char* cursor = c.value.data();
        int remaining = int(c.value.size());
        Variant v = Serializer::BytesToVariantV2(m_assets.get(), cursor, remaining, -1, nullptr);
        EXPECT_TRUE(v.isNil()) << c.name;
        EXPECT_GE(remaining, 0) << c.name;
    }
    // A short fixed value keeps its default, and numbers past the end read as 0.
    Bytes q;
    header(q, "Quaternionf", 15);
    q.push_back(0);
    const unsigned char* cursor = q.data();
    int remaining = int(q.size());
    Quaternionf quat = static_cast<Quaternionf>(Serializer::BytesToVariantV2(m_assets.get(), cursor, remaining, -1, nullptr));
    EXPECT_EQ(quat.w, 1.0f);
}

}  // namespace calv_testing
