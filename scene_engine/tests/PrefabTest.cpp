// Prefabs: root finding, copies with and without links, override records
// computed from an instance and applied to a fresh copy, value equality, the
// loader's hand-over and the manager's per-directory loads.

#include "foundation/tests/EngineLogCapture.h"
#include "scene_engine/Runtime/Engine/AssetModule/AsyncLoader.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Prefab.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/PrefabLoader.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerSetter.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/TweenSystem.h"
#include "scene_engine/tests/FileFixture.h"
#include "scene_engine/tests/SceneFixture.h"

namespace calv_testing {
namespace {

void registerBoth() {
    registerFileTestRttis();
    registerSceneTestRttis();
}

class PrefabTest : public FileTest {
protected:
    RTTIManager::RegistrationList extraRegistrations() const override { return &registerBoth; }
    void SetUp() override {
        FileTest::SetUp();
        m_scene = make<Scene>();
        m_source = make<Scene>();
    }
    void TearDown() override {
        m_prefab = nullptr;
        m_scene = nullptr;
        m_source = nullptr;
        FileTest::TearDown();
    }
    Entity* entity(Scene* scene, const std::string& name, Entity* parent) {
        Entity* e = scene->createEntityBy(name);
        auto* t = static_cast<Transform*>(e->addComponentBy(Name("Transform")));
        if (parent) parent->getTransform()->addTransform(t);
        return e;
    }
    // root (Transform, MultiComponent number 1) with child (Transform), made into a prefab.
    Prefab* makePrefab() {
        Entity* root = entity(m_source.get(), "root", nullptr);
        entity(m_source.get(), "child", root);
        static_cast<MultiComponent*>(root->addComponentBy(Name("MultiComponent")))->setNumber(1);
        m_prefab = make<Prefab>();
        EXPECT_TRUE(m_prefab->init(root));
        return m_prefab.get();
    }
    // A linked copy in m_scene, recorded as an instance of the scene.
    Entity* placeInstance() {
        Entity* root = m_scene->addInstantiatedPrefab(m_prefab.get());
        EXPECT_NE(root, nullptr);
        SharePtr<PrefabInstance> fresh = make<PrefabInstance>();
        fresh->setOverrides(Vector());
        fresh->restore(m_prefab.get(), root, false, false);  // links the whole copy
        return root;
    }
    // Writes the prefab made by makePrefab to "p.prefab" and answers it loaded
    // back through the fixture's asset manager, so that it is a file object.
    SharePtr<Prefab> writeAndLoadPrefab(bool text) {
        makePrefab();
        place(m_prefab.get(), "p.prefab", 1);
        int id = 2;
        walkEntityTree(m_prefab->getRootEntity(), [&](Entity* e) { place(e->getTransform(), "p.prefab", id++); });
        persistent()->writeFile(Name("p.prefab"), text);
        SharePtr<Object> back = load("p.prefab");
        return SharePtr<Prefab>(dynamic_cast<Prefab*>(back.get()));
    }
    static std::vector<PrefabOverride*> overridesOf(PrefabInstance* instance) {
        std::vector<PrefabOverride*> out;
        Vector list = instance->getOverrides();
        for (int i = 0; i < list.size(); ++i) out.push_back(static_cast<PrefabOverride*>(list[i].getObject()));
        return out;
    }
    SharePtr<Scene> m_scene;
    SharePtr<Scene> m_source;
    SharePtr<Prefab> m_prefab;
};

TEST_F(PrefabTest, RootIsTheLastParentlessEntity) {
    Entity* a = entity(m_source.get(), "A", nullptr);
    Entity* b = entity(m_source.get(), "B", a);
    Entity* c = entity(m_source.get(), "C", nullptr);
    SharePtr<Prefab> one = make<Prefab>();
    one->addEntity(a);
    one->addEntity(b);
    EXPECT_EQ(one->getRootEntity(), a);
    SharePtr<Prefab> two = make<Prefab>();
    two->addEntity(a);
    two->addEntity(c);
    EXPECT_EQ(two->getRootEntity(), c);
    // Replacing the list forgets the cached root.
    Vector only;
    only.pushBack(Variant(a));
    two->setEntities(only);
    EXPECT_EQ(two->getRootEntity(), a);
}

TEST_F(PrefabTest, EmptyPrefabAnswersNullWithoutLogButRootlessOneLogs) {
    EngineLogCapture log;
    SharePtr<Prefab> empty = make<Prefab>();
    EXPECT_EQ(empty->getRootEntity(), nullptr);
    EXPECT_TRUE(log.lines().empty());
    // Two entities that are each other's only candidates: no parentless one.
    Entity* a = entity(m_source.get(), "A", nullptr);
    Entity* b = entity(m_source.get(), "B", a);
    empty->addEntity(b);
    EXPECT_FALSE(empty->init());
    EXPECT_EQ(log.count("Prefab rootEntity == nullptr"), 1);
}

TEST_F(PrefabTest, InitFromLiveTreeListsParentFirstAndFindsByGuid) {
    Prefab* p = makePrefab();
    Vector list = p->getEntities();
    ASSERT_EQ(list.size(), 2);
    auto* root = static_cast<Entity*>(list[0].getObject());
    auto* child = static_cast<Entity*>(list[1].getObject());
    EXPECT_EQ(root->getName(), "root");
    EXPECT_EQ(child->getName(), "child");
    EXPECT_EQ(p->getRootEntity(), root);
    EXPECT_EQ(p->findObjectWithGuid(child->getGuid()), child);
    Object* multi = root->getComponentBy(Name("MultiComponent"));
    EXPECT_EQ(p->findObjectWithGuid(multi->getGuid()), multi);
    EXPECT_EQ(p->findObjectWithGuid(Guid(99, 99)), nullptr);
}

TEST_F(PrefabTest, InstantiateLinksCopiesUnlessAskedNot) {
    Prefab* p = makePrefab();
    Entity* source = p->getRootEntity();
    for (bool unlinked : {true, false}) {
        SCOPED_TRACE(unlinked);
        const int before = m_scene->getEntities().size();
        Entity* root = p->instantiate(m_scene.get(), unlinked);
        ASSERT_NE(root, nullptr);
        EXPECT_NE(root, source);
        EXPECT_EQ(m_scene->getEntities().size(), before + 2);
        std::vector<Entity*> copies;
        walkEntityTree(root, [&](Entity* e) { copies.push_back(e); });
        ASSERT_EQ(copies.size(), 2u);
        Object* sourceMulti = source->getComponentBy(Name("MultiComponent"));
        auto* multi = static_cast<Component*>(root->getComponentBy(Name("MultiComponent")));
        ASSERT_NE(multi, nullptr);
        EXPECT_EQ(static_cast<MultiComponent*>(multi)->getNumber(), 1);
        if (unlinked) {
            for (Entity* e : copies) {
                EXPECT_EQ(e->getPrefab(), nullptr);
                EXPECT_TRUE(e->getPrefabObjectGuid().isZero());
            }
            EXPECT_TRUE(multi->getPrefabObjectGuid().isZero());
        } else {
            EXPECT_EQ(root->getPrefab(), p);
            EXPECT_EQ(root->getPrefabObjectGuid(), source->getGuid());
            EXPECT_EQ(copies[1]->getPrefabObjectGuid(), source->getChildEntities()[0]->getGuid());
            EXPECT_EQ(multi->getPrefab(), p);
            EXPECT_EQ(multi->getPrefabObjectGuid(), sourceMulti->getGuid());
            EXPECT_TRUE(root->isRootEntityOfPrefab());
            EXPECT_FALSE(copies[1]->isRootEntityOfPrefab());
        }
    }
}

TEST_F(PrefabTest, UpdateOverridesRecordsOnlyWhatChanged) {
    makePrefab();
    Entity* root = placeInstance();
    PrefabInstance* instance = m_scene->createPrefabInstance(root);
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(overridesOf(instance).empty());

    auto* multi = static_cast<MultiComponent*>(root->getComponentBy(Name("MultiComponent")));
    multi->setNumber(5);
    ASSERT_TRUE(instance->updateOverrides());
    auto ovs = overridesOf(instance);
    ASSERT_EQ(ovs.size(), 1u);
    auto* modify = dynamic_cast<ComponentOverride*>(ovs[0]);
    ASSERT_NE(modify, nullptr);
    EXPECT_EQ(modify->getComponentOverrideType(), COMPONENT_OVERRIDE_MODIFY);
    EXPECT_EQ(modify->getOverrideObjectGuid(), m_prefab->getRootEntity()->getComponentBy(Name("MultiComponent"))->getGuid());
    EXPECT_EQ(modify->modifyProperties().size(), 1);
    EXPECT_EQ(int(modify->modifyProperties().find(Variant("number"))), 5);
    multi->setNumber(1);

    Component* added = root->addComponentBy(Name("SpecialComponent"));
    ASSERT_TRUE(instance->updateOverrides());
    ovs = overridesOf(instance);
    ASSERT_EQ(ovs.size(), 1u);
    auto* add = dynamic_cast<ComponentOverride*>(ovs[0]);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->getComponentOverrideType(), COMPONENT_OVERRIDE_ADD);
    EXPECT_EQ(add->getAddComponent(), added);
    EXPECT_EQ(add->getOverrideObjectGuid(), m_prefab->getRootEntity()->getGuid());
    root->removeComponent(added);

