#pragma once
// C interface of the eye GAN module (Gan_).  The handle is an opaque
// pointer; no function throws.  Codes: 0 success, -5 model file or package
// not usable, -16 null handle, -17 null model path, -104 bad argument, -109
// module not loaded.  Call order: create, load, optionally set parameters,
// then Gan_DoFaceGan per frame; release.

#include "vision/api/FaceGanApi.h"
#include "vision/core/VorpaExport.h"

VORPA_EXPORT int Gan_CreateHandler(void** handle);
// Model flags: 0x03 single-to-double, 0x0C plump, 0x30 eyelid classifier,
// 0xC0 double-to-single.  Max faces is clamped to 1 to 10.
VORPA_EXPORT int Gan_InitModel(void* handle, const char* path, unsigned long flags, int maxFaces);
// -104 for a null buffer, a length above 100000000 or max faces below 1.
VORPA_EXPORT int Gan_InitModelFromBuf(void* handle, const char* buffer, unsigned long length, unsigned long flags,
                                      int maxFaces);
// 0 tracking on, 1 double weight, 2 plump weight, 3 classify period,
// 4 classify limit, 5 classify phase; other kinds are ignored.
VORPA_EXPORT int Gan_SetParam(void* handle, unsigned int kind, float value);
// Detection flags: per eye 0x01/0x02 single to double, 0x04/0x08 plump,
// 0x10/0x20 classify, 0x40/0x80 double to single.  The reported images
// belong to the handle until its next call.
VORPA_EXPORT int Gan_DoFaceGan(void* handle, const vision::FaceGanInput* input, unsigned long flags,
                               vision::FaceGanOutput* output);
VORPA_EXPORT int Gan_ReleaseHandle(void* handle);

namespace vorpa {
namespace facegan {
// Publishes the Gan_ functions in the module registry of vision/api.
void RegisterFaceGanModule();
}  // namespace facegan
}  // namespace vorpa
