// Wrappers of the 2D curve engine.  Every wrapper checks its arguments before
// it builds anything with a destructor: errors are raised by long jump.

#include "effect/effect_framework/luasystem/binding/CurveEngineScriptClasses.h"

#include <string>
#include <type_traits>
#include <vector>

#include "curve_engine/src/animation/AnimComponents2D.h"
#include "curve_engine/src/animation/AnimTransform2D.h"
#include "curve_engine/src/animation/AnimationFactory.h"
#include "curve_engine/src/animation/Animator2D.h"
#include "curve_engine/src/foundation2D/Canvas.h"
#include "curve_engine/src/foundation2D/RectTransform.h"
#include "curve_engine/src/foundation2D/Scene2D.h"
#include "curve_engine/src/foundation2D/Transform2D.h"
#include "curve_engine/src/foundation2D/component/AtlasProtocol.h"
#include "curve_engine/src/foundation2D/component/BoundingBox2D.h"
#include "curve_engine/src/foundation2D/component/Camera2D.h"
#include "curve_engine/src/foundation2D/component/GeneralEffectRenderer.h"
#include "curve_engine/src/foundation2D/component/Magnifier2D.h"
#include "curve_engine/src/foundation2D/component/Point2DSprite.h"
#include "curve_engine/src/foundation2D/component/SRTParser.h"
#include "curve_engine/src/foundation2D/component/Sprite.h"
#include "curve_engine/src/foundation2D/component/SpriteManager.h"
#include "curve_engine/src/foundation2D/component/SpriteMeshRenderer.h"
#include "curve_engine/src/foundation2D/component/SpriteRenderer.h"
#include "curve_engine/src/foundation2D/viewer/View2D.h"
#include "curve_engine/src/foundation2D/viewer/Viewer2D.h"
#include "foundation/Lua/LuaSandbox.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/Material.h"
#include "render_core/core/Texture.h"
#include "render_core/framework/geometry/Box2D.h"
#include "render_core/framework/geometry/Curve2D.h"

namespace VQE {
namespace script {

using namespace CurveEngine;

namespace {

// ------------------------------------------------------------ generic call wrappers

// self:m() for a method without arguments whose result is a value (or void).
template <class C, class R, R (C::*M)() const>
int callConstGetter(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    C* self = getSelf<C>(L, 1);
    if (!self) return raiseError(L);
    ScriptValue<std::decay_t<R>>::push(L, (self->*M)());
    return 1;
}

template <class C, void (C::*M)()>
int callAction(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    C* self = getSelf<C>(L, 1);
    if (!self) return raiseError(L);
    (self->*M)();
    return 0;
}

// self:m(value) for a setter of one value argument.
template <class C, class A, void (C::*M)(A)>
int callSetter(lua_State* L) {
    using T = std::decay_t<A>;
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    C* self = getSelf<C>(L, 1);
    T value{};
    if (!self || !ScriptValue<T>::get(L, 2, value)) return raiseError(L);
    (self->*M)(value);
    return 0;
}

bool isString(lua_State* L, int idx) {
    if (lua_type(L, idx) == LUA_TSTRING) return true;
    pushArgError(L, idx, "std::string const &");
    return false;
}

// A package path argument resolved against the state's allowed folders; false
// (and a level-6 line) when it leaves them.
bool packagePath(lua_State* L, int idx, const char* operation, std::string* resolved) {
    const char* path = lua_tostring(L, idx);
    if (LuaSandbox::resolveAllowedPath(L, path, resolved)) return true;
    VQE_LOGE("%s: path %s is outside the package, refused.", operation, path ? path : "");
    return false;
}

// A table of values of one bound type.
template <class T>
bool listArg(lua_State* L, int idx, std::vector<T>& out) {
    if (!lua_istable(L, idx)) {
        pushArgError(L, idx, "table");
        return false;
    }
    const int n = static_cast<int>(lua_objlen(L, idx));
    out.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        lua_rawgeti(L, idx, i + 1);
        if (!ScriptValue<T>::get(L, lua_gettop(L), out[static_cast<size_t>(i)])) {
            lua_pop(L, 2);  // the element's message names its stack slot: name the list instead
            const std::string expected = std::string("table of ") + ScriptValue<T>::typeName();
            pushArgError(L, idx, expected.c_str());
            return false;
        }
        lua_pop(L, 1);
    }
    return true;
}

// ------------------------------------------------------------ pushing engine objects

template <class C>
bool pushAs(lua_State* L, Component2D* c) {
    auto* typed = dynamic_cast<C*>(c);
    if (!typed || !scriptClassOf<C>() || typed->getClassType() != C::classTypeStatic()) return false;
    pushShared(L, typed);
    return true;
}

}  // namespace

void pushCurveScene(lua_State* L, Scene2D* scene) { pushShared(L, scene); }
void pushCurveViewer(lua_State* L, Viewer2D* viewer) { pushShared(L, viewer); }
void pushCurveEntity(lua_State* L, Entity2D* entity) { pushShared(L, entity); }

void pushCurveComponent(lua_State* L, Component2D* c) {
    if (!c) {
        lua_pushnil(L);
        return;
    }
    if (pushAs<Transform2D>(L, c) || pushAs<RectTransform>(L, c) || pushAs<Camera2D>(L, c) ||
        pushAs<BoundingBox2D>(L, c) || pushAs<Canvas>(L, c) || pushAs<SpriteRenderer>(L, c) ||
        pushAs<SpriteMeshRenderer>(L, c) || pushAs<Point2DSprite>(L, c) || pushAs<AnimTransform2D>(L, c) ||
        pushAs<Move2DAnimComponent>(L, c) || pushAs<Scale2DAnimComponent>(L, c) ||
        pushAs<Rotate2DAnimComponent>(L, c) || pushAs<SpriteAlphaAnimComponent>(L, c) || pushAs<SRTParser>(L, c) || pushAs<AnimatorComponent>(L, c) ||
        pushAs<Magnifier2D>(L, c) || pushAs<GeneralEffectRenderer>(L, c))
        return;
    // Classes bound by other modules: their sprite renderer part, else the component.
    if (auto* r = dynamic_cast<SpriteRenderer*>(c)) {
        pushShared(L, r);
        return;
    }
    pushShared(L, c);
}

namespace {

// ------------------------------------------------------------ Scene2D

int sceneCreate(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    if (!lua_istable(L, 1)) {
        pushArgError(L, 1, "table of system names");
        return raiseError(L);
    }
    const int n = static_cast<int>(lua_objlen(L, 1));
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, 1, i);
        const bool ok = lua_type(L, -1) == LUA_TSTRING;
        lua_pop(L, 1);
        if (!ok) {
            pushArgError(L, 1, "table of system names");
            return raiseError(L);
        }
    }
    Scene2D* scene = nullptr;
    {
        std::vector<VRC::Name> names;
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, 1, i);
            names.emplace_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        scene = Scene2D::create(names);
    }
    pushShared(L, scene);
    return 1;
}

int sceneCreateEntity(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    Scene2D* self = getSelf<Scene2D>(L, 1);
    if (!self || !isString(L, 2)) return raiseError(L);
    pushShared(L, self->createEntity(lua_tostring(L, 2)));
    return 1;
}

int sceneGetEntity(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    Scene2D* self = getSelf<Scene2D>(L, 1);
    if (!self || !isString(L, 2)) return raiseError(L);
    pushShared(L, self->getEntity(lua_tostring(L, 2)));
    return 1;
}

int sceneRemoveEntity(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    Scene2D* self = getSelf<Scene2D>(L, 1);
    if (!self) return raiseError(L);
    if (lua_type(L, 2) == LUA_TSTRING) {
        self->removeEntity(VRC::Name(lua_tostring(L, 2)));
        return 0;
    }
    Entity2D* entity = getSelf<Entity2D>(L, 2);
    if (!entity) return raiseError(L);
    self->removeEntity(entity);
    return 0;
}

int sceneLayer(lua_State* L, void (Scene2D::*op)(unsigned)) {
    unsigned layer = 0;
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    Scene2D* self = getSelf<Scene2D>(L, 1);
    if (!self || !getInteger<unsigned>(L, 2, layer)) return raiseError(L);
    (self->*op)(layer);
    return 0;
}
int sceneAddLayer(lua_State* L) { return sceneLayer(L, &Scene2D::addLayer); }
int sceneRemoveLayer(lua_State* L) { return sceneLayer(L, &Scene2D::removeLayer); }

int sceneGetTime(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    Scene2D* self = getSelf<Scene2D>(L, 1);
    if (!self) return raiseError(L);
    lua_pushnumber(L, self->getTime());
    return 1;
}

// ------------------------------------------------------------ Entity2D

int entityAddComponent(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    Entity2D* self = getSelf<Entity2D>(L, 1);
    if (!self || !isString(L, 2)) return raiseError(L);
    pushCurveComponent(L, self->addComponent(lua_tostring(L, 2)));
    return 1;
}

int entityGetComponent(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    Entity2D* self = getSelf<Entity2D>(L, 1);
    if (!self || !isString(L, 2)) return raiseError(L);
    pushCurveComponent(L, self->getComponent(lua_tostring(L, 2)));
    return 1;
}

int entityRemoveComponent(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    Entity2D* self = getSelf<Entity2D>(L, 1);
    if (!self || !isString(L, 2)) return raiseError(L);
    lua_pushboolean(L, self->removeComponent(lua_tostring(L, 2)) ? 1 : 0);
    return 1;
}

template <class C>
int entityAddTyped(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    Entity2D* self = getSelf<Entity2D>(L, 1);
    if (!self) return raiseError(L);
    pushCurveComponent(L, self->addComponent<C>());
    return 1;
}

template <class C>
int entityGetTyped(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    Entity2D* self = getSelf<Entity2D>(L, 1);
    if (!self) return raiseError(L);
    pushCurveComponent(L, self->getComponent<C>());
    return 1;
}

int entityGetTransform(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    Entity2D* self = getSelf<Entity2D>(L, 1);
    if (!self) return raiseError(L);
    pushShared(L, self->getTransform());
    return 1;
}

int entityGetName(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    Entity2D* self = getSelf<Entity2D>(L, 1);
    if (!self) return raiseError(L);
    lua_pushlstring(L, self->getEntityName().data(), self->getEntityName().size());
    return 1;
}

// ------------------------------------------------------------ Component2D

int componentGetEntity(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    Component2D* self = getSelf<Component2D>(L, 1);
    if (!self) return raiseError(L);
    pushShared(L, self->getAttachedEntity());
    return 1;
}

int componentGetTransform(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    Component2D* self = getSelf<Component2D>(L, 1);
    if (!self) return raiseError(L);
    pushShared(L, self->getTransform());
    return 1;
}

// ------------------------------------------------------------ Transform2D

int transformSetScale(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    Transform2D* self = getSelf<Transform2D>(L, 1);
    if (!self) return raiseError(L);
    if (lua_type(L, 2) == LUA_TNUMBER) {
        self->setScale(static_cast<float>(lua_tonumber(L, 2)));
        return 0;
    }
    VRC::Vec2 v;
    if (!ScriptValue<VRC::Vec2>::get(L, 2, v)) return raiseError(L);
    self->setScale(v);
    return 0;
}

