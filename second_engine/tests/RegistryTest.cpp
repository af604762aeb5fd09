// The class registry: one factory per class, creation and release through
// the factories' references, the first registration of a name winning, and
// the engine's own classes registered on first use.
#include <gtest/gtest.h>

#include "second_engine/BehaviorSystem.h"
#include "second_engine/Camera.h"
#include "second_engine/EventComponent.h"
#include "second_engine/EventSystem.h"
#include "second_engine/ForwardRenderSystem.h"
#include "second_engine/MaterialComponent.h"
#include "second_engine/MaterialSystem.h"
#include "second_engine/QuorRegistry.h"

using namespace QuorEngine;

namespace {

int g_live = 0;

class Widget : public QuorClass {
    QUOR_CLASS_NAMES("RegistryWidget", "Component")

public:
    Widget() { ++g_live; }
    ~Widget() override { --g_live; }
};

class ClashFirst : public QuorClass {
    QUOR_CLASS_NAMES("RegistryClash", "Component")
};
class ClashSecond : public QuorClass {
    QUOR_CLASS_NAMES("RegistryClash", "System")
};

class Lonely : public QuorSingleton<Lonely> {
    QUOR_CLASS_NAMES("RegistryLonely", "Moudle")
};
Lonely* lonelyCreator() { return Lonely::getInstance(); }

TEST(QuorRegistry, TwoAgentsForOneClassRegisterOneFactory) {
    const size_t before = QuorRegistry::getAll().size();
    QuorRegAgent<Widget> first(&createQuorObject<Widget>);
    QuorRegAgent<Widget> second(&createQuorObject<Widget>);
    EXPECT_EQ(QuorRegistry::getAll().size(), before + 1);
    QuorFactory* factory = QuorRegistry::getFactory("RegistryWidget");
    ASSERT_NE(factory, nullptr);
    QuorClass* a = QuorRegistry::create("RegistryWidget");
    QuorClass* b = QuorRegistry::create<Widget>();
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(factory->instanceCount(), 2u);
    QuorRegistry::destroy(a);
    QuorRegistry::destroy(b);
    EXPECT_EQ(factory->instanceCount(), 0u);
}

TEST(QuorRegistry, UnknownNamesGiveNull) {
    EXPECT_EQ(QuorRegistry::create("ModelSystem"), nullptr);
    EXPECT_EQ(QuorRegistry::getFactory("ModelSystem"), nullptr);
    QuorRegistry::destroy(nullptr);  // no effect
}

TEST(QuorRegistry, AnObjectHeldElsewhereSurvivesDestroyAndOneHeldByNobodyEndsInside) {
    QuorRegAgent<Widget> agent(&createQuorObject<Widget>);
    const int live = g_live;
    QuorFactory* factory = QuorRegistry::getFactory("RegistryWidget");
    ASSERT_NE(factory, nullptr);

    {
        VRC::SharePtr<QuorClass> held(QuorRegistry::create<Widget>());
        EXPECT_EQ(g_live, live + 1);
        QuorRegistry::destroy(held.get());
        EXPECT_EQ(g_live, live + 1);  // still held here
        EXPECT_EQ(factory->instanceCount(), 0u);
        // A second destroy while the holder keeps it: no effect.
        QuorRegistry::destroy(held.get());
        EXPECT_EQ(g_live, live + 1);
        EXPECT_EQ(held->getRefCount(), 1);
    }
    EXPECT_EQ(g_live, live);

    QuorClass* alone = QuorRegistry::create<Widget>();
    EXPECT_EQ(g_live, live + 1);
    QuorRegistry::destroy(alone);
    EXPECT_EQ(g_live, live);  // deleted inside destroy
}

TEST(QuorRegistry, TheFirstRegistrationOfANameWins) {
    QuorRegAgent<ClashFirst> first(&createQuorObject<ClashFirst>);
    QuorRegAgent<ClashSecond> second(&createQuorObject<ClashSecond>);
    QuorClass* object = QuorRegistry::create("RegistryClash");
    ASSERT_NE(object, nullptr);
    EXPECT_NE(dynamic_cast<ClashFirst*>(object), nullptr);
    QuorRegistry::destroy(object);
    // Registering again under a taken name releases the new factory.
    EXPECT_FALSE(QuorRegistry::add("RegistryClash", new QuorFactoryT<ClashSecond>(
                                                        &createQuorObject<ClashSecond>)));
}

TEST(QuorRegistry, ASingletonCreatorAddsOneEntryPerCall) {
    QuorRegAgent<Lonely> agent(&lonelyCreator);
    QuorFactory* factory = QuorRegistry::getFactory("RegistryLonely");
    ASSERT_NE(factory, nullptr);
    QuorClass* a = QuorRegistry::create("RegistryLonely");
    QuorClass* b = QuorRegistry::create("RegistryLonely");
    EXPECT_EQ(a, b);
    EXPECT_EQ(factory->instanceCount(), 2u);
    QuorRegistry::destroy(a);
    EXPECT_EQ(factory->instanceCount(), 1u);
    QuorRegistry::destroy(b);
    EXPECT_EQ(factory->instanceCount(), 0u);
    EXPECT_EQ(Lonely::getInstance(), a);  // the process keeps it
}

TEST(QuorRegistry, TheEngineClassesAreRegisteredOnFirstUse) {
    struct Row {
        const char* name;
        const char* base;
    };
    const Row rows[] = {
        {"Camera", "Component"},           {"EventComponent", "Component"},
        {"EventSystem", "System"},         {"BehaviorSystem", "RenderSystem"},
        {"ForwardRenderSystem", "RenderSystem"}, {"MaterialComponent", "Component"},
        {"MaterialSystem", "System"},
    };
    for (const Row& row : rows) {
        QuorClass* object = QuorRegistry::create(row.name);
        ASSERT_NE(object, nullptr) << row.name;
        EXPECT_EQ(object->getClassType(), VRC::Name(row.name));
        EXPECT_EQ(object->getClassType().getName(), row.name);
        EXPECT_EQ(object->getBaseClassType().getName(), row.base) << row.name;
        QuorRegistry::destroy(object);
    }
    Camera* camera = QuorRegistry::create<Camera>();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->getClassType(), Camera::classTypeStatic());
    EXPECT_EQ(camera->getBaseClassType(), Camera::baseClassTypeStatic());
    QuorRegistry::destroy(camera);
}

}  // namespace
