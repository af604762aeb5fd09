#pragma once
// A package folder of its own per test, an asset manager rooted there, and
// small local classes that the engine files store as documents of their own.

#include <string>

#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/AssetModule/AssetManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectPersistent.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"
#include "scene_engine/tests/EngineFixture.h"

namespace calv_testing {

enum TestFlags { TEST_FLAG_NONE = 0, TEST_FLAG_A = 1, TEST_FLAG_B = 4 };
RTTI* _RTTIOf(const TestFlags*);

// Local: every object is filed under a local id.  "any" and "second" carry a
// Variant of any kind; the other properties are typed.
class TestAsset : public Object {
    LTG_DECLARE_RTTI(TestAsset)
public:
    Variant getAny() const { return m_any; }
    void setAny(const Variant& v) { m_any = v; }
    Variant getSecond() const { return m_second; }
    void setSecond(const Variant& v) { m_second = v; }
    float getRatio() const { return m_ratio; }
    void setRatio(float v) { m_ratio = v; }
    TestAsset* getLink() const { return m_link.get(); }
    void setLink(TestAsset* a) { m_link = a; }
    Vector getItems() const { return m_items; }
    void setItems(const Vector& v) { m_items = v; }
    TestFlags getFlags() const { return m_flags; }
    void setFlags(TestFlags f) { m_flags = f; }
    int getCount() const { return m_count; }
    void setCount(int c) { m_count = c; }
    int getHidden() const { return m_hidden; }
    void setHidden(int h) { m_hidden = h; }

    Variant m_any;
    Variant m_second;
    float m_ratio = 0.0f;
    SharePtr<TestAsset> m_link;
    Vector m_items;
    TestFlags m_flags = TEST_FLAG_NONE;
    int m_count = 0;
    int m_hidden = 0;
};

// A second local class, for reads into an object of the wrong class.
class TestShape : public Object {
    LTG_DECLARE_RTTI(TestShape)
public:
    int getSize() const { return m_size; }
    void setSize(int s) { m_size = s; }
    int m_size = 0;
};

void registerFileTestRttis();

class FileTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;
    RTTIManager::RegistrationList extraRegistrations() const override { return &registerFileTestRttis; }

    ObjectPersistent* persistent() const { return m_assets->getObjectPersistent(); }
    // A new object of the class (count 0), held by the caller.
    template <class T>
    SharePtr<T> make() {
        return SharePtr<T>(create<T>());
    }
    // Files the object at (path, local id) of this package.
    void place(Object* object, const std::string& path, int localId) {
        persistent()->makeObjectPersistentAtLocalId(object->getInstanceId(), localId, path);
    }
    std::string path(const std::string& name) const { return m_root + "/" + name; }
    void writeText(const std::string& name, const std::string& bytes) const;
    std::string readText(const std::string& name) const;
    // Loads (path, 1) through the asset manager, held.
    SharePtr<Object> load(const std::string& name) { return SharePtr<Object>(m_assets->SyncLoad(name)); }

    std::string m_root;     // the package folder
    std::string m_outside;  // a sibling folder outside the package
    SharePtr<AssetManager> m_assets;
};

}  // namespace calv_testing