int transformChildOp(lua_State* L, bool add) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    Transform2D* self = getSelf<Transform2D>(L, 1);
    Transform2D* child = self ? getSelf<Transform2D>(L, 2) : nullptr;
    if (!self || !child) return raiseError(L);
    lua_pushboolean(L, (add ? self->addChild(child) : self->removeChild(child)) ? 1 : 0);
    return 1;
}
int transformAddChild(lua_State* L) { return transformChildOp(L, true); }
int transformRemoveChild(lua_State* L) { return transformChildOp(L, false); }

int transformGetChild(lua_State* L) {
    unsigned index = 0;
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    Transform2D* self = getSelf<Transform2D>(L, 1);
    if (!self || !getInteger<unsigned>(L, 2, index)) return raiseError(L);
    pushShared(L, self->getChild(index));
    return 1;
}

int transformGetChildCount(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    Transform2D* self = getSelf<Transform2D>(L, 1);
    if (!self) return raiseError(L);
    lua_pushnumber(L, static_cast<lua_Number>(self->getChildCount()));
    return 1;
}

int transformGetParent(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    Transform2D* self = getSelf<Transform2D>(L, 1);
    if (!self) return raiseError(L);
    pushShared(L, self->getParent());
    return 1;
}

// ------------------------------------------------------------ RectTransform

int rectSetRect(lua_State* L) {
    float v[4];
    if (!checkArgCount(L, 5, 5)) return raiseError(L);
    RectTransform* self = getSelf<RectTransform>(L, 1);
    if (!self) return raiseError(L);
    for (int i = 0; i < 4; ++i)
        if (!ScriptValue<float>::get(L, i + 2, v[i])) return raiseError(L);
    self->setRect(v[0], v[1], v[2], v[3]);
    return 0;
}

int rectChildOp(lua_State* L, bool add) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    RectTransform* self = getSelf<RectTransform>(L, 1);
    RectTransform* child = self ? getSelf<RectTransform>(L, 2) : nullptr;
    if (!self || !child) return raiseError(L);
    lua_pushboolean(L, (add ? self->addTransform(child) : self->removeTransform(child)) ? 1 : 0);
    return 1;
}
int rectAddTransform(lua_State* L) { return rectChildOp(L, true); }
int rectRemoveTransform(lua_State* L) { return rectChildOp(L, false); }

// ------------------------------------------------------------ BoundingBox2D

template <const VRC::Box2D& (BoundingBox2D::*Get)() const>
int boxGet(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    BoundingBox2D* self = getSelf<BoundingBox2D>(L, 1);
    if (!self) return raiseError(L);
    pushShared(L, new VRC::Box2D((self->*Get)()));
    return 1;
}

int boxSetLocal(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    BoundingBox2D* self = getSelf<BoundingBox2D>(L, 1);
    VRC::Box2D* box = self ? getSelf<VRC::Box2D>(L, 2) : nullptr;
    if (!self || !box) return raiseError(L);
    self->setLocalBox2D(*box);
    return 0;
}

int boxIsOutOfFrustum(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    BoundingBox2D* self = getSelf<BoundingBox2D>(L, 1);
    Camera2D* camera = self ? getSelf<Camera2D>(L, 2) : nullptr;
    if (!self || !camera) return raiseError(L);
    lua_pushboolean(L, self->isOutOfFrustum(camera) ? 1 : 0);
    return 1;
}

// ------------------------------------------------------------ Canvas

int canvasGetMode(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    Canvas* self = getSelf<Canvas>(L, 1);
    if (!self) return raiseError(L);
    lua_pushnumber(L, self->getRenderMode());
    return 1;
}

int canvasSetMode(lua_State* L) {
    int mode = 0;
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    Canvas* self = getSelf<Canvas>(L, 1);
    if (!self || !getIntegerInRange<int>(L, 2, mode, SCREEN_SPACE_OVERLAY, WORLD_SPACE)) return raiseError(L);
    self->setRenderMode(static_cast<CanvasRenderMode>(mode));
    return 0;
}

// ------------------------------------------------------------ SpriteRenderer

int rendererGetSprite(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    SpriteRenderer* self = getSelf<SpriteRenderer>(L, 1);
    if (!self) return raiseError(L);
    pushShared(L, self->getSprite());
    return 1;
}

int rendererSetSprite(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    SpriteRenderer* self = getSelf<SpriteRenderer>(L, 1);
    Sprite* sprite = nullptr;
    if (!self || !getObjectArg<Sprite>(L, 2, sprite)) return raiseError(L);
    self->setSprite(sprite);  // the renderer keeps its own sprite
    return 0;
}

int rendererGetMaterial(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    SpriteRenderer* self = getSelf<SpriteRenderer>(L, 1);
    if (!self) return raiseError(L);
    pushShared(L, self->getDefaultSpriteMaterial());
    return 1;
}

int rendererSetAtlasFrame(lua_State* L) {
    unsigned short frame = 0;
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    SpriteRenderer* self = getSelf<SpriteRenderer>(L, 1);
    if (!self || !getInteger<unsigned short>(L, 2, frame)) return raiseError(L);
    self->setAtlasFrame(frame);
    return 0;
}

// ------------------------------------------------------------ Sprite

// self:m(texture or nil).
template <class C, void (C::*M)(VRC::Texture*)>
int callTextureSetter(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    C* self = getSelf<C>(L, 1);
    VRC::Texture* texture = nullptr;
    if (!self || !getObjectArg<VRC::Texture>(L, 2, texture)) return raiseError(L);
    (self->*M)(texture);
    return 0;
}

int spriteSetAtlasFrame(lua_State* L) {
    unsigned short frame = 0;
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    Sprite* self = getSelf<Sprite>(L, 1);
    if (!self || !getInteger<unsigned short>(L, 2, frame)) return raiseError(L);
    self->setAtlasFrame(frame);
    return 0;
}

// sprite:setGifFile(path [, cacheTextures]) with the process's render engine.
int spriteSetGifFile(lua_State* L) {
    if (!checkArgCount(L, 2, 3)) return raiseError(L);
    Sprite* self = getSelf<Sprite>(L, 1);
    bool cache = false;
    if (!self || !isString(L, 2) || (lua_gettop(L) == 3 && !ScriptValue<bool>::get(L, 3, cache)))
        return raiseError(L);
    int result = Sprite::kGifError;
    {
        std::string path;
        if (packagePath(L, 2, "Sprite::setGifFile", &path))
            result = self->setGifFile(path, SpriteManager::getRenderEngine(), cache);
    }
    lua_pushnumber(L, result);
    return 1;
}

int spriteGetGifTextureName(lua_State* L) {
    unsigned short index = 0;
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    Sprite* self = getSelf<Sprite>(L, 1);
    if (!self || !getInteger<unsigned short>(L, 2, index)) return raiseError(L);
    const std::string name = self->getGifTextureName(index);
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

int spriteSetAssetPath(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    Sprite* self = getSelf<Sprite>(L, 1);
    if (!self || !isString(L, 2)) return raiseError(L);
    self->setAssetPath(lua_tostring(L, 2));
    return 0;
}

int spriteGetTexture(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    Sprite* self = getSelf<Sprite>(L, 1);
    if (!self) return raiseError(L);
    pushShared(L, self->getTexture());
    return 1;
}

// ------------------------------------------------------------ AtlasProtocol

int atlasSetDataFilePath(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    AtlasProtocol* self = getSelf<AtlasProtocol>(L, 1);
    if (!self || !isString(L, 2)) return raiseError(L);
    bool ok = false;
    {
        std::string path;
        if (packagePath(L, 2, "AtlasProtocol::setDataFilePath", &path)) ok = self->setDataFilePath(path);
    }
    lua_pushboolean(L, ok ? 1 : 0);
    return 1;
}

int atlasGetFrameSize(lua_State* L) {
    int index = 0;
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    AtlasProtocol* self = getSelf<AtlasProtocol>(L, 1);
    if (!self || !getInteger<int>(L, 2, index)) return raiseError(L);
    ScriptValue<VRC::Vec2>::push(L, self->getFrameSize(index));
    return 1;
}

int atlasSetTexture(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    AtlasProtocol* self = getSelf<AtlasProtocol>(L, 1);
    VRC::Texture* texture = nullptr;
    if (!self || !getObjectArg<VRC::Texture>(L, 2, texture)) return raiseError(L);
    lua_pushboolean(L, self->setAtlasTexture(texture) ? 1 : 0);
    return 1;
}

int atlasGetTexture(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    AtlasProtocol* self = getSelf<AtlasProtocol>(L, 1);
    if (!self) return raiseError(L);
    pushShared(L, self->getAtlasTexture());
    return 1;
}

// Applies the atlas's frames to its texture (for frame selection by index).
int atlasApplyFrames(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    AtlasProtocol* self = getSelf<AtlasProtocol>(L, 1);
    if (!self) return raiseError(L);
    VRC::Texture* texture = self->getAtlasTexture();
    if (texture) {
        const std::vector<VRC::Texture::Frame> frames = self->getUVFrames();
        for (size_t i = 0; i < frames.size(); ++i) texture->addFrame(static_cast<unsigned short>(i), frames[i]);
    }
    lua_pushboolean(L, texture ? 1 : 0);
    return 1;
}

int constructAtlas(lua_State* L) {
    if (lua_gettop(L) != 1) {
        lua_pushfstring(L, "Error in %s expected %d..%d args, got %d", functionName(L), 0, 0, lua_gettop(L) - 1);
        return raiseError(L);
    }
    pushShared(L, new AtlasProtocol());
    return 1;
}

// ------------------------------------------------------------ Point2DSprite

int pointSetPoints(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    Point2DSprite* self = getSelf<Point2DSprite>(L, 1);
    if (!self) return raiseError(L);
    if (!lua_istable(L, 2)) {
        pushArgError(L, 2, "table of Vec2");
        return raiseError(L);
    }
    const int n = static_cast<int>(lua_objlen(L, 2));
    if (n > 65535) {
        pushRangeError(L, 2, "unsigned short", 0, 65535);
        return raiseError(L);
    }
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, 2, i);
        void* p = nullptr;
        ScriptInstance* inst = toInstance(L, -1);
        const bool ok = inst && inst->ptr && castInstance(inst, scriptClassOf<VRC::Vec2>(), &p);
        lua_pop(L, 1);
        if (!ok) {
            pushArgError(L, 2, "table of Vec2");
            return raiseError(L);
        }
    }
    {
        std::vector<VRC::Vec2> points;
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, 2, i);
            void* p = nullptr;
            castInstance(toInstance(L, -1), scriptClassOf<VRC::Vec2>(), &p);
            points.push_back(*static_cast<VRC::Vec2*>(p));
            lua_pop(L, 1);
        }
        self->setPoints(points);
    }
    return 0;
}

