#include "effect/ZaskAlgorithm/MemojiMatch/MemojiMatchConversion.h"

#include <cJSON.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "effect/effect_framework/algorithm/AlgorithmResultMemojiMatch.h"

namespace VQE {

namespace {

struct Category {
    const char* name;
    int dim;
};
constexpr Category kCategories[Zask::kMemojiFeatureCategories] = {
    {"hair", 19}, {"glasses", 128}, {"beard", 128}, {"brow", 384},
    {"eye", 128}, {"mouth", 128},   {"mcolor", 3},  {"scolor", 3},
};

// At most 39 characters and the NUL.
void copyText(char (&to)[algorithm_result_memoji_match::kTextBytes], const std::string& from) {
    std::memset(to, 0, sizeof(to));
    std::strncpy(to, from.c_str(), sizeof(to) - 1);
}

char* duplicate(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

}  // namespace

void convertMemojiResultFromZaskToEffect(algorithm_result_memoji_match* record, const Zask::MemojiMatchBuffer* buffer) {
    if (!record || !buffer || !buffer->resource || !buffer->embedding) return;
    record->ensureExtraBlock();
    const Zask::MemojiResourceInfo& res = *buffer->resource;
    copyText(record->gender, res.gender);
    copyText(record->faceshape, res.faceshape);
    copyText(record->nose, res.nose);
    // The bang is not matched: it stays empty.
    copyText(record->skin_color, res.skinColor);
    copyText(record->hair, res.hair);
    copyText(record->brow, res.brow);
    copyText(record->eye, res.eye);
    copyText(record->mouth, res.mouth);
    copyText(record->glasses, res.glasses);
    copyText(record->beard, res.beard);
    for (int c = 0; c < 3; ++c) {
        record->hair_color[c] = static_cast<int32_t>(res.hairColor[c]);
        record->mouth_color[c] = static_cast<int32_t>(res.mouthColor[c]);
    }
    std::memcpy(record->scores, buffer->embedding->confidences, sizeof(record->scores));
}

void convertResultToJson(const algorithm_result_memoji_match& record, std::string& out) {
    std::unique_ptr<cJSON, void (*)(cJSON*)> outer(cJSON_CreateObject(), cJSON_Delete);
    cJSON* resource = cJSON_AddObjectToObject(outer.get(), "resource");
    const std::pair<const char*, const char*> texts[] = {
        {"gender", record.gender}, {"faceshape", record.faceshape}, {"nose", record.nose},
        {"bang", record.bang},     {"skin_color", record.skin_color}, {"hair", record.hair},
        {"brow", record.brow},     {"eye", record.eye},             {"mouth", record.mouth},
        {"glasses", record.glasses}, {"beard", record.beard},
    };
    for (const auto& text : texts) {
        // The texts are NUL-terminated within their 40 bytes.
        cJSON_AddStringToObject(resource, text.first,
                                std::string(text.second, strnlen(text.second, algorithm_result_memoji_match::kTextBytes))
                                    .c_str());
    }
    auto colour = [resource](const char* name, const int32_t (&values)[3]) {
        cJSON* array = cJSON_AddArrayToObject(resource, name);
        for (int32_t value : values) {
            cJSON_AddItemToArray(array, cJSON_CreateNumber(static_cast<float>(value) / 255.0f));
        }
    };
    colour("hair_color", record.hair_color);
    colour("mouth_color_rgb", record.mouth_color);
    char* printed = cJSON_PrintUnformatted(resource);
    out = printed ? printed : "";
    cJSON_free(printed);
}

void convertZaskMemojiResultToJson(std::string& out, const Zask::MemojiMatchBuffer* buffer) {
    algorithm_result_memoji_match local;
    convertMemojiResultFromZaskToEffect(&local, buffer);
    convertResultToJson(local, out);
}

bool parseMemojiFeatureJson(Zask::MemojiFeatureTable* out[Zask::kMemojiFeatureCategories], const std::string& text,
                            std::string& error) {
    std::unique_ptr<cJSON, void (*)(cJSON*)> json(cJSON_Parse(text.c_str()), cJSON_Delete);
    if (!json) {
        error = "json parsing failed";
        return false;
    }
    const cJSON* settings = cJSON_GetObjectItemCaseSensitive(json.get(), "settings");
    if (!cJSON_IsArray(settings)) {
        error = "Algorithm configuration file does not contain settings field";
        return false;
    }
    std::vector<MemojiMatchFeatureInfoItem> byCategory[Zask::kMemojiFeatureCategories];
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, settings) {
        const cJSON* type = cJSON_GetObjectItemCaseSensitive(item, "feature_type");
        const cJSON* key = cJSON_GetObjectItemCaseSensitive(item, "key_name");
        const cJSON* values = cJSON_GetObjectItemCaseSensitive(item, "values");
        // The first incomplete item ends the catalogue.
        if (!cJSON_IsString(type) || !cJSON_IsString(key) || !cJSON_IsArray(values)) break;
        MemojiMatchFeatureInfoItem info;
        info.featureType = type->valuestring;
        info.keyName = key->valuestring;
        const size_t prefix = info.featureType.size() + 1;
        if (info.keyName.size() < prefix) continue;
        info.shortName = info.keyName.substr(prefix);
        const cJSON* value = nullptr;
        cJSON_ArrayForEach(value, values) {
            if (cJSON_IsNumber(value)) info.values.push_back(static_cast<float>(value->valuedouble));
        }
        for (int k = 0; k < Zask::kMemojiFeatureCategories; ++k) {
            if (info.featureType == kCategories[k].name) {
                byCategory[k].push_back(std::move(info));
                break;
            }
        }
    }
    for (int k = 0; k < Zask::kMemojiFeatureCategories; ++k) {
        auto* table = static_cast<Zask::MemojiFeatureTable*>(std::calloc(1, sizeof(Zask::MemojiFeatureTable)));
        if (!table) continue;
        table->name = duplicate(kCategories[k].name);
        table->dim = kCategories[k].dim;
        const auto& items = byCategory[k];
        table->entries =
            static_cast<Zask::MemojiFeatureEntry*>(std::calloc(items.size() + 1, sizeof(Zask::MemojiFeatureEntry)));
        for (size_t i = 0; table->entries && i < items.size(); ++i) {
            Zask::MemojiFeatureEntry& entry = table->entries[i];
            entry.name = duplicate(items[i].shortName);
            entry.valueCount = static_cast<int>(items[i].values.size());
            entry.values = static_cast<float*>(std::malloc((items[i].values.size() + 1) * sizeof(float)));
            if (entry.values && !items[i].values.empty()) {
                std::memcpy(entry.values, items[i].values.data(), items[i].values.size() * sizeof(float));
            }
            ++table->count;
        }
        out[k] = table;
    }
    return true;
}

}  // namespace VQE
