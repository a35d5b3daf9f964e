/*
 * Turns command-line text into numbers, MIDI messages and a filled ProcessOptions. The number
 * helpers trim their input and return false on failure; the option parsers build on them and add a
 * one-line message. parseProcessOptions gathers everything in a local object, checks the paths
 * against each other after the last argument and hands the result over only on success, while
 * parseInfoOptions writes into the caller's object as it goes. Event times stay in seconds or
 * frames until midiFrame is given a sample rate, so parsing does not need to know the rate.
 */
#include "options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <sys/stat.h>

namespace tamblor::host {

// isspace is undefined for negative values, which a plain char may hold for a non-ASCII byte,
// hence the casts. A string of blanks only gives an empty one.
std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// Only the first '=' splits, so "a=b=c" gives the name "a" and the value "b=c". The value may be
// empty. When an empty name makes this return false, both outputs have already been overwritten.
bool splitAssignment(const std::string& text, std::string& name, std::string& value) {
    size_t eq = text.find('=');
    if (eq == std::string::npos) return false;
    name = trim(text.substr(0, eq));
    value = trim(text.substr(eq + 1));
    return !name.empty();
}

bool parseNumber(const std::string& text, double& value) {
    std::string t = trim(text);
    if (t.empty()) return false;
    // strtod sets errno on a range error but does not clear it, so an ERANGE left by an earlier
    // call would refuse a good number.
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    if (!end || *end || errno == ERANGE || !std::isfinite(v)) return false;
    // strtod also reads hex floats and "inf"; users mean plain decimals here.
    for (char c : t)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    value = v;
    return true;
}

bool parseInteger(const std::string& text, long long& value) {
    std::string t = trim(text);
    if (t.empty()) return false;
    errno = 0;
    char* end = nullptr;
    // Base 0 lets the prefix choose the base: "0x90" gives 144, and a leading 0 means octal.
    long long v = std::strtoll(t.c_str(), &end, 0);
    if (!end || *end || errno == ERANGE) return false;
    value = v;
    return true;
}

std::string rangeText(double end) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", end);
    return text;
}

// The float 0.1f is about 0.1000000015 as a double but prints as "0.1". A typed 0.1 lies below
// that lower end, yet equals its printed form, so it is accepted and moved up to the real end. An
// infinite end prints as text that parseNumber refuses, which leaves the plain comparison to
// decide.
bool inPrintedRange(double& value, double lo, double hi) {
    for (double end : {lo, hi}) {
        double printed;
        if (parseNumber(rangeText(end), printed) && value == printed) {
            value = end;
            return true;
        }
    }
    return value >= lo && value <= hi;
}

bool sameName(const std::string& a, const std::string& b) {
    std::string x = trim(a), y = trim(b);
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(x[i])) != std::tolower(static_cast<unsigned char>(y[i])))
            return false;
    return true;
}

namespace {

// getline yields no last field after a closing separator, so one is added: "on,1,60," gives four
// fields, the last empty, and the empty one is then refused as a number. An empty string gives no
// fields at all.
std::vector<std::string> splitOn(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    std::istringstream in(s);
    while (std::getline(in, cur, sep)) out.push_back(trim(cur));
    if (!s.empty() && s.back() == sep) out.push_back("");
    return out;
}

// The number is stored in `v` even when it is out of range, so callers use it only after a true
// result.
bool byteValue(const std::string& s, long long lo, long long hi, long long& v) {
    return parseInteger(s, v) && v >= lo && v <= hi;
}

}  // namespace