// ------------------------------------------------------------ animations

int animLoad(lua_State* L, bool reload) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    AnimBaseComponent* self = getSelf<AnimBaseComponent>(L, 1);
    if (!self) return raiseError(L);
    if (!lua_istable(L, 2)) {
        pushArgError(L, 2, "table of numbers");
        return raiseError(L);
    }
    const int n = static_cast<int>(lua_objlen(L, 2));
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, 2, i);
        const bool ok = lua_type(L, -1) == LUA_TNUMBER;
        lua_pop(L, 1);
        if (!ok) {
            pushArgError(L, 2, "table of numbers");
            return raiseError(L);
        }
    }
    {
        std::vector<float> values;
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, 2, i);
            values.push_back(static_cast<float>(lua_tonumber(L, -1)));
            lua_pop(L, 1);
        }
        if (reload)
            self->reload(values.data(), n);
        else
            self->load(values.data(), n);
    }
    return 0;
}
int animLoadFn(lua_State* L) { return animLoad(L, false); }
int animReloadFn(lua_State* L) { return animLoad(L, true); }

int animSetAccType(lua_State* L) {
    int index = 0, type = 0;
    if (!checkArgCount(L, 3, 3)) return raiseError(L);
    AnimBaseComponent* self = getSelf<AnimBaseComponent>(L, 1);
    if (!self || !getInteger<int>(L, 2, index) || !getInteger<int>(L, 3, type)) return raiseError(L);
    self->setKeyFrameAccType(index, static_cast<AnimKeyFrame::ACCELERATE_TYPE>(type));
    return 0;
}

int animGetState(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    AnimBaseComponent* self = getSelf<AnimBaseComponent>(L, 1);
    if (!self) return raiseError(L);
    lua_pushnumber(L, self->getState());
    return 1;
}

// ------------------------------------------------------------ viewers and views

int viewerGetView(lua_State* L) {
    unsigned index = 0;
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    Viewer2D* self = getSelf<Viewer2D>(L, 1);
    if (!self || !getInteger<unsigned>(L, 2, index)) return raiseError(L);
    pushShared(L, self->getView(index));  // nil past the end
    return 1;
}

int viewerRemoveViews(lua_State* L) {
    unsigned index = 0;
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    Viewer2D* self = getSelf<Viewer2D>(L, 1);
    if (!self || !getInteger<unsigned>(L, 2, index)) return raiseError(L);
    self->removeViews(index);  // nothing past the end
    return 0;
}

int viewerGetViewCount(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    Viewer2D* self = getSelf<Viewer2D>(L, 1);
    if (!self) return raiseError(L);
    lua_pushnumber(L, static_cast<lua_Number>(self->getViewCount()));
    return 1;
}

int viewGetScene(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    View2D* self = getSelf<View2D>(L, 1);
    if (!self) return raiseError(L);
    pushShared(L, self->getScene());
    return 1;
}

int viewSetCamera(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    View2D* self = getSelf<View2D>(L, 1);
    Camera2D* camera = nullptr;
    if (!self || !getObjectArg<Camera2D>(L, 2, camera)) return raiseError(L);
    self->setCamera(camera);
    return 0;
}

// ------------------------------------------------------------ general effects

// A string argument, or null with the argument error pushed.
const char* nameArg(lua_State* L, int idx) { return isString(L, idx) ? lua_tostring(L, idx) : nullptr; }

// self:m(name) for a method that answers an object (or null) by name.
template <class C, auto M>
int callNamedGetter(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    C* self = getSelf<C>(L, 1);
    const char* name = self ? nameArg(L, 2) : nullptr;
    if (!name) return raiseError(L);
    pushShared(L, (self->*M)(name));
    return 1;
}

// self:m() for a method that answers an object (or null).
template <class C, auto M>
int callObjectGetter(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    C* self = getSelf<C>(L, 1);
    if (!self) return raiseError(L);
    pushShared(L, (self->*M)());
    return 1;
}

template <class C, void (C::*M)(const char*)>
int callNamedAction(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    C* self = getSelf<C>(L, 1);
    const char* name = self ? nameArg(L, 2) : nullptr;
    if (!name) return raiseError(L);
    (self->*M)(name);
    return 0;
}

int effectAddRenderPipeline(lua_State* L) {
    if (!checkArgCount(L, 6, 6)) return raiseError(L);
    GeneralEffectRenderer* self = getSelf<GeneralEffectRenderer>(L, 1);
    unsigned id = 0, width = 0, height = 0;
    int format = 0;
    bool depth = false;
    if (!self || !getInteger<unsigned>(L, 2, id) || !getInteger<unsigned>(L, 3, width) ||
        !getInteger<unsigned>(L, 4, height) || !getInteger<int>(L, 5, format) || !ScriptValue<bool>::get(L, 6, depth))
        return raiseError(L);
    self->addRenderPipeline(id, width, height, format, depth);
    return 0;
}

int effectAddScreenRenderPipeline(lua_State* L) {
    if (!checkArgCount(L, 5, 5)) return raiseError(L);
    GeneralEffectRenderer* self = getSelf<GeneralEffectRenderer>(L, 1);
    unsigned id = 0;
    VRC::Vec2 scale;
    int format = 0;
    bool depth = false;
    if (!self || !getInteger<unsigned>(L, 2, id) || !ScriptValue<VRC::Vec2>::get(L, 3, scale) ||
        !getInteger<int>(L, 4, format) || !ScriptValue<bool>::get(L, 5, depth))
        return raiseError(L);
    self->addScreenRenderPipeline(id, scale, format, depth);
    return 0;
}

template <bool Remove>
int effectPipelineById(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    GeneralEffectRenderer* self = getSelf<GeneralEffectRenderer>(L, 1);
    unsigned id = 0;
    if (!self || !getInteger<unsigned>(L, 2, id)) return raiseError(L);
    if (Remove) {
        self->removeRenderPipeline(id);
        return 0;
    }
    pushShared(L, self->getRenderPipeline(id));
    return 1;
}

int effectSetBoundingBoxVerts(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    GeneralEffectRenderer* self = getSelf<GeneralEffectRenderer>(L, 1);
    bool ok = self != nullptr;
    if (ok) {
        std::vector<VRC::Vec2> verts;
        ok = listArg(L, 2, verts);
        if (ok) self->setBoundingBoxVerts(verts);
    }
    return ok ? 0 : raiseError(L);
}

int effectGetBoundingbox(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    GeneralEffectRenderer* self = getSelf<GeneralEffectRenderer>(L, 1);
    if (!self) return raiseError(L);
    ScriptValue<VRC::Box2D>::push(L, self->getBoundingbox());
    return 1;
}

int techniqueAddDraw(lua_State* L) {
    if (!checkArgCount(L, 3, 3)) return raiseError(L);
    GeneralEffectTechnique* self = getSelf<GeneralEffectTechnique>(L, 1);
    const char* name = self ? nameArg(L, 2) : nullptr;
    unsigned id = 0;
    if (!name || !getInteger<unsigned>(L, 3, id)) return raiseError(L);
    pushShared(L, self->addDraw(name, id));
    return 1;
}

// attr:setAttributeArray(name, {Vec2 | Vec3 | Vec4, ...}, usage): the first element decides the type.
template <class T>
bool setAttributeList(lua_State* L, GeneralEffectAttr* self, const char* name, int usage) {
    std::vector<T> values;
    if (!listArg(L, 3, values)) return false;
    self->setAttributeArray(name, values, usage);
    return true;
}

int attrSetAttributeArray(lua_State* L) {
    if (!checkArgCount(L, 4, 4)) return raiseError(L);
    GeneralEffectAttr* self = getSelf<GeneralEffectAttr>(L, 1);
    const char* name = self ? nameArg(L, 2) : nullptr;
    int usage = 0;
    if (!name || !getInteger<int>(L, 4, usage)) return raiseError(L);
    if (!lua_istable(L, 3)) {
        pushArgError(L, 3, "table of Vec2, Vec3 or Vec4");
        return raiseError(L);
    }
    lua_rawgeti(L, 3, 1);
    ScriptInstance* first = toInstance(L, -1);
    const ScriptClass* type = first ? first->type : nullptr;
    lua_pop(L, 1);
    bool ok;
    if (type == scriptClassOf<VRC::Vec3>())
        ok = setAttributeList<VRC::Vec3>(L, self, name, usage);
    else if (type == scriptClassOf<VRC::Vec4>())
        ok = setAttributeList<VRC::Vec4>(L, self, name, usage);
    else
        ok = setAttributeList<VRC::Vec2>(L, self, name, usage);
    return ok ? 0 : raiseError(L);
}

int attrSetIndexArray(lua_State* L) {
    if (!checkArgCount(L, 3, 3)) return raiseError(L);
    GeneralEffectAttr* self = getSelf<GeneralEffectAttr>(L, 1);
    int usage = 0;
    if (!self || !getInteger<int>(L, 3, usage)) return raiseError(L);
    bool ok;
    {
        std::vector<unsigned> indices;
        ok = listArg(L, 2, indices);
        if (ok) self->setIndexArray(indices, usage);
    }
    return ok ? 0 : raiseError(L);
}

int passSetShaderSource(lua_State* L) {
    if (!checkArgCount(L, 3, 3)) return raiseError(L);
    GeneralEffectPass* self = getSelf<GeneralEffectPass>(L, 1);
    if (!self || !isString(L, 2) || !isString(L, 3)) return raiseError(L);
    self->setShaderSource(lua_tostring(L, 2), lua_tostring(L, 3));
    return 0;
}

// Shader files are package content: both paths must resolve inside the
// package, or the pass keeps its sources.
int passSetShaderFilePath(lua_State* L) {
    if (!checkArgCount(L, 3, 3)) return raiseError(L);
    GeneralEffectPass* self = getSelf<GeneralEffectPass>(L, 1);
    if (!self || !isString(L, 2) || !isString(L, 3)) return raiseError(L);
    {
        std::string vertex, fragment;
        if (packagePath(L, 2, "GeneralEffectPass::setShaderFilePath", &vertex) &&
            packagePath(L, 3, "GeneralEffectPass::setShaderFilePath", &fragment))
            self->setShaderFilePath(vertex.c_str(), fragment.c_str());
    }
    return 0;
}

int passSetBlendFunc(lua_State* L) {
    if (!checkArgCount(L, 4, 4)) return raiseError(L);
    GeneralEffectPass* self = getSelf<GeneralEffectPass>(L, 1);
    bool enable = false;
    int src = 0, dst = 0;
    if (!self || !ScriptValue<bool>::get(L, 2, enable) || !getInteger<int>(L, 3, src) || !getInteger<int>(L, 4, dst))
        return raiseError(L);
    self->setBlendFunc(enable, src, dst);
    return 0;
}

