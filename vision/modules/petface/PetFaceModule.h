#pragma once
// The pet face module's C functions.  A handle stands for one cat and dog
// face pipeline; every function answers an int code (0 success) and never
// throws.

#include <cstdint>

#include "vision/api/PetFaceApi.h"
#include "vision/core/VisionTypes.h"
#include "vision/core/VorpaExport.h"

// config: 1 follow cats, 2 follow dogs, 8 start in still-image mode.  On any
// failure -1 with *handle null.  max_faces 0 follows one face, above 10 ten.
VORPA_EXPORT int PF_CreateHandlerFromBuf(char* buf, int len, unsigned int max_faces, int64_t config, void** handle);
// -5 for an unreadable file, else as above.
VORPA_EXPORT int PF_CreateHandler(const char* path, unsigned int max_faces, int64_t config, void** handle);
// Kind 0: still-image mode, on for value 1, off for any other value.  Other
// kinds are ignored.  Always 0.
VORPA_EXPORT int PF_SetParam(void* handle, int kind, int value);
// -1 for a null handle, a null image or result, or a format other than
// RGBA, BGRA, BGR and RGB; -15 for a size or stride below 1 or a stride
// shorter than a row.  Orientations other than 1, 2 and 3 mean upright.
VORPA_EXPORT int PF_DoPredict(void* handle, const unsigned char* image, PixelFormatType format, int width, int height,
                              int stride, int orientation, AIPetFaceResult* result);
// Detection only: boxes (in the upright work image) and scores; the other
// fields are zero.  The detected slots are followed by the next
// PF_DoPredict.
VORPA_EXPORT int PF_DoDetect(void* handle, const unsigned char* image, PixelFormatType format, int width, int height,
                             int stride, int orientation, AIPetFaceResult* result);
VORPA_EXPORT int PF_ReleaseHandle(void* handle);

namespace vorpa {
namespace petface {

// Publishes the functions above as the pet face table of the module registry.
void RegisterPetFaceModule();

}  // namespace petface
}  // namespace vorpa
