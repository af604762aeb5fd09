#pragma once
// The render core's values in the script module: "Color", "Viewport", "Vec2",
// "Vec3", "Vec4" (owned copies), "CBundle", "Texture", "Material" with
// Material_getFloat / Material_setFloat, the 2D geometry ("Box2D", "Vertex",
// "Polygon", the curves made by Line2D_create, Line2DEmission_create and
// Parabola2DEmission_create) and "MeshTriangulation".
//
// Ownership: reference-counted objects (textures, materials, geometry, curves,
// meshes) are held by their script instance with one reference, whoever made
// them, so a script never keeps a released object.  A script's "CBundle" owns
// its bundle, or is a loan of a native bundle that ends with the loan, or is a
// view of a nested bundle that keeps its parent alive and finds its key again
// on every use.  The render core itself knows nothing of scripts.

#include <memory>

struct lua_State;

namespace VRC {
class CBundle;
}

namespace VQE {
namespace script {

// Called once by the module's own registration.
void registerRenderCoreScriptClasses();

struct BundleNode;

// Lends a native bundle to scripts while the loan lives: the instances pushed
// read and write that bundle; once the loan ends, using them is an argument
// error.  Frame thread only, like the bundle.
class BundleLoan {
public:
    explicit BundleLoan(VRC::CBundle* bundle);
    ~BundleLoan();
    BundleLoan(const BundleLoan&) = delete;
    BundleLoan& operator=(const BundleLoan&) = delete;

    // Pushes a "CBundle" instance over the lent bundle (nil when the class is not bound).
    void push(lua_State* L) const;

private:
    std::shared_ptr<BundleNode> m_node;
};

// Pushes a "CBundle" instance that owns a copy of `bundle`.
void pushBundleCopy(lua_State* L, const VRC::CBundle& bundle);

// The bundle a "CBundle" argument stands for (a view of a missing key answers
// null and no error); pushes the argument error and answers false when the
// value is not a live "CBundle" instance.
bool bundleArg(lua_State* L, int idx, VRC::CBundle** out);

}  // namespace script
}  // namespace VQE
