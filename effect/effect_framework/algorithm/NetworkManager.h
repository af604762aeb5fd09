#pragma once
// The effect manager's gateway for HTTP requests from package scripts.  It
// carries no transport: every request completes at once with 0 and sends
// nothing.  A transport, if one is ever added, stays off by default behind
// an app setting with a host allow-list, and keeps these calling forms.

#include <map>
#include <string>

namespace VQE {

class EffectManager;

class NetworkManager {
public:
    using Headers = std::map<std::string, std::string>;

    void init(EffectManager* manager) {
        if (manager) m_initialized = true;
    }
    void deinit() { m_initialized = false; }
    bool initialized() const { return m_initialized; }

    int get(const std::string& url, const Headers& headers);
    int post(const std::string& url, const Headers& headers, const std::string& body);
    int post(const std::string& url, const Headers& headers, std::string&& body);

    // What the last post carried (diagnostic; nothing is sent).
    size_t lastBodySize() const { return m_lastBodySize; }

private:
    bool m_initialized = false;
    size_t m_lastBodySize = 0;
};

}  // namespace VQE
