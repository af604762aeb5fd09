#include "effect/effect_framework/algorithm/ModelInfo.h"

#include <sys/stat.h>

#include <cctype>

#include <cjson/cJSON.h>

#include "foundation/Files/Md5.h"

namespace VQE {

namespace {

bool isHex32(const std::string& s, size_t pos) {
    if (s.size() < pos + 32) return false;
    for (size_t i = pos; i < pos + 32; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    }
    return true;
}

}  // namespace

void ModelInfo::setModelName(const std::string& name) {
    size_t slash = name.rfind('/');
    std::string file;
    if (slash == std::string::npos || slash + 1 == name.size()) {
        m_modelDir = name;
        file = name;
    } else {
        m_modelDir = name.substr(0, slash);
        file = name.substr(slash + 1);
    }
    size_t v = file.rfind("_v");
    m_name = (v != std::string::npos && v > 0) ? file.substr(0, v) : file;
    m_changed = true;
}

void ModelInfo::setModelPath(const std::string& path) {
    std::string md5 = getModelMd5(path);
    if (!md5.empty()) setModelMD5(md5);
    m_path = path;
    m_changed = true;
}

void ModelInfo::setModelMD5(const std::string& md5) {
    m_md5 = md5;
    m_changed = true;
}

std::string ModelInfo::getModelMd5(const std::string& path) {
    size_t tag = path.rfind("_md5");
    if (tag != std::string::npos && isHex32(path, tag + 4)) return path.substr(tag + 4, 32);
    // The name carries no digest: take the file's own.
    std::string file = path.compare(0, 7, "file://") == 0 ? path.substr(7) : path;
    struct stat st;
    std::string out;
    if (!file.empty() && stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        VQEBasic::Md5::fileHex(file, out);
    }
    return out;
}

void ModelInfo::clear() {
    m_name.clear();
    m_modelDir.clear();
    m_path.clear();
    m_md5.clear();
    m_size = 0;
}

void ModelInfo::flush() {
    clear();
    m_changed = false;
}

cJSON* ModelInfo::dump() const {
    cJSON* json = cJSON_CreateObject();
    if (!json) return nullptr;
    cJSON_AddStringToObject(json, "name", m_name.c_str());
    cJSON_AddStringToObject(json, "md5", m_md5.c_str());
    cJSON_AddStringToObject(json, "path", m_path.c_str());
    cJSON_AddStringToObject(json, "model_dir", m_modelDir.c_str());
    cJSON_AddNumberToObject(json, "size", static_cast<double>(m_size));
    cJSON_AddStringToObject(json, "algorithm_name", m_algorithmName.c_str());
    return json;
}

}  // namespace VQE
