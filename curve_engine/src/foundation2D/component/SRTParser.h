#pragma once
// Timed subtitle lines of a lyrics or subtitle sticker, handed over as one
// JSON text ({"header": {name: text}, "content": [{"text", "timeId"}]}).
// Draws nothing and no system drives it: the owner sets the text, the
// sticker's script reads the lines and lowers the dirty flag.
//
// Lines and data are reference counted so that a script holding a line keeps
// it alive after a later text has replaced the data.

#include <map>
#include <string>
#include <vector>

#include "curve_engine/src/foundation2D/Component2D.h"
#include "render_core/core/Referenced.h"
#include "render_core/core/SharePtr.h"

namespace CurveEngine {

class CE_SRTLine : public VRC::Referenced {
public:
    CE_SRTLine(int index, double startTime, std::string text)
        : m_index(index), m_startTime(startTime), m_text(std::move(text)) {}
    int getIndex() const { return m_index; }
    double getStartTime() const { return m_startTime; }
    const std::string& getText() const { return m_text; }

private:
    int m_index;
    double m_startTime;
    std::string m_text;
};

class CE_SRTData : public VRC::Referenced {
public:
    int getSize() const { return static_cast<int>(m_lines.size()); }
    // Null when `i` is negative or not below getSize().
    CE_SRTLine* data(int i) const;
    // Null when `key` is null or absent.
    const char* getHeaderItem(const char* key) const;

    void addLine(CE_SRTLine* line) { m_lines.emplace_back(line); }
    // Keeps the first value of a name given twice.
    void addHeaderItem(const std::string& key, const std::string& value) { m_header.emplace(key, value); }

private:
    std::vector<VRC::SharePtr<CE_SRTLine>> m_lines;
    std::map<std::string, std::string> m_header;
};

class SRTParser : public Component2D {
    CURVE_CLASS_NAMES("SRTParser", "Component2D")

public:
    // Replaces the data with the lines of `json` and raises the dirty flag;
    // false (one level-6 line, previous state kept) when the text is refused.
    // The text last accepted again is a success that changes nothing.
    bool setSRTInfo(const char* json);
    CE_SRTData* getSRTData() const { return m_data.get(); }
    bool isDirty() const { return m_dirty; }
    void setDirty(bool dirty) { m_dirty = dirty; }

private:
    std::string m_lastInfo;
    VRC::SharePtr<CE_SRTData> m_data;
    bool m_dirty = false;
};

}  // namespace CurveEngine
