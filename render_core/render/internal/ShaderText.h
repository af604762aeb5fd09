#pragma once
// Rewriting of OpenGL ES shader text for desktop OpenGL, shared by the GLES 2
// and GLES 3 program classes.

#include <cstddef>
#include <string>

namespace VRC::shadertext {

// Replaces every occurrence of `from` at or after `start` by `to`; inserted
// text is not searched again.  An empty `from` changes nothing.
void replaceString(std::string& text, const std::string& from, const std::string& to,
                   size_t start);
// Removes "#extension <name> : require|enable" directives (blanks allowed
// around the name and the colon); the name is matched literally.
void regexReplace(std::string& text, const std::string& extension);
// The renames and extension removals both versions apply.
void convertCommon(std::string& source);
// GLES 2: also strips precision statements and qualifiers; adds no version line.
void convertGles2(std::string& source);
// GLES 3: keeps precision, prefixes "#version 330\n" for a 300 source, else "#version 100\n".
void convertGles3(std::string& source);

}  // namespace VRC::shadertext
