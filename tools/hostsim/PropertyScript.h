#pragma once
// Property commands for the host simulator: a JSON-lines file, one object per
// line {"key": "...", "value": <any JSON>, "expect": <int, default 0>}, blank
// lines and lines starting with '#' skipped; or a command-line flag KEY=JSON.

#include <string>
#include <vector>

namespace hostsim {

struct PropertyCommand {
    std::string key;
    std::string value;  // the value as JSON text, passed with its terminating NUL
    int expect = 0;     // the answer the filter must give
    std::string origin; // "file:line" or "--prop", for messages
};

bool loadPropertyScript(const std::string& path, std::vector<PropertyCommand>& commands, std::string& error);
bool parsePropertyFlag(const std::string& flag, PropertyCommand& command, std::string& error);

}  // namespace hostsim
