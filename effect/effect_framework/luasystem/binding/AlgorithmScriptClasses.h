#pragma once
// The algorithm records' part of the script module: the face and hand records
// ("AIFaceInfo", "AIFaceInfoBase", "AIFaceInfoExtra", "AIPoint", "AIRect",
// "HandInfo", "ZVKeyPoint", "ZVShape", "algorithm_result"), the fitted face meshes
// ("algorithm_result_face_mesh_st", "face_fitting_mesh_info_st",
// "face_fitting_mesh_config_st", "faceFittingMeshInfoArray") and the record
// arrays they hand out.
//
// Arrays inside records reach scripts as bounded copies ("AIPointArray" and
// the like: __getitem gives an owned copy of an element, nil outside;
// __setitem writes inside the copy only, an index outside is an argument
// error).  The mesh arrays, which belong to the fitting node and change when
// it runs again, are copied out whole when a script reads them.

namespace VQE {
namespace script {
// Called once by the module's own registration.
void registerAlgorithmScriptClasses();
}  // namespace script
}  // namespace VQE
