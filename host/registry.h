#pragma once
// The tamblor command's table of formats. Each format back end (host/<part>/) defines one
// static FormatRegistration; main() picks the back end by --format or by probing the bundle.
#include <string>
#include <vector>

namespace tamblor {

// The command line after the subcommand: the bundle path first, then everything else as given.
struct CommandLine {
    std::string command;            // "info", "process", "editor"
    std::string bundle;             // path of the bundle
    std::vector<std::string> args;  // remaining arguments, --format removed
};

// A command that cannot go on says so on stderr, "tamblor <command>: <message>"; returns its exit status, 1.
// The message stays one line: control characters in it (from paths and names as given) print escaped.
int fail(const CommandLine& cl, const std::string& message);
// A notice on stderr in the same form, for something the command goes on past.
void note(const CommandLine& cl, const std::string& message);
// `text` with control characters written as \n, \t, \r or \xNN.
std::string printable(const std::string& text);

struct FormatBackend {
    const char* name;                              // "vst", "rtas" or "au"
    const char* summary;                           // one line for --help
    bool (*probe)(const std::string& bundlePath);  // true when the bundle serves this format
    int (*info)(const CommandLine&);               // exit status
    int (*process)(const CommandLine&);
    int (*editor)(const CommandLine&);  // null when the format has no editor yet
};

// Registering a name twice merges the two: the later one fills in the commands the earlier left null
// (e.g. host/auview adds the "au" editor to host/au's loader).
struct FormatRegistration {
    explicit FormatRegistration(const FormatBackend& backend);
};

const std::vector<FormatBackend>& formats();
const FormatBackend* findFormat(const std::string& name);

}  // namespace tamblor