    root->removeComponent(multi);
    ASSERT_TRUE(instance->updateOverrides());
    ovs = overridesOf(instance);
    ASSERT_EQ(ovs.size(), 1u);
    auto* remove = dynamic_cast<ComponentOverride*>(ovs[0]);
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->getComponentOverrideType(), COMPONENT_OVERRIDE_REMOVE);
    EXPECT_EQ(remove->getOverrideObjectGuid(), m_prefab->getRootEntity()->getComponentBy(Name("MultiComponent"))->getGuid());
}

TEST_F(PrefabTest, EmptiedInstanceListAgainstAFilledPrefabListRecordsNothing) {
    Entity* root = entity(m_source.get(), "root", nullptr);
    auto* table = static_cast<TableComponent*>(root->addComponentBy(Name("TableComponent")));
    Map filled;
    filled.set(Variant("k"), Variant(1));
    table->setTable(filled);
    m_prefab = make<Prefab>();
    ASSERT_TRUE(m_prefab->init(root));
    Entity* copy = placeInstance();
    auto* mine = static_cast<TableComponent*>(copy->getComponentBy(Name("TableComponent")));
    ASSERT_NE(mine, nullptr);
    mine->setTable(Map());
    ASSERT_EQ(static_cast<TableComponent*>(m_prefab->getRootEntity()->getComponentBy(Name("TableComponent")))
                  ->getTable()
                  .size(),
              1);  // the prefab's own table is untouched
    PrefabInstance* instance = m_scene->createPrefabInstance(copy);
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(overridesOf(instance).empty());
    // A changed, non-empty table is recorded.
    Map other;
    other.set(Variant("k"), Variant(2));
    mine->setTable(other);
    ASSERT_TRUE(instance->updateOverrides());
    EXPECT_EQ(overridesOf(instance).size(), 1u);
}

