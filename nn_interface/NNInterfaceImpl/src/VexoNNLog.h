#pragma once
// The facade's two log channels.  Both only format and hand the line to a
// process-wide callback; with no callback installed nothing is written.
#include <functional>

namespace VEXONN {

// Levels: 0 information, 1 error.  The tag is always "VexoNN".
void VexoNNLog(int level, const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace VEXONN

// The CoreML side's channel, with its own callback.
void setCallback(std::function<void(int, const char*, const char*)> callback);
void VexoCoreMLLog(int level, const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));

#define VEXONN_TAG "VexoNN"