// Splits at the first ':' into time and event, then checks the event's fields by kind:
// "0.5:on,10,60,100" gives 0.5 seconds and the bytes 0x99, 60, 100. The event is built in `e` and
// copied to `out` at the end, so a refused text leaves `out` unchanged.
bool parseMidiEvent(const std::string& text, MidiEventArg& out, std::string& error) {
    const std::string bad = "bad --midi '" + text + "': ";
    size_t colon = text.find(':');
    if (colon == std::string::npos) {
        error = bad + "expected TIME:EVENT, e.g. 0.5:on,1,60,100";
        return false;
    }
    std::string when = trim(text.substr(0, colon));
    MidiEventArg e;
    if (!when.empty() && (when.back() == 'f' || when.back() == 'F')) {
        long long f;
        if (!parseInteger(when.substr(0, when.size() - 1), f) || f < 0) {
            error = bad + "the time must be a frame number >= 0";
            return false;
        }
        e.frame = f;
    } else {
        if (!when.empty() && (when.back() == 's' || when.back() == 'S')) when.pop_back();
        double t;
        if (!parseNumber(when, t) || t < 0) {
            error = bad + "the time must be seconds >= 0";
            return false;
        }
        e.seconds = t;
    }
    std::vector<std::string> f = splitOn(text.substr(colon + 1), ',');
    if (f.empty() || f[0].empty()) {
        error = bad + "no event after the time";
        return false;
    }
    std::string kind = f[0];
    std::transform(kind.begin(), kind.end(), kind.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    long long a = 0, b = 0, c = 0;
    if (kind == "on" || kind == "off" || kind == "cc") {
        const bool off = kind == "off";
        if (f.size() != 4 && !(off && f.size() == 3)) {
            error = bad + (kind == "cc" ? "expected cc,CHANNEL,CONTROLLER,VALUE"
                                        : "expected " + kind + ",CHANNEL,NOTE,VELOCITY");
            return false;
        }
        if (!byteValue(f[1], 1, 16, a)) {
            error = bad + "the channel must be 1..16";
            return false;
        }
        if (!byteValue(f[2], 0, 127, b) || (f.size() > 3 && !byteValue(f[3], 0, 127, c))) {
            error = bad + "data values must be 0..127";
            return false;
        }
        // With three fields there is no f[3] to read, so the release velocity is set to 64 here.
        if (off && f.size() == 3) c = 64;
        const int status = kind == "on" ? 0x90 : off ? 0x80 : 0xB0;
        // Channels count from 1 for the user but from 0 in the low four bits of the status byte:
        // "on" for channel 10 gives 0x90 | 9 = 0x99.
        e.bytes[0] = uint8_t(status | (a - 1));
        e.bytes[1] = uint8_t(b);
        e.bytes[2] = uint8_t(c);
    } else {
        if (f.size() < 1 || f.size() > 3) {
            error = bad + "expected STATUS[,DATA1[,DATA2]]";
            return false;
        }
        if (!byteValue(f[0], 0x80, 0xFF, a)) {
            error = bad + "the status byte must be 0x80..0xFF (or use on, off, cc)";
            return false;
        }
        // Data bytes that were not given stay 0, so "0xC0,5" is stored as 0xC0, 5, 0.
        if ((f.size() > 1 && !byteValue(f[1], 0, 127, b)) || (f.size() > 2 && !byteValue(f[2], 0, 127, c))) {
            error = bad + "data bytes must be 0..127";
            return false;
        }
        e.bytes[0] = uint8_t(a);
        e.bytes[1] = uint8_t(b);
        e.bytes[2] = uint8_t(c);
    }
    out = e;
    return true;
}

// Adding 0.5 before floor rounds a half upwards: 0.5 s at 11025 Hz is 5512.5, which becomes frame
// 5513. Negative times give 0.
long long framesAt(double seconds, double sampleRate) {
    const double f = std::floor(seconds * sampleRate + 0.5);
    // 2^63 and beyond (and anything not a number) cannot be converted; no file is that long anyway.
    if (!(f < 9223372036854775808.0)) return LLONG_MAX;
    return f < 0 ? 0 : (long long)f;
}

// A frame number wins over the seconds; the default of -1 marks an event whose time was given in
// seconds.
long long midiFrame(const MidiEventArg& e, double sampleRate) {
    if (e.frame >= 0) return e.frame;
    return framesAt(e.seconds, sampleRate);
}

std::string unknownOption(const std::string& arg) {
    return "unknown option '" + arg + "' (a file whose name begins with '-' is given as ./" + arg + ")";
}

// Leaves `i` on the value, so the caller's loop steps past it. The value is taken even when it
// begins with '-'; on failure `i` does not move.
bool takeOptionValue(const std::vector<std::string>& args, size_t& i, std::string& value, std::string& error) {
    if (i + 1 >= args.size()) {
        error = args[i] + " needs a value";
        return false;
    }
    value = args[++i];
    return true;
}

// Options and values must come as separate arguments here, and an option without its value gets
// the same "unknown argument" message. Settings read before an error stay in `o`.
bool parseInfoOptions(const std::vector<std::string>& args, ProcessOptions& o, std::string& error,
                      const std::string& usage) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!((a == "--set" || a == "--program" || a == "--preset" || a == "--load-state") && i + 1 < args.size())) {
            error = "unknown argument '" + a + "' (" + usage + ")";
            return false;
        }
        std::string v = args[++i];
        if (a == "--set") {
            std::string name, val;
            if (!splitAssignment(v, name, val)) {
                error = "bad --set '" + v + "': expected NAME=VALUE";
                return false;
            }
            o.sets.emplace_back(name, val);
        } else if (a == "--load-state") {
            o.loadState = v;
        } else if (!parseInteger(v, o.program) || o.program < 0) {
            error = "bad " + a + " '" + v + "': expected a number >= 0";
            return false;
        }
    }
    return true;
}

