#include "tools/nnconvert/GraftFile.h"

#include <cmath>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

namespace nnconvert {
namespace {

using Value = rapidjson::Value;

bool OnlyKnown(const Value& object, const std::string& where, std::initializer_list<const char*> keys,
               std::string& error) {
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        const std::string key = it->name.GetString();
        bool known = false;
        for (const char* k : keys) known = known || key == k;
        if (!known) {
            error = where + ": unknown member \"" + key + "\"";
            return false;
        }
    }
    return true;
}

bool Type(const std::string& text, int32_t& out) {
    if (text == "int8") out = 1;
    else if (text == "int16") out = 2;
    else if (text == "float") out = 4;
    else return false;
    return true;
}

bool Float(const Value& v, float& out) {
    if (!v.IsNumber()) return false;
    const double d = v.GetDouble();
    out = static_cast<float>(d);
    return std::isfinite(d) && std::isfinite(out);
}

bool Int(const Value& v, int32_t& out) {
    if (!v.IsInt()) return false;
    out = v.GetInt();
    return true;
}

bool Floats(const Value& v, std::vector<float>& out) {
    if (!v.IsArray()) return false;
    out.clear();
    for (const Value& e : v.GetArray()) {
        float f;
        if (!Float(e, f)) return false;
        out.push_back(f);
    }
    return true;
}

bool ParseInput(const Value& in, InputAdapter& a, ConvertOptions& options, std::string& error) {
    if (!in.IsObject()) return error = "\"input\" is not an object", false;
    if (!OnlyKnown(in, "input", {"form", "fraction", "scale", "offset", "bgr", "name", "size"}, error)) return false;
    bool adapted = false;
    for (auto it = in.MemberBegin(); it != in.MemberEnd(); ++it) {
        const std::string key = it->name.GetString();
        const Value& v = it->value;
        bool ok = true;
        if (key == "form") ok = v.IsString() && Type(v.GetString(), a.elementType);
        else if (key == "fraction") ok = Int(v, a.fraction);
        else if (key == "scale") ok = Float(v, a.scale);
        else if (key == "offset") ok = Float(v, a.offset);
        else if (key == "bgr") ok = v.IsBool() && ((a.bgr = v.GetBool()), true);
        else if (key == "name") ok = v.IsString() && ((a.name = v.GetString()), true);
        else if (key == "size")
            ok = v.IsArray() && v.Size() == 2 && Int(v[0], options.inputHeight) && Int(v[1], options.inputWidth) &&
                 options.inputHeight > 0 && options.inputWidth > 0;
        if (!ok) return error = "input: bad value of \"" + key + "\"", false;
        adapted = adapted || key != "size";
    }
    // Any adapter member switches the input adapter on; the form defaults to float.
    a.enabled = adapted;
    return true;
}

bool ParseLinear(const Value& v, const std::string& where, LinearStep& step, std::string& error) {
    if (!v.IsObject() || !OnlyKnown(v, where, {"matrix", "bias"}, error)) {
        if (error.empty()) error = where + " is not an object";
        return false;
    }
    if (!v.HasMember("matrix") || !v["matrix"].IsArray() || v["matrix"].Size() == 0)
        return error = where + ": \"matrix\" must be a list of rows", false;
    size_t width = 0;
    step.matrix.clear();
    for (const Value& row : v["matrix"].GetArray()) {
        std::vector<float> values;
        if (!Floats(row, values) || values.empty() || (width && values.size() != width))
            return error = where + ": the matrix rows must be lists of numbers of one length", false;
        width = values.size();
        step.matrix.insert(step.matrix.end(), values.begin(), values.end());
    }
    step.outputs = static_cast<int32_t>(v["matrix"].Size());
    if (v.HasMember("bias")) {
        if (!Floats(v["bias"], step.bias)) return error = where + ": \"bias\" must be a list of numbers", false;
    } else {
        step.bias.assign(static_cast<size_t>(step.outputs), 0.0f);
    }
    return true;
}

bool ParseOutput(const Value& v, const std::string& where, OutputAdapter& a, std::string& error) {
    if (!v.IsObject()) return error = where + " is not an object", false;
    if (!OnlyKnown(v, where, {"keep", "rename", "gather", "sigmoid", "log", "linear", "resize", "cast", "fraction"},
                   error))
        return false;
    if (!v.HasMember("keep") || !v["keep"].IsString()) return error = where + ": \"keep\" names no output", false;
    a.name = v["keep"].GetString();
    for (auto it = v.MemberBegin(); it != v.MemberEnd(); ++it) {
        const std::string key = it->name.GetString();
        const Value& x = it->value;
        bool ok = true;
        if (key == "rename") ok = x.IsString() && ((a.rename = x.GetString()), true);
        else if (key == "sigmoid") ok = x.IsBool() && ((a.sigmoid = x.GetBool()), true);
        else if (key == "resize") ok = x.IsBool() && ((a.resizeToInput = x.GetBool()), true);
        else if (key == "cast") ok = x.IsString() && Type(x.GetString(), a.castType) && a.castType != 4;
        else if (key == "fraction") ok = Int(x, a.fraction);
        else if (key == "gather") {
            ok = x.IsArray() && x.Size() > 0;
            for (size_t k = 0; ok && k < x.Size(); ++k) {
                int32_t g;
                ok = Int(x[static_cast<rapidjson::SizeType>(k)], g);
                a.gather.push_back(g);
            }
        } else if (key == "log") {
            ok = x.IsArray() && x.Size() > 0;
            for (size_t k = 0; ok && k < x.Size(); ++k) {
                int32_t g;
                ok = Int(x[static_cast<rapidjson::SizeType>(k)], g);
                a.logChannels.push_back(g);
            }
        } else if (key == "linear") {
            if (!x.IsArray()) return error = where + ": \"linear\" must be a list of steps", false;
            for (size_t k = 0; k < x.Size(); ++k) {
                LinearStep step;
                if (!ParseLinear(x[static_cast<rapidjson::SizeType>(k)], where + " linear " + std::to_string(k), step,
                                 error))
                    return false;
                a.linear.push_back(std::move(step));
            }
        }
        if (!ok) return error = where + ": bad value of \"" + key + "\"", false;
    }
    return true;
}

}  // namespace

