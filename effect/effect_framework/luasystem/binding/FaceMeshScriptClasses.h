#pragma once
// The face meshes' part of the script module: "FaceZV106", "FaceZV295",
// "FaceZV351" and their mask generators "GenFaceMask106", "GenFaceMask",
// "GenFaceMask351".  buildFaceMesh and isValid take an "AIFaceInfo" instance;
// buildFaceMesh106p a table of "AIFaceInfoBase" instances or of 212 numbers; the mesh lists come back as fresh tables (vertices and texture
// coordinates as owned "Vec3" copies, indices as numbers), 1-based.

namespace VQE {
namespace script {
// Called once by the module's own registration.
void registerFaceMeshScriptClasses();
}  // namespace script
}  // namespace VQE