bool parseProcessOptions(const std::vector<std::string>& args, ProcessOptions& out, std::string& error,
                         const std::vector<std::string>& extraOptions) {
    ProcessOptions o;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i], value;
        bool hasInline = false;
        // Splits the inline form: "--tempo=90" becomes "--tempo" with the value "90", and
        // "--set=gain=0.5" becomes "--set" with "gain=0.5", which splitAssignment divides later.
        if (a.rfind("--", 0) == 0) {
            size_t eq = a.find('=');
            // "--set NAME=VALUE" keeps its '='; other options may be written --name=value.
            if (eq != std::string::npos && a.compare(0, 6, "--set=") != 0 && a.rfind("--set", 0) != 0) {
                value = a.substr(eq + 1);
                a = a.substr(0, eq);
                hasInline = true;
            } else if (a.compare(0, 6, "--set=") == 0) {
                value = a.substr(6);
                a = "--set";
                hasInline = true;
            }
        }
        // Captures `i` by reference, so taking the next argument as the value also moves the loop
        // past it. An inline value consumes no further argument.
        auto takeValue = [&](std::string& v) {
            if (hasInline) {
                v = value;
                return true;
            }
            return takeOptionValue(args, i, v, error);
        };
        std::string v;
        if (a == "--set") {
            if (!takeValue(v)) return false;
            std::string name, val;
            if (!splitAssignment(v, name, val)) {
                error = "bad --set '" + v + "': expected NAME=VALUE";
                return false;
            }
            o.sets.emplace_back(name, val);
        } else if (a == "--program" || a == "--preset") {
            if (!takeValue(v)) return false;
            if (!parseInteger(v, o.program) || o.program < 0) {
                error = "bad " + a + " '" + v + "': expected a number >= 0";
                return false;
            }
        } else if (a == "--midi") {
            if (!takeValue(v)) return false;
            MidiEventArg e;
            if (!parseMidiEvent(v, e, error)) return false;
            o.midi.push_back(e);
        } else if (a == "--tempo") {
            if (!takeValue(v)) return false;
            // parseNumber has already refused nan and infinity, so these comparisons settle the
            // range.
            if (!parseNumber(v, o.tempo) || o.tempo <= 0 || o.tempo > 999) {
                error = "bad --tempo '" + v + "': expected beats per minute, 1..999";
                return false;
            }
        } else if (a == "--block") {
            if (!takeValue(v)) return false;
            if (!parseInteger(v, o.block) || o.block < 1 || o.block > kMaxBlock) {
                error = "bad --block '" + v + "': expected 1.." + std::to_string(kMaxBlock);
                return false;
            }
        } else if (a == "--rate") {
            if (!takeValue(v)) return false;
            if (!parseNumber(v, o.rate) || o.rate < 1000 || o.rate > 768000) {
                error = "bad --rate '" + v + "': expected a sample rate in Hz, 1000..768000";
                return false;
            }
        } else if (a == "--seconds") {
            if (!takeValue(v)) return false;
            if (!parseNumber(v, o.seconds) || o.seconds <= 0 || o.seconds > 3600) {
                error = "bad --seconds '" + v + "': expected 0..3600";
                return false;
            }
        } else if (a == "--load-state") {
            if (!takeValue(o.loadState)) return false;
        } else if (a == "--save-state") {
            if (!takeValue(o.saveState)) return false;
        } else if (a.rfind("--", 0) == 0 && a.size() > 2) {
            if (std::find(extraOptions.begin(), extraOptions.end(), a.substr(2)) == extraOptions.end()) {
                error = unknownOption(a);
                return false;
            }
            if (!takeValue(v)) return false;
            // Stored without the leading dashes, as `extraOptions` lists the names. A repeated
            // option keeps its last value, whereas each --set is kept in order.
            o.extra[a.substr(2)] = v;
        } else if (!a.empty() && a[0] == '-') {
            // Taken as a file, a mistyped option would be written over or read as audio.
            error = unknownOption(a);
            return false;
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) {
        error = "no output file given";
        return false;
    }
    if (files.size() > 2) {
        error = "too many files: expected [IN] OUT, got '" + files[2] + "' as well";
        return false;
    }
    // The last file is the output, so a single file name means there is no input.
    o.output = files.back();
    if (files.size() == 2) o.input = files[0];
    // Written through a temporary file and renamed, the output would replace the input it was read from.
    if (!o.input.empty() && sameFile(o.input, o.output)) {
        error = "cannot write '" + o.output + "': it is the input file";
        return false;
    }
    // Each file is put in place only after the whole command has succeeded, one after the other: a path that
    // cannot take a file is refused now, or a failure at the end would lose the file the first one replaced.
    for (const std::string* path : {&o.output, &o.saveState}) {
        // The error code keeps is_directory from throwing; a path it cannot examine counts as no
        // directory and passes this check.
        std::error_code ec;
        if (!path->empty() && std::filesystem::is_directory(*path, ec)) {
            error = "cannot write '" + *path + "': is a directory";
            return false;
        }
    }
    if (!o.saveState.empty()) {
        // Only the audio files are compared, so loading and saving the same state file is allowed.
        const std::pair<const std::string*, const char*> others[] = {{&o.input, "input"}, {&o.output, "output"}};
        for (const auto& [path, what] : others)
            if (!path->empty() && sameFile(o.saveState, *path)) {
                error = "cannot save the state to '" + o.saveState + "': it is the " + what + " file";
                return false;
            }
    }
    out = std::move(o);
    return true;
}

// When both paths exist, device and inode decide, so links to one file match however they are
// spelled. Otherwise the names are compared, and a path that cannot be resolved counts as
// different.
bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    // One of them does not exist yet: the same place by name, after links and "..".
    std::error_code ea, eb;
    // Made absolute first, because weakly_canonical can leave a relative path relative when
    // nothing in it exists, and it would then not match the same place written in full.
    const auto ca = std::filesystem::weakly_canonical(std::filesystem::absolute(a), ea);
    const auto cb = std::filesystem::weakly_canonical(std::filesystem::absolute(b), eb);
    return !ea && !eb && ca == cb;
}

}  // namespace tamblor::host
