#include "nn_interface/NNInterfaceImpl/src/VexoNNLog.h"

#include <cstdarg>
#include <cstdio>

#include "nn_interface/NNInterfaceImpl/src/VexoNNConfig.h"

namespace {

std::function<void(int, const char*, const char*)>& coreMLCallback() {
    static std::function<void(int, const char*, const char*)> callback;
    return callback;
}

// Messages longer than the buffer are cut.
void emit(const std::function<void(int, const char*, const char*)>& callback, int level, const char* tag,
          const char* format, va_list args) {
    if (!callback) return;
    char message[1024];
    std::vsnprintf(message, sizeof message, format, args);
    callback(level, tag, message);
}

}  // namespace

namespace VEXONN {

LogCallback Config::mLogCallback;

void VexoNNLog(int level, const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    emit(Config::mLogCallback, level, tag, format, args);
    va_end(args);
}

}  // namespace VEXONN

void setCallback(std::function<void(int, const char*, const char*)> callback) {
    coreMLCallback() = std::move(callback);
}

void VexoCoreMLLog(int level, const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    emit(coreMLCallback(), level, tag, format, args);
    va_end(args);
}