TEST_F(PrefabTest, AddedEntityIsRecordedUnderItsPrefabParent) {
    makePrefab();
    Entity* root = placeInstance();
    Entity* extra = entity(m_scene.get(), "extra", root);
    entity(m_scene.get(), "extraChild", extra);
    PrefabInstance* instance = m_scene->createPrefabInstance(root);
    ASSERT_NE(instance, nullptr);
    auto ovs = overridesOf(instance);
    ASSERT_EQ(ovs.size(), 1u);
    auto* add = dynamic_cast<EntityOverride*>(ovs[0]);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->getEntityOverrideType(), ENTITY_OVERRIDE_ADD);
    EXPECT_EQ(add->getAddEntity(), extra);
    EXPECT_EQ(add->getOverrideObjectGuid(), m_prefab->getRootEntity()->getGuid());
}

TEST_F(PrefabTest, RenamedMovedRootIsRestoredFromItsOverrides) {
    makePrefab();
    Entity* root = placeInstance();
    root->setName("moved");
    root->getTransform()->setLocalPosition({1, 2, 3});
    PrefabInstance* instance = m_scene->createPrefabInstance(root);
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(overridesOf(instance).size(), 2u);  // the Transform, then the entity's name

    SharePtr<Scene> other = make<Scene>();
    Entity* copy = other->addInstantiatedPrefab(m_prefab.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getName(), "root");
    instance->restore(m_prefab.get(), copy, false, false);
    EXPECT_EQ(copy->getName(), "moved");
    EXPECT_FLOAT_EQ(copy->getTransform()->getLocalPosition().y, 2.0f);
    EXPECT_EQ(instance->getRootEntity(), copy);
    // As a new instance the root keeps its own name and place.
    Entity* fresh = other->addInstantiatedPrefab(m_prefab.get());
    instance->restore(m_prefab.get(), fresh, true, false);
    EXPECT_EQ(fresh->getName(), "root");
    EXPECT_FLOAT_EQ(fresh->getTransform()->getLocalPosition().y, 0.0f);
}

