#include "platform/coreml/ModelFile.h"

#include <cjson/cJSON.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "platform/corevideo/PixelBuffer.h"

namespace platform::coreml {

std::vector<uint8_t> encodeModelFile(const std::string& descriptionJson, const std::vector<uint8_t>& network) {
    const std::string head = std::string(kModelFileMagic) + std::to_string(descriptionJson.size()) + "\n";
    std::vector<uint8_t> out(head.begin(), head.end());
    out.insert(out.end(), descriptionJson.begin(), descriptionJson.end());
    out.insert(out.end(), network.begin(), network.end());
    return out;
}

bool decodeModelFile(const std::vector<uint8_t>& file, std::string* descriptionJson, std::vector<uint8_t>* network,
                     Error* error) {
    const size_t magicLen = std::strlen(kModelFileMagic);
    if (file.size() < magicLen || std::memcmp(file.data(), kModelFileMagic, magicLen) != 0) {
        setError(error, kErrorModelDecoding, "not a model file");
        return false;
    }
    // The length line: at most 12 digits, then a newline.
    size_t pos = magicLen;
    uint64_t length = 0;
    size_t digits = 0;
    while (pos < file.size() && file[pos] >= '0' && file[pos] <= '9' && digits < 12) {
        length = length * 10 + (file[pos] - '0');
        ++pos;
        ++digits;
    }
    if (digits == 0 || pos >= file.size() || file[pos] != '\n') {
        setError(error, kErrorModelDecoding, "model file without a description length");
        return false;
    }
    ++pos;
    if (length > file.size() - pos) {
        setError(error, kErrorModelDecoding, "model file description runs past the end");
        return false;
    }
    descriptionJson->assign(reinterpret_cast<const char*>(file.data() + pos), static_cast<size_t>(length));
    pos += static_cast<size_t>(length);
    network->assign(file.begin() + static_cast<std::ptrdiff_t>(pos), file.end());
    if (network->empty()) {
        setError(error, kErrorModelDecoding, "model file without a network");
        return false;
    }
    return true;
}

namespace {

struct JsonDeleter {
    void operator()(cJSON* j) const { cJSON_Delete(j); }
};

bool intField(const cJSON* object, const char* key, int64_t* out) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
    if (!cJSON_IsNumber(item)) return false;
    const double v = item->valuedouble;
    if (v != static_cast<double>(static_cast<int64_t>(v)) || v < -9.0e15 || v > 9.0e15) return false;
    *out = static_cast<int64_t>(v);
    return true;
}

bool parseFeature(const cJSON* item, FeatureDescription* f, Error* error) {
    const cJSON* name = cJSON_GetObjectItemCaseSensitive(item, "name");
    const cJSON* type = cJSON_GetObjectItemCaseSensitive(item, "type");
    if (!cJSON_IsString(name) || name->valuestring[0] == '\0' || !cJSON_IsString(type)) {
        setError(error, kErrorModelDecoding, "feature without a name or type");
        return false;
    }
    f->name = name->valuestring;
    const cJSON* blob = cJSON_GetObjectItemCaseSensitive(item, "blob");
    if (cJSON_IsString(blob)) f->blob = blob->valuestring;
    const std::string kind = type->valuestring;
    if (kind == "multiArray") {
        f->type = FeatureType::MultiArray;
        const cJSON* shape = cJSON_GetObjectItemCaseSensitive(item, "shape");
        if (!cJSON_IsArray(shape) || cJSON_GetArraySize(shape) == 0) {
            setError(error, kErrorModelDecoding, "multi-array feature " + f->name + " without a shape");
            return false;
        }
        const cJSON* dim = nullptr;
        cJSON_ArrayForEach(dim, shape) {
            if (!cJSON_IsNumber(dim) || dim->valuedouble < 1 || dim->valuedouble > 1 << 30 ||
                dim->valuedouble != static_cast<double>(static_cast<int64_t>(dim->valuedouble))) {
                setError(error, kErrorModelDecoding, "feature " + f->name + " has a bad dimension");
                return false;
            }
            f->shape.push_back(static_cast<int64_t>(dim->valuedouble));
        }
        int64_t dataType = kMultiArrayDataTypeFloat32;
        if (cJSON_GetObjectItemCaseSensitive(item, "dataType") != nullptr && !intField(item, "dataType", &dataType)) {
            setError(error, kErrorModelDecoding, "feature " + f->name + " has a bad data type");
            return false;
        }
        if (elementSize(dataType) == 0) {
            setError(error, kErrorModelDecoding, "feature " + f->name + " has an unknown data type");
            return false;
        }
        f->dataType = dataType;
        return true;
    }
    if (kind == "image") {
        f->type = FeatureType::Image;
        int64_t format = cv::kPixelFormat32BGRA;
        if (!intField(item, "width", &f->pixelsWide) || !intField(item, "height", &f->pixelsHigh) ||
            f->pixelsWide < 1 || f->pixelsHigh < 1 || f->pixelsWide > 1 << 16 || f->pixelsHigh > 1 << 16) {
            setError(error, kErrorModelDecoding, "image feature " + f->name + " without a valid size");
            return false;
        }
        if (cJSON_GetObjectItemCaseSensitive(item, "pixelFormat") != nullptr && !intField(item, "pixelFormat", &format)) {
            setError(error, kErrorModelDecoding, "image feature " + f->name + " has a bad pixel format");
            return false;
        }
        f->pixelFormatType = static_cast<uint32_t>(format);
        return true;
    }
    setError(error, kErrorModelDecoding, "feature " + f->name + " has an unknown type " + kind);
    return false;
}

bool parseList(const cJSON* root, const char* key, std::vector<std::string>* keys,
               std::map<std::string, FeatureDescription>* features, Error* error) {
    const cJSON* list = cJSON_GetObjectItemCaseSensitive(root, key);
    if (!cJSON_IsArray(list) || cJSON_GetArraySize(list) == 0) {
        setError(error, kErrorModelDecoding, std::string("description without ") + key);
        return false;
    }
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, list) {
        FeatureDescription f;
        if (!cJSON_IsObject(item) || !parseFeature(item, &f, error)) {
            if (!cJSON_IsObject(item)) setError(error, kErrorModelDecoding, "feature is not an object");
            return false;
        }
        if (features->count(f.name) != 0) {
            setError(error, kErrorModelDecoding, "feature " + f.name + " is listed twice");
            return false;
        }
        keys->push_back(f.name);
        (*features)[f.name] = f;
    }
    return true;
}

}  // namespace

bool parseModelDescription(const std::string& json, ModelDescription* description, Error* error) {
    std::unique_ptr<cJSON, JsonDeleter> root(cJSON_ParseWithLength(json.data(), json.size()));
    if (!root || !cJSON_IsObject(root.get())) {
        setError(error, kErrorModelDecoding, "model description is not a JSON object");
        return false;
    }
    ModelDescription d;
    if (!parseList(root.get(), "inputs", &d.inputKeys, &d.inputs, error) ||
        !parseList(root.get(), "outputs", &d.outputKeys, &d.outputs, error))
        return false;
    *description = std::move(d);
    return true;
}

bool readFileBytes(const std::string& path, std::vector<uint8_t>* bytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    bytes->clear();
    uint8_t chunk[65536];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes->insert(bytes->end(), chunk, chunk + n);
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

bool writeFileBytes(const std::string& path, const void* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

}  // namespace platform::coreml
