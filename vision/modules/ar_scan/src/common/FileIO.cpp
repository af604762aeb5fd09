#include "vision/modules/ar_scan/src/common/FileIO.h"

namespace vorpa {
namespace arscan_common {

std::vector<std::string> FileIO::SplitString(const std::string& text, char delimiter) {
    std::vector<std::string> fields;
    std::string field;
    for (char ch : text) {
        if (ch == delimiter) {
            fields.push_back(field);
            field.clear();
        } else {
            field += ch;
        }
    }
    fields.push_back(field);
    return fields;
}

}  // namespace arscan_common
}  // namespace vorpa