TEST_F(PrefabTest, ModifyToFalseOrZeroIsAppliedNilIsSkipped) {
    makePrefab();
    Entity* root = placeInstance();
    static_cast<MultiComponent*>(root->getComponentBy(Name("MultiComponent")))->setNumber(7);
    SharePtr<PrefabInstance> instance = make<PrefabInstance>();
    SharePtr<EntityOverride> hide = make<EntityOverride>();
    hide->setOverrideObjectGuid(m_prefab->getRootEntity()->getGuid());
    hide->modifyProperties().set(Variant("selfvisible"), Variant(false));
    hide->modifyProperties().set(Variant("tag"), Variant());
    hide->modifyProperties().set(Variant("noSuchProperty"), Variant(3));
    instance->addOverride(hide.get());
    SharePtr<ComponentOverride> zero = make<ComponentOverride>();
    zero->setOverrideObjectGuid(m_prefab->getRootEntity()->getComponentBy(Name("MultiComponent"))->getGuid());
    zero->modifyProperties().set(Variant("number"), Variant(0));
    instance->addOverride(zero.get());
    root->setTag(6);
    instance->restore(m_prefab.get(), root, false, false);
    EXPECT_FALSE(root->isSelfVisible());
    EXPECT_EQ(root->getTag(), 6u);
    EXPECT_EQ(static_cast<MultiComponent*>(root->getComponentBy(Name("MultiComponent")))->getNumber(), 0);
}

TEST_F(PrefabTest, NestedOverrideAndAddWithoutEntityAreSkippedWithTheirLines) {
    makePrefab();
    Entity* root = placeInstance();
    SharePtr<PrefabInstance> instance = make<PrefabInstance>();
    SharePtr<PrefabInstanceOverride> nested = make<PrefabInstanceOverride>();
    instance->addOverride(nested.get());
    SharePtr<EntityOverride> empty = make<EntityOverride>();
    empty->setEntityOverrideType(ENTITY_OVERRIDE_ADD);
    empty->setOverrideObjectGuid(m_prefab->getRootEntity()->getGuid());
    instance->addOverride(empty.get());
    SharePtr<EntityOverride> rename = make<EntityOverride>();
    rename->setOverrideObjectGuid(m_prefab->getRootEntity()->getGuid());
    rename->modifyProperties().set(Variant("name"), Variant("after"));
    instance->addOverride(rename.get());
    const int before = m_scene->getEntities().size();
    EngineLogCapture log;
    instance->restore(m_prefab.get(), root, false, false);
    EXPECT_EQ(log.count("The current version does not currently support nested Prefab!"), 1);
    EXPECT_EQ(log.count("AddEntity in EntityOverride can't be NULL!"), 1);
    EXPECT_EQ(m_scene->getEntities().size(), before);
    EXPECT_EQ(root->getName(), "after");  // the walk goes on past the skipped ones
}

TEST_F(PrefabTest, RestoreAddsEntitiesAndComponentsAndRemovesComponents) {
    makePrefab();
    Entity* root = placeInstance();
    SharePtr<Scene> holder = make<Scene>();
    Entity* added = entity(holder.get(), "added", nullptr);
    SharePtr<Component> special(create<SpecialComponent>());
    static_cast<MultiComponent*>(special.get())->setNumber(9);
    SharePtr<PrefabInstance> instance = make<PrefabInstance>();
    SharePtr<EntityOverride> addEntity = make<EntityOverride>();
    addEntity->setEntityOverrideType(ENTITY_OVERRIDE_ADD);
    addEntity->setOverrideObjectGuid(m_prefab->getRootEntity()->getGuid());
    addEntity->setAddEntity(added);
    instance->addOverride(addEntity.get());
    SharePtr<ComponentOverride> addComp = make<ComponentOverride>();
    addComp->setComponentOverrideType(COMPONENT_OVERRIDE_ADD);
    addComp->setOverrideObjectGuid(m_prefab->getRootEntity()->getChildEntities()[0]->getGuid());
    addComp->setAddComponent(special.get());
    instance->addOverride(addComp.get());
    SharePtr<ComponentOverride> remove = make<ComponentOverride>();
    remove->setComponentOverrideType(COMPONENT_OVERRIDE_REMOVE);
    remove->setOverrideObjectGuid(m_prefab->getRootEntity()->getComponentBy(Name("MultiComponent"))->getGuid());
    instance->addOverride(remove.get());
    instance->restore(m_prefab.get(), root, true, false);
    EXPECT_EQ(root->getComponentBy(Name("MultiComponent")), nullptr);
    auto children = root->getChildEntities();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[1]->getName(), "added");
    EXPECT_NE(children[1], added);  // a copy, as a new instance
    auto* madeSpecial = static_cast<MultiComponent*>(children[0]->getComponentBy(Name("SpecialComponent")));
    ASSERT_NE(madeSpecial, nullptr);
    EXPECT_NE(madeSpecial, special.get());
    EXPECT_EQ(madeSpecial->getNumber(), 9);
    EXPECT_EQ(madeSpecial->getEntity(), children[0]);
    // skipAdds leaves the additions out.
    Entity* second = m_scene->addInstantiatedPrefab(m_prefab.get());
    instance->restore(m_prefab.get(), second, true, true);
    EXPECT_EQ(second->getChildEntities().size(), 1u);
    EXPECT_EQ(second->getComponentBy(Name("MultiComponent")), nullptr);
}