// pass:setUniformX(name, value) for one value.
template <class T, class A, void (GeneralEffectPass::*M)(const char*, A)>
int passSetUniform(lua_State* L) {
    if (!checkArgCount(L, 3, 3)) return raiseError(L);
    GeneralEffectPass* self = getSelf<GeneralEffectPass>(L, 1);
    const char* name = self ? nameArg(L, 2) : nullptr;
    T value{};
    if (!name || !ScriptValue<T>::get(L, 3, value)) return raiseError(L);
    (self->*M)(name, value);
    return 0;
}

// Matrices come as tables of 9 or 16 numbers in GL (column) order.
template <class T, size_t N>
struct MatrixArg {
    static bool get(lua_State* L, int idx, T& out) {
        float values[N] = {};
        if (!ScriptValue<float[N]>::get(L, idx, values)) return false;
        std::copy(values, values + N, out.m);
        return true;
    }
};

template <class T, size_t N, void (GeneralEffectPass::*M)(const char*, const T&)>
int passSetMatrix(lua_State* L) {
    if (!checkArgCount(L, 3, 3)) return raiseError(L);
    GeneralEffectPass* self = getSelf<GeneralEffectPass>(L, 1);
    const char* name = self ? nameArg(L, 2) : nullptr;
    T value;
    if (!name || !MatrixArg<T, N>::get(L, 3, value)) return raiseError(L);
    (self->*M)(name, value);
    return 0;
}

template <class T, void (GeneralEffectPass::*M)(const char*, const std::vector<T>&)>
int passSetUniformArray(lua_State* L) {
    if (!checkArgCount(L, 3, 3)) return raiseError(L);
    GeneralEffectPass* self = getSelf<GeneralEffectPass>(L, 1);
    const char* name = self ? nameArg(L, 2) : nullptr;
    if (!name) return raiseError(L);
    bool ok;
    {
        std::vector<T> values;
        ok = listArg(L, 3, values);
        if (ok) (self->*M)(name, values);
    }
    return ok ? 0 : raiseError(L);
}

// A list of tables of N numbers each (matrix arrays).
template <class T, size_t N, void (GeneralEffectPass::*M)(const char*, const std::vector<T>&)>
int passSetMatrixArray(lua_State* L) {
    if (!checkArgCount(L, 3, 3)) return raiseError(L);
    GeneralEffectPass* self = getSelf<GeneralEffectPass>(L, 1);
    const char* name = self ? nameArg(L, 2) : nullptr;
    if (!name) return raiseError(L);
    if (!lua_istable(L, 3)) {
        pushArgError(L, 3, "table of matrices");
        return raiseError(L);
    }
    bool ok = true;
    {
        const int n = static_cast<int>(lua_objlen(L, 3));
        std::vector<T> values(static_cast<size_t>(n));
        for (int i = 0; ok && i < n; ++i) {
            lua_rawgeti(L, 3, i + 1);
            ok = MatrixArg<T, N>::get(L, lua_gettop(L), values[static_cast<size_t>(i)]);
            if (ok) lua_pop(L, 1);
        }
        if (ok) (self->*M)(name, values);
    }
    return ok ? 0 : raiseError(L);
}

// The six filter and wrap modes of the texture forms, from argument 4 on.
bool textureModes(lua_State* L, int (&modes)[6]) {
    for (int i = 0; i < 6; ++i)
        if (!getInteger<int>(L, 4 + i, modes[i])) return false;
    return true;
}

int passSetUniformTexture(lua_State* L) {
    if (!checkArgCount(L, 9, 9)) return raiseError(L);
    GeneralEffectPass* self = getSelf<GeneralEffectPass>(L, 1);
    const char* name = self ? nameArg(L, 2) : nullptr;
    VRC::Texture* texture = nullptr;
    int m[6] = {};
    if (!name || !getObjectArg<VRC::Texture>(L, 3, texture) || !textureModes(L, m)) return raiseError(L);
    self->setUniformTexture(name, texture, m[0], m[1], m[2], m[3], m[4], m[5]);
    return 0;
}

int passSetUniformRenderTexture(lua_State* L) {
    if (!checkArgCount(L, 9, 9)) return raiseError(L);
    GeneralEffectPass* self = getSelf<GeneralEffectPass>(L, 1);
    const char* name = self ? nameArg(L, 2) : nullptr;
    unsigned id = 0;
    int m[6] = {};
    if (!name || !getInteger<unsigned>(L, 3, id) || !textureModes(L, m)) return raiseError(L);
    self->setUniformRenderTexture(name, id, m[0], m[1], m[2], m[3], m[4], m[5]);
    return 0;
}

int passAddUniformType(lua_State* L) {
    if (!checkArgCount(L, 3, 3)) return raiseError(L);
    GeneralEffectPass* self = getSelf<GeneralEffectPass>(L, 1);
    const char* name = self ? nameArg(L, 2) : nullptr;
    int type = 0;
    if (!name || !getInteger<int>(L, 3, type)) return raiseError(L);
    lua_pushboolean(L, self->addUniformType(name, type) ? 1 : 0);
    return 1;
}

template <class C>
int callNameGetter(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    C* self = getSelf<C>(L, 1);
    if (!self) return raiseError(L);
    lua_pushstring(L, self->getName().c_str());
    return 1;
}

int pipelineSetClearColor(lua_State* L) {
    if (!checkArgCount(L, 5, 5)) return raiseError(L);
    GeneralEffectRenderPipeline* self = getSelf<GeneralEffectRenderPipeline>(L, 1);
    float c[4] = {};
    if (!self) return raiseError(L);
    for (int i = 0; i < 4; ++i)
        if (!ScriptValue<float>::get(L, 2 + i, c[i])) return raiseError(L);
    self->setClearColor(c[0], c[1], c[2], c[3]);
    return 0;
}

// ------------------------------------------------------------ subtitles

int srtSetInfo(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    SRTParser* self = getSelf<SRTParser>(L, 1);
    if (!self || !isString(L, 2)) return raiseError(L);
    lua_pushboolean(L, self->setSRTInfo(lua_tostring(L, 2)) ? 1 : 0);
    return 1;
}

int srtGetData(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    SRTParser* self = getSelf<SRTParser>(L, 1);
    if (!self) return raiseError(L);
    pushShared(L, self->getSRTData());
    return 1;
}

int srtDataLine(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    CE_SRTData* self = getSelf<CE_SRTData>(L, 1);
    int i = 0;
    if (!self || !getInteger(L, 2, i)) return raiseError(L);
    pushShared(L, self->data(i));
    return 1;
}

int srtDataHeaderItem(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    CE_SRTData* self = getSelf<CE_SRTData>(L, 1);
    if (!self) return raiseError(L);
    if (!lua_isnil(L, 2) && !isString(L, 2)) return raiseError(L);
    const char* value = self->getHeaderItem(lua_isnil(L, 2) ? nullptr : lua_tostring(L, 2));
    if (value)
        lua_pushstring(L, value);
    else
        lua_pushnil(L);
    return 1;
}

int srtLineText(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    CE_SRTLine* self = getSelf<CE_SRTLine>(L, 1);
    if (!self) return raiseError(L);
    lua_pushlstring(L, self->getText().data(), self->getText().size());
    return 1;
}

// ------------------------------------------------------------ animator

// Scripts reach a controller through its component, which holds it: a
// controller of its own in a script could outlive the component.
AnimatorController* controllerSelf(lua_State* L) {
    AnimatorComponent* c = getSelf<AnimatorComponent>(L, 1);
    return c ? c->getController() : nullptr;
}

// The state of an animation given by name or as an object; null (no error)
// for an unknown name.
bool animationArg(lua_State* L, int idx, AnimatorController* controller, Animation2D** out) {
    if (lua_type(L, idx) == LUA_TSTRING) {
        *out = controller->getAnimation(lua_tostring(L, idx));
        return true;
    }
    Animation2D* a = nullptr;
    if (!getObjectArg<Animation2D>(L, idx, a)) return false;
    *out = a;
    return true;
}

template <void (AnimatorController::*Post)(Animation2D*)>
int controllerPost(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    AnimatorController* self = controllerSelf(L);
    Animation2D* a = nullptr;
    if (!self || !animationArg(L, 2, self, &a)) return raiseError(L);
    (self->*Post)(a);
    return 0;
}

int controllerPlayAtTime(lua_State* L) {
    if (!checkArgCount(L, 3, 3)) return raiseError(L);
    AnimatorController* self = controllerSelf(L);
    Animation2D* a = nullptr;
    float time = 0.0f;
    if (!self || !animationArg(L, 2, self, &a) || !ScriptValue<float>::get(L, 3, time)) return raiseError(L);
    self->playAnimationAtTime(a, time);
    return 0;
}

int controllerAddAnimation(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    AnimatorController* self = controllerSelf(L);
    if (!self) return raiseError(L);
    if (lua_type(L, 2) == LUA_TSTRING) {
        pushShared(L, self->addAnimation(std::string(lua_tostring(L, 2))));
        return 1;
    }
    Animation2D* a = nullptr;
    if (!getObjectArg<Animation2D>(L, 2, a)) return raiseError(L);
    self->addAnimation(a);
    pushShared(L, a ? self->getAnimation(a->getName()) : nullptr);
    return 1;
}

int controllerGetAnimation(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    AnimatorController* self = controllerSelf(L);
    if (!self || !isString(L, 2)) return raiseError(L);
    pushShared(L, self->getAnimation(lua_tostring(L, 2)));
    return 1;
}

int controllerGetState(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    AnimatorController* self = controllerSelf(L);
    Animation2D* a = nullptr;
    if (!self || !animationArg(L, 2, self, &a)) return raiseError(L);
    pushShared(L, self->getAnimationState(a));
    return 1;
}

int controllerRemoveAnimation(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    AnimatorController* self = controllerSelf(L);
    Animation2D* a = nullptr;
    if (!self || !animationArg(L, 2, self, &a)) return raiseError(L);
    self->removeAnimation(a);
    return 0;
}

int controllerSetFps(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    AnimatorController* self = controllerSelf(L);
    uint16_t fps = 0;
    if (!self || !getInteger(L, 2, fps)) return raiseError(L);
    self->setFps(fps);
    return 0;
}

int controllerGetFps(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    AnimatorController* self = controllerSelf(L);
    if (!self) return raiseError(L);
    lua_pushinteger(L, self->getFps());
    return 1;
}

int stateGetDuration(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    Animation2DState* self = getSelf<Animation2DState>(L, 1);
    if (!self) return raiseError(L);
    lua_pushnumber(L, self->getDuration());
    return 1;
}

int animatorGetController(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    if (!getSelf<AnimatorComponent>(L, 1)) return raiseError(L);
    lua_pushvalue(L, 1);
    return 1;
}

int animationCreate(lua_State* L) {
    if (!checkArgCount(L, 1, 1) || !isString(L, 1)) return raiseError(L);
    pushShared(L, Animation2D::create(lua_tostring(L, 1)));
    return 1;
}

int animationAddClip(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    Animation2D* self = getSelf<Animation2D>(L, 1);
    if (!self || !isString(L, 2)) return raiseError(L);
    pushShared(L, self->addAnimationClip(lua_tostring(L, 2)));
    return 1;
}

