#include <gtest/gtest.h>

#include <string>

#include "render_core/core/Color.h"
#include "render_core/core/Mat3.h"
#include "render_core/core/Mat4.h"
#include "render_core/framework/value/Variant.h"

using namespace VRC;

TEST(VariantValue, KindsAndAccessors) {
    int marker = 0;
    struct Case {
        Variant v;
        Variant::Type type;
    };
    const Case cases[] = {
        {Variant(), Variant::TYPE_EMPTY},
        {Variant(true), Variant::TYPE_BOOL},
        {Variant(-3), Variant::TYPE_INT},
        {Variant(3u), Variant::TYPE_UINT},
        {Variant(1.5f), Variant::TYPE_FLOAT},
        {Variant(2.5), Variant::TYPE_DOUBLE},
        {Variant(Vec2(1, 2)), Variant::TYPE_VEC2},
        {Variant(Vec3(1, 2, 3)), Variant::TYPE_VEC3},
        {Variant(Vec4(1, 2, 3, 4)), Variant::TYPE_VEC4},
        {Variant(Quat(1, 0, 0, 0)), Variant::TYPE_QUAT},
        {Variant(Color(0.5f, 0.5f, 0.5f, 1.0f)), Variant::TYPE_COLOR},
        {Variant(Mat3::IDENTITY), Variant::TYPE_MAT3},
        {Variant(Mat4::IDENTITY), Variant::TYPE_MAT4},
        {Variant(std::string("abc")), Variant::TYPE_STRING},
        {Variant("text"), Variant::TYPE_STRING},
        {Variant(Variant::VariantList{Variant(1), Variant("x")}), Variant::TYPE_LIST},
        {Variant(static_cast<void*>(&marker)), Variant::TYPE_POINTER},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.v.getType(), c.type);
        Variant copy = c.v;
        EXPECT_EQ(copy.getType(), c.type);
        if (c.type != Variant::TYPE_EMPTY) {
            EXPECT_TRUE(copy == c.v) << "kind " << c.type;
        }
    }
    EXPECT_EQ(Variant(-3).asInt(), -3);
    EXPECT_EQ(Variant(2.5).asDouble(), 2.5);
    EXPECT_EQ(Variant(2.5).asInt(), 2);
    EXPECT_EQ(Variant(1.5f).asFloat(), 1.5f);
    EXPECT_TRUE(Variant(true).asBool());
    EXPECT_EQ(Variant(Vec3(1, 2, 3)).asVec3(), Vec3(1, 2, 3));
    EXPECT_EQ(Variant(Mat4::translation(Vec3(1, 2, 3))).asMat4().m[13], 2.0f);
    EXPECT_EQ(Variant("text").asString(), "text");
    EXPECT_EQ(Variant(static_cast<void*>(&marker)).asPointer(), &marker);
    EXPECT_EQ(Variant(Variant::VariantList{Variant(1), Variant(2)}).asVariantList().size(), 2u);
    EXPECT_EQ(Variant(1e20).asInt(), 0);  // out of range: no undefined conversion
}

TEST(VariantValue, WrongKindAccessIsSafe) {
    Variant v(Vec2(1, 2));
    EXPECT_EQ(v.asMat4(), Mat4::IDENTITY);  // not 64 bytes read from an 8-byte object
    EXPECT_EQ(v.asString(), "");
    EXPECT_TRUE(v.asVariantList().empty());
    Variant i(5);
    EXPECT_EQ(i.asVec3(), Vec3::ZERO);
    EXPECT_EQ(i.asPointer(), nullptr);
    Variant::VariantList& scratch = i.asVariantList();
    scratch.push_back(Variant(1));
    EXPECT_EQ(i.getType(), Variant::TYPE_INT);
    EXPECT_EQ(i.asInt(), 5);
}

TEST(VariantValue, CopiesOwnTheirObjects) {
    Variant a(std::string("hello"));
    Variant b = a;
    EXPECT_TRUE(a == b);
    EXPECT_NE(&a.asString(), &b.asString());
    b = Variant("other");
    EXPECT_EQ(a.asString(), "hello");
    EXPECT_FALSE(a == b);

    Variant list(Variant::VariantList{Variant(1), Variant(Vec3(1, 1, 1)), Variant("s")});
    Variant listCopy = list;
    EXPECT_TRUE(list == listCopy);
    listCopy.asVariantList().push_back(Variant(2));
    EXPECT_FALSE(list == listCopy);
    EXPECT_EQ(list.asVariantList().size(), 3u);

    EXPECT_FALSE(Variant() == Variant());
    EXPECT_FALSE(Variant(1) == Variant(1u));
    EXPECT_FALSE(Variant(1.0f) == Variant(1.0));
}

TEST(VariantValue, SelfAssignmentAndNestedSources) {
    Variant s("keep");
    Variant& alias = s;
    s = alias;
    EXPECT_EQ(s.asString(), "keep");
    Variant m(Mat3(1, 2, 3, 4, 5, 6, 7, 8, 9));
    m = *&m;
    EXPECT_EQ(m.asMat3().m[1], 4.0f);
    Variant l(Variant::VariantList{Variant("a"), Variant("b")});
    l = l;
    EXPECT_EQ(l.asVariantList().size(), 2u);
    s = std::move(s);
    EXPECT_EQ(s.asString(), "keep");

    // Assigning an element of our own list to ourselves: the source lives in
    // memory that the assignment frees.
    Variant outer(Variant::VariantList{Variant("inner"), Variant(3)});
    outer = outer.asVariantList()[0];
    EXPECT_EQ(outer.getType(), Variant::TYPE_STRING);
    EXPECT_EQ(outer.asString(), "inner");
}

TEST(VariantValue, ReleaseAndAssign) {
    Variant v(Vec4(1, 2, 3, 4));
    v.release();
    EXPECT_EQ(v.getType(), Variant::TYPE_VEC4);
    EXPECT_EQ(v.asVec4(), Vec4());  // no object: a default value, not a null dereference
    v.assign();
    EXPECT_EQ(v.asVec4(), Vec4(0, 0, 0, 0));
    Variant q(Quat(0, 1, 0, 0));
    q.release();
    q.assign();
    EXPECT_EQ(q.asQuat(), Quat::IDENTITY);
    Variant copyOfReleased;
    Variant released(std::string("x"));
    released.release();
    copyOfReleased = released;
    EXPECT_EQ(copyOfReleased.asString(), "");

    Variant moved(std::string("move me"));
    Variant target(std::move(moved));
    EXPECT_EQ(target.asString(), "move me");
    EXPECT_TRUE(moved.isEmpty());
}
