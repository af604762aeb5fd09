#pragma once
// Resolution of paths that come from package content (configuration files,
// event lists, model names, texture and shader names).
//
// Package content is outside input: a name in it must never reach a file
// outside the folder it was shipped in.  Every such name is joined to its root
// here, normalised lexically ("." and ".." components, repeated "/"), and
// refused when it is absolute or climbs above the root.  A refusal is logged
// once at level 6 and reported as false, so callers take their own failure
// path (usually: skip the item).
//
// `resolve` also follows symbolic links: a name whose real path leaves the
// real path of the root (a link inside the package that points outside it) is
// refused like a name with "..".  The same real-path test serves every other
// confinement (script file access, model names, image siblings).

//
// Reading a package file: a name checked and then opened by name leaves a gap
// in which a link can be swapped in.  `openInside` closes it by verifying
// what was opened rather than what was named: it opens the file, then asks
// the opened descriptor for its real path and refuses it (closing it) unless
// that path lies inside the real path of the root and is a regular file.
// Every reader of package content opens through it (or `readInside`).

#include <string>
#include <vector>

namespace VQEBasic {

class PackagePath {
public:
    // Lexical normal form: repeated "/" collapsed, "." dropped, "a/.." folded.
    // A leading "/" is kept; ".." that cannot fold stays at the front of a
    // relative path and is dropped at the front of an absolute one ("/.." is "/").
    // A trailing "/" of a non-empty path is kept.  "" stays "".
    static std::string normalize(const std::string& path);

    // True when `relative` is a relative path whose normal form stays inside
    // the root (it may name the root itself).
    static bool isContained(const std::string& relative);

    // Joins `relative` to `root` and writes the normal form to `out`.
    // Refused (false, a level-6 log line, `out` untouched) when `relative` is
    // absolute or leaves the root.  An empty `relative` names the root.
    static bool resolve(const std::string& root, const std::string& relative, std::string& out);

    // True when the absolute or relative `path`, once normalised, lies inside
    // `root` (also normalised); used for names that arrive already joined.
    static bool isInside(const std::string& root, const std::string& path);

    // The absolute form of `path` (a relative one is taken from the working
    // directory) with every symbolic link of its existing part followed, in
    // lexical normal form.  False when it cannot be formed.
    static bool realPath(const std::string& path, std::string& out);

    // True when the real path `path` is `folder` or lies below it, component by
    // component (so "/pkg2" is not inside "/pkg").  Both must be real paths.
    static bool isRealInside(const std::string& folder, const std::string& path);

    // True when `path`, with its symbolic links followed, stays inside the real
    // path of `root`; its real path goes to `real` when given.  Not logged.
    static bool staysInside(const std::string& root, const std::string& path, std::string* real = nullptr);

    // Opens `path` (a name already joined to its root, e.g. by `resolve`) for
    // reading and verifies the opened file: a regular file whose real path,
    // taken from the open descriptor, lies inside the real path of `root`.
    // Answers the descriptor (close-on-exec; the caller closes it), or -1 with
    // a level-6 log line when the file is refused or cannot be opened (a
    // missing file, which optional package files often are, logs at level 3).
    static int openInside(const std::string& root, const std::string& path);
    // The same with several allowed roots: the file may lie inside any of them.
    static int openInside(const std::vector<std::string>& roots, const std::string& path);

    // The whole file through `openInside`; false (logged) when it is refused,
    // cannot be read or is larger than `maxBytes`.  `out` is untouched then.
    static bool readInside(const std::string& root, const std::string& path, std::string& out,
                           size_t maxBytes = kMaxReadBytes);
    static bool readInside(const std::vector<std::string>& roots, const std::string& path, std::string& out,
                           size_t maxBytes = kMaxReadBytes);

    // Package text files (configurations, scripts, tables) are small; a larger
    // one is refused rather than read into memory.
    static constexpr size_t kMaxReadBytes = size_t(256) << 20;
};

}  // namespace VQEBasic