int animationGetActiveClip(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    Animation2D* self = getSelf<Animation2D>(L, 1);
    if (!self) return raiseError(L);
    pushShared(L, self->getActiveClip());
    return 1;
}

int animationSetActiveClip(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    Animation2D* self = getSelf<Animation2D>(L, 1);
    Animation2DClip* clip = nullptr;
    if (!self || !getObjectArg<Animation2DClip>(L, 2, clip)) return raiseError(L);
    // Only a clip of this animation: the animation does not hold any other.
    for (unsigned i = 0; i < self->getClipCount(); ++i)
        if (self->getAnimationClip(i) == clip) self->setActiveClip(clip);
    return 0;
}

int animationGetClip(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    Animation2D* self = getSelf<Animation2D>(L, 1);
    unsigned index = 0;
    if (!self || !getInteger(L, 2, index)) return raiseError(L);
    pushShared(L, self->getAnimationClip(index));
    return 1;
}

int animationAddProperty(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    Animation2D* self = getSelf<Animation2D>(L, 1);
    AnimationProperty* p = nullptr;
    if (!self || !getObjectArg<AnimationProperty>(L, 2, p)) return raiseError(L);
    pushShared(L, self->addProperty(p));
    return 1;
}

int animationGetProperty(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    Animation2D* self = getSelf<Animation2D>(L, 1);
    if (!self || !isString(L, 2)) return raiseError(L);
    pushShared(L, self->getProperty(lua_tostring(L, 2)));
    return 1;
}

int clipSetTimes(lua_State* L) {
    if (!checkArgCount(L, 3, 3)) return raiseError(L);
    Animation2DClip* self = getSelf<Animation2DClip>(L, 1);
    double a = 0, b = 0;
    if (!self || !ScriptValue<double>::get(L, 2, a) || !ScriptValue<double>::get(L, 3, b)) return raiseError(L);
    self->setTimeStartEnd(a, b);
    return 0;
}

int clipSetKeys(lua_State* L) {
    if (!checkArgCount(L, 3, 3)) return raiseError(L);
    Animation2DClip* self = getSelf<Animation2DClip>(L, 1);
    int a = 0, b = 0;
    if (!self || !getInteger(L, 2, a) || !getInteger(L, 3, b)) return raiseError(L);
    self->setKeyStartEnd(a, b);
    return 0;
}

int propertyCreate(lua_State* L) {
    if (!checkArgCount(L, 2, 2) || !isString(L, 1)) return raiseError(L);
    int type = 0;
    if (!getIntegerInRange(L, 2, type, AnimationProperty::POSITION, AnimationProperty::VISIBLE)) return raiseError(L);
    pushShared(L, AnimationProperty::create(lua_tostring(L, 1), static_cast<AnimationProperty::PropertyType>(type)));
    return 1;
}

int propertyAddKey(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    AnimationProperty* self = getSelf<AnimationProperty>(L, 1);
    AnimationPropertyKey* key = nullptr;
    if (!self || !getObjectArg<AnimationPropertyKey>(L, 2, key)) return raiseError(L);
    pushShared(L, self->addKey(key));
    return 1;
}

int propertyGetKey(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    AnimationProperty* self = getSelf<AnimationProperty>(L, 1);
    uint16_t frame = 0;
    if (!self || !getInteger(L, 2, frame)) return raiseError(L);
    pushShared(L, self->getKey(frame));
    return 1;
}

int propertyRemoveKey(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    AnimationProperty* self = getSelf<AnimationProperty>(L, 1);
    uint16_t frame = 0;
    if (!self || !getInteger(L, 2, frame)) return raiseError(L);
    self->removeKey(frame);
    return 0;
}

int propertySetCurve(lua_State* L) {
    if (!checkArgCount(L, 3, 3)) return raiseError(L);
    AnimationProperty* self = getSelf<AnimationProperty>(L, 1);
    uint16_t frame = 0;
    VRC::Curve2D* curve = nullptr;
    if (!self || !getInteger(L, 2, frame) || !getObjectArg<VRC::Curve2D>(L, 3, curve)) return raiseError(L);
    self->addAnimationCurveClip(frame)->setCurve(curve);
    return 0;
}

int keyCreate(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    uint16_t frame = 0;
    float value = 0.0f;
    if (!getInteger(L, 1, frame) || !ScriptValue<float>::get(L, 2, value)) return raiseError(L);
    pushShared(L, AnimationPropertyKey::create(frame, value));
    return 1;
}

int keyCreateVec2(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    uint16_t frame = 0;
    VRC::Vec2 value;
    if (!getInteger(L, 1, frame) || !ScriptValue<VRC::Vec2>::get(L, 2, value)) return raiseError(L);
    pushShared(L, AnimationPropertyKey::create(frame, value));
    return 1;
}

// ------------------------------------------------------------ animation factory

// Every factory function takes the animator component (for its controller)
// and the animation name first.  The name stays the argument's own text (no
// std::string lives across a raised error).
bool factoryHead(lua_State* L, int minArgs, int maxArgs, AnimatorController** c, const char** name) {
    if (!checkArgCount(L, minArgs, maxArgs)) return false;
    AnimatorComponent* animator = getSelf<AnimatorComponent>(L, 1);
    if (!animator || !isString(L, 2)) return false;
    *c = animator->getController();
    *name = lua_tostring(L, 2);
    return true;
}

template <Animation2D* (*Fn)(AnimatorController*, const std::string&, float, float, float)>
int factoryFromTo(lua_State* L) {
    AnimatorController* c = nullptr;
    const char* name = nullptr;
    float from = 0, to = 0, duration = 0;
    if (!factoryHead(L, 5, 5, &c, &name) || !ScriptValue<float>::get(L, 3, from) ||
        !ScriptValue<float>::get(L, 4, to) || !ScriptValue<float>::get(L, 5, duration))
        return raiseError(L);
    pushShared(L, Fn(c, name, from, to, duration));
    return 1;
}

int factoryMoveTo(lua_State* L) {
    AnimatorController* c = nullptr;
    const char* name = nullptr;
    VRC::Vec2 from, to;
    float duration = 0;
    if (!factoryHead(L, 5, 5, &c, &name) || !ScriptValue<VRC::Vec2>::get(L, 3, from) ||
        !ScriptValue<VRC::Vec2>::get(L, 4, to) || !ScriptValue<float>::get(L, 5, duration))
        return raiseError(L);
    pushShared(L, AnimationFactory::createMoveToAnimation(c, name, from, to, duration));
    return 1;
}

int factoryRotateBy(lua_State* L) {
    AnimatorController* c = nullptr;
    const char* name = nullptr;
    float dps = 0, duration = 0;
    if (!factoryHead(L, 4, 4, &c, &name) || !ScriptValue<float>::get(L, 3, dps) ||
        !ScriptValue<float>::get(L, 4, duration))
        return raiseError(L);
    pushShared(L, AnimationFactory::createRotateByAnimation(c, name, dps, duration));
    return 1;
}

int factoryFrame(lua_State* L) {
    AnimatorController* c = nullptr;
    const char* name = nullptr;
    if (!factoryHead(L, 2, 2, &c, &name)) return raiseError(L);
    pushShared(L, AnimationFactory::createFrameAnimation(c, name));
    return 1;
}

template <class T, Animation2D* (*Fn)(AnimatorController*, const std::string&, const std::vector<float>&,
                                      const std::vector<T>&)>
int factoryKeys(lua_State* L) {
    bool ok;
    {
        // The lists go before an error is raised: the long jump runs no destructor.
        AnimatorController* c = nullptr;
        const char* name = nullptr;
        std::vector<float> times;
        std::vector<T> values;
        ok = factoryHead(L, 4, 4, &c, &name) && listArg(L, 3, times) && listArg(L, 4, values);
        if (ok) pushShared(L, Fn(c, name, times, values));
    }
    return ok ? 1 : raiseError(L);
}

// (curve, duration, loop, speed) after the head.
bool curveArgs(lua_State* L, VRC::Curve2D** curve, float* duration, bool* loop, float* speed) {
    return getObjectArg<VRC::Curve2D>(L, 3, *curve) && ScriptValue<float>::get(L, 4, *duration) &&
           ScriptValue<bool>::get(L, 5, *loop) && ScriptValue<float>::get(L, 6, *speed);
}

template <Animation2D* (*Fn)(AnimatorController*, const std::string&, VRC::Curve2D*, float, bool, float)>
int factoryCurve(lua_State* L) {
    AnimatorController* c = nullptr;
    const char* name = nullptr;
    VRC::Curve2D* curve = nullptr;
    float duration = 0, speed = 1;
    bool loop = false;
    if (!factoryHead(L, 6, 6, &c, &name) || !curveArgs(L, &curve, &duration, &loop, &speed)) return raiseError(L);
    pushShared(L, Fn(c, name, curve, duration, loop, speed));
    return 1;
}

// createPositionAnimation(a, name), (a, name, frames, loop, speed) or (a, name, curve, duration, loop, speed).
int factoryPosition(lua_State* L) {
    AnimatorController* c = nullptr;
    const char* name = nullptr;
    if (!factoryHead(L, 2, 6, &c, &name)) return raiseError(L);
    const int n = lua_gettop(L);
    if (n == 2) {
        pushShared(L, AnimationFactory::createPositionAnimation(c, name));
        return 1;
    }
    if (n == 5) {
        uint16_t frames = 0;
        bool loop = false;
        float speed = 1;
        if (!getInteger(L, 3, frames) || !ScriptValue<bool>::get(L, 4, loop) || !ScriptValue<float>::get(L, 5, speed))
            return raiseError(L);
        pushShared(L, AnimationFactory::createPositionAnimation(c, name, frames, loop, speed));
        return 1;
    }
    if (n != 6) return argCountError(L, 6, 6), raiseError(L);
    return factoryCurve<static_cast<Animation2D* (*)(AnimatorController*, const std::string&, VRC::Curve2D*, float,
                                                     bool, float)>(&AnimationFactory::createPositionAnimation)>(L);
}

// createScaleAnimation(a, name, frames) or (a, name, curve, duration, loop, speed).
int factoryScale(lua_State* L) {
    AnimatorController* c = nullptr;
    const char* name = nullptr;
    if (!factoryHead(L, 3, 6, &c, &name)) return raiseError(L);
    if (lua_gettop(L) == 3) {
        uint16_t frames = 0;
        if (!getInteger(L, 3, frames)) return raiseError(L);
        pushShared(L, AnimationFactory::createScaleAnimation(c, name, frames));
        return 1;
    }
    return factoryCurve<static_cast<Animation2D* (*)(AnimatorController*, const std::string&, VRC::Curve2D*, float,
                                                     bool, float)>(&AnimationFactory::createScaleAnimation)>(L);
}

