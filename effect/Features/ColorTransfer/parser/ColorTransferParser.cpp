#include "effect/Features/ColorTransfer/parser/ColorTransferParser.h"

#include <cjson/cJSON.h>

#include <vector>

#include "effect/effect_framework/protocol/ParserFactory.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/json/JsonUtil.h"

namespace VQE {

namespace {

// Fills `out` with the array `name` of `target` when it has `count` numbers;
// otherwise logs and leaves `out` zero.
void readFixedArray(const cJSON* target, const char* name, float* out, size_t count) {
    for (size_t i = 0; i < count; ++i) out[i] = 0.f;
    std::vector<float> values;
    if (!VRC::JsonUtil::getFloatArray(target, name, values)) {
        VQE_LOGE("ColorTransferParser : ColorTransfer failed to parse %s", name);
        return;
    }
    if (values.size() != count) {
        VQE_LOGE("ColorTransferParser : Length of %s should be %zu rather than %d", name, count,
                 static_cast<int>(values.size()));
        return;
    }
    for (size_t i = 0; i < count; ++i) out[i] = values[i];
}

bool fail() {
    VQE_LOGE("Parser: Error: parse ColorTransferParser filter fail!!!!!");
    return false;
}

}  // namespace

bool ColorTransferParser::registerParser() {
    VQE_LOGD("Parser: register ColorTranser parser for %s", PARSER_NAME);
    ParserFactory::registerParser(PARSER_NAME, [] { return new ColorTransferParser(); });
    return true;
}

bool ColorTransferParser::parseContent(cJSON* content, vqe_protocol_param_st* param) {
    auto* record = dynamic_cast<vqe_colortransfer_protocol_param_st*>(param);
    if (!content || !record) return fail();
    std::string directory = getResourceDir();
    if (!directory.empty() && directory.back() != '/') directory += '/';
    record->resourceDir = directory;

    record->strength = 1.0f;
    VRC::JsonUtil::getFloatObject(content, "strength", record->strength);
    const cJSON* target = cJSON_GetObjectItemCaseSensitive(content, "target");
    if (!cJSON_IsObject(target)) {
        VQE_LOGE("ColorTransferParser : Fail to parse target object");
        return fail();
    }
    if (!VRC::JsonUtil::getStringObject(target, "path", record->targetPath)) {
        record->targetPath.clear();
        readFixedArray(target, "mean", record->mean, 3);
        float cov[9];
        readFixedArray(target, "cov", cov, 9);
        // The package writes the covariance column by column.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) record->cov[c * 3 + r] = cov[r * 3 + c];
    }
    VRC::JsonUtil::getStringObject(content, "mask", record->maskPath);
    VQE_LOGD("Parser: parse ColorTransferParser filter %s success", record->filterType.c_str());
    return true;
}

}  // namespace VQE
