#pragma once
// The face meshes' part of the script module: "FaceZV106" and its mask
// generator "GenFaceMask106".  buildFaceMesh and isValid take an "AIFaceInfo"
// instance; the mesh lists come back as fresh tables (vertices and texture
// coordinates as owned "Vec3" copies, indices as numbers), 1-based.

namespace VQE {
namespace script {
// Called once by the module's own registration.
void registerFaceMeshScriptClasses();
}  // namespace script
}  // namespace VQE