struct EqualCase {
    const char* label;
    Variant instance;
    Variant prefab;
    bool equal;
};

TEST_F(PrefabTest, EqualityTreatsEmptyInstanceListsAsUnchanged) {
    Vector one{Variant(1)};
    Vector two{Variant(1), Variant(2)};
    Vector nestedA{Variant(Vector{Variant(1)})};
    Vector nestedB{Variant(Vector{Variant(2)})};
    Map ma;
    ma.set(Variant("k"), Variant(1));
    Map mb;
    mb.set(Variant("k"), Variant(2));
    Map mc;
    mc.set(Variant("k"), Variant(1));
    PrimitiveVector<float> fa;
    fa.pushBack(1.0f);
    PrimitiveVector<float> fb;
    fb.pushBack(1.0f);
    PrimitiveVector<float> fc;
    fc.pushBack(2.0f);
    const EqualCase cases[] = {
        {"empty instance list", Variant(Vector()), Variant(two), true},
        {"empty prefab list", Variant(one), Variant(Vector()), false},
        {"same elements", Variant(Vector{Variant(1)}), Variant(one), true},
        {"other size", Variant(one), Variant(two), false},
        {"nested differ", Variant(nestedA), Variant(nestedB), false},
        {"empty map", Variant(Map()), Variant(ma), true},
        {"map values differ", Variant(ma), Variant(mb), false},
        {"map values equal", Variant(ma), Variant(mc), true},
        {"typed arrays equal", Variant(fa), Variant(fb), true},
        {"typed arrays differ", Variant(fa), Variant(fc), false},
        {"empty typed array", Variant(PrimitiveVector<float>()), Variant(fc), true},
        {"kinds differ", Variant(1), Variant(1.0), false},
        {"false against true", Variant(false), Variant(true), false},
        {"null object", Variant(nullptr), Variant(nullptr), true},
    };
    for (const EqualCase& c : cases) {
        EXPECT_EQ(IsEqualRecursive(c.instance, c.prefab, {}), c.equal) << c.label;
    }
}

TEST_F(PrefabTest, LoaderHandsOverOnceAndAnswersByPath) {
    makePrefab();
    place(m_prefab.get(), "p.prefab", 1);
    int id = 2;
    walkEntityTree(m_prefab->getRootEntity(), [&](Entity* e) { place(e->getTransform(), "p.prefab", id++); });
    persistent()->writeFile(Name("p.prefab"), true);

    SharePtr<PrefabLoader> loader = make<PrefabLoader>();
    const std::string file = path("p.prefab");
    EXPECT_EQ(loader->getStatus(file), PREFAB_STATUS_NO_EXIST);
    EXPECT_EQ(loader->get(file), nullptr);
    auto info = PrefabLoader::staticLoadSync(file);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->status.load(), PREFAB_STATUS_LOADED);
    ASSERT_TRUE(info->prefab.get());
    EXPECT_EQ(info->prefab->getRootEntity()->getName(), "root");
    loader->transferPrefab(info);
    EXPECT_EQ(loader->getStatus(file), PREFAB_STATUS_LOADED);
    EXPECT_EQ(loader->get(file), info->prefab.get());
    EngineLogCapture log;
    loader->transferPrefab(info);
    EXPECT_EQ(log.count("Error: PrefabLoader: transferPrefab: prefab has already transferred !!!"), 1);
    auto unloaded = std::make_shared<PrefabInfo>();
    unloaded->path = "elsewhere";
    loader->transferPrefab(unloaded);
    EXPECT_EQ(log.count("Error: PrefabLoader: transferPrefab: prefab is not LOADED !!!"), 1);
    EXPECT_EQ(loader->getStatus("elsewhere"), PREFAB_STATUS_NO_EXIST);
    loader->remove(file);
    EXPECT_EQ(loader->getStatus(file), PREFAB_STATUS_NO_EXIST);

    EXPECT_FALSE(PrefabLoader::staticLoadSync(""));
    EXPECT_FALSE(PrefabLoader::staticLoadSync(m_root + "/"));
    EXPECT_FALSE(PrefabLoader::staticLoadSync(path("missing.prefab")));
    EXPECT_GE(log.count("LEAssert_Return failed:false"), 3);
}

