// Engine files as containers: the text index, the binary header and table,
// lazy reads by local id and local id issuing.

#include <cstdio>
#include <cstring>

#include "foundation/tests/EngineLogCapture.h"
#include "scene_engine/Runtime/Engine/AssetModule/LoadContext.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/SerializedFile.h"
#include "scene_engine/tests/FileFixture.h"

namespace calv_testing {

namespace {

int32_t int32At(const std::string& bytes, size_t at) {
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

}  // namespace

class SerializedFileTest : public FileTest {
protected:
    SharePtr<SerializedFile> fileOf(const std::string& name) {
        return persistent()->getSerializedFile(persistent()->insertPathId(Name(name)));
    }
};

TEST_F(SerializedFileTest, TextIndexGivesEachDocumentItsExactBytes) {
    const std::string head = "%YAML 1.1\n";
    const std::string h1 = "--- !TestAsset &1\n", d1 = "count: 1\n";
    // A sequence item at the start of a line is document text, not a header.
    const std::string h2 = "--- !TestAsset &2\n", d2 = "items:\n- 5\n-  6\n";
    const std::string h3 = "--- !TestShape &3\n", d3 = "size: 3\n";
    writeText("three.scene", head + h1 + d1 + h2 + d2 + h3 + d3);

    SharePtr<SerializedFile> file = fileOf("three.scene");
    ASSERT_TRUE(file->initReader(Name("three.scene")));
    EXPECT_TRUE(file->isText());
    const auto& infos = file->getObjectInfos();
    ASSERT_EQ(infos.size(), 3u);
    const int32_t o1 = int32_t(head.size() + h1.size());
    const int32_t o2 = o1 + int32_t(d1.size() + h2.size());
    const int32_t o3 = o2 + int32_t(d2.size() + h3.size());
    EXPECT_EQ(infos.at(1).offset, o1);
    EXPECT_EQ(infos.at(1).size, int32_t(d1.size()));
    EXPECT_EQ(infos.at(2).offset, o2);
    EXPECT_EQ(infos.at(2).size, int32_t(d2.size()));
    EXPECT_EQ(infos.at(3).offset, o3);
    EXPECT_EQ(infos.at(3).size, int32_t(d3.size()));
    EXPECT_EQ(infos.at(3).typeHash, Name("TestShape").getHash());
    EXPECT_EQ(file->newLocalId(), 4);

    LoadContext context;
    SharePtr<TestAsset> second(static_cast<TestAsset*>(file->readObject(2, &context, nullptr)));
    ASSERT_TRUE(second);
    ASSERT_EQ(second->m_items.size(), 2);
    EXPECT_EQ(second->m_items[0].asInt64(), 5);
    EXPECT_EQ(second->m_items[1].asInt64(), 6);
    SharePtr<TestShape> third(static_cast<TestShape*>(file->readObject(3, &context, nullptr)));
    ASSERT_TRUE(third);
    EXPECT_EQ(third->m_size, 3);
}

TEST_F(SerializedFileTest, UnknownClassIsLoggedOnceAndTheOthersRead) {
    writeText("mixed.scene",
              "%YAML 1.1\n--- !NoSuchClass &1\ncount: 1\n--- !TestAsset &2\ncount: 2\n");
    EngineLogCapture log;
    SharePtr<SerializedFile> file = fileOf("mixed.scene");
    ASSERT_TRUE(file->initReader(Name("mixed.scene")));
    EXPECT_EQ(log.count("Unrecognized type: NoSuchClass"), 1);
    EXPECT_EQ(file->readObject(1, nullptr, nullptr), nullptr);
    SharePtr<TestAsset> two(static_cast<TestAsset*>(file->readObject(2, nullptr, nullptr)));
    ASSERT_TRUE(two);
    EXPECT_EQ(two->m_count, 2);
    EXPECT_EQ(log.count("Unrecognized type: NoSuchClass"), 1);
}

TEST_F(SerializedFileTest, BinaryTableStartsAt64AndDataAt64Plus12N) {
    SharePtr<TestAsset> a = make<TestAsset>();
    SharePtr<TestAsset> b = make<TestAsset>();
    SharePtr<TestShape> c = make<TestShape>();
    a->m_count = 11;
    c->m_size = 7;
    place(a.get(), "b.scene", 1);
    place(b.get(), "b.scene", 2);
    place(c.get(), "b.scene", 5);
    persistent()->writeFile(Name("b.scene"), false);

    const std::string bytes = readText("b.scene");
    ASSERT_GE(bytes.size(), 64u + 36u);
    EXPECT_EQ(bytes.substr(0, 20), std::string("%SerializedFormat%@\n"));
    EXPECT_EQ(int32At(bytes, 20), 2);
    EXPECT_EQ(int32At(bytes, 24), 3);
    EXPECT_EQ(int32At(bytes, 28), 0);
    EXPECT_EQ(bytes.substr(32, 32), std::string(32, '\0'));
    const int ids[] = {1, 2, 5};
    const char* classes[] = {"TestAsset", "TestAsset", "TestShape"};
    int64_t data = 64 + 12 * 3;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(int32At(bytes, 64 + 12 * i), ids[i]);
        EXPECT_EQ(uint32_t(int32At(bytes, 64 + 12 * i + 4)), Name(classes[i]).getHash());
        // Each record starts with its class hash and the object code 2.
        EXPECT_EQ(uint32_t(int32At(bytes, size_t(data))), Name(classes[i]).getHash());
        EXPECT_EQ(int32At(bytes, size_t(data) + 4), 2);
        data += int32At(bytes, 64 + 12 * i + 8);
    }
    EXPECT_EQ(data, int64_t(bytes.size()));
}

TEST_F(SerializedFileTest, ReservedBlockIsKeptByTheFileThatReadIt) {
    SharePtr<TestAsset> a = make<TestAsset>();
    place(a.get(), "r.scene", 1);
    persistent()->writeFile(Name("r.scene"), false);
    std::string bytes = readText("r.scene");
    for (int i = 0; i < 32; ++i) bytes[size_t(32 + i)] = char(0xA0 + i);
    writeText("r.scene", bytes);

    SharePtr<SerializedFile> file = fileOf("r.scene");
    ASSERT_TRUE(file->initReader(Name("r.scene")));
    file->close();
    persistent()->writeFile(Name("r.scene"), false);
    EXPECT_EQ(readText("r.scene").substr(32, 32), bytes.substr(32, 32));
}

TEST_F(SerializedFileTest, LiveObjectIsAnsweredAfterItsFileIsGone) {
    writeText("gone.scene", "%YAML 1.1\n--- !TestAsset &1\ncount: 4\n");
    SharePtr<Object> first = load("gone.scene");
    ASSERT_TRUE(first);
    std::remove(path("gone.scene").c_str());
    SharePtr<SerializedFile> file = fileOf("gone.scene");
    EXPECT_FALSE(file->isReading());
    EXPECT_EQ(file->readObject(1, nullptr, nullptr), first.get());
}

TEST_F(SerializedFileTest, FillingAnObjectOfAnotherClassFails) {
    writeText("fill.scene", "%YAML 1.1\n--- !TestAsset &1\ncount: 4\n");
    SharePtr<TestShape> shape = make<TestShape>();
    SharePtr<SerializedFile> file = fileOf("fill.scene");
    ASSERT_TRUE(file->initReader(Name("fill.scene")));
    EngineLogCapture log;
    EXPECT_EQ(file->readObject(1, nullptr, shape.get()), nullptr);
    EXPECT_EQ(log.count("read object failed! localId:1, object:TestShape"), 1);
    // Without a matching entry at all the same line names the asked id.
    EXPECT_EQ(file->readObject(9, nullptr, shape.get()), nullptr);
    EXPECT_EQ(log.count("read object failed! localId:9, object:TestShape"), 1);

    // An object of the stored class takes the position.
    SharePtr<TestAsset> into = make<TestAsset>();
    EXPECT_EQ(file->readObject(7, nullptr, into.get()), into.get());
    EXPECT_EQ(into->m_count, 4);
    EXPECT_EQ(into->getLocalId(m_assets.get()), 1);
}

TEST_F(SerializedFileTest, ShortFileIsNotTextAndFailsAsBinary) {
    writeText("short.scene", "%YAML 1.");
    SharePtr<SerializedFile> file = fileOf("short.scene");
    EngineLogCapture log;
    EXPECT_FALSE(file->initReader(Name("short.scene")));
    EXPECT_FALSE(file->isText());
    EXPECT_EQ(load("short.scene"), nullptr);
    EXPECT_EQ(log.count("load file 'short.scene' failed!"), 1);
}

TEST_F(SerializedFileTest, LocalIdsFollowTheHighestSeen) {
    SharePtr<SerializedFile> fresh(new SerializedFile(m_assets.get()));
    EXPECT_EQ(fresh->newLocalId(), 1);
    EXPECT_EQ(fresh->newLocalId(), 2);
    writeText("seven.scene", "%YAML 1.1\n--- !TestAsset &7\ncount: 1\n--- !TestAsset &3\ncount: 2\n");
    SharePtr<SerializedFile> file = fileOf("seven.scene");
    ASSERT_TRUE(file->initReader(Name("seven.scene")));
    EXPECT_EQ(file->newLocalId(), 8);
}

TEST_F(SerializedFileTest, TextWritingHasTheVersionLineAndOneHeaderPerObject) {
    SharePtr<TestAsset> a = make<TestAsset>();
    SharePtr<TestShape> s = make<TestShape>();
    a->m_count = 3;
    s->m_size = 9;
    place(a.get(), "t.scene", 2);
    place(s.get(), "t.scene", 1);
    persistent()->writeFile(Name("t.scene"), true);
    const std::string text = readText("t.scene");
    EXPECT_EQ(text.rfind("%YAML 1.1\n--- !TestShape &1\n", 0), 0u) << text;
    EXPECT_NE(text.find("\n--- !TestAsset &2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("size: 9"), std::string::npos);
    EXPECT_NE(text.find("count: 3"), std::string::npos);
}

TEST_F(SerializedFileTest, ReadAllGivesEveryEntryIncludingFailures) {
    writeText("all.scene",
              "%YAML 1.1\n--- !TestAsset &1\ncount: 1\n--- !NoSuchClass &2\ncount: 2\n--- !TestShape &3\nsize: 3\n");
    SharePtr<SerializedFile> file = fileOf("all.scene");
    ASSERT_TRUE(file->initReader(Name("all.scene")));
    std::vector<Object*> objects;
    LoadContext context;
    file->readAllObjects(objects, &context);
    ASSERT_EQ(objects.size(), 3u);
    std::vector<SharePtr<Object>> held(objects.begin(), objects.end());
    int nulls = 0, assets = 0, shapes = 0;
    for (auto& o : held) {
        if (!o) ++nulls;
        else if (o->isInstanceOf(Name("TestAsset"))) ++assets;
        else if (o->isInstanceOf(Name("TestShape"))) ++shapes;
    }
    EXPECT_EQ(nulls, 1);
    EXPECT_EQ(assets, 1);
    EXPECT_EQ(shapes, 1);
}

TEST_F(SerializedFileTest, VersionOneFilesAreRead) {
    // A version-1 record: entries carry no size.
    std::string record;
    auto put32 = [&record](uint32_t v) {
        for (int i = 0; i < 4; ++i) record.push_back(char(v >> (8 * i)));
    };
    put32(Name("TestShape").getHash());
    put32(2);
    put32(1);
    put32(Name("size").getHash());
    put32(Name("Int64").getHash());
    put32(3);
    put32(21);
    put32(0);
    std::string file = "%SerializedFormat%@\n";
    const uint32_t header[] = {1, 1, 0};
    for (uint32_t v : header)
        for (int i = 0; i < 4; ++i) file.push_back(char(v >> (8 * i)));
    file += std::string(32, '\0');
    const uint32_t entry[] = {1, Name("TestShape").getHash(), uint32_t(record.size())};
    for (uint32_t v : entry)
        for (int i = 0; i < 4; ++i) file.push_back(char(v >> (8 * i)));
    writeText("v1.scene", file + record);
    SharePtr<Object> shape = load("v1.scene");
    ASSERT_TRUE(shape);
    EXPECT_EQ(static_cast<TestShape*>(shape.get())->m_size, 21);
    EXPECT_EQ(fileOf("v1.scene")->getVersion(), 1);
}

TEST_F(SerializedFileTest, LiveFileObjectsAreCounted) {
    const int before = ser_cnt.load();
    {
        SharePtr<SerializedFile> file(new SerializedFile(m_assets.get()));
        EXPECT_EQ(ser_cnt.load(), before + 1);
    }
    EXPECT_EQ(ser_cnt.load(), before);
}

}  // namespace calv_testing
