#pragma once
// Thin C-linkage wrappers over the C library's file calls, so that platforms
// with sandboxed or remapped file systems can substitute their own.  Each
// passes its arguments through and returns the call's result unchanged.

#include <cstdio>
#include <sys/stat.h>
#include <sys/types.h>

extern "C" {
FILE* fopen_platform(const char* path, const char* mode);
int access_platform(const char* path, int mode);
int stat_platform(const char* path, struct stat* info);
int mkdir_platform(const char* path, mode_t mode);
}
