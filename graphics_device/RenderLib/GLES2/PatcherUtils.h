#pragma once
// Text operations over GLSL source used by the y-flip patchers.  They do not
// parse GLSL: they find whole-word tokens, look at neighbouring words and match
// brackets.  Every read is bounds-checked; a scan that runs past the text
// answers npos (or the text length where stated), never reads outside it.

#include <cstddef>
#include <functional>
#include <string>

namespace LustrinEngine {
namespace PatcherUtils {

constexpr size_t npos = std::string::npos;

// A callback of the token walker gets the text and the position of the found
// token; it must move the position past what it handled and returns the change
// of the text's length.
using TokenCallback = std::function<long(std::string& text, size_t& pos)>;

bool isWordChar(char c);
bool isWhitespace(char c);

void removeComment(std::string& text);
size_t findToken(const std::string& token, const std::string& text, size_t start);
int find_token_and_process(std::string& text, const std::string& token, const TokenCallback& callback,
                           size_t start = 0, size_t end = npos);

// First position at or after pos whose character fails pred, or the text length.
size_t forward_if(const std::string& text, size_t pos, const std::function<bool(char)>& pred);
// Smallest p <= pos such that every character in [p, pos) satisfies pred.
size_t backward_if(const std::string& text, size_t pos, const std::function<bool(char)>& pred);
// The word starting at pos; returns its end.
size_t nextToken(const std::string& text, size_t pos, std::string& out);
// The word ending just before pos (pos is one past its last character); returns its start.
size_t prevToken(const std::string& text, size_t pos, std::string& out);
// Word before pos, skipping whitespace first; npos when there is none.
size_t wordBefore(const std::string& text, size_t pos, std::string& out);
// Word after pos, skipping whitespace first; returns its end.
size_t wordAfter(const std::string& text, size_t pos, std::string& out);

std::string getTokenBeforeParam(const std::string& text, size_t pos);
size_t getTokenBeforeParam(const std::string& text, size_t pos, std::string& out);
bool isFunctionParam(const std::string& text, size_t pos);
bool isFunctionDef(const std::string& text, size_t pos);
bool isFunctionCall(const std::string& text, size_t pos);
size_t functionBegin(const std::string& text, size_t pos);
size_t findClosingBrace(const std::string& text, size_t pos);
size_t findClosingBracket(const std::string& text, size_t pos);
size_t getArgument(const std::string& text, size_t start);

}  // namespace PatcherUtils
}  // namespace LustrinEngine
