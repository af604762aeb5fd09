#pragma once
// File names in a face filter's "content.json", made absolute against the
// package folder.

#include <string>

struct cJSON;

namespace VQE {

// When `content` holds `key` as a string, sets `path` to that file under
// `folder`, normalised; a name that is absolute or leaves `folder` is refused
// with a log line and empties `path`.  Without the key `path` stays as it is.
void readPackageFilePath(const cJSON* content, const char* key, const std::string& folder, std::string& path);

}  // namespace VQE