TEST_F(PrefabTest, ManagerLoadsPrefabsPerDirectoryAndRefusesOtherFiles) {
    makePrefab();
    place(m_prefab.get(), "p.prefab", 1);
    int id = 2;
    walkEntityTree(m_prefab->getRootEntity(), [&](Entity* e) { place(e->getTransform(), "p.prefab", id++); });
    persistent()->writeFile(Name("p.prefab"), false);
    place(m_scene.get(), "s.scene", 1);
    persistent()->writeFile(Name("s.scene"), true);

    PrefabManager* manager = Quorer::instance()->getPrefabManager();
    ASSERT_NE(manager, nullptr);
    EngineLogCapture log;
    EXPECT_EQ(manager->loadPrefab(m_root, "p.prefab"), nullptr);  // no scene has this root yet
    EXPECT_EQ(log.count("PrefabManager: refused directory"), 1);
    m_scene->setAssetManager(m_assets.get());
    EXPECT_EQ(manager->loadPrefab(m_root + "/..", "pkg/p.prefab"), nullptr);  // above the root
    EXPECT_EQ(manager->getOrCreatePrefab("/tmp", "x.prefab"), nullptr);
    EXPECT_EQ(log.count("PrefabManager: refused directory"), 3);
    SharePtr<Prefab> loaded(manager->loadPrefab(m_root, "p.prefab"));
    ASSERT_TRUE(loaded.get());
    EXPECT_EQ(loaded->getRootEntity()->getName(), "root");
    // The asynchronous form goes through the same asset manager; loads are
    // immediate while the instance's switch is off.
    SharePtr<AsyncLoadHandle> h = manager->loadPrefabAsync(m_root, "p.prefab");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->getState(), AsyncLoadState::LOAD_SUCCESS);
    EXPECT_EQ(h->getObject(), loaded.get());
    EXPECT_FALSE(manager->loadPrefabAsync("/tmp", "p.prefab"));
    EXPECT_EQ(log.count("PrefabManager: refused directory"), 4);
    EXPECT_EQ(manager->loadPrefab(m_root, "s.scene"), nullptr);
    EXPECT_EQ(manager->loadPrefab(m_root, "missing.prefab"), nullptr);
    EXPECT_EQ(manager->assetManagerCount(), 1);
    SharePtr<Prefab> made(manager->getOrCreatePrefab(m_root, "new.prefab"));
    EXPECT_TRUE(made.get());
    manager->removeAssetManager(m_root);
    EXPECT_EQ(manager->assetManagerCount(), 0);
    // A destroyed scene takes its asset manager entry and its root with it.
    SharePtr<Prefab> again(manager->loadPrefab(m_root, "p.prefab"));
    EXPECT_TRUE(again.get());
    EXPECT_EQ(manager->assetManagerCount(), 1);
    m_scene = nullptr;
    EXPECT_EQ(manager->assetManagerCount(), 0);
    EXPECT_FALSE(manager->isAllowedDirectory(m_root));
}


class PrefabSceneFileTest : public PrefabTest, public ::testing::WithParamInterface<bool> {};

// Loads "s.scene" of the round trip below and checks the rebuilt instance.
void readBackInstance(const std::string& root) {
    SharePtr<AssetManager> fresh(lustrin_create_object<AssetManager>());
    ASSERT_TRUE(fresh.get());
    EXPECT_EQ(fresh->getObjectManager(), Quorer::instance()->getObjectManager());
    fresh->setRootDir(root);
    SharePtr<Object> back(fresh->SyncLoad("s.scene"));
    auto* scene = dynamic_cast<Scene*>(back.get());
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->getPrefabInstanceConfig(), nullptr);
    ASSERT_EQ(scene->getEntities().size(), 1);  // only the anchor was written
    scene->applyPrefabInstanceConfig();
    ASSERT_EQ(scene->getEntities().size(), 3);
    auto* anchorBack = static_cast<Entity*>(scene->getEntities()[0].getObject());
    ASSERT_EQ(anchorBack->getChildEntities().size(), 1u);
    Entity* rootBack = anchorBack->getChildEntities()[0];
    EXPECT_EQ(rootBack->getName(), "root");
    EXPECT_FLOAT_EQ(rootBack->getTransform()->getLocalPosition().z, 6.0f);
    EXPECT_EQ(static_cast<MultiComponent*>(rootBack->getComponentBy(Name("MultiComponent")))->getNumber(), 8);
    ASSERT_EQ(rootBack->getChildEntities().size(), 1u);
    auto* special = static_cast<MultiComponent*>(rootBack->getChildEntities()[0]->getComponentBy(Name("SpecialComponent")));
    ASSERT_NE(special, nullptr);
    EXPECT_EQ(special->getNumber(), 3);
    EXPECT_TRUE(rootBack->isRootEntityOfPrefab());
}

