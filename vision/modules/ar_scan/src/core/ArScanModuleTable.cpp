#include "vision/modules/ar_scan/src/core/ArScanModuleTable.h"

#include <climits>
#include <cstddef>
#include <cstdio>

#include "vision/api/ArScanApi.h"
#include "vision/modules/ar_scan/src/core/ARScanTypes.h"

namespace vorpa {

namespace {

// The registry's records and the module's records are the same bytes.
static_assert(sizeof(vision::ARScanResult) == sizeof(ARScanResult), "results differ");
static_assert(offsetof(vision::ARScanResult, target_index) == offsetof(ARScanResult, target_index), "index");
static_assert(offsetof(vision::ARScanResult, target_area) == offsetof(ARScanResult, target_area), "area");
static_assert(sizeof(vision::ARScanTargetArea) == sizeof(TargetArea), "areas differ");
static_assert(offsetof(vision::ARScanTargetArea, top_right) == offsetof(TargetArea, top_right), "top right");
static_assert(offsetof(vision::ARScanTargetArea, bottom_left) == offsetof(TargetArea, bottom_left), "bottom left");
static_assert(offsetof(vision::ARScanTargetArea, bottom_right) == offsetof(TargetArea, bottom_right), "bottom right");
static_assert(int(vision::ARSCAN_PIXEL_GRAY) == int(ARSCAN_PIX_FMT_GRAY8), "grey");

bool unsignedSize(int64_t size, unsigned int& out) {
    if (size < 0 || uint64_t(size) > UINT_MAX) return false;
    out = static_cast<unsigned int>(size);
    return true;
}

void* init(const char* serial, int64_t serialSize, const char* voc, int64_t vocSize) {
    unsigned int s = 0, v = 0;
    if (!unsignedSize(serialSize, s) || !unsignedSize(vocSize, v)) {
        std::printf("ARS_InitARScanFromBuffer: buffer sizes out of range\n");
        return nullptr;
    }
    return ARS_InitARScanFromBuffer(serial, s, voc, v);
}
vision::ARScanResult run(void* scanner, const uint8_t* pixels, int32_t width, int32_t height, int32_t stride,
                         vision::ARScanPixelFormatType format, vision::ARScanImageOrient orient, int32_t x, int32_t y,
                         int32_t regionWidth, int32_t regionHeight, bool draw) {
    const ARScanResult r =
        ARS_RunARScan(scanner, pixels, width, height, stride, static_cast<ARScanPixelFormatType>(format),
                      static_cast<ARScanImageOrient>(orient), x, y, regionWidth, regionHeight, draw);
    vision::ARScanResult out;
    out.status = r.status;
    out.target_index = r.target_index;
    out.target_area = {{r.target_area.top_left.x, r.target_area.top_left.y},
                       {r.target_area.top_right.x, r.target_area.top_right.y},
                       {r.target_area.bottom_left.x, r.target_area.bottom_left.y},
                       {r.target_area.bottom_right.x, r.target_area.bottom_right.y}};
    return out;
}
const char* name(void* scanner, int32_t index) { return ARS_GetName(scanner, index); }
int32_t reset(void* scanner) { return ARS_ResetARScan(scanner); }
int32_t destroy(void* scanner) { return ARS_DestroyARScan(scanner); }

const vision::ArScanApi kTable = {init, run, name, reset, destroy};

}  // namespace

void RegisterArScanModule() { vision::ModuleRegistry<vision::ArScanApi>::set(&kTable); }

}  // namespace vorpa
