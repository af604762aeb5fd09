#pragma once
// The 2D curve engine in the script module: "Viewer2D", "View2D", "Scene2D", "Entity2D", the
// components ("Transform2D", "RectTransform", "Camera2D", "BoundingBox2D",
// "Canvas", "SpriteRenderer", "SpriteMeshRenderer", "Point2DSprite", the
// animation components and "AnimTransform2D"), "Sprite" and "AtlasProtocol".
//
// Ownership: every engine object is reference counted and held by its script
// instance with one reference, so a script never keeps a released object; a
// component whose entity went away answers as detached.  File paths a script
// hands to a GIF or an atlas are package content: they are resolved against
// the state's allowed folders and refused (a level-6 line and the operation's
// failure result) when they leave them.

struct lua_State;

namespace CurveEngine {
class Component2D;
class Entity2D;
class Scene2D;
class Viewer2D;
}  // namespace CurveEngine

namespace VQE {
namespace script {

// Called once by the module's own registration.
void registerCurveEngineScriptClasses();

// Hosts hand their scene and entities to scripts with these (nil for null).
void pushCurveScene(lua_State* L, CurveEngine::Scene2D* scene);
void pushCurveEntity(lua_State* L, CurveEngine::Entity2D* entity);
void pushCurveViewer(lua_State* L, CurveEngine::Viewer2D* viewer);
// A component as its own bound class (the nearest bound base otherwise).
void pushCurveComponent(lua_State* L, CurveEngine::Component2D* component);

}  // namespace script
}  // namespace VQE