TEST_P(PrefabSceneFileTest, SceneWithAnInstanceReadsBackTheSameTree) {
    const bool text = GetParam();
    SharePtr<Prefab> prefab = writeAndLoadPrefab(GetParam());
    ASSERT_TRUE(prefab.get());
    ASSERT_NE(prefab->getRootEntity(), nullptr);

    Entity* anchor = entity(m_scene.get(), "anchor", nullptr);
    anchor->setGuid(Guid(5, 5));
    Entity* root = m_scene->addInstantiatedPrefab(prefab.get());
    ASSERT_NE(root, nullptr);
    SharePtr<PrefabInstance> linker = make<PrefabInstance>();
    linker->restore(prefab.get(), root, false, false);
    anchor->getTransform()->addTransform(root->getTransform());
    root->getTransform()->setLocalPosition({4, 5, 6});
    static_cast<MultiComponent*>(root->getComponentBy(Name("MultiComponent")))->setNumber(8);
    static_cast<MultiComponent*>(root->getChildEntities()[0]->addComponentBy(Name("SpecialComponent")))->setNumber(3);
    PrefabInstance* instance = m_scene->createPrefabInstance(root);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->getParentGuid(), Guid(5, 5));
    EXPECT_EQ(overridesOf(instance).size(), 3u);

    place(m_scene.get(), "s.scene", 1);
    place(anchor->getTransform(), "s.scene", 2);
    persistent()->writeFile(Name("s.scene"), text);
    if (text) {
        const std::string written = readText("s.scene");
        EXPECT_EQ(written.find("name: child"), std::string::npos) << written;  // prefab-made: left out
        EXPECT_NE(written.find("SpecialComponent"), std::string::npos) << written;  // the addition is kept
    }
    m_scene = nullptr;

    // Read back in a second engine instance: nothing of the first is reused.
    Quorer* second = m_manager->createQuorer();
    {
        QuorerSetter current(second);
        second->init();
        readBackInstance(m_root);
    }
    m_manager->destroyQuorer(second);
}

TEST_P(PrefabSceneFileTest, InstanceWithoutPrefabEndsTheWalkWithItsLine) {
    SharePtr<Prefab> prefab = writeAndLoadPrefab(GetParam());
    ASSERT_TRUE(prefab.get());
    SharePtr<PrefabInstanceConfig> config = make<PrefabInstanceConfig>();
    SharePtr<PrefabInstance> orphan = make<PrefabInstance>();
    SharePtr<PrefabInstance> good = make<PrefabInstance>();
    good->setPrefab(prefab.get());
    config->addPrefabInstance(orphan.get());
    config->addPrefabInstance(good.get());
    m_scene->setPrefabInstanceConfig(config.get());
    EngineLogCapture log;
    m_scene->applyPrefabInstanceConfig();
    EXPECT_EQ(log.count("the prefab instance has no prefab!"), 1);
    EXPECT_EQ(m_scene->getEntities().size(), 0);  // the walk stopped before the good one
}

