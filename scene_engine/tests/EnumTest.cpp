#include <gtest/gtest.h>

#include "scene_engine/Runtime/Engine/Foundation/Rtti/EngineEnums.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIOf.h"
#include "scene_engine/tests/EngineFixture.h"

namespace calv_testing {
namespace {

using namespace LustrinEngine;

class EnumTest : public EngineTest {
protected:
    static int value(const char* record, const char* name, bool* found = nullptr) {
        bool f = false;
        int v = RTTI::getRTTI(record)->getEnumValue(Name(name), f);
        if (found) *found = f;
        return v;
    }
    static std::string name(const char* record, int v) { return RTTI::getRTTI(record)->getEnumName(v).str(); }
};

TEST_F(EnumTest, NamesAndValuesFirstWins) {
    bool found = false;
    EXPECT_EQ(name("MSAAMode", 1), "_4X");
    EXPECT_EQ(name("MSAAMode", 2), "_16X");
    EXPECT_EQ(value("MSAAMode", "MSAA_16X", &found), 2);
    EXPECT_TRUE(found);
    EXPECT_EQ(value("MSAAMode", "MSAA_4X"), 1);

    for (int v : {0, 11, 16}) EXPECT_EQ(name("EventType", v), "") << v;
    for (int v : {0, 4}) EXPECT_EQ(name("CameraClearType", v), "") << v;
    EXPECT_EQ(name("CameraClearType", 3), "COLOR_DEPTH");
    EXPECT_EQ(value("CompareOp", "MAX_ENUM"), 2147483647);
    EXPECT_EQ(value("StencilOp", "MAX_ENUM"), 2147483647);
    EXPECT_EQ(value("LogicOp", "MAX_ENUM"), 2147483647);
    EXPECT_EQ(value("SampleCountFlagBits", "BITS_MAX"), 2147483647);
    EXPECT_EQ(value("GestureEvent", "ANY_SUPPORTED"), -1);
    EXPECT_EQ(value("DeviceOrientation", "LANDSCAPE_RIGHT"), 270);
    // The device's types carry values the records do not name.
    EXPECT_EQ(name("BlendFactor", int(LTGBlendFactor::CONSTANT_COLOR)), "");
    EXPECT_EQ(name("BlendFactor", int(LTGBlendFactor::ONE_MINUS_SRC_ALPHA)), "ONE_MINUS_SRC_ALPHA");
}

TEST_F(EnumTest, NamelessRecords) {
    RTTI* viewer = RTTI::getRTTI("ViewerEventType");
    ASSERT_NE(viewer, nullptr);  // registered at start, binds nothing
    // The other two have no registrar: they exist once a binding asks for them.
    RTTI* source = RTTIOf<LTGEventSource>();
    RTTI* target = RTTIOf<LTGAttachmentTarget>();
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    for (RTTI* r : {viewer, source, target}) {
        EXPECT_EQ(r->getKind(), RTTI_KIND_ENUM);
        for (int v : {-1, 0, 1, 2}) EXPECT_EQ(r->getEnumName(v).str(), "") << r->getName().str();
        bool found = true;
        r->getEnumValue(Name("NONE"), found);
        EXPECT_FALSE(found);
        EXPECT_EQ(r->createInstance().getType(), VT_NIL);
    }
    EXPECT_EQ(source->getTypeName().str(), "LTGEventSource");
}

TEST_F(EnumTest, DeviceTypesTravelAsTheirRecords) {
    Variant v(LTGMSAAMode::_16X);
    ASSERT_EQ(v.getType(), VT_ENUM);
    EXPECT_EQ(v.getEnum()->rtti, RTTI::getRTTI("MSAAMode"));
    EXPECT_EQ(LTGMSAAMode(v), LTGMSAAMode::MSAA_16X);
    for (const char* record : {"PolygonMode", "FrontFace", "CullFace", "SampleCountFlagBits", "CompareOp",
                               "StencilOp", "BlendOp", "BlendFactor", "ColorMask", "LogicOp", "CameraClearType",
                               "MSAAMode", "EventType", "SensorEventType", "EventPriority", "PortValueType",
                               "RenderTextureAttachment", "CollisionEventType", "ExclusiveType", "TouchPhase",
                               "GestureType", "CameraPosition", "DeviceOrientation", "TouchType", "GestureEvent",
                               "TouchSampleType", "ViewerEventType", "TouchEventType"}) {
        RTTI* r = RTTI::getRTTI(record);
        ASSERT_NE(r, nullptr) << record;
        EXPECT_EQ(r->getTypeName().str(), std::string("LTG") + record);
    }
}

}  // namespace
}  // namespace calv_testing
