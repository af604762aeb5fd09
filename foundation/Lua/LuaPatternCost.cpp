#include "foundation/Lua/LuaPatternCost.h"

#include <cctype>
#include <cstring>

namespace VQE {
namespace LuaPatternCost {

namespace {

constexpr char kEsc = '%';
constexpr int kMaxCaptures = 32;
constexpr long kUnfinished = -1;
constexpr long kPosition = -2;

// Thrown inside the walk to end it at once (over the limit, too deep, malformed).
struct Stop {};

struct Walk {
    const char* src;
    const char* end;
    const char* pend;
    int level = 0;
    int depth = 0;
    struct {
        const char* init;
        long len;
    } capture[kMaxCaptures];
    long long steps = 0;
    long long limit = 0;
    Result* result = nullptr;

    void step(long long n = 1) {
        steps += n;
        if (steps > limit) {
            result->overLimit = true;
            throw Stop{};
        }
    }
    [[noreturn]] void malformed() {
        result->malformed = true;
        throw Stop{};
    }
};

bool classMatches(int c, int cl) {
    bool res;
    switch (std::tolower(cl)) {
    case 'a': res = std::isalpha(c); break;
    case 'c': res = std::iscntrl(c); break;
    case 'd': res = std::isdigit(c); break;
    case 'l': res = std::islower(c); break;
    case 'p': res = std::ispunct(c); break;
    case 's': res = std::isspace(c); break;
    case 'u': res = std::isupper(c); break;
    case 'w': res = std::isalnum(c); break;
    case 'x': res = std::isxdigit(c); break;
    case 'z': res = (c == 0); break;
    default: return cl == c;
    }
    return std::islower(cl) ? res : !res;
}

// `p` at "[", `ec` at its "]".
bool bracketMatches(int c, const char* p, const char* ec) {
    bool sig = true;
    if (*(p + 1) == '^') {
        sig = false;
        ++p;
    }
    while (++p < ec) {
        if (*p == kEsc) {
            ++p;
            if (classMatches(c, static_cast<unsigned char>(*p))) return sig;
        } else if (*(p + 1) == '-' && p + 2 < ec) {
            p += 2;
            if (static_cast<unsigned char>(*(p - 2)) <= c && c <= static_cast<unsigned char>(*p)) return sig;
        } else if (static_cast<unsigned char>(*p) == c) {
            return sig;
        }
    }
    return !sig;
}

const char* classEnd(Walk& w, const char* p) {
    const char c = *p++;
    if (c == kEsc) {
        if (p >= w.pend) w.malformed();
        return p + 1;
    }
    if (c == '[') {
        if (p < w.pend && *p == '^') ++p;
        do {  // the first character after "[" (or "[^") is never its end
            if (p >= w.pend) w.malformed();
            if (*(p++) == kEsc && p < w.pend) ++p;
        } while (p >= w.pend || *p != ']');
        return p + 1;
    }
    return p;
}

bool singleMatches(const char* s, const char* p, const char* ep, const Walk& w) {
    if (s >= w.end) return false;
    const int c = static_cast<unsigned char>(*s);
    switch (*p) {
    case '.': return true;
    case kEsc: return classMatches(c, static_cast<unsigned char>(*(p + 1)));
    case '[': return bracketMatches(c, p, ep - 1);
    default: return static_cast<unsigned char>(*p) == c;
    }
}

const char* match(Walk& w, const char* s, const char* p);

const char* maxExpand(Walk& w, const char* s, const char* p, const char* ep) {
    long i = 0;
    while (singleMatches(s + i, p, ep, w)) {
        ++i;
        w.step();
    }
    while (i >= 0) {
        const char* res = match(w, s + i, ep + 1);
        if (res) return res;
        --i;
    }
    return nullptr;
}

const char* minExpand(Walk& w, const char* s, const char* p, const char* ep) {
    for (;;) {
        const char* res = match(w, s, ep + 1);
        if (res) return res;
        if (!singleMatches(s, p, ep, w)) return nullptr;
        ++s;
        w.step();
    }
}

const char* startCapture(Walk& w, const char* s, const char* p, long what) {
    if (w.level >= kMaxCaptures) w.malformed();
    w.capture[w.level].init = s;
    w.capture[w.level].len = what;
    ++w.level;
    const char* res = match(w, s, p);
    if (!res) --w.level;
    return res;
}

const char* endCapture(Walk& w, const char* s, const char* p) {
    int l = -1;
    for (int i = w.level - 1; i >= 0; --i) {
        if (w.capture[i].len == kUnfinished) {
            l = i;
            break;
        }
    }
    if (l < 0) w.malformed();
    w.capture[l].len = static_cast<long>(s - w.capture[l].init);
    const char* res = match(w, s, p);
    if (!res) w.capture[l].len = kUnfinished;
    return res;
}

const char* matchBalance(Walk& w, const char* s, const char* p) {
    if (p + 1 >= w.pend) w.malformed();
    if (s >= w.end || *s != *p) return nullptr;
    const char b = *p;
    const char e = *(p + 1);
    int open = 1;
    while (++s < w.end) {
        w.step();
        if (*s == e) {
            if (--open == 0) return s + 1;
        } else if (*s == b) {
            ++open;
        }
    }
    return nullptr;
}

const char* matchCapture(Walk& w, const char* s, int l) {
    l -= '1';
    if (l < 0 || l >= w.level || w.capture[l].len == kUnfinished) w.malformed();
    const long len = w.capture[l].len == kPosition ? 0 : w.capture[l].len;
    w.step(len);
    if (static_cast<long>(w.end - s) >= len && std::memcmp(w.capture[l].init, s, static_cast<size_t>(len)) == 0)
        return s + len;
    return nullptr;
}

struct DepthGuard {
    Walk& w;
    explicit DepthGuard(Walk& walk) : w(walk) {
        if (++w.depth > kMaxDepth) {
            w.result->tooDeep = true;
            throw Stop{};
        }
    }
    ~DepthGuard() { --w.depth; }
};

const char* match(Walk& w, const char* s, const char* p) {
    DepthGuard guard(w);
    for (;;) {
        w.step();
        if (p >= w.pend) return s;
        switch (*p) {
        case '(':
            if (p + 1 < w.pend && *(p + 1) == ')') return startCapture(w, s, p + 2, kPosition);
            return startCapture(w, s, p + 1, kUnfinished);
        case ')': return endCapture(w, s, p + 1);
        case kEsc:
            if (p + 1 < w.pend && *(p + 1) == 'b') {
                s = matchBalance(w, s, p + 2);
                if (!s) return nullptr;
                p += 4;
                continue;
            }
            if (p + 1 < w.pend && *(p + 1) == 'f') {
                p += 2;
                if (p >= w.pend || *p != '[') w.malformed();
                const char* ep = classEnd(w, p);
                const int prev = s == w.src ? 0 : static_cast<unsigned char>(*(s - 1));
                const int cur = s < w.end ? static_cast<unsigned char>(*s) : 0;
                if (bracketMatches(prev, p, ep - 1) || !bracketMatches(cur, p, ep - 1)) return nullptr;
                p = ep;
                continue;
            }
            if (p + 1 < w.pend && std::isdigit(static_cast<unsigned char>(*(p + 1)))) {
                s = matchCapture(w, s, static_cast<unsigned char>(*(p + 1)));
                if (!s) return nullptr;
                p += 2;
                continue;
            }
            break;
        case '$':
            if (p + 1 == w.pend) return s == w.end ? s : nullptr;
            break;
        default: break;
        }
        const char* ep = classEnd(w, p);
        const bool m = singleMatches(s, p, ep, w);
        const char next = ep < w.pend ? *ep : '\0';
        switch (next) {
        case '?': {
            if (m) {
                const char* res = match(w, s + 1, ep + 1);
                if (res) return res;
            }
            p = ep + 1;
            continue;
        }
        case '*': return maxExpand(w, s, p, ep);
        case '+': return m ? maxExpand(w, s + 1, p, ep) : nullptr;
        case '-': return minExpand(w, s, p, ep);
        default:
            if (!m) return nullptr;
            ++s;
            p = ep;
            continue;
        }
    }
}

}  // namespace

Result count(const char* subject, size_t subjectLength, const char* pattern, size_t patternLength, size_t init,
             Scan scan, long long limit, long long maxMatches) {
    Result result;
    Walk w;
    w.src = subject;
    w.end = subject + subjectLength;
    w.pend = pattern + patternLength;
    w.limit = limit;
    w.result = &result;
    const char* p = pattern;
    const bool anchor = scan != Scan::kEach && patternLength > 0 && *p == '^';
    if (anchor) ++p;
    if (init > subjectLength) init = subjectLength;
    const char* s = subject + init;
    long long matches = 0;
    try {
        for (;;) {
            w.level = 0;
            w.step();
            const char* e = match(w, s, p);
            if (e) {
                ++matches;
                if (scan == Scan::kFirst) break;
            }
            if (scan != Scan::kFirst && maxMatches >= 0 && matches >= maxMatches) break;
            if (e && e > s) {
                s = e;
            } else if (s < w.end) {
                ++s;
            } else {
                break;
            }
            if (anchor) break;
        }
    } catch (const Stop&) {
    }
    result.steps = w.steps;
    return result;
}

}  // namespace LuaPatternCost
}  // namespace VQE
