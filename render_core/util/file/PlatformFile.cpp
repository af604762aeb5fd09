#include "render_core/util/file/PlatformFile.h"

#include <unistd.h>

extern "C" {

FILE* fopen_platform(const char* path, const char* mode) { return fopen(path, mode); }
int access_platform(const char* path, int mode) { return access(path, mode); }
int stat_platform(const char* path, struct stat* info) { return stat(path, info); }
int mkdir_platform(const char* path, mode_t mode) { return mkdir(path, mode); }

}
