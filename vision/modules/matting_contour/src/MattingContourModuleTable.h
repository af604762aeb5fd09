#pragma once
// Publishes the matting contour module's functions in the vision module
// registry.

namespace vorpa {

void RegisterMattingContourModule();

}  // namespace vorpa