// createAlphaAnimation(a, name, renderer|nil, curve, engine (ignored), duration, loop, speed).
int factoryAlpha(lua_State* L) {
    AnimatorController* c = nullptr;
    const char* name = nullptr;
    SpriteRenderer* renderer = nullptr;
    VRC::Curve2D* curve = nullptr;
    float duration = 0, speed = 1;
    bool loop = false;
    if (!factoryHead(L, 8, 8, &c, &name) || !getObjectArg<SpriteRenderer>(L, 3, renderer) ||
        !getObjectArg<VRC::Curve2D>(L, 4, curve) || !ScriptValue<float>::get(L, 6, duration) ||
        !ScriptValue<bool>::get(L, 7, loop) || !ScriptValue<float>::get(L, 8, speed))
        return raiseError(L);
    pushShared(L, AnimationFactory::createAlphaAnimation(c, name, renderer, curve, nullptr, duration, loop, speed));
    return 1;
}

// createFrameClampAnimation(a, name, renderer|nil, engine (ignored), duration, loop).
int factoryFrameClamp(lua_State* L) {
    AnimatorController* c = nullptr;
    const char* name = nullptr;
    SpriteRenderer* renderer = nullptr;
    float duration = 0;
    bool loop = false;
    if (!factoryHead(L, 6, 6, &c, &name) || !getObjectArg<SpriteRenderer>(L, 3, renderer) ||
        !ScriptValue<float>::get(L, 5, duration) || !ScriptValue<bool>::get(L, 6, loop))
        return raiseError(L);
    pushShared(L, AnimationFactory::createFrameClampAnimation(c, name, renderer, nullptr, duration, loop));
    return 1;
}

// ------------------------------------------------------------ sprite manager

// Package paths are resolved against the state's folders; a refused path
// gives nil, like an image that cannot be loaded.
template <Entity2D* (*Create)(Scene2D*, const std::string&, const std::string&)>
int managerCreateFromImage(lua_State* L, const char* operation) {
    if (!checkArgCount(L, 3, 3)) return raiseError(L);
    Scene2D* scene = getSelf<Scene2D>(L, 1);
    if (!scene || !isString(L, 2) || !isString(L, 3)) return raiseError(L);
    std::string path;
    if (!packagePath(L, 3, operation, &path)) {
        lua_pushnil(L);
        return 1;
    }
    pushShared(L, Create(scene, lua_tostring(L, 2), path));
    return 1;
}

int managerCreateSprite(lua_State* L) {
    return managerCreateFromImage<&SpriteManager::createSprite2DEntity>(L, "SpriteManager::createSprite2DEntity");
}

int managerCreateFixedBg(lua_State* L) {
    return managerCreateFromImage<&SpriteManager::createFixedBgEntity>(L, "SpriteManager::createFixedBgEntity");
}

int managerCreateAtlas(lua_State* L) {
    if (!checkArgCount(L, 5, 5)) return raiseError(L);
    Scene2D* scene = getSelf<Scene2D>(L, 1);
    AtlasProtocol* atlas = nullptr;
    int frame = 0;
    if (!scene || !isString(L, 2) || !isString(L, 3) || !getObjectArg<AtlasProtocol>(L, 4, atlas) ||
        !getInteger(L, 5, frame))
        return raiseError(L);
    std::string path;
    if (!packagePath(L, 3, "SpriteManager::createAtlasSpriteEntity", &path)) {
        lua_pushnil(L);
        return 1;
    }
    pushShared(L, SpriteManager::createAtlasSpriteEntity(scene, lua_tostring(L, 2), path, atlas, frame));
    return 1;
}

int managerCreateGif(lua_State* L) {
    if (!checkArgCount(L, 3, 3)) return raiseError(L);
    Scene2D* scene = getSelf<Scene2D>(L, 1);
    if (!scene || !isString(L, 2) || !isString(L, 3)) return raiseError(L);
    std::string path;
    if (!packagePath(L, 3, "SpriteManager::createGifSpriteEntity", &path)) {
        lua_pushnil(L);
        return 1;
    }
    pushShared(L, SpriteManager::createGifSpriteEntity(scene, lua_tostring(L, 2), path, SpriteManager::m_renderEngine));
    return 1;
}

// The folder of the pattern is resolved; the "%s" must lie in its file name,
// so the number cannot lead the path out of that folder.
int managerCreateSequence(lua_State* L) {
    if (!checkArgCount(L, 4, 4)) return raiseError(L);
    Scene2D* scene = getSelf<Scene2D>(L, 1);
    int count = 0;
    if (!scene || !isString(L, 2) || !isString(L, 3) || !getInteger(L, 4, count)) return raiseError(L);
    const std::string pattern = lua_tostring(L, 3);
    const size_t slash = pattern.find_last_of('/');
    std::string folder;
    const bool inName = slash != std::string::npos && pattern.find('%') > slash;
    if (inName) {
        lua_pushlstring(L, pattern.data(), slash);
        lua_replace(L, 3);
    }
    if (!inName || !packagePath(L, 3, "SpriteManager::createSequenceSpriteEntity", &folder)) {
        if (!inName) VQE_LOGE("SpriteManager::createSequenceSpriteEntity: pattern %s refused.", pattern.c_str());
        lua_pushnil(L);
        return 1;
    }
    pushShared(L, SpriteManager::createSequenceSpriteEntity(scene, lua_tostring(L, 2),
                                                            folder + pattern.substr(slash), count));
    return 1;
}

int managerAttachAtlas(lua_State* L) {
    if (!checkArgCount(L, 3, 3)) return raiseError(L);
    Entity2D* entity = getSelf<Entity2D>(L, 1);
    AtlasProtocol* atlas = nullptr;
    int frame = 0;
    if (!entity || !getObjectArg<AtlasProtocol>(L, 2, atlas) || !getInteger(L, 3, frame)) return raiseError(L);
    lua_pushboolean(L, SpriteManager::attachAltas(entity, atlas, SpriteManager::m_renderEngine, frame) ? 1 : 0);
    return 1;
}

int overlaySetRotation(lua_State* L) { return callSetter<AnimTransform2D, float, &AnimTransform2D::setRotation>(L); }

template <class C>
void animClass(const char* typeName, const char* scriptName) {
    ClassBuilder<C>(typeName, scriptName).shared().template base<AnimBaseComponent>().done();
}

}  // namespace

