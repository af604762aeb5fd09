#pragma once
// Publishes the face attribute module's functions in the vision module
// registry (the table of vision/api/FaceApi.h).

namespace vorpa {
namespace attr {

void RegisterFaceAttrModule();

}  // namespace attr
}  // namespace vorpa
