#pragma once
// Command-line helpers shared by the format back ends: NAME=VALUE settings, numbers, the common options of
// `tamblor process`, and MIDI events.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tamblor::host {

// "NAME=VALUE" -> name, value (both trimmed); false when there is no '=' or the name is empty.
bool splitAssignment(const std::string& text, std::string& name, std::string& value);
// A whole-string decimal or floating number; false for anything else (also "", "1x", "nan").
bool parseNumber(const std::string& text, double& value);
bool parseInteger(const std::string& text, long long& value);
// A range end as the host prints it (six significant digits, as printf's %g).
std::string rangeText(double end);
// Whether `value`, as a user typed it, lies in lo..hi as the host prints that range: a value that reads as a
// printed end names that end, even where the end itself lies just beyond its printed digits (a float
// bound such as 0.1f), and `value` is moved onto it; otherwise the value must lie in lo..hi itself.
bool inPrintedRange(double& value, double lo, double hi);
// Case-insensitive comparison with surrounding blanks ignored: parameter names as users type them.
bool sameName(const std::string& a, const std::string& b);
std::string trim(const std::string& s);

// One MIDI message at a time in seconds. Accepted forms (numbers decimal or 0x hex, channels 1..16):
//   T:STATUS,DATA1,DATA2        raw bytes, e.g. 0.5:0x90,60,100
//   T:on,CH,NOTE,VELOCITY       note on
//   T:off,CH,NOTE[,VELOCITY]    note off
//   T:cc,CH,CONTROLLER,VALUE    control change
// T may end in 's' (seconds, the default) or 'f' (frames).
struct MidiEventArg {
    double seconds = 0;
    long long frame = -1;  // set instead of seconds when given in frames
    uint8_t bytes[3] = {0, 0, 0};
};
bool parseMidiEvent(const std::string& text, MidiEventArg& out, std::string& error);
// Seconds to the nearest frame at a sample rate; times too large for a frame number give LLONG_MAX, past
// the end of any audio, so range checks refuse them instead of a wrapped conversion placing them at 0.
long long framesAt(double seconds, double sampleRate);
// The frame of an event at a sample rate (LLONG_MAX when out of range, as framesAt).
long long midiFrame(const MidiEventArg& e, double sampleRate);
// Whether two paths name one file: the same device and inode when both exist, else the same canonical path.
bool sameFile(const std::string& a, const std::string& b);

// The options of `tamblor process` common to every format.
struct ProcessOptions {
    std::string input;  // empty: the built-in test signal
    std::string output;
    std::vector<std::pair<std::string, std::string>> sets;  // --set NAME=VALUE, in order
    long long program = -1;                                 // --program N / --preset N
    std::vector<MidiEventArg> midi;                         // --midi EVENT
    double tempo = 120.0;                                   // --tempo BPM
    long long block = 512;                                  // --block N
    double rate = 0;                                        // --rate R; 0: the input's rate, else 44100
    double seconds = 0;                                     // --seconds S: length of the test signal
    std::string loadState, saveState;                       // --load-state FILE, --save-state FILE
    std::map<std::string, std::string> extra;               // format-specific options the caller allowed
};
constexpr long long kMaxBlock = 1 << 16;

// The message for an argument that begins with '-' and is no option the command takes: every command reads
// such an argument as an option, never as a file.
std::string unknownOption(const std::string& arg);

// The value of the option at args[i], which moves `i` onto it; false, with "<option> needs a value", when the
// arguments end there.
bool takeOptionValue(const std::vector<std::string>& args, size_t& i, std::string& value, std::string& error);

// The arguments of `tamblor info`: --set NAME=VALUE, --program/--preset N and --load-state FILE, each with
// its value. Anything else is refused with "unknown argument '...' (<usage>)".
bool parseInfoOptions(const std::vector<std::string>& args, ProcessOptions& out, std::string& error,
                      const std::string& usage);

// Parses the arguments after the bundle. `extraOptions` are further "--name VALUE" options the format
// accepts. On failure `error` holds a one-line message.
bool parseProcessOptions(const std::vector<std::string>& args, ProcessOptions& out, std::string& error,
                         const std::vector<std::string>& extraOptions = {});

}  // namespace tamblor::host