void registerCurveEngineScriptClasses() {
    ScriptModule& m = ScriptModule::instance();
    ClassBuilder<Scene2D>("CurveEngine::Scene2D", "Scene2D")
        .shared()
        .staticMethod("create", sceneCreate)
        .method("createEntity", sceneCreateEntity)
        .method("getEntity", sceneGetEntity)
        .method("removeEntity", sceneRemoveEntity)
        .method("removeAll", callAction<Scene2D, &Scene2D::removeAll>)
        .method("addLayer", sceneAddLayer)
        .method("removeLayer", sceneRemoveLayer)
        .method("onPause", callAction<Scene2D, &Scene2D::onPause>)
        .method("onResume", callAction<Scene2D, &Scene2D::onResume>)
        .method("getTime", sceneGetTime)
        .done();

    ClassBuilder<Entity2D>("CurveEngine::Entity2D", "Entity2D")
        .shared()
        .method("addComponent", entityAddComponent)
        .method("getComponent", entityGetComponent)
        .method("removeComponent", entityRemoveComponent)
        .method("getTransform", entityGetTransform)
        .method("addPoint2DSprite", entityAddTyped<Point2DSprite>)
        .method("getPoint2DSprite", entityGetTyped<Point2DSprite>)
        .method("getSpriteRenderer", entityGetTyped<SpriteRenderer>)
        .method("addSRTParserComponent", entityAddTyped<SRTParser>)
        .method("getSRTParserComponent", entityGetTyped<SRTParser>)
        .method("addMagnifier2DComponent", entityAddTyped<Magnifier2D>)
        .method("getMagnifier2DComponent", entityGetTyped<Magnifier2D>)
        .method("addGeneralEffectRenderer", entityAddTyped<GeneralEffectRenderer>)
        .method("getGeneralEffectRenderer", entityGetTyped<GeneralEffectRenderer>)
        .method("getBoundingBox2D", entityGetTyped<BoundingBox2D>)
        .method("setVisible", callSetter<Entity2D, bool, &Entity2D::setVisible>)
        .method("isVisible", callConstGetter<Entity2D, bool, &Entity2D::isVisible>)
        .method("isInheriteVisible", callConstGetter<Entity2D, bool, &Entity2D::isInheriteVisible>)
        .method("setLayer", callSetter<Entity2D, unsigned, &Entity2D::setLayer>)
        .method("getInheriteLayer", callConstGetter<Entity2D, unsigned, &Entity2D::getInheriteLayer>)
        .method("setOrderInLayer", callSetter<Entity2D, int, &Entity2D::setOrderInLayer>)
        .method("getInheriteOrderInLayer", callConstGetter<Entity2D, int, &Entity2D::getInheriteOrderInLayer>)
        .method("getEntityName", entityGetName)
        .done();

    ClassBuilder<Component2D>("CurveEngine::Component2D", "Component2D")
        .shared()
        .method("getAttachedEntity", componentGetEntity)
        .method("getTransform", componentGetTransform)
        .method("setEnable", callSetter<Component2D, bool, &Component2D::setEnable>)
        .method("isEnabled", callConstGetter<Component2D, bool, &Component2D::isEnabled>)
        .done();

    ClassBuilder<Transform2D>("CurveEngine::Transform2D", "Transform2D")
        .shared()
        .base<Component2D>()
        .method("setPosition", callSetter<Transform2D, const VRC::Vec2&, &Transform2D::setPosition>)
        .method("getPosition", callConstGetter<Transform2D, const VRC::Vec2&, &Transform2D::getPosition>)
        .method("translate", callSetter<Transform2D, const VRC::Vec2&, &Transform2D::translate>)
        .method("setScale", transformSetScale)
        .method("getScale", callConstGetter<Transform2D, const VRC::Vec2&, &Transform2D::getScale>)
        .method("scale", callSetter<Transform2D, const VRC::Vec2&, &Transform2D::scale>)
        .method("setRotation", callSetter<Transform2D, float, &Transform2D::setRotation>)
        .method("getRotation", callConstGetter<Transform2D, float, &Transform2D::getRotation>)
        .method("rotate", callSetter<Transform2D, float, &Transform2D::rotate>)
        .method("setAnchor", callSetter<Transform2D, const VRC::Vec2&, &Transform2D::setAnchor>)
        .method("getAnchor", callConstGetter<Transform2D, const VRC::Vec2&, &Transform2D::getAnchor>)
        .method("setFlipX", callSetter<Transform2D, bool, &Transform2D::setFlipX>)
        .method("setFlipY", callSetter<Transform2D, bool, &Transform2D::setFlipY>)
        .method("addChild", transformAddChild)
        .method("removeChild", transformRemoveChild)
        .method("clearChilds", callAction<Transform2D, &Transform2D::clearChilds>)
        .method("getChild", transformGetChild)
        .method("getChildCount", transformGetChildCount)
        .method("getParent", transformGetParent)
        .done();

    ClassBuilder<RectTransform>("CurveEngine::RectTransform", "RectTransform")
        .shared()
        .base<Component2D>()
        .method("setAnchorMin", callSetter<RectTransform, const VRC::Vec2&, &RectTransform::setAnchorMin>)
        .method("setAnchorMax", callSetter<RectTransform, const VRC::Vec2&, &RectTransform::setAnchorMax>)
        .method("setAnchor", callSetter<RectTransform, const VRC::Vec2&, &RectTransform::setAnchor>)
        .method("setPivot", callSetter<RectTransform, const VRC::Vec2&, &RectTransform::setPivot>)
        .method("setWidth", callSetter<RectTransform, float, &RectTransform::setWidth>)
        .method("setHeight", callSetter<RectTransform, float, &RectTransform::setHeight>)
        .method("setRect", rectSetRect)
        .method("setPosition", callSetter<RectTransform, const VRC::Vec3&, &RectTransform::setPosition>)
        .method("setScale", callSetter<RectTransform, const VRC::Vec3&, &RectTransform::setScale>)
        .method("setRotation", callSetter<RectTransform, const VRC::Vec3&, &RectTransform::setRotation>)
        .method("addTransform", rectAddTransform)
        .method("removeTransform", rectRemoveTransform)
        .done();

    ClassBuilder<Camera2D>("CurveEngine::Camera2D", "Camera2D")
        .shared()
        .base<Component2D>()
        .method("setZoomX", callSetter<Camera2D, float, &Camera2D::setZoomX>)
        .method("setZoomY", callSetter<Camera2D, float, &Camera2D::setZoomY>)
        .method("setNear", callSetter<Camera2D, float, &Camera2D::setNear>)
        .method("setFar", callSetter<Camera2D, float, &Camera2D::setFar>)
        .done();

    ClassBuilder<Canvas>("CurveEngine::Canvas", "Canvas")
        .shared()
        .base<Component2D>()
        .method("getRenderMode", canvasGetMode)
        .method("setRenderMode", canvasSetMode)
        .done();

    ClassBuilder<SpriteRenderer>("CurveEngine::SpriteRenderer", "SpriteRenderer")
        .shared()
        .base<Component2D>()
        .method("getColor", callConstGetter<SpriteRenderer, const VRC::Color&, &SpriteRenderer::getColor>)
        .method("setColor", callSetter<SpriteRenderer, const VRC::Color&, &SpriteRenderer::setColor>)
        .method("getSprite", rendererGetSprite)
        .method("setSprite", rendererSetSprite)
        .method("getDefaultSpriteMaterial", rendererGetMaterial)
        .method("setAtlasFrame", rendererSetAtlasFrame)
        .done();
    ClassBuilder<SpriteMeshRenderer>("CurveEngine::SpriteMeshRenderer", "SpriteMeshRenderer")
        .shared()
        .base<SpriteRenderer>()
        .done();
    ClassBuilder<Point2DSprite>("CurveEngine::Point2DSprite", "Point2DSprite")
        .shared()
        .base<SpriteRenderer>()
        .method("setPoints", pointSetPoints)
        .done();
    ClassBuilder<BoundingBox2D>("CurveEngine::BoundingBox2D", "BoundingBox2D")
        .shared()
        .base<SpriteRenderer>()
        .method("getOriginalBox2D", boxGet<&BoundingBox2D::getOriginalBox2D>)
        .method("getLocalBox2D", boxGet<&BoundingBox2D::getLocalBox2D>)
        .method("getWorldBox2d", boxGet<&BoundingBox2D::getWorldBox2d>)
        .method("getLocalBox2DWithScale", boxGet<&BoundingBox2D::getLocalBox2DWithScale>)
        .method("setLocalBox2D", boxSetLocal)
        .method("setColor", callSetter<BoundingBox2D, const VRC::Color&, &BoundingBox2D::setColor>)
        .method("width", callConstGetter<BoundingBox2D, float, &BoundingBox2D::width>)
        .method("height", callConstGetter<BoundingBox2D, float, &BoundingBox2D::height>)
        .method("isOutOfFrustum", boxIsOutOfFrustum)
        .done();

    ClassBuilder<Sprite>("CurveEngine::Sprite", "Sprite")
        .shared()
        .method("setTexture", callTextureSetter<Sprite, &Sprite::setTexture>)
        .method("getTexture", spriteGetTexture)
        .method("setAtlasFrame", spriteSetAtlasFrame)
        .method("setGifFile", spriteSetGifFile)
        .method("getGifTextureName", spriteGetGifTextureName)
        .method("setAlpha", callSetter<Sprite, float, &Sprite::setAlpha>)
        .method("setAssetPath", spriteSetAssetPath)
        .method("getLastError", callConstGetter<Sprite, int, &Sprite::getLastError>)
        .attribute<&Sprite::m_gifStartTime>("gifStartTime")
        .done();

    ClassBuilder<AtlasProtocol>("CurveEngine::AtlasProtocol", "AtlasProtocol")
        .shared()
        .constructor(constructAtlas)
        .method("setDataFilePath", atlasSetDataFilePath)
        .method("getFrameSize", atlasGetFrameSize)
        .method("setAtlasTexture", atlasSetTexture)
        .method("getAtlasTexture", atlasGetTexture)
        .method("applyFrames", atlasApplyFrames)
        .done();

    ClassBuilder<AnimBaseComponent>("CurveEngine::AnimBaseComponent", "AnimBaseComponent")
        .shared()
        .base<Component2D>()
        .method("load", animLoadFn)
        .method("reload", animReloadFn)
        .method("start", callAction<AnimBaseComponent, &AnimBaseComponent::start>)
        .method("pause", callAction<AnimBaseComponent, &AnimBaseComponent::pause>)
        .method("resume", callAction<AnimBaseComponent, &AnimBaseComponent::resume>)
        .method("stop", callAction<AnimBaseComponent, &AnimBaseComponent::stop>)
        .method("sortKeyFrames", callAction<AnimBaseComponent, &AnimBaseComponent::sortKeyFrames>)
        .method("setKeyFrameAccType", animSetAccType)
        .method("getState", animGetState)
        .attribute<&AnimBaseComponent::loop>("loop")
        .attribute<&AnimBaseComponent::speed>("speed")
        .attribute<&AnimBaseComponent::absoluteUpdate>("absoluteUpdate")
        .done();
    animClass<Move2DAnimComponent>("CurveEngine::Move2DAnimComponent", "Move2DAnimComponent");
    animClass<Scale2DAnimComponent>("CurveEngine::Scale2DAnimComponent", "Scale2DAnimComponent");
    animClass<Rotate2DAnimComponent>("CurveEngine::Rotate2DAnimComponent", "Rotate2DAnimComponent");
    animClass<SpriteAlphaAnimComponent>("CurveEngine::SpriteAlphaAnimComponent", "SpriteAlphaAnimComponent");
    ClassBuilder<AnimTransform2D>("CurveEngine::AnimTransform2D", "AnimTransform2D")
        .shared()
        .base<Component2D>()
        .method("setPosition", callSetter<AnimTransform2D, const VRC::Vec2&, &AnimTransform2D::setPosition>)
        .method("setScale", callSetter<AnimTransform2D, const VRC::Vec2&, &AnimTransform2D::setScale>)
        .method("setRotationCenter", callSetter<AnimTransform2D, const VRC::Vec2&, &AnimTransform2D::setRotationCenter>)
        .method("setRotation", overlaySetRotation)
        .attribute<&AnimTransform2D::m_alpha>("alpha")
        .done();
    using GER = GeneralEffectRenderer;
    ClassBuilder<GER>("CurveEngine::GeneralEffectRenderer", "GeneralEffectRenderer")
        .shared()
        .base<Component2D>()
        .method("addTechnique", callNamedGetter<GER, &GER::addTechnique>)
        .method("getTechnique", callNamedGetter<GER, &GER::getTechnique>)
        .method("removeTechnique", callNamedAction<GER, &GER::removeTechnique>)
        .method("clearTechniques", callAction<GER, &GER::clearTechniques>)
        .method("setActiveTechnique", callNamedAction<GER, &GER::setActiveTechnique>)
        .method("getActiveTechnique", callObjectGetter<GER, &GER::getActiveTechnique>)
        .method("addRenderPipeline", effectAddRenderPipeline)
        .method("addScreenRenderPipeline", effectAddScreenRenderPipeline)
        .method("getRenderPipeline", effectPipelineById<false>)
        .method("removeRenderPipeline", effectPipelineById<true>)
        .method("setZOrder", callSetter<GER, unsigned, &GER::setZOrder>)
        .method("getZOrder", callConstGetter<GER, int, &GER::getZOrder>)
        .method("setColor", callSetter<GER, const VRC::Color&, &GER::setColor>)
        .method("getColor", callConstGetter<GER, const VRC::Color&, &GER::getColor>)
        .method("setBoundingBoxVerts", effectSetBoundingBoxVerts)
        .method("getBoundingbox", effectGetBoundingbox)
        .done();
    using GET = GeneralEffectTechnique;
    ClassBuilder<GET>("CurveEngine::GeneralEffectTechnique", "GeneralEffectTechnique")
        .shared()
        .method("addDraw", techniqueAddDraw)
        .method("getDraw", callNamedGetter<GET, &GET::getDraw>)
        .method("removeDraw", callNamedAction<GET, &GET::removeDraw>)
        .method("clearDraws", callAction<GET, &GET::clearDraws>)
        .method("getName", callNameGetter<GET>)
        .done();
    using GED = GeneralEffectDraw;
    ClassBuilder<GED>("CurveEngine::GeneralEffectDraw", "GeneralEffectDraw")
        .shared()
        .method("getName", callNameGetter<GED>)
        .method("getPass", callObjectGetter<GED, &GED::getPass>)
        .method("getAttr", callObjectGetter<GED, &GED::getAttr>)
        .method("getRenderTargetId", callConstGetter<GED, unsigned, &GED::getRenderTargetId>)
        .method("setRenderTargetId", callSetter<GED, unsigned, &GED::setRenderTargetId>)
        .method("isEnable", callConstGetter<GED, bool, &GED::isEnable>)
        .method("setEnable", callSetter<GED, bool, &GED::setEnable>)
        .done();
    using GEA = GeneralEffectAttr;
    ClassBuilder<GEA>("CurveEngine::GeneralEffectAttr", "GeneralEffectAttr")
        .shared()
        .method("setAttributeArray", attrSetAttributeArray)
        .method("setIndexArray", attrSetIndexArray)
        .method("setBeginMode", callSetter<GEA, int, &GEA::setBeginMode>)
        .done();
    using GEP = GeneralEffectPass;
    ClassBuilder<GEP>("CurveEngine::GeneralEffectPass", "GeneralEffectPass")
        .shared()
        .method("setShaderSource", passSetShaderSource)
        .method("setShaderFilePath", passSetShaderFilePath)
        .method("setBlendFunc", passSetBlendFunc)
        .method("setUniformBool", passSetUniform<bool, bool, &GEP::setUniformBool>)
        .method("setUniformInt", passSetUniform<int, int, &GEP::setUniformInt>)
        .method("setUniformFloat", passSetUniform<float, float, &GEP::setUniformFloat>)
        .method("setUniformVec2", passSetUniform<VRC::Vec2, const VRC::Vec2&, &GEP::setUniformVec2>)
        .method("setUniformVec3", passSetUniform<VRC::Vec3, const VRC::Vec3&, &GEP::setUniformVec3>)
        .method("setUniformVec4", passSetUniform<VRC::Vec4, const VRC::Vec4&, &GEP::setUniformVec4>)
        .method("setUniformMat3", passSetMatrix<VRC::Mat3, 9, &GEP::setUniformMat3>)
        .method("setUniformMat4", passSetMatrix<VRC::Mat4, 16, &GEP::setUniformMat4>)
        .method("setUniformIntArray", passSetUniformArray<int, &GEP::setUniformIntArray>)
        .method("setUniformFloatArray", passSetUniformArray<float, &GEP::setUniformFloatArray>)
        .method("setUniformVec2Array", passSetUniformArray<VRC::Vec2, &GEP::setUniformVec2Array>)
        .method("setUniformVec3Array", passSetUniformArray<VRC::Vec3, &GEP::setUniformVec3Array>)
        .method("setUniformVec4Array", passSetUniformArray<VRC::Vec4, &GEP::setUniformVec4Array>)
        .method("setUniformMat3Array", passSetMatrixArray<VRC::Mat3, 9, &GEP::setUniformMat3Array>)
        .method("setUniformMat4Array", passSetMatrixArray<VRC::Mat4, 16, &GEP::setUniformMat4Array>)
        .method("setUniformTexture", passSetUniformTexture)
        .method("setUniformRenderTexture", passSetUniformRenderTexture)
        .method("addUniformType", passAddUniformType)
        .method("removeUniform", callNamedAction<GEP, &GEP::removeUniform>)
        .method("clearUniforms", callAction<GEP, &GEP::clearUniforms>)
        .method("getName", callNameGetter<GEP>)
        .method("isDirty", callConstGetter<GEP, bool, &GEP::isDirty>)
        .method("setDirty", callSetter<GEP, bool, &GEP::setDirty>)
        .done();
    using GEPL = GeneralEffectRenderPipeline;
    ClassBuilder<GEPL>("CurveEngine::GeneralEffectRenderPipeline", "GeneralEffectRenderPipeline")
        .shared()
        .method("setClearColor", pipelineSetClearColor)
        .method("setClearDepth", callSetter<GEPL, float, &GEPL::setClearDepth>)
        .method("setClearType", callSetter<GEPL, unsigned, &GEPL::setClearType>)
        .done();
    ClassBuilder<MagnifierParams>("CurveEngine::MagnifierParams", "MagnifierParams")
        .constructor()
        .attribute<&MagnifierParams::borderColor>("borderColor")
        .attribute<&MagnifierParams::borderWidth>("borderWidth")
        .attribute<&MagnifierParams::outsideColor>("outsideColor")
        .attribute<&MagnifierParams::zoomScale>("zoomScale")
        .attribute<&MagnifierParams::size>("size")
        .attribute<&MagnifierParams::extendValue>("extendValue")
        .done();
    ClassBuilder<Magnifier2D>("CurveEngine::Magnifier2D", "Magnifier2D")
        .shared()
        .base<SpriteRenderer>()
        .method("setParams", callSetter<Magnifier2D, const MagnifierParams&, &Magnifier2D::setParams>)
        .method("getParams", callConstGetter<Magnifier2D, MagnifierParams, &Magnifier2D::getParams>)
        .method("setBgTexture", callTextureSetter<Magnifier2D, &Magnifier2D::setBgTexture>)
        .done();
    ClassBuilder<SRTParser>("CurveEngine::SRTParser", "SRTParser")
        .shared()
        .base<Component2D>()
        .method("setSRTInfo", srtSetInfo)
        .method("getSRTData", srtGetData)
        .method("isDirty", callConstGetter<SRTParser, bool, &SRTParser::isDirty>)
        .method("setDirty", callSetter<SRTParser, bool, &SRTParser::setDirty>)
        .done();
    ClassBuilder<CE_SRTData>("CurveEngine::CE_SRTData", "CE_SRTData")
        .shared()
        .method("getSize", callConstGetter<CE_SRTData, int, &CE_SRTData::getSize>)
        .method("data", srtDataLine)
        .method("getHeaderItem", srtDataHeaderItem)
        .done();
    ClassBuilder<CE_SRTLine>("CurveEngine::CE_SRTLine", "CE_SRTLine")
        .shared()
        .method("getIndex", callConstGetter<CE_SRTLine, int, &CE_SRTLine::getIndex>)
        .method("getStartTime", callConstGetter<CE_SRTLine, double, &CE_SRTLine::getStartTime>)
        .method("getText", srtLineText)
        .done();
    ClassBuilder<AnimatorComponent>("CurveEngine::AnimatorComponent", "AnimatorComponent")
        .shared()
        .base<Component2D>()
        .method("getController", animatorGetController)
        .method("addAnimation", controllerAddAnimation)
        .method("getAnimation", controllerGetAnimation)
        .method("getAnimationState", controllerGetState)
        .method("removeAnimation", controllerRemoveAnimation)
        .method("playAnimation", controllerPost<&AnimatorController::playAnimation>)
        .method("restartAnimation", controllerPost<&AnimatorController::restartAnimation>)
        .method("stopAnimation", controllerPost<&AnimatorController::stopAnimation>)
        .method("pauseAnimation", controllerPost<&AnimatorController::pauseAnimation>)
        .method("playAnimationAtTime", controllerPlayAtTime)
        .method("setFps", controllerSetFps)
        .method("getFps", controllerGetFps)
        .done();
    ClassBuilder<Animation2D>("CurveEngine::Animation2D", "Animation2D")
        .shared()
        .staticMethod("create", animationCreate)
        .method("addAnimationClip", animationAddClip)
        .method("getActiveClip", animationGetActiveClip)
        .method("setActiveClip", animationSetActiveClip)
        .method("getAnimationClip", animationGetClip)
        .method("addProperty", animationAddProperty)
        .method("getProperty", animationGetProperty)
        .done();
    ClassBuilder<Animation2DClip>("CurveEngine::Animation2DClip", "Animation2DClip")
        .shared()
        .method("setTimeStartEnd", clipSetTimes)
        .method("setKeyStartEnd", clipSetKeys)
        .method("isValid", callConstGetter<Animation2DClip, bool, &Animation2DClip::isValid>)
        .done();
    ClassBuilder<Animation2DState>("CurveEngine::Animation2DState", "Animation2DState")
        .shared()
        .method("setLoop", callSetter<Animation2DState, bool, &Animation2DState::setLoop>)
        .method("setFreeze", callSetter<Animation2DState, bool, &Animation2DState::setFreeze>)
        .method("setSpeed", callSetter<Animation2DState, float, &Animation2DState::setSpeed>)
        .method("getSpeed", callConstGetter<Animation2DState, float, &Animation2DState::getSpeed>)
        .method("getDuration", stateGetDuration)
        .method("isWaiting", callConstGetter<Animation2DState, bool, &Animation2DState::isWaiting>)
        .method("isPlaying", callConstGetter<Animation2DState, bool, &Animation2DState::isPlaying>)
        .method("isPaused", callConstGetter<Animation2DState, bool, &Animation2DState::isPaused>)
        .method("isStoped", callConstGetter<Animation2DState, bool, &Animation2DState::isStoped>)
        .method("reset", callAction<Animation2DState, &Animation2DState::reset>)
        .done();
    ClassBuilder<AnimationProperty>("CurveEngine::AnimationProperty", "AnimationProperty")
        .shared()
        .staticMethod("create", propertyCreate)
        .method("addKey", propertyAddKey)
        .method("getKey", propertyGetKey)
        .method("removeKey", propertyRemoveKey)
        .method("clearKeys", callAction<AnimationProperty, &AnimationProperty::clearKeys>)
        .method("setCurve", propertySetCurve)
        .done();
    ClassBuilder<AnimationPropertyKey>("CurveEngine::AnimationPropertyKey", "AnimationPropertyKey")
        .shared()
        .staticMethod("create", keyCreate)
        .staticMethod("createVec2", keyCreateVec2)
        .done();
    ClassBuilder<SpriteManager>("CurveEngine::SpriteManager", "SpriteManager")
        .staticMethod("createSprite2DEntity", managerCreateSprite)
        .staticMethod("createAtlasSpriteEntity", managerCreateAtlas)
        .staticMethod("createGifSpriteEntity", managerCreateGif)
        .staticMethod("createSequenceSpriteEntity", managerCreateSequence)
        .staticMethod("createFixedBgEntity", managerCreateFixedBg)
        .staticMethod("attachAltas", managerAttachAtlas)
        .done();
    using F = AnimationFactory;
    ClassBuilder<AnimationFactory>("CurveEngine::AnimationFactory", "AnimationFactory")
        .staticMethod("createPositionAnimation", factoryPosition)
        .staticMethod("createRotationAnimation", factoryCurve<&F::createRotationAnimation>)
        .staticMethod("createScaleAnimation", factoryScale)
        .staticMethod("createFrameClampAnimation", factoryFrameClamp)
        .staticMethod("createAlphaAnimation", factoryAlpha)
        .staticMethod("createFrameAnimation", factoryFrame)
        .staticMethod("createMoveToAnimation", factoryMoveTo)
        .staticMethod("createMoveToAnimationWithKeys", factoryKeys<VRC::Vec2, &F::createMoveToAnimationWithKeys>)
        .staticMethod("createScaleToAnimation", factoryFromTo<&F::createScaleToAnimation>)
        .staticMethod("createScaleToAnimationWithKeys", factoryKeys<float, &F::createScaleToAnimationWithKeys>)
        .staticMethod("createRotateToAnimation", factoryFromTo<&F::createRotateToAnimation>)
        .staticMethod("createRotateByAnimation", factoryRotateBy)
        .staticMethod("createRotateToAnimationWithKeys", factoryKeys<float, &F::createRotateToAnimationWithKeys>)
        .staticMethod("createClampToAnimation", factoryFromTo<&F::createClampToAnimation>)
        .staticMethod("createAlphaToAnimation", factoryFromTo<&F::createAlphaToAnimation>)
        .done();
    ClassBuilder<Viewer2D>("CurveEngine::Viewer2D", "Viewer2D")
        .shared()
        .method("getView", viewerGetView)
        .method("removeViews", viewerRemoveViews)
        .method("getViewCount", viewerGetViewCount)
        .method("getWidth", callConstGetter<Viewer2D, unsigned, &Viewer2D::getWidth>)
        .method("getHeight", callConstGetter<Viewer2D, unsigned, &Viewer2D::getHeight>)
        .done();
    ClassBuilder<View2D>("CurveEngine::View2D", "View2D")
        .shared()
        .method("getScene", viewGetScene)
        .method("setCamera", viewSetCamera)
        .done();
    (void)m;
}

}  // namespace script
}  // namespace VQE
