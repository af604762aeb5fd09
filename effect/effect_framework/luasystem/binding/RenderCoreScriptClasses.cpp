// Wrappers of the render core's values, bundle, textures, materials and 2D
// geometry.  Every wrapper checks its arguments before it builds anything with
// a destructor: errors are raised by long jump.

#include "effect/effect_framework/luasystem/binding/RenderCoreScriptClasses.h"

#include <string>
#include <vector>

#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Color.h"
#include "render_core/core/Material.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureRelease.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "render_core/core/Vec4.h"
#include "render_core/core/Viewport.h"
#include "render_core/framework/geometry/Box2D.h"
#include "render_core/framework/geometry/Curve2D.h"
#include "render_core/framework/geometry/MeshTriangulation.h"
#include "render_core/framework/geometry/Polygon.h"
#include "render_core/framework/geometry/Vertex.h"

namespace VQE {
namespace script {

// What a script's "CBundle" stands for: a bundle of its own, a lent native
// bundle (null once the loan ended), or the bundle nested under `key` in its
// parent, looked up again on every use.
struct BundleNode {
    std::unique_ptr<VRC::CBundle> owned;
    VRC::CBundle* lent = nullptr;
    std::shared_ptr<BundleNode> parent;  // set for views
    std::string key;
};

namespace {

// The native object behind a "CBundle" instance; views share their parents.
struct ScriptBundle {
    std::shared_ptr<BundleNode> node;
};

// The bundle a node stands for.  `alive` is false when a loan under it ended;
// a live view whose key holds no bundle answers null.
VRC::CBundle* resolve(const BundleNode* node, bool* alive) {
    if (!node->parent) {
        VRC::CBundle* b = node->owned ? node->owned.get() : node->lent;
        *alive = b != nullptr;
        return b;
    }
    VRC::CBundle* parent = resolve(node->parent.get(), alive);
    if (!parent) return nullptr;
    // The script may write through the view: the nested bundle belongs to a
    // bundle the script may write too.
    return const_cast<VRC::CBundle*>(parent->GetBundle(node->key));
}

void pushScriptBundle(lua_State* L, std::shared_ptr<BundleNode> node) {
    const ScriptClass* cls = scriptClassOf<ScriptBundle>();
    if (!cls) {
        lua_pushnil(L);
        return;
    }
    auto* sb = new ScriptBundle{std::move(node)};
    pushInstance(L, cls, sb, true);
}

bool isString(lua_State* L, int idx, const char* expected = "std::string const &") {
    if (lua_type(L, idx) == LUA_TSTRING) return true;
    pushArgError(L, idx, expected);
    return false;
}

std::string stringAt(lua_State* L, int idx) {
    size_t size = 0;
    const char* text = lua_tolstring(L, idx, &size);
    return std::string(text, size);
}

bool isNumber(lua_State* L, int idx, const char* expected) {
    if (lua_type(L, idx) == LUA_TNUMBER) return true;
    pushArgError(L, idx, expected);
    return false;
}

// ------------------------------------------------------------ value classes

// Reads n numbers from `first` on; false (nothing pushed) when one is not a number.
bool readFloats(lua_State* L, int first, int n, float* out) {
    for (int i = 0; i < n; ++i) {
        if (lua_type(L, first + i) != LUA_TNUMBER) return false;
        out[i] = static_cast<float>(lua_tonumber(L, first + i));
    }
    return true;
}

// Constructors of the float records: no arguments, or one number per member.
template <class C, int N>
int constructFloatRecord(lua_State* L) {
    static_assert(N >= 2 && N <= 4, "two to four members");
    int argc = lua_gettop(L) - 1;  // argument 1 is the class table
    float v[4] = {0.f, 0.f, 0.f, 0.f};
    if (argc != 0 && (argc != N || !readFloats(L, 2, N, v))) {
        static const std::string typeName = scriptClassOf<C>()->typeName;
        static const std::string empty = typeName + "::" + scriptClassOf<C>()->scriptName + "()";
        static const std::string full =
            typeName + "::" + scriptClassOf<C>()->scriptName + "(" +
            std::string(N == 2 ? "float,float" : N == 3 ? "float,float,float" : "float,float,float,float") + ")";
        const char* prototypes[] = {empty.c_str(), full.c_str()};
        pushOverloadError(L, prototypes, 2);
        return raiseError(L);
    }
    C* obj = nullptr;
    if (argc == 0) {
        obj = new C();
    } else {
        if constexpr (N == 2) obj = new C(v[0], v[1]);
        if constexpr (N == 3) obj = new C(v[0], v[1], v[2]);
        if constexpr (N == 4) obj = new C(v[0], v[1], v[2], v[3]);
    }
    pushInstance(L, scriptClassOf<C>(), obj, true);
    return 1;
}

// Viewport fields reach unsigned and int members: a value out of their range
// is an argument error, never wrapped.
template <auto M>
int checkedIntegerSet(lua_State* L) {
    using C = typename MemberTraits<M>::Class;
    using T = typename MemberTraits<M>::Type;
    C* self = getSelf<C>(L, 1);
    T value{};
    if (!self || !getInteger<T>(L, 2, value)) return raiseError(L);
    self->*M = value;
    return 0;
}

int constructViewport(lua_State* L) {
    int argc = lua_gettop(L) - 1;
    int left = 0, bottom = 0;
    unsigned width = 0, height = 0;
    if (argc == 4) {
        for (int i = 2; i <= 5; ++i) {
            if (lua_type(L, i) != LUA_TNUMBER) {
                argc = -1;
                break;
            }
        }
    }
    if (argc != 0 && argc != 4) {
        const char* prototypes[] = {"VRC::Viewport::Viewport()",
                                    "VRC::Viewport::Viewport(int,int,unsigned int,unsigned int)"};
        pushOverloadError(L, prototypes, 2);
        return raiseError(L);
    }
    if (argc == 4 && (!getInteger<int>(L, 2, left) || !getInteger<int>(L, 3, bottom) ||
                      !getInteger<unsigned>(L, 4, width) || !getInteger<unsigned>(L, 5, height)))
        return raiseError(L);
    pushInstance(L, scriptClassOf<VRC::Viewport>(), new VRC::Viewport(left, bottom, width, height), true);
    return 1;
}

// ------------------------------------------------------------ CBundle

int constructBundle(lua_State* L) {
    if (lua_gettop(L) != 1) {
        lua_pushfstring(L, "Error in %s expected %d..%d args, got %d", functionName(L), 0, 0, lua_gettop(L) - 1);
        return raiseError(L);
    }
    auto node = std::make_shared<BundleNode>();
    node->owned = std::make_unique<VRC::CBundle>();
    pushScriptBundle(L, std::move(node));
    return 1;
}

// Self and key of a bundle method with `argc` arguments (self included).
// `bundle` may come back null: a view whose key holds no bundle.
bool bundleCall(lua_State* L, int argc, VRC::CBundle** bundle) {
    if (!checkArgCount(L, argc, argc)) return false;
    ScriptBundle* self = getSelf<ScriptBundle>(L, 1);
    if (!self || !isString(L, 2)) return false;
    bool alive = false;
    *bundle = resolve(self->node.get(), &alive);
    if (!alive) {
        // The native bundle this one was lent from is gone.
        pushArgError(L, 1, "VRC::CBundle");
        return false;
    }
    return true;
}

int bundleContainsKey(lua_State* L) {
    VRC::CBundle* b = nullptr;
    if (!bundleCall(L, 2, &b)) return raiseError(L);
    bool found = false;
    if (b) {
        const std::string key = stringAt(L, 2);
        found = b->ContainsKey(key);
    }
    lua_pushboolean(L, found);
    return 1;
}

int bundleGetBool(lua_State* L) {
    VRC::CBundle* b = nullptr;
    if (!bundleCall(L, 2, &b)) return raiseError(L);
    bool value = false;
    if (b) {
        const std::string key = stringAt(L, 2);
        value = b->GetBool(key);
    }
    lua_pushboolean(L, value);
    return 1;
}

template <class T, T (VRC::CBundle::*Get)(std::string_view) const>
int bundleGetNumber(lua_State* L) {
    VRC::CBundle* b = nullptr;
    if (!bundleCall(L, 2, &b)) return raiseError(L);
    T value{};
    if (b) {
        const std::string key = stringAt(L, 2);
        value = (b->*Get)(key);
    }
    lua_pushnumber(L, static_cast<lua_Number>(value));
    return 1;
}

int bundleGetString(lua_State* L) {
    VRC::CBundle* b = nullptr;
    if (!bundleCall(L, 2, &b)) return raiseError(L);
    const std::string* value = nullptr;
    if (b) {
        const std::string key = stringAt(L, 2);
        value = b->GetString(key);
    }
    // A copy: the script never holds the bundle's own string.
    if (value)
        lua_pushlstring(L, value->data(), value->size());
    else
        lua_pushliteral(L, "");
    return 1;
}

int bundleGetFloatArray(lua_State* L) {
    VRC::CBundle* b = nullptr;
    if (!bundleCall(L, 2, &b)) return raiseError(L);
    const std::vector<float>* values = nullptr;
    if (b) {
        const std::string key = stringAt(L, 2);
        values = b->GetFloatArray(key);
    }
    const int n = values ? static_cast<int>(values->size()) : 0;
    lua_createtable(L, n, 0);
    for (int i = 0; i < n; ++i) {
        lua_pushnumber(L, (*values)[i]);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

int bundleGetHandle(lua_State* L) {
    VRC::CBundle* b = nullptr;
    if (!bundleCall(L, 2, &b)) return raiseError(L);
    void* handle = nullptr;
    if (b) {
        const std::string key = stringAt(L, 2);
        handle = b->GetHandle(key);
    }
    // Opaque to the script: a light userdata cannot be read or written through.
    if (handle)
        lua_pushlightuserdata(L, handle);
    else
        lua_pushnil(L);
    return 1;
}

int bundleGetBundle(lua_State* L) {
    VRC::CBundle* b = nullptr;
    if (!bundleCall(L, 2, &b)) return raiseError(L);
    ScriptBundle* self = getSelf<ScriptBundle>(L, 1);
    {
        auto view = std::make_shared<BundleNode>();
        view->parent = self->node;
        view->key = stringAt(L, 2);
        pushScriptBundle(L, std::move(view));
    }
    return 1;
}

// Writes through a view whose key no longer holds a bundle go nowhere: logged.
bool writable(lua_State* L, VRC::CBundle* b) {
    if (b) return true;
    VQE_LOG(6, "%s: the nested bundle this view stood for is gone; value not stored", functionName(L));
    return false;
}

int bundleSetBool(lua_State* L) {
    VRC::CBundle* b = nullptr;
    bool value = false;
    if (!bundleCall(L, 3, &b) || !ScriptValue<bool>::get(L, 3, value)) return raiseError(L);
    if (writable(L, b)) {
        const std::string key = stringAt(L, 2);
        b->SetBool(key, value);
    }
    return 0;
}

int bundleSetInt(lua_State* L) {
    VRC::CBundle* b = nullptr;
    int value = 0;
    if (!bundleCall(L, 3, &b) || !getInteger<int>(L, 3, value)) return raiseError(L);
    if (writable(L, b)) {
        const std::string key = stringAt(L, 2);
        b->SetInt(key, value);
    }
    return 0;
}

int bundleSetFloat(lua_State* L) {
    VRC::CBundle* b = nullptr;
    if (!bundleCall(L, 3, &b) || !isNumber(L, 3, "float")) return raiseError(L);
    if (writable(L, b)) {
        const std::string key = stringAt(L, 2);
        b->SetFloat(key, static_cast<float>(lua_tonumber(L, 3)));
    }
    return 0;
}

int bundleSetDouble(lua_State* L) {
    VRC::CBundle* b = nullptr;
    if (!bundleCall(L, 3, &b) || !isNumber(L, 3, "double")) return raiseError(L);
    if (writable(L, b)) {
        const std::string key = stringAt(L, 2);
        b->SetDouble(key, lua_tonumber(L, 3));
    }
    return 0;
}

int bundleSetString(lua_State* L) {
    VRC::CBundle* b = nullptr;
    if (!bundleCall(L, 3, &b) || !isString(L, 3)) return raiseError(L);
    if (writable(L, b)) {
        const std::string key = stringAt(L, 2);
        b->SetString(key, stringAt(L, 3));
    }
    return 0;
}

int bundleSetFloatArray(lua_State* L) {
    VRC::CBundle* b = nullptr;
    if (!bundleCall(L, 3, &b)) return raiseError(L);
    if (!lua_istable(L, 3)) {
        pushArgError(L, 3, "std::vector< float > const &");
        return raiseError(L);
    }
    const int n = static_cast<int>(lua_objlen(L, 3));
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, 3, i);
        const bool number = lua_type(L, -1) == LUA_TNUMBER;
        lua_pop(L, 1);
        if (!number) {
            pushArgError(L, 3, "std::vector< float > const &");
            return raiseError(L);
        }
    }
    if (writable(L, b)) {
        std::vector<float> values(static_cast<size_t>(n));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, 3, i);
            values[static_cast<size_t>(i - 1)] = static_cast<float>(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
        const std::string key = stringAt(L, 2);
        b->SetFloatArray(key, values);
    }
    return 0;
}

// Only an opaque handle that native code handed out (or nil) is stored: a
// number would let a script forge a pointer that native code then follows.
int bundleSetHandle(lua_State* L) {
    VRC::CBundle* b = nullptr;
    if (!bundleCall(L, 3, &b)) return raiseError(L);
    if (lua_type(L, 3) != LUA_TLIGHTUSERDATA && !lua_isnil(L, 3)) {
        pushArgError(L, 3, "void *");
        return raiseError(L);
    }
    if (writable(L, b)) {
        const std::string key = stringAt(L, 2);
        b->SetHandle(key, lua_touserdata(L, 3));
    }
    return 0;
}

// ------------------------------------------------------------ Texture and Material

template <unsigned (VRC::Texture::*Get)() const>
int textureSize(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    VRC::Texture* self = getSelf<VRC::Texture>(L, 1);
    if (!self) return raiseError(L);
    lua_pushnumber(L, (self->*Get)());
    return 1;
}

int textureAddUVFrame(lua_State* L) {
    unsigned short index = 0;
    VRC::Vec4 uv;
    if (!checkArgCount(L, 3, 3)) return raiseError(L);
    VRC::Texture* self = getSelf<VRC::Texture>(L, 1);
    if (!self || !getInteger<unsigned short>(L, 2, index) || !ScriptValue<VRC::Vec4>::get(L, 3, uv))
        return raiseError(L);
    self->addUVFrame(index, uv);
    return 0;
}

int materialGetFloat(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    VRC::Material* material = getSelf<VRC::Material>(L, 1);
    if (!material || !isString(L, 2)) return raiseError(L);
    float value = 0.f;
    {
        const std::string name = stringAt(L, 2);
        value = material->getFloat(name);
    }
    lua_pushnumber(L, value);
    return 1;
}

int materialSetFloat(lua_State* L) {
    if (!checkArgCount(L, 3, 3)) return raiseError(L);
    VRC::Material* material = getSelf<VRC::Material>(L, 1);
    if (!material || !isString(L, 2) || !isNumber(L, 3, "float")) return raiseError(L);
    bool ok = false;
    {
        const std::string name = stringAt(L, 2);
        ok = material->setFloat(name, static_cast<float>(lua_tonumber(L, 3)));
    }
    lua_pushboolean(L, ok);
    return 1;
}

// ------------------------------------------------------------ geometry

// A value argument of a bound record type, tested without raising.
template <class T>
bool isInstanceOf(lua_State* L, int idx) {
    ScriptInstance* inst = toInstance(L, idx);
    void* p = nullptr;
    return inst && castInstance(inst, scriptClassOf<T>(), &p);
}

template <class T>
const T& instanceRef(lua_State* L, int idx) {
    void* p = nullptr;
    castInstance(toInstance(L, idx), scriptClassOf<T>(), &p);
    return *static_cast<const T*>(p);
}

int constructVertex(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    VRC::Vertex* v = nullptr;
    if (argc == 1 && isInstanceOf<VRC::Vertex>(L, 2)) {
        v = new VRC::Vertex(instanceRef<VRC::Vertex>(L, 2));
    } else if (argc == 1 && isInstanceOf<VRC::Vec2>(L, 2)) {
        v = new VRC::Vertex(instanceRef<VRC::Vec2>(L, 2));
    } else if (argc == 2 && lua_type(L, 2) == LUA_TNUMBER && lua_type(L, 3) == LUA_TNUMBER) {
        v = new VRC::Vertex(static_cast<float>(lua_tonumber(L, 2)), static_cast<float>(lua_tonumber(L, 3)));
    } else {
        const char* prototypes[] = {"VRC::Vertex::Vertex(VRC::Vertex const &)", "VRC::Vertex::Vertex(VRC::Vec2 const &)",
                                    "VRC::Vertex::Vertex(float,float)"};
        pushOverloadError(L, prototypes, 3);
        return raiseError(L);
    }
    pushShared(L, v);
    return 1;
}

int constructBox2D(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    VRC::Box2D* box = nullptr;
    if (argc == 0) {
        box = new VRC::Box2D();
    } else if (argc == 2 && isInstanceOf<VRC::Vec2>(L, 2) && isInstanceOf<VRC::Vec2>(L, 3)) {
        box = new VRC::Box2D(instanceRef<VRC::Vec2>(L, 2), instanceRef<VRC::Vec2>(L, 3));
    } else {
        const char* prototypes[] = {"VRC::Box2D::Box2D()",
                                    "VRC::Box2D::Box2D(VRC::Vec2 const &,VRC::Vec2 const &)"};
        pushOverloadError(L, prototypes, 2);
        return raiseError(L);
    }
    pushShared(L, box);
    return 1;
}

template <bool (VRC::Box2D::*Test)(const VRC::Box2D&) const>
int boxTest(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    VRC::Box2D* self = getSelf<VRC::Box2D>(L, 1);
    VRC::Box2D* other = self ? getSelf<VRC::Box2D>(L, 2) : nullptr;
    if (!other) return raiseError(L);
    lua_pushboolean(L, (self->*Test)(*other));
    return 1;
}

int boxContainPoint(lua_State* L) {
    VRC::Vec2 p;
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    VRC::Box2D* self = getSelf<VRC::Box2D>(L, 1);
    if (!self || !ScriptValue<VRC::Vec2>::get(L, 2, p)) return raiseError(L);
    lua_pushboolean(L, self->containPoint(p));
    return 1;
}

int constructPolygon(lua_State* L) {
    if (lua_gettop(L) != 1) {
        lua_pushfstring(L, "Error in %s expected %d..%d args, got %d", functionName(L), 0, 0, lua_gettop(L) - 1);
        return raiseError(L);
    }
    pushShared(L, new VRC::Polygon());
    return 1;
}

template <void (VRC::Polygon::*Op)()>
int polygonOp(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    VRC::Polygon* self = getSelf<VRC::Polygon>(L, 1);
    if (!self) return raiseError(L);
    (self->*Op)();
    return 0;
}

// insertVertex(vertex) appends; insertVertex(vertex, position) inserts before
// the position, which must lie in 0..count.
int polygonInsertVertex(lua_State* L) {
    if (!checkArgCount(L, 2, 3)) return raiseError(L);
    VRC::Polygon* self = getSelf<VRC::Polygon>(L, 1);
    VRC::Vertex* v = self ? getSelf<VRC::Vertex>(L, 2) : nullptr;
    if (!v) return raiseError(L);
    if (lua_gettop(L) == 2) {
        self->insertVertex(*v);
        return 0;
    }
    unsigned position = 0;
    if (!getIntegerInRange<unsigned>(L, 3, position, 0, static_cast<long long>(self->getVertexCount())))
        return raiseError(L);
    self->insertVertex(*v, position);
    return 0;
}

int constructMeshTriangulation(lua_State* L) {
    if (lua_gettop(L) != 1) {
        lua_pushfstring(L, "Error in %s expected %d..%d args, got %d", functionName(L), 0, 0, lua_gettop(L) - 1);
        return raiseError(L);
    }
    pushShared(L, new VRC::MeshTriangulation());
    return 1;
}

// Line2D_create(point, slope) or Line2D_create(p, q); nil (and a log line) for
// two points on one vertical.
int line2DCreate(lua_State* L) {
    const int argc = lua_gettop(L);
    VRC::Line2D* line = nullptr;
    if (argc == 2 && isInstanceOf<VRC::Vec2>(L, 1) && lua_type(L, 2) == LUA_TNUMBER) {
        line = VRC::Line2D::create(instanceRef<VRC::Vec2>(L, 1), static_cast<float>(lua_tonumber(L, 2)));
    } else if (argc == 2 && isInstanceOf<VRC::Vec2>(L, 1) && isInstanceOf<VRC::Vec2>(L, 2)) {
        line = VRC::Line2D::create(instanceRef<VRC::Vec2>(L, 1), instanceRef<VRC::Vec2>(L, 2));
    } else {
        const char* prototypes[] = {"VRC::Line2D::create(VRC::Vec2 const &,float)",
                                    "VRC::Line2D::create(VRC::Vec2 const &,VRC::Vec2 const &)"};
        pushOverloadError(L, prototypes, 2);
        return raiseError(L);
    }
    pushShared(L, line);
    return 1;
}

int line2DEmissionCreate(lua_State* L) {
    VRC::Vec2 origin, direction;
    float speed = 0.f;
    if (!checkArgCount(L, 3, 3) || !ScriptValue<VRC::Vec2>::get(L, 1, origin) ||
        !ScriptValue<VRC::Vec2>::get(L, 2, direction) || !ScriptValue<float>::get(L, 3, speed))
        return raiseError(L);
    pushShared(L, VRC::Line2DEmission::create(origin, direction, speed));
    return 1;
}

int parabola2DEmissionCreate(lua_State* L) {
    VRC::Vec2 origin, direction;
    float speed = 0.f, gravity = 0.f;
    if (!checkArgCount(L, 4, 4) || !ScriptValue<VRC::Vec2>::get(L, 1, origin) ||
        !ScriptValue<VRC::Vec2>::get(L, 2, direction) || !ScriptValue<float>::get(L, 3, speed) ||
        !ScriptValue<float>::get(L, 4, gravity))
        return raiseError(L);
    pushShared(L, VRC::Parabola2DEmission::create(origin, direction, speed, gravity));
    return 1;
}

}  // namespace

// ------------------------------------------------------------ native helpers

BundleLoan::BundleLoan(VRC::CBundle* bundle) : m_node(std::make_shared<BundleNode>()) { m_node->lent = bundle; }

// Instances (and views) that scripts still hold find no bundle any more.
BundleLoan::~BundleLoan() { m_node->lent = nullptr; }

void BundleLoan::push(lua_State* L) const { pushScriptBundle(L, m_node); }

void pushBundleCopy(lua_State* L, const VRC::CBundle& bundle) {
    auto node = std::make_shared<BundleNode>();
    node->owned = std::make_unique<VRC::CBundle>(bundle);
    pushScriptBundle(L, std::move(node));
}

bool bundleArg(lua_State* L, int idx, VRC::CBundle** out) {
    ScriptBundle* sb = getSelf<ScriptBundle>(L, idx);
    if (!sb) return false;
    bool alive = false;
    VRC::CBundle* b = resolve(sb->node.get(), &alive);
    if (!alive) {
        pushArgError(L, idx, "VRC::CBundle");
        return false;
    }
    *out = b;
    return true;
}

void registerRenderCoreScriptClasses() {
    ScriptModule& m = ScriptModule::instance();

    // Values: owned copies with read-write fields.
    ClassBuilder<VRC::Color>("VRC::Color", "Color")
        .constructor(constructFloatRecord<VRC::Color, 4>)
        .attribute<&VRC::Color::r>("r")
        .attribute<&VRC::Color::g>("g")
        .attribute<&VRC::Color::b>("b")
        .attribute<&VRC::Color::a>("a")
        .done();
    ClassBuilder<VRC::Viewport>("VRC::Viewport", "Viewport")
        .constructor(constructViewport)
        .attribute("m_left", attributeGet<&VRC::Viewport::m_left>, checkedIntegerSet<&VRC::Viewport::m_left>)
        .attribute("m_bottom", attributeGet<&VRC::Viewport::m_bottom>, checkedIntegerSet<&VRC::Viewport::m_bottom>)
        .attribute("m_width", attributeGet<&VRC::Viewport::m_width>, checkedIntegerSet<&VRC::Viewport::m_width>)
        .attribute("m_height", attributeGet<&VRC::Viewport::m_height>, checkedIntegerSet<&VRC::Viewport::m_height>)
        .done();
    ClassBuilder<VRC::Vec2>("VRC::Vec2", "Vec2")
        .constructor(constructFloatRecord<VRC::Vec2, 2>)
        .attribute<&VRC::Vec2::x>("x")
        .attribute<&VRC::Vec2::y>("y")
        .done();
    ClassBuilder<VRC::Vec3>("VRC::Vec3", "Vec3")
        .constructor(constructFloatRecord<VRC::Vec3, 3>)
        .attribute<&VRC::Vec3::x>("x")
        .attribute<&VRC::Vec3::y>("y")
        .attribute<&VRC::Vec3::z>("z")
        .done();
    ClassBuilder<VRC::Vec4>("VRC::Vec4", "Vec4")
        .constructor(constructFloatRecord<VRC::Vec4, 4>)
        .attribute<&VRC::Vec4::x>("x")
        .attribute<&VRC::Vec4::y>("y")
        .attribute<&VRC::Vec4::z>("z")
        .attribute<&VRC::Vec4::w>("w")
        .done();

    // Instances hold a ScriptBundle, never a bare VRC::CBundle pointer.
    ClassBuilder<ScriptBundle>("VRC::CBundle", "CBundle")
        .notANativePointer()
        .constructor(constructBundle)
        .method("GetFloatArray", bundleGetFloatArray)
        .method("SetFloatArray", bundleSetFloatArray)
        .method("ContainsKey", bundleContainsKey)
        .method("GetBool", bundleGetBool)
        .method("GetInt", bundleGetNumber<int, &VRC::CBundle::GetInt>)
        .method("GetFloat", bundleGetNumber<float, &VRC::CBundle::GetFloat>)
        .method("GetDouble", bundleGetNumber<double, &VRC::CBundle::GetDouble>)
        .method("GetString", bundleGetString)
        .method("GetBundle", bundleGetBundle)
        .method("SetBool", bundleSetBool)
        .method("SetInt", bundleSetInt)
        .method("SetFloat", bundleSetFloat)
        .method("SetDouble", bundleSetDouble)
        .method("SetString", bundleSetString)
        .method("SetHandle", bundleSetHandle)
        .method("GetHandle", bundleGetHandle)
        .done();

    // A state may close on another thread than the GL thread: the texture's
    // last reference must still go on its own thread.
    ClassBuilder<VRC::Texture>("VRC::Texture", "Texture")
        .sharedReleasedBy([](void* p) { VRC::releaseTextureOnItsThread(static_cast<VRC::Texture*>(p)); })
        .method("getWidth", textureSize<&VRC::Texture::getWidth>)
        .method("getHeight", textureSize<&VRC::Texture::getHeight>)
        .method("addUVFrame", textureAddUVFrame)
        .done();
    // Its passes hold programs and textures: the same holds as for a texture.
    ClassBuilder<VRC::Material>("VRC::Material", "Material")
        .sharedReleasedBy([](void* p) { VRC::releaseMaterialOnItsThread(static_cast<VRC::Material*>(p)); })
        .done();
    m.addFunction("Material_getFloat", materialGetFloat);
    m.addFunction("Material_setFloat", materialSetFloat);

    // 2D geometry: every object is reference counted and held by its instance.
    ClassBuilder<VRC::Geometry>("VRC::Geometry", "Geometry").shared().done();
    ClassBuilder<VRC::Vertex>("VRC::Vertex", "Vertex").shared().base<VRC::Geometry>().constructor(constructVertex).done();
    ClassBuilder<VRC::Box2D>("VRC::Box2D", "Box2D")
        .shared()
        .base<VRC::Geometry>()
        .constructor(constructBox2D)
        .method("intersects", boxTest<&VRC::Box2D::intersects>)
        .method("contain", boxTest<&VRC::Box2D::contain>)
        .method("containPoint", boxContainPoint)
        .attribute<&VRC::Box2D::m_max>("m_max")
        .attribute<&VRC::Box2D::m_min>("m_min")
        .done();
    ClassBuilder<VRC::Polygon>("VRC::Polygon", "Polygon")
        .shared()
        .base<VRC::Geometry>()
        .constructor(constructPolygon)
        .method("setDirty", polygonOp<&VRC::Polygon::setDirty>)
        .method("setIndexDirty", polygonOp<&VRC::Polygon::setIndexDirty>)
        .method("insertVertex", polygonInsertVertex)
        .method("reset", polygonOp<&VRC::Polygon::reset>)
        .done();
    ClassBuilder<VRC::Curve2D>("VRC::Curve2D", "Curve2D").shared().base<VRC::Geometry>().done();
    ClassBuilder<VRC::Line2D>("VRC::Line2D", "Line2D").shared().base<VRC::Curve2D>().done();
    ClassBuilder<VRC::Line2DEmission>("VRC::Line2DEmission", "Line2DEmission").shared().base<VRC::Curve2D>().done();
    ClassBuilder<VRC::Parabola2DEmission>("VRC::Parabola2DEmission", "Parabola2DEmission")
        .shared()
        .base<VRC::Curve2D>()
        .done();
    m.addFunction("Line2D_create", line2DCreate);
    m.addFunction("Line2DEmission_create", line2DEmissionCreate);
    m.addFunction("Parabola2DEmission_create", parabola2DEmissionCreate);

    ClassBuilder<VRC::MeshTriangulation>("VRC::MeshTriangulation", "MeshTriangulation")
        .shared()
        .constructor(constructMeshTriangulation)
        .done();
}

}  // namespace script
}  // namespace VQE
