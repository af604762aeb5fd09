#pragma once
#include <string>
#include <vector>

namespace vorpa {
namespace arscan_common {

class FileIO {
public:
    // Fields of text between delimiters; every delimiter ends a field (empty
    // ones too) and the last field is always there, so an empty text gives
    // one empty field.
    static std::vector<std::string> SplitString(const std::string& text, char delimiter);
};

}  // namespace arscan_common
}  // namespace vorpa
