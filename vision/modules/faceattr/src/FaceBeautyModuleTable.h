#pragma once
// Publishes the face beauty module's functions in the vision module registry
// (the table of vision/api/FaceBeautyApi.h).

namespace vorpa {
namespace beauty {

void RegisterFaceBeautyModule();

}  // namespace beauty
}  // namespace vorpa
