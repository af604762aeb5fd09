#include "graphics_device/RenderLib/GLES2/PatcherUtils.h"

#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"

namespace LustrinEngine {
namespace PatcherUtils {

bool isWordChar(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_';
}

bool isWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void removeComment(std::string& text) {
    size_t a = 0;
    while (a < text.size()) {
        const size_t block = text.find("/*", a);
        const size_t line = text.find("//", a);
        if (block == npos && line == npos) return;
        if (block < line) {
            const size_t close = text.find("*/", block + 2);
            if (close == npos) {
                text.erase(block);
                return;
            }
            text.erase(block, close + 2 - block);
            a = block;
        } else {
            const size_t lf = text.find('\n', line);
            if (lf == npos) {
                text.erase(line);
                return;
            }
            text.erase(line, lf - line);
            a = line;
        }
    }
}

size_t findToken(const std::string& token, const std::string& text, size_t start) {
    if (token.empty()) return npos;
    size_t pos = start;
    while (pos < text.size()) {
        const size_t c = text.find(token, pos);
        if (c == npos) return npos;
        const size_t after = c + token.size();
        const bool wholeBefore = c == 0 || !isWordChar(text[c - 1]);
        const bool wholeAfter = after >= text.size() || !isWordChar(text[after]);
        if (wholeBefore && wholeAfter) return c;
        pos = after;
    }
    return npos;
}

int find_token_and_process(std::string& text, const std::string& token, const TokenCallback& callback,
                           size_t start, size_t end) {
    int calls = 0;
    size_t p = start;
    while (p != npos) {
        size_t c = findToken(token, text, p);
        if (c == npos || c >= end) break;
        const long d = callback(text, c);
        ++calls;
        p = c;
        if (end != npos) end = static_cast<size_t>(static_cast<long>(end) + d);
    }
    return calls;
}

size_t forward_if(const std::string& text, size_t pos, const std::function<bool(char)>& pred) {
    while (pos < text.size() && pred(text[pos])) ++pos;
    return pos < text.size() ? pos : text.size();
}

size_t backward_if(const std::string& text, size_t pos, const std::function<bool(char)>& pred) {
    if (pos > text.size()) pos = text.size();
    while (pos > 0 && pred(text[pos - 1])) --pos;
    return pos;
}

size_t nextToken(const std::string& text, size_t pos, std::string& out) {
    const size_t end = forward_if(text, pos, isWordChar);
    out = pos < end ? text.substr(pos, end - pos) : std::string();
    return end;
}

size_t prevToken(const std::string& text, size_t pos, std::string& out) {
    if (pos > text.size()) pos = text.size();
    const size_t start = backward_if(text, pos, isWordChar);
    out = text.substr(start, pos - start);
    return start;
}

size_t wordBefore(const std::string& text, size_t pos, std::string& out) {
    const size_t end = backward_if(text, pos, isWhitespace);
    const size_t start = prevToken(text, end, out);
    return out.empty() ? npos : start;
}

size_t wordAfter(const std::string& text, size_t pos, std::string& out) {
    return nextToken(text, forward_if(text, pos, isWhitespace), out);
}

size_t getTokenBeforeParam(const std::string& text, size_t pos, std::string& out) {
    out.clear();
    if (text.empty()) return npos;
    const size_t paren = text.find_last_of("()", pos < text.size() ? pos : text.size() - 1);
    if (paren == npos || text[paren] == ')') return npos;
    return wordBefore(text, paren, out);
}

std::string getTokenBeforeParam(const std::string& text, size_t pos) {
    std::string name;
    getTokenBeforeParam(text, pos, name);
    return name;
}

bool isFunctionParam(const std::string& text, size_t pos) {
    const std::string name = getTokenBeforeParam(text, pos);
    return !(name.empty() || name == "if" || name == "for" || name == "switch" || name == "while");
}

// The first non-whitespace character after the first ")" at or after pos, or 0.
static char charAfterParams(const std::string& text, size_t pos) {
    const size_t close = text.find(')', pos);
    if (close == npos) return 0;
    const size_t next = forward_if(text, close + 1, isWhitespace);
    return next < text.size() ? text[next] : 0;
}

bool isFunctionDef(const std::string& text, size_t pos) {
    return isFunctionParam(text, pos) && charAfterParams(text, pos) == '{';
}

bool isFunctionCall(const std::string& text, size_t pos) {
    return isFunctionParam(text, pos) && text.find(')', pos) != npos && charAfterParams(text, pos) != '{';
}

size_t functionBegin(const std::string& text, size_t pos) {
    size_t from = pos;
    size_t close = npos;
    while (true) {
        const size_t brace = from == npos ? npos : text.rfind('{', from);
        if (brace == npos) {
            LGFX_LOGE("RendererDevice: [yFlipPatch] unable to find function begin");
            return npos;
        }
        const size_t k = backward_if(text, brace, isWhitespace);
        if (k > 0 && text[k - 1] == ')' && k >= 2 && isFunctionParam(text, k - 2)) {
            close = k - 1;
            break;
        }
        if (k == 0) {
            LGFX_LOGE("RendererDevice: [yFlipPatch] unable to find function begin");
            return npos;
        }
        from = k - 1;
    }
    const size_t open = text.rfind('(', close);
    std::string name, type;
    const size_t nameStart = open == npos ? npos : wordBefore(text, open, name);
    const size_t typeStart = nameStart == npos ? npos : wordBefore(text, nameStart, type);
    if (typeStart == npos) {
        LGFX_LOGE("RendererDevice: [yFlipPatch] unable to find function begin");
        return npos;
    }
    std::string qualifier;
    const size_t qualStart = wordBefore(text, typeStart, qualifier);
    if (qualifier == "lowp" || qualifier == "mediump" || qualifier == "highp") return qualStart;
    return typeStart;
}

size_t findClosingBrace(const std::string& text, size_t pos) {
    if (pos >= text.size() || text[pos] != '{')
        LGFX_LOGE("RendererDevice: [yFlipPatch] calling findClosingBrace() with wrong pos!");
    int depth = 1;
    for (size_t i = pos + 1; i < text.size(); ++i) {
        if (text[i] == '{') ++depth;
        else if (text[i] == '}' && --depth == 0) return i;
    }
    return text.size();
}

size_t findClosingBracket(const std::string& text, size_t pos) {
    char open = pos < text.size() ? text[pos] : 0;
    char close = 0;
    switch (open) {
        case '(': close = ')'; break;
        case '<': close = '>'; break;
        case '[': close = ']'; break;
        case '{': close = '}'; break;
        default:
            LGFX_LOGE("RendererDevice: [yFlipPatch] calling findClosingBracket() with wrong pos!");
            return npos;
    }
    int depth = 1;
    for (size_t i = pos + 1; i < text.size(); ++i) {
        if (text[i] == open) ++depth;
        else if (text[i] == close && --depth == 0) return i;
    }
    LGFX_LOGE("RendererDevice: [yFlipPatch] calling findClosingBracket() with wrong pos!");
    return npos;
}

size_t getArgument(const std::string& text, size_t start) {
    size_t p = text.find_first_of(",()", start);
    if (p != npos && text[p] == '(') {
        const size_t close = findClosingBracket(text, p);
        p = close == npos ? npos : text.find_first_of(",)", close + 1);
    }
    if (p == npos) LGFX_LOGE("RendererDevice: [yFlipPatch] nextArgument() failed to find next argument!");
    return p;
}

}  // namespace PatcherUtils
}  // namespace LustrinEngine
