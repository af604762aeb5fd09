#include "vision/core/TagHub.h"

namespace vorpa {
namespace video_utils {

std::vector<std::string> tag_hub::split(const std::string& text, const std::string& delimiter) {
    std::vector<std::string> pieces;
    if (delimiter.empty()) {
        if (!text.empty()) pieces.push_back(text);
        return pieces;
    }
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(delimiter, start);
        if (at == std::string::npos) break;
        if (at > start) pieces.push_back(text.substr(start, at - start));
        start = at + delimiter.size();
    }
    if (start < text.size()) pieces.push_back(text.substr(start));
    return pieces;
}

std::vector<std::vector<std::string>> tag_hub::parse(const std::string& text, const std::string& record_delimiter,
                                                     const std::string& field_delimiter) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& record : split(text, record_delimiter)) rows.push_back(split(record, field_delimiter));
    return rows;
}

}  // namespace video_utils
}  // namespace vorpa
