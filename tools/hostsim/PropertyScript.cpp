#include "tools/hostsim/PropertyScript.h"

#include <fstream>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "foundation/Text/JsonNesting.h"

namespace hostsim {
namespace {

// A line is {"key", "value", "expect"}; the value is one property value, which
// the adapter refuses long before this depth.  Deeper lines are refused before
// parsing: the writer that passes the value on walks it recursively.
constexpr size_t kMaxLineNesting = 64;

std::string toText(const rapidjson::Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace

bool loadPropertyScript(const std::string& path, std::vector<PropertyCommand>& commands, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        const std::string where = path + ":" + std::to_string(number);
        if (VQEBasic::jsonNestingDepth(line.data(), line.size(), kMaxLineNesting) > kMaxLineNesting) {
            error = where + ": nested deeper than " + std::to_string(kMaxLineNesting) + " levels";
            return false;
        }
        rapidjson::Document doc;
        doc.Parse<rapidjson::kParseIterativeFlag>(line.c_str(), line.size());
        if (doc.HasParseError() || !doc.IsObject()) {
            error = where + ": not a JSON object";
            return false;
        }
        auto key = doc.FindMember("key");
        auto value = doc.FindMember("value");
        if (key == doc.MemberEnd() || !key->value.IsString() || value == doc.MemberEnd()) {
            error = where + ": needs \"key\" (string) and \"value\"";
            return false;
        }
        PropertyCommand command;
        command.key = key->value.GetString();
        command.value = toText(value->value);
        command.origin = where;
        auto expect = doc.FindMember("expect");
        if (expect != doc.MemberEnd()) {
            if (!expect->value.IsInt()) {
                error = where + ": \"expect\" must be an integer";
                return false;
            }
            command.expect = expect->value.GetInt();
        }
        commands.push_back(std::move(command));
    }
    return true;
}

bool parsePropertyFlag(const std::string& flag, PropertyCommand& command, std::string& error) {
    const size_t eq = flag.find('=');
    if (eq == std::string::npos || eq == 0) {
        error = "--prop wants KEY=JSON, got " + flag;
        return false;
    }
    command.key = flag.substr(0, eq);
    // Passed as written: the adapter is the one that judges the JSON.
    command.value = flag.substr(eq + 1);
    command.expect = 0;
    command.origin = "--prop " + command.key;
    return true;
}

}  // namespace hostsim
