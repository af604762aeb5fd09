#pragma once
// Static file toolbox: whole-file reads, writes, existence and type tests,
// sizes, removal, path splitting and directory listing.  Failures are return
// values plus an error log line; nothing throws.  Missing files whose path
// contains "event" (optional event files) fail without a log line.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "render_core/util/file/File.h"

namespace VRC {

class FileUtil {
public:
    static FILE* fopen_in_fileutil(const char* path, const char* mode);

    // Never null: test the File's data or size.
    static std::unique_ptr<File> readFile(const char* path);
    // A new[] buffer (with a trailing zero when addTerminator) or null; size
    // gets the byte count, 0 on failure.  Files beyond the int range are refused.
    static unsigned char* readFileData(const char* path, int& size, bool addTerminator);
    static bool writeToFile(const char* path, const unsigned char* data, unsigned int length);

    static bool isExisted(const std::string& path);
    static bool isFile(const std::string& path);
    static bool isDir(const std::string& path);
    // Size in bytes, -1 on failure.
    static int64_t getFileSize(const std::string& path);
    // True when the path is gone afterwards (also when it never existed).
    static bool removeFile(const char* path);

    // The part before the last "/", empty without one.
    static std::string getFileDir(const std::string& path);
    // ".ext" of the last path component, lower-cased; empty when the last
    // component has no dot.
    static std::string getFileExtension(const std::string& path);
    // The path without the extension of its last component; empty when that
    // component has no dot or the dot is the path's first character.
    static std::string getFileWithoutExtension(const std::string& path);

    // Entry names (not paths) in the order the system lists them, without
    // names beginning with "."; empty when the directory cannot be opened.
    static std::vector<std::string> getDirFiles(const std::string& dir);
    // Entries whose getFileExtension equals ext exactly (".png", lower case).
    static std::vector<std::string> getDirFilesByExtension(const std::string& dir, const std::string& ext);
    static std::vector<std::string> getDirFilesPathByExt(const std::string& dir, const std::string& ext);
};

}  // namespace VRC
