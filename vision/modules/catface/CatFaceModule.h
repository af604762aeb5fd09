#pragma once
// The cat face module's C functions.  A handle stands for one cat face
// pipeline; every function answers an int code (0 success) and never throws.

#include <cstdint>

#include "vision/api/CatFaceApi.h"
#include "vision/core/VisionTypes.h"
#include "vision/core/VorpaExport.h"

// A new handle goes to *handle before the models load, so the caller
// releases it also when loading fails (-1).  -3 for a null buffer (nothing
// is created).  max_faces 0 follows one face, above 10 ten.
VORPA_EXPORT int CF_CreateHandlerFromBuf(const char* buf, int len, unsigned int max_faces, void** handle);
// -5 for an unreadable file, else as above.
VORPA_EXPORT int CF_CreateHandler(const char* path, unsigned int max_faces, void** handle);
// -15 for a size or stride below 1 or a stride shorter than a row; -8 for an
// orientation outside 0..3; -1 for a handle that is not ready, a null image
// or result, or a format other than RGBA, BGRA, BGR and RGB.
VORPA_EXPORT int CF_DoPredict(void* handle, const unsigned char* image, PixelFormatType format, int width, int height,
                              int stride, int orientation, AICatFaceResult* result);
VORPA_EXPORT int CF_ReleaseHandle(void* handle);

namespace vorpa {
namespace catface {

// Publishes the functions above as the cat face table of the module registry.
void RegisterCatFaceModule();

}  // namespace catface
}  // namespace vorpa
