#include "effect/base/MusicMetadata.h"

#include <cJSON.h>

#include "foundation/log/VQELog.h"
#include "render_core/util/file/FileUtil.h"
#include "render_core/util/json/JsonUtil.h"

namespace VQE {

int MusicMetadata::parseFile(const std::string& path) {
    if (path == m_filePath && !m_metadata.empty()) {
        m_changed = false;
        return 0;
    }
    m_filePath = path;
    m_metadata.clear();
    m_changed = true;
    if (path.empty()) return 0;

    std::unique_ptr<VRC::File> file = VRC::FileUtil::readFile(path.c_str());
    if (!file || file->isEmpty()) {
        VQE_LOG(4, " music beat file %s read error!!!!", path.c_str());
        return -1;
    }
    cJSON* root = cJSON_ParseWithLength(reinterpret_cast<const char*>(file->getData()),
                                        static_cast<size_t>(file->getSize()));
    if (!root) {
        VQE_LOGE("Parser: cJson %s parse fail.....", path.c_str());
        return -1;
    }
    int ret = parseJson(root);
    cJSON_Delete(root);
    return ret;
}

int MusicMetadata::parseData(const cJSON* root) {
    m_metadata.clear();
    m_changed = true;
    return parseJson(root);
}

int MusicMetadata::parseJson(const cJSON* root) {
    // An empty object is a file without arrays, not a broken one.
    if (cJSON_IsObject(root) && !root->child) return 0;
    std::vector<cJSON*> children;
    if (!VRC::JsonUtil::getChildren(root, children)) return -1;
    for (const cJSON* child : children) {
        if (!child || !child->string) continue;
        // Read from the child itself: member lookup by name ignores case and
        // would read the first of two names differing only in case.
        std::vector<float>& list = m_metadata[child->string];
        list.clear();
        VRC::JsonUtil::toFloatArray(child, list);
    }
    return 0;
}

void MusicMetadata::clear() {
    m_changed = true;
    m_filePath.clear();
    m_metadata.clear();
}

}  // namespace VQE
