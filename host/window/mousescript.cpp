/*
 * Turns mouse script text into a list of events, and modifier bits back into the script's
 * spelling. loadMouseScript reads a file and passes its text to parseMouseScript, which goes line
 * by line and stops at the first bad one. Events collect in a local script that is moved out only
 * at the end, so a failure leaves the caller's object as it was.
 */
#include "mousescript.h"

#include <tamblor/hostwindow.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tamblor::window {

namespace {

struct ModName {
    const char* name;
    uint32_t bit;
};
// Used for parsing and for printing; the order here is the order in which modifierText lists the
// names.
constexpr ModName kMods[] = {
    {"shift", TAMBLOR_MOD_SHIFT},
    {"command", TAMBLOR_MOD_COMMAND},
    {"option", TAMBLOR_MOD_OPTION},
    {"control", TAMBLOR_MOD_CONTROL},
};

// Accepts only a whole number within lo..hi: "12x" fails because strtol stops at the x. errno is
// cleared first, since strtol sets it on overflow but never resets it. On failure out is
// untouched.
bool parseInt(const std::string& s, long lo, long hi, int& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

bool fail(std::string* error, int line, const std::string& what) {
    if (error) *error = "mouse script line " + std::to_string(line) + ": " + what;
    return false;
}

}  // namespace

bool parseMouseScript(const std::string& text, MouseScript& out, std::string* error) {
    MouseScript script;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        // Blank and comment lines count too, so messages match the line numbers of the file.
        ++lineNo;
        auto hash = raw.find('#');
        if (hash != std::string::npos) raw.erase(hash);
        // Separators become blanks, so "shift+command" splits into two words, "press 10,20" reads
        // like "press 10 20", and CRLF line ends do no harm.
        for (char& c : raw)
            if (c == '+' || c == '\t' || c == '\r' || c == ',') c = ' ';
        std::istringstream words(raw);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty()) continue;

        MouseEvent ev;
        ev.line = lineNo;
        const std::string& verb = w[0];
        if (verb == "idle") {
            ev.kind = MouseEvent::Kind::Idle;
            if (w.size() != 2) return fail(error, lineNo, "idle takes one count");
            if (!parseInt(w[1], 0, 1000000, ev.count)) return fail(error, lineNo, "bad idle count \"" + w[1] + "\"");
            script.events.push_back(ev);
            continue;
        }
        if (verb == "press")
            ev.kind = MouseEvent::Kind::Press;
        else if (verb == "move")
            ev.kind = MouseEvent::Kind::Move;
        else if (verb == "release")
            ev.kind = MouseEvent::Kind::Release;
        else
            return fail(error, lineNo, "unknown command \"" + verb + "\"");
        if (w.size() < 3) return fail(error, lineNo, verb + " needs X and Y");
        if (!parseInt(w[1], -100000, 100000, ev.x)) return fail(error, lineNo, "bad X \"" + w[1] + "\"");
        if (!parseInt(w[2], -100000, 100000, ev.y)) return fail(error, lineNo, "bad Y \"" + w[2] + "\"");
        // Words after Y must all be modifiers. Bits are ORed together, so naming one twice changes
        // nothing.
        for (size_t i = 3; i < w.size(); ++i) {
            bool known = false;
            for (const ModName& m : kMods)
                if (w[i] == m.name) {
                    ev.modifiers |= m.bit;
                    known = true;
                }
            if (!known) return fail(error, lineNo, "unknown modifier \"" + w[i] + "\"");
        }
        script.events.push_back(ev);
    }
    out = std::move(script);
    return true;
}

bool loadMouseScript(const std::string& path, MouseScript& out, std::string* error) {
    // A directory opens as a stream that reads nothing; it is no script.
    std::error_code ec;
    // With an error code this call does not throw; a missing path gives false and is reported by
    // the failed open below.
    if (std::filesystem::is_directory(path, ec)) {
        if (error) *error = "cannot read '" + path + "': is a directory";
        return false;
    }
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        if (error) *error = "cannot read mouse script " + path;
        return false;
    }
    std::ostringstream ss;
    ss << f.rdbuf();
    // An empty file gives empty text, which parses successfully as a script without events.
    return parseMouseScript(ss.str(), out, error);
}

// Command and shift together give "shift+command", whichever was written first; bits not in the
// table are dropped.
std::string modifierText(uint32_t modifiers) {
    std::string s;
    for (const ModName& m : kMods)
        if (modifiers & m.bit) {
            if (!s.empty()) s += '+';
            s += m.name;
        }
    return s;
}

}  // namespace tamblor::window
