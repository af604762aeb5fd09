#include "scene_engine/tests/FileFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "scene_engine/Runtime/Engine/Foundation/Rtti/InitRTTIOnStart.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"

namespace calv_testing {

LTG_ENUM_RTTI(TestFlags, TestFlags, "TestFlags", "calv_testing::TestFlags", addEnum("NONE", 0);
              addEnum("A", 1); addEnum("B", 4);)

class TestAssetRTTI : public RTTIType<TestAsset, Object, TestAssetRTTI> {
public:
    TestAssetRTTI() : RTTIType(Name("TestAsset"), Name("calv_testing::TestAsset")) {
        m_kind = RTTI_KIND_CLASS;
        m_local = true;
    }
    void bind() override {
        registerPool(int(sizeof(TestAsset)), 32);
        Property::bind("any", &TestAsset::getAny, &TestAsset::setAny, 7);
        Property::bind("second", &TestAsset::getSecond, &TestAsset::setSecond, 7);
        Property::bind("ratio", &TestAsset::getRatio, &TestAsset::setRatio, 7);
        Property::bind("link", &TestAsset::getLink, &TestAsset::setLink, 7);
        Property::bind("items", &TestAsset::getItems, &TestAsset::setItems, 7);
        Property::bind("flags", &TestAsset::getFlags, &TestAsset::setFlags, 7);
        Property::bind("count", &TestAsset::getCount, &TestAsset::setCount, 7);
        Property::bind("hidden", &TestAsset::getHidden, &TestAsset::setHidden, 2);
    }
    Variant createInstance() override { return createPooledInstance<TestAsset>(this); }
};
LTG_IMPLEMENT_RTTI(TestAsset, TestAssetRTTI, "TestAsset")

class TestShapeRTTI : public RTTIType<TestShape, Object, TestShapeRTTI> {
public:
    TestShapeRTTI() : RTTIType(Name("TestShape"), Name("calv_testing::TestShape")) {
        m_kind = RTTI_KIND_CLASS;
        m_local = true;
    }
    void bind() override {
        registerPool(int(sizeof(TestShape)), 32);
        Property::bind("size", &TestShape::getSize, &TestShape::setSize, 7);
    }
    Variant createInstance() override { return createPooledInstance<TestShape>(this); }
};
LTG_IMPLEMENT_RTTI(TestShape, TestShapeRTTI, "TestShape")

void registerFileTestRttis() {
    InitRTTIOnStart<TestFlags, TestFlags>();
    InitRTTIOnStart<TestAsset, Object>();
    InitRTTIOnStart<TestShape, Object>();
}

void FileTest::SetUp() {
    EngineTest::SetUp();
    std::string base = ::testing::TempDir() + "/calv_files_XXXXXX";
    char* made = mkdtemp(&base[0]);
    ASSERT_NE(made, nullptr);
    const std::filesystem::path dir = std::filesystem::path(made).lexically_normal();
    m_root = (dir / "pkg").string();
    m_outside = (dir / "outside").string();
    std::filesystem::create_directories(m_root);
    std::filesystem::create_directories(m_outside);
    m_assets = create<AssetManager>();
    ASSERT_TRUE(m_assets);
    m_assets->setRootDir(m_root);
}

void FileTest::TearDown() {
    m_assets = nullptr;
    if (!m_root.empty()) std::filesystem::remove_all(std::filesystem::path(m_root).parent_path());
    EngineTest::TearDown();
}

void FileTest::writeText(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(path(name)).parent_path());
    std::ofstream out(path(name), std::ios::binary);
    out << bytes;
}

std::string FileTest::readText(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace calv_testing
