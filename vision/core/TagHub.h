#pragma once
// Splits the small record texts that travel inside model packages (one
// record per line, fields separated by a blank) into tables of fields.

#include <string>
#include <vector>

namespace vorpa {
namespace video_utils {

class tag_hub {
public:
    // Pieces between occurrences of the delimiter, empty pieces left out; an
    // empty delimiter gives the whole text (nothing for an empty text).
    static std::vector<std::string> split(const std::string& text, const std::string& delimiter);
    // One row of fields per non-empty record.
    static std::vector<std::vector<std::string>> parse(const std::string& text, const std::string& record_delimiter,
                                                       const std::string& field_delimiter);
};

}  // namespace video_utils
}  // namespace vorpa