// The old form exists only as text.
TEST_F(PrefabTest, VersionOneInstanceStandsForItsEntities) {
    SharePtr<Prefab> prefab = writeAndLoadPrefab(true);
    ASSERT_TRUE(prefab.get());
    Entity* prefabRoot = prefab->getRootEntity();
    Entity* prefabChild = prefabRoot->getChildEntities()[0];
    Component* multi = prefabRoot->getComponentBy(Name("MultiComponent"));
    auto guidText = [](const Guid& g) {
        return "{a: " + std::to_string(g.data[0]) + ", b: " + std::to_string(g.data[1]) + "}";
    };
    place(m_scene.get(), "v1.scene", 1);
    persistent()->writeFile(Name("v1.scene"), true);
    std::string text = readText("v1.scene");
    const std::string marker = "entities:\n  []";
    const size_t at = text.find(marker);
    ASSERT_NE(at, std::string::npos) << text;
    const std::string instance =
        "entities:\n"
        "  - __class: PrefabInstance\n"
        "    prefab: {localId: 1, path: p.prefab}\n"
        "    scene: {localId: 1}\n"
        "    entityOverrides:\n"
        "      - __overrideType: 0\n"
        "        __class: Entity\n"
        "        prefabObjectGuid: " + guidText(prefabRoot->getGuid()) + "\n"
        "        name: renamed\n"
        "        components:\n"
        "          - __overrideType: 0\n"
        "            __class: MultiComponent\n"
        "            prefabObjectGuid: " + guidText(multi->getGuid()) + "\n"
        "            number: 42\n"
        "      - __overrideType: 1\n"
        "        __class: Entity\n"
        "        name: extra\n"
        "      - __overrideType: 2\n"
        "        prefabObjectGuid: " + guidText(prefabChild->getGuid()) + "\n";
    text.replace(at, marker.size(), instance);
    writeText("v1.scene", text);

    SharePtr<AssetManager> fresh(create<AssetManager>());
    fresh->setRootDir(m_root);
    EngineLogCapture log;
    SharePtr<Object> back(fresh->SyncLoad("v1.scene"));
    auto* scene = dynamic_cast<Scene*>(back.get());
    ASSERT_NE(scene, nullptr) << text;
    EXPECT_EQ(log.count("entities from an original prefab resource cannot be removed, use disable instead."), 1);
    Vector entities = scene->getEntities();
    ASSERT_EQ(entities.size(), 3);  // root, child (not removed) and the added entity
    auto* root = static_cast<Entity*>(entities[0].getObject());
    EXPECT_EQ(root->getName(), "renamed");
    EXPECT_EQ(static_cast<MultiComponent*>(root->getComponentBy(Name("MultiComponent")))->getNumber(), 42);
    EXPECT_EQ(root->getScene(), scene);
    EXPECT_EQ(root->getPrefab(), static_cast<Entity*>(entities[0].getObject())->getPrefab());
    EXPECT_NE(root->getPrefab(), nullptr);
    EXPECT_EQ(static_cast<Entity*>(entities[1].getObject())->getName(), "child");
    auto* extra = static_cast<Entity*>(entities[2].getObject());
    EXPECT_EQ(extra->getName(), "extra");
    EXPECT_EQ(extra->getScene(), scene);
}

TEST_F(PrefabTest, HostileOldFormInstancesFailCleanly) {
    SharePtr<Prefab> prefab = writeAndLoadPrefab(true);
    ASSERT_TRUE(prefab.get());
    const std::string guid = "{a: " + std::to_string(prefab->getRootEntity()->getGuid().data[0]) + ", b: " +
                             std::to_string(prefab->getRootEntity()->getGuid().data[1]) + "}";
    struct Case {
        const char* what;
        std::string instance;
        bool loads;
    };
    const Case cases[] = {
        {"missing prefab file", "prefab: {localId: 1, path: none.prefab}\n    entityOverrides: []\n", false},
        {"no prefab at all", "entityOverrides: []\n", false},
        {"overrides not a list", "prefab: {localId: 1, path: p.prefab}\n    entityOverrides: {a: 1}\n", true},
        {"override type not a number",
         "prefab: {localId: 1, path: p.prefab}\n    entityOverrides:\n      - __overrideType: x\n", false},
        {"unknown override type", "prefab: {localId: 1, path: p.prefab}\n    entityOverrides:\n      - __overrideType: 9\n",
         true},
        {"modify of another class",
         "prefab: {localId: 1, path: p.prefab}\n    entityOverrides:\n      - __overrideType: 0\n        __class: Scene\n"
         "        prefabObjectGuid: " + guid + "\n        name: x\n",
         true},
        {"added entity of an unknown class",
         "prefab: {localId: 1, path: p.prefab}\n    entityOverrides:\n      - __overrideType: 1\n        __class: Nope\n",
         true},
    };
    place(m_scene.get(), "h.scene", 1);
    persistent()->writeFile(Name("h.scene"), true);
    const std::string base = readText("h.scene");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = base;
        const std::string marker = "entities:\n  []";
        const size_t at = text.find(marker);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, marker.size(), "entities:\n  - __class: PrefabInstance\n    " + c.instance);
        writeText("h.scene", text);
        SharePtr<AssetManager> fresh(create<AssetManager>());
        fresh->setRootDir(m_root);
        SharePtr<Object> back(fresh->SyncLoad("h.scene"));
        auto* scene = dynamic_cast<Scene*>(back.get());
        EXPECT_EQ(scene != nullptr, c.loads);
        if (scene) {
            EXPECT_EQ(scene->getEntities().size(), 2);  // the prefab's copies, unchanged
        }
    }
}

INSTANTIATE_TEST_SUITE_P(TextAndBinary, PrefabSceneFileTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Text" : "Binary"; });

}  // namespace
}  // namespace calv_testing
