#include "effect/effect_framework/algorithm/NetworkManager.h"

namespace VQE {

int NetworkManager::get(const std::string&, const Headers&) { return 0; }

int NetworkManager::post(const std::string&, const Headers&, const std::string& body) {
    m_lastBodySize = body.size();
    return 0;
}

int NetworkManager::post(const std::string& url, const Headers& headers, std::string&& body) {
    const std::string taken(std::move(body));
    return post(url, headers, taken);
}

}  // namespace VQE
