#pragma once
// File names in a face filter's "content.json", made absolute against the
// package folder.

#include <string>

struct cJSON;

namespace VQE {

// `name` under `folder`, with one slash between.
std::string packageFilePath(const std::string& folder, const std::string& name);

// When `content` holds `key` as a string, sets `path` to that file under
// `folder`; otherwise leaves `path` as it is.
void readPackageFilePath(const cJSON* content, const char* key, const std::string& folder, std::string& path);

}  // namespace VQE