bool ParseGraft(const std::string& text, ConvertOptions& options, std::string& error) {
    rapidjson::Document doc;
    doc.Parse(text.c_str(), text.size());
    if (doc.HasParseError()) {
        error = std::string("graft: ") + rapidjson::GetParseError_En(doc.GetParseError()) + " at offset " +
                std::to_string(doc.GetErrorOffset());
        return false;
    }
    if (!doc.IsObject()) return error = "graft: not a JSON object", false;
    if (!OnlyKnown(doc, "graft", {"input", "outputs", "constants"}, error)) return false;
    ConvertOptions result = options;
    result.input = InputAdapter();
    result.outputs.clear();
    result.constants.clear();
    result.inputHeight = result.inputWidth = 0;
    if (doc.HasMember("input") && !ParseInput(doc["input"], result.input, result, error)) return false;
    if (doc.HasMember("outputs")) {
        const Value& list = doc["outputs"];
        if (!list.IsArray()) return error = "\"outputs\" is not a list", false;
        for (size_t k = 0; k < list.Size(); ++k) {
            OutputAdapter a;
            if (!ParseOutput(list[static_cast<rapidjson::SizeType>(k)], "output " + std::to_string(k), a, error))
                return false;
            result.outputs.push_back(std::move(a));
        }
    }
    if (doc.HasMember("constants")) {
        const Value& list = doc["constants"];
        if (!list.IsArray()) return error = "\"constants\" is not a list", false;
        for (size_t k = 0; k < list.Size(); ++k) {
            const Value& c = list[static_cast<rapidjson::SizeType>(k)];
            const std::string where = "constant " + std::to_string(k);
            if (!c.IsObject() || !OnlyKnown(c, where, {"name", "values", "cast", "fraction"}, error)) {
                if (error.empty()) error = where + " is not an object";
                return false;
            }
            ConvertOptions::Constant constant;
            if (!c.HasMember("name") || !c["name"].IsString()) return error = where + " has no name", false;
            constant.name = c["name"].GetString();
            if (!c.HasMember("values") || !Floats(c["values"], constant.values) || constant.values.empty())
                return error = where + ": \"values\" must be a list of numbers", false;
            if (c.HasMember("cast") && !(c["cast"].IsString() && Type(c["cast"].GetString(), constant.castType) &&
                                         constant.castType != 4))
                return error = where + ": bad value of \"cast\"", false;
            if (c.HasMember("fraction") && !Int(c["fraction"], constant.fraction))
                return error = where + ": bad value of \"fraction\"", false;
            result.constants.push_back(std::move(constant));
        }
    }
    options = std::move(result);
    return true;
}

bool ReadGraftFile(const std::string& path, ConvertOptions& options, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return error = "cannot read " + path, false;
    std::ostringstream text;
    text << in.rdbuf();
    if (!ParseGraft(text.str(), options, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace nnconvert
