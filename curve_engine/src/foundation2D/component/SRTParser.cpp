#include "curve_engine/src/foundation2D/component/SRTParser.h"

#include <cjson/cJSON.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

#include "foundation/log/VQELog.h"

namespace CurveEngine {

namespace {

constexpr const char* kOp = "setSRTInfo";

struct JsonDeleter {
    void operator()(cJSON* j) const { cJSON_Delete(j); }
};

// True when `text` begins as a signed 32-bit integer does for formatted
// stream input: optional white space, optional sign, digits, within range.
bool startsWithInt32(const char* text) {
    std::istringstream in(text);
    int value = 0;
    in >> value;
    return !in.fail();
}

}  // namespace

CE_SRTLine* CE_SRTData::data(int i) const {
    if (i < 0 || i >= getSize()) return nullptr;
    return m_lines[static_cast<size_t>(i)].get();
}

const char* CE_SRTData::getHeaderItem(const char* key) const {
    if (!key) return nullptr;
    auto it = m_header.find(key);
    return it == m_header.end() ? nullptr : it->second.c_str();
}

bool SRTParser::setSRTInfo(const char* json) {
    if (!json) {
        VQE_LOGE("%s: Json format is error: %s", kOp, "(null text)");
        return false;
    }
    // Compared only once a text was accepted: before that the empty last info
    // would let an empty text pass as an accepted one.
    if (m_data && m_lastInfo == json) return true;

    std::unique_ptr<cJSON, JsonDeleter> root(cJSON_Parse(json));
    if (!root) {
        const char* where = cJSON_GetErrorPtr();
        VQE_LOGE("%s: Json format is error: %s", kOp, where ? where : "");
        return false;
    }
    const cJSON* header = cJSON_GetObjectItemCaseSensitive(root.get(), "header");
    const cJSON* content = cJSON_GetObjectItemCaseSensitive(root.get(), "content");
    if (!header || !content) {
        VQE_LOGE("%s: Can't find \"header\" or \"content\" key.", kOp);
        return false;
    }

    VRC::SharePtr<CE_SRTData> data(new CE_SRTData());
    const int headerSize = cJSON_GetArraySize(header);
    for (int i = 0; i < headerSize; ++i) {
        const cJSON* item = cJSON_GetArrayItem(header, i);
        // A member without a name (a "header" given as a list) has no key to file under.
        if (!item || !item->string || !cJSON_IsString(item) || !item->valuestring) {
            VQE_LOGE("%s: \"header\" parse failed.", kOp);
            return false;
        }
        data->addHeaderItem(item->string, item->valuestring);
    }

    const int contentSize = cJSON_GetArraySize(content);
    if (contentSize < 1) VQE_LOGE("%s: contentSize is 0.", kOp);
    for (int j = 0; j < contentSize; ++j) {
        const cJSON* element = cJSON_GetArrayItem(content, j);
        const cJSON* text = cJSON_GetObjectItemCaseSensitive(element, "text");
        if (!cJSON_IsString(text) || !text->valuestring) {
            VQE_LOGE("%s: \"text\" parse failed.", kOp);
            return false;
        }
        const cJSON* timeId = cJSON_GetObjectItemCaseSensitive(element, "timeId");
        if (!cJSON_IsString(timeId) || !timeId->valuestring) {
            VQE_LOGE("%s: \"timeId\" parse failed.", kOp);
            return false;
        }
        if (!startsWithInt32(timeId->valuestring)) {
            VQE_LOGE("%s: \"timestamp\" convert double failed.", kOp);
            return false;
        }
        data->addLine(new CE_SRTLine(j, std::atof(timeId->valuestring), text->valuestring));
    }

    m_data = data;
    m_lastInfo = json;
    m_dirty = true;
    return true;
}

}  // namespace CurveEngine
