// The host code every format shares: options, MIDI events, channel mapping, sound files,
// the built-in signal, atomic output, the progress line and the block loop of the process command.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <tamblor/fourcc.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "audiofile.h"
#include "bundlefile.h"
#include "options.h"
#include "outputfile.h"
#include "processloop.h"
#include "progress.h"
#include "testsupport.h"

using namespace tamblor::host;
namespace fs = std::filesystem;

namespace {

// The process id keeps test programs running at the same time apart. Asking for the same name
// again within one process wipes what the first call's directory held.
std::string tempDir(const std::string& name) {
    auto dir = fs::temp_directory_path() / ("tamblor-hc-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

// Counts files and folders directly inside the directory without descending. Tests compare this
// number to notice temporary files left beside the real ones.
size_t entries(const std::string& dir) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
    return n;
}

}  // namespace

TEST(HostOptions, ProcessOptions) {
    ProcessOptions o;
    std::string error;
    // Values may follow as the next argument or after '=', and both forms are mixed here.
    // "--set=mix = 1" is cut at its first '=' to find the option, then "mix = 1" is cut again and
    // the blanks around both halves are dropped.
    ASSERT_TRUE(
        parseProcessOptions({"in.wav", "out.wav", "--set", "gain=0.25", "--set=mix = 1", "--program", "3", "--tempo=96",
                             "--block", "64", "--rate", "48000", "--midi", "0.5:on,1,60,100", "--save-state", "s.fxb"},
                            o, error))
        << error;
    EXPECT_EQ(o.input, "in.wav");
    EXPECT_EQ(o.output, "out.wav");
    ASSERT_EQ(o.sets.size(), 2u);
    EXPECT_EQ(o.sets[0], std::make_pair(std::string("gain"), std::string("0.25")));
    EXPECT_EQ(o.sets[1], std::make_pair(std::string("mix"), std::string("1")));
    EXPECT_EQ(o.program, 3);
    EXPECT_EQ(o.tempo, 96.0);
    EXPECT_EQ(o.block, 64);
    EXPECT_EQ(o.rate, 48000.0);
    ASSERT_EQ(o.midi.size(), 1u);
    EXPECT_EQ(o.saveState, "s.fxb");
    // The same object is parsed into twice. A single file name is the output, and the input
    // "in.wav" left from the first parse has to be cleared, because an empty input selects the
    // built-in signal.
    ASSERT_TRUE(parseProcessOptions({"out.wav"}, o, error));
    EXPECT_TRUE(o.input.empty());
}

TEST(HostOptions, ProcessOptionErrors) {
    // Each message is a fragment searched for in the error, so the surrounding wording can change
    // without touching the table.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{}, "no output file"},
        {{"a.wav", "b.wav", "c.wav"}, "too many files"},
        {{"out.wav", "--set", "gain"}, "expected NAME=VALUE"},
        {{"out.wav", "--set"}, "needs a value"},
        {{"out.wav", "--program", "-1"}, "bad --program"},
        {{"out.wav", "--program", "two"}, "bad --program"},
        {{"out.wav", "--block", "0"}, "bad --block"},
        {{"out.wav", "--block", "100000"}, "bad --block"},
        {{"out.wav", "--tempo", "0"}, "bad --tempo"},
        {{"out.wav", "--rate", "abc"}, "bad --rate"},
        {{"out.wav", "--midi", "x"}, "bad --midi"},
        {{"out.wav", "--bogus", "1"}, "unknown option"},
    };
    for (const auto& c : cases) {
        ProcessOptions o;
        std::string error;
        EXPECT_FALSE(parseProcessOptions(c.args, o, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    ProcessOptions o;
    std::string error;
    // The last argument names extra options the caller accepts, written without dashes. Their
    // values arrive as text in the extra map; a name not listed there ends as "unknown option",
    // like --bogus above.
    EXPECT_TRUE(parseProcessOptions({"out.wav", "--view", "3"}, o, error, {"view"})) << error;
    EXPECT_EQ(o.extra["view"], "3");
}

TEST(HostOptions, Numbers) {
    double v;
    EXPECT_TRUE(parseNumber(" 0.5 ", v));
    EXPECT_EQ(v, 0.5);
    EXPECT_TRUE(parseNumber("-1e-3", v));
    // The C library's strtod would take "nan", "inf" and "0x10", and would stop quietly after the
    // 1 in "1x" and "1,5". All of these must be refused, as must empty text.
    for (const char* bad : {"", "1x", "nan", "inf", "0x10", "1,5"}) EXPECT_FALSE(parseNumber(bad, v)) << bad;
    long long n;
    // Integers do accept the hexadecimal prefix that parseNumber refuses, which lets raw MIDI
    // bytes and similar values be typed as 0x10.
    EXPECT_TRUE(parseInteger("0x10", n));
    EXPECT_EQ(n, 16);
    EXPECT_FALSE(parseInteger("1.5", n));
    // Case and surrounding blanks do not matter, but the whole name must match: a prefix is not
    // enough.
    EXPECT_TRUE(sameName(" Gain ", "gain"));
    EXPECT_FALSE(sameName("gain", "gains"));
}

// What `info` prints as a range end is accepted as that end and sets it exactly, however the end is stored
// (a float bound lies a little beside its six printed digits); a value beyond the printed end is refused.
TEST(HostOptions, PrintedRangeEndsAreAcceptedAsTheTrueEnds) {
    const struct {
        double lo, hi;
    } ranges[] = {
        // clang-format off
        {double(0.1f), 2},            // just above its printed 0.1
        {-39, double(std::nextafter(3.0f, 0.0f))},  // a maximum printed as 3
        {double(-0.3f), double(0.3f)},
        {double(1e-7f), double(1234567.0f)},  // printed 1e-07 and 1.23457e+06 (above the true end)
        {0, 1},
        {20, 20000},
        // clang-format on
    };
    for (const auto& r : ranges) {
        SCOPED_TRACE(rangeText(r.lo) + ".." + rangeText(r.hi));
        const double ends[2] = {r.lo, r.hi};
        for (double end : ends) {
            double v;
            ASSERT_TRUE(parseNumber(rangeText(end), v));
            // The value is passed by reference and may be changed: a number lying between the
            // printed end and the true one is moved to the true end. For a low end of 0.1f, typed
            // 0.1 becomes about 0.1000000015, which the next check compares exactly.
            EXPECT_TRUE(inPrintedRange(v, r.lo, r.hi)) << rangeText(end);
            EXPECT_EQ(v, end) << "the printed end sets the true end";
        }
        // Inside stays as typed; beyond the printed ends is refused.
        double mid = (r.lo + r.hi) / 2, kept = mid;
        EXPECT_TRUE(inPrintedRange(kept, r.lo, r.hi));
        EXPECT_EQ(kept, mid);
        double below, above;
        ASSERT_TRUE(parseNumber(rangeText(r.lo), below));
        ASSERT_TRUE(parseNumber(rangeText(r.hi), above));
        // Whichever of the printed and the true end lies further out is the last value accepted,
        // so one double beyond it is the closest value that must be refused. For 0.1f that is the
        // printed 0.1; for -0.3f it is the true end, about -0.3000000119.
        below = std::nextafter(std::min(below, r.lo), -INFINITY);
        above = std::nextafter(std::max(above, r.hi), INFINITY);
        EXPECT_FALSE(inPrintedRange(below, r.lo, r.hi)) << below;
        EXPECT_FALSE(inPrintedRange(above, r.lo, r.hi)) << above;
    }
    // Between a printed end and the true end lies nothing else that is accepted.
    double between = 1234568;  // printed max is 1234570, the true one 1234567
    EXPECT_FALSE(inPrintedRange(between, 0, 1234567));
}

// The output is never the input, whatever the path: read and then replaced, it would be lost.
TEST(HostOptions, OutputThatIsTheInputIsRefused) {
    const std::string dir = tempDir("same");
    const std::string in = dir + "/in.wav";
    // An empty file is enough, since the parser is the only host code called on it here.
    std::FILE* f = std::fopen(in.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // The folder x exists, so x/../in.wav can be resolved through the file system. The folder
    // "nowhere" does not, so that path names the input only once its dots are worked out as text.
    fs::create_directory(dir + "/x");
    // A hard link has a path of its own that resolves to nothing else, so comparing resolved paths
    // cannot reveal it; the two names have to be compared as files.
    fs::create_hard_link(in, dir + "/hard.wav");
    fs::create_symlink(in, dir + "/sym.wav");
    for (const std::string& out : {in, dir + "/x/../in.wav", dir + "/nowhere/../in.wav", dir + "/hard.wav",
                                   dir + "/sym.wav", dir + "/./in.wav"}) {
        ProcessOptions o;
        std::string error;
        EXPECT_FALSE(parseProcessOptions({in, out}, o, error)) << out;
        // The message quotes the output path as it was typed, not the resolved one.
        EXPECT_EQ(error, "cannot write '" + out + "': it is the input file");
    }
    ProcessOptions o;
    std::string error;
    EXPECT_TRUE(parseProcessOptions({in, dir + "/out.wav"}, o, error)) << error;
    fs::remove_all(dir);
}

TEST(HostOptions, MidiEvents) {
    // A time without a unit or with "s" is in seconds, with "f" in frames. Channels are typed 1 to
    // 16 and stored as 0 to 15 in the low half of the status byte, so off on channel 16 gives 0x8F
    // and cc on channel 2 gives 0xB1. A note-off without a velocity gets 64, and the unused third
    // byte of the two-byte message 0xC0,5 is 0.
    const struct {
        const char* text;
        uint8_t b0, b1, b2;
    } good[] = {
        {"0.5:on,1,60,100", 0x90, 60, 100}, {"1:off,16,60", 0x8F, 60, 64}, {"2s:cc,2,7,127", 0xB1, 7, 127},
        {"3f:0x90,0x3c,1", 0x90, 60, 1},    {"0:0xC0,5", 0xC0, 5, 0},
    };
    for (const auto& g : good) {
        MidiEventArg e;
        std::string error;
        ASSERT_TRUE(parseMidiEvent(g.text, e, error)) << g.text << ": " << error;
        EXPECT_EQ(e.bytes[0], g.b0) << g.text;
        EXPECT_EQ(e.bytes[1], g.b1) << g.text;
        EXPECT_EQ(e.bytes[2], g.b2) << g.text;
    }
    MidiEventArg e;
    std::string error;
    ASSERT_TRUE(parseMidiEvent("0.5:on,1,60,100", e, error));
    // 0.5 s at 48000 Hz is frame 24000, while a time given in frames, as in the next case, does
    // not depend on the rate.
    EXPECT_EQ(midiFrame(e, 48000), 24000);
    ASSERT_TRUE(parseMidiEvent("77f:on,1,60,100", e, error));
    EXPECT_EQ(midiFrame(e, 48000), 77);
    // Times no frame number can hold stay past the end of any audio instead of wrapping to frame 0.
    for (const char* huge : {"1e15:on,1,60,100", "1e300:on,1,60,100", "9.3e18f:on,1,60,1"}) {
        if (!parseMidiEvent(huge, e, error)) continue;  // a frame count that large is refused when parsed
        // 1e15 s at 44100 Hz would be 4.41e19 frames, more than the 9.22e18 a long long holds.
        // Converting such a double directly is undefined behaviour in C++, so the result is pinned
        // to the largest value.
        EXPECT_EQ(midiFrame(e, 44100), LLONG_MAX) << huge;
        std::vector<TimedMidi> timed;
        // The pinned frame then fails the ordinary end-of-audio check, so a huge time is reported
        // like any other late event.
        EXPECT_FALSE(timeMidiEvents({e}, 44100, 1000, timed, error)) << huge;
        EXPECT_NE(error.find("lies after the end of the audio (1000 frames)"), std::string::npos) << error;
    }
    EXPECT_EQ(framesAt(1e300, 44100), LLONG_MAX);
    // 2e14 s gives 8.82e18 frames, just below the limit. It must come out exact, which shows that
    // the pinning does not start too early.
    EXPECT_EQ(framesAt(2e14, 44100), 8820000000000000000LL);
    // The refused forms include a missing or negative time, channels 0 and 17, data bytes above
    // 127, a controller without its value, and a raw message starting with 0x40, which has no
    // status bit.
    for (const char* bad : {"on,1,60,100", "-1:on,1,60,1", "0:on,0,60,1", "0:on,17,60,1", "0:on,1,128,1", "0:cc,1,7",
                            "0:0x40,1,2", "0:0x90,200", "0:", "x:on,1,1,1"})
        EXPECT_FALSE(parseMidiEvent(bad, e, error)) << bad;
}

TEST(HostAudio, ChannelMapping) {
    std::vector<float> a = {1, 2}, b = {3, 4};
    std::vector<float> o1(2), o2(2), o3(2), o4(2);
    const float* stereo[] = {a.data(), b.data()};
    float* one[] = {o1.data()};
    // The arguments are the sources and their count, the targets and their count, then the frames.
    // Two channels into one gives (1+3)/2 = 2 and (2+4)/2 = 3.
    mapChannels(stereo, 2, one, 1, 2);
    EXPECT_EQ(o1, (std::vector<float>{2, 3}));  // the average
    const float* mono[] = {a.data()};
    float* two[] = {o1.data(), o2.data()};
    mapChannels(mono, 1, two, 2, 2);
    EXPECT_EQ(o2, a);  // everywhere
    float* four[] = {o1.data(), o2.data(), o3.data(), o4.data()};
    // With more targets than sources the pair is repeated, so targets three and four get left and
    // right again.
    mapChannels(stereo, 2, four, 4, 2);
    EXPECT_EQ(o3, a);  // stereo feeds a side chain too
    EXPECT_EQ(o4, b);
}

TEST(HostAudio, TestSignalIsDeterministicLoudEnoughAndSafe) {
    // Two separately opened sources must give identical samples; the signal may not depend on
    // time, a shared state or an unseeded random generator.
    auto s1 = openTestSignal(44100), s2 = openTestSignal(44100);
    EXPECT_EQ(s1->channelCount(), 2u);
    EXPECT_EQ(s1->totalFrames(), size_t(44100 * kTestSignalSeconds));
    AudioBuffer a = readAll(*s1), b = readAll(*s2);
    EXPECT_EQ(a.channels, b.channels);
    EXPECT_EQ(a.frames(), s1->totalFrames());
    // Each of the first three quarters carries sound; the last one is silent.
    const size_t q = a.frames() / 4;
    for (size_t part = 0; part < 4; ++part) {
        double peak = 0;
        for (const auto& c : a.channels)
            for (size_t i = part * q; i < (part + 1) * q; ++i) {
                // std::max(peak, NaN) returns peak, so a NaN would slip past the limits below
                // without this check.
                ASSERT_TRUE(std::isfinite(c[i]));
                peak = std::max(peak, double(std::fabs(c[i])));
            }
        if (part < 3) {
            EXPECT_GT(peak, 0.1) << "section " << part;
            EXPECT_LT(peak, 0.9) << "section " << part;
        } else {
            EXPECT_EQ(peak, 0.0);
        }
    }
    // The second argument is the length in seconds: 1.0 s at 192000 Hz is 192000 frames.
    AudioBuffer c = readAll(*openTestSignal(192000, 1.0));
    EXPECT_EQ(c.frames(), 192000u);
    EXPECT_EQ(c.sampleRate, 192000.0);
}

TEST(HostAudio, FilesRoundTrip) {
    const std::string dir = tempDir("files");
    AudioBuffer b;
    b.sampleRate = 48000;
    b.resize(2, 1000);
    for (size_t i = 0; i < 1000; ++i) {
        b.channels[0][i] = std::sin(float(i) * 0.01f);
        b.channels[1][i] = 1.5f;  // beyond full scale: kept in float files
    }
    for (const char* ext : {".wav", ".aiff", ".flac"}) {
        const std::string path = dir + "/x" + ext;
        std::string error;
        ASSERT_TRUE(writeAudioFile(path, b, error)) << error;
        AudioBuffer r;
        ASSERT_TRUE(readAudioFile(path, r, error)) << error;
        EXPECT_EQ(r.sampleRate, 48000.0);
        ASSERT_EQ(r.channelCount(), 2u);
        ASSERT_EQ(r.frames(), 1000u);
        // FLAC stores integer samples, so rounding is allowed there, here up to 0.000256. The
        // other two formats hold the floats themselves and must give them back exactly.
        const float tolerance = std::string(ext) == ".flac" ? 1e-6f * 256 : 0.0f;
        EXPECT_NEAR(r.channels[0][500], b.channels[0][500], tolerance) << ext;
        // 1.5 lies beyond what FLAC's integer samples can represent, so this channel is compared
        // for the float formats alone.
        if (std::string(ext) != ".flac") {
            EXPECT_EQ(r.channels[1][3], 1.5f) << ext;
        }
    }
    EXPECT_EQ(entries(dir), 3u);  // no temporary files left
    fs::remove_all(dir);
}

// A file that holds less audio than its header gives (a copy cut off) reads as far as it goes, and once read
// to its end says how much that was; a whole file, one with a chunk after its audio, and a cut one not yet
// read to its end say nothing. (The library reads such a file without a word.)
TEST(HostAudio, ACutOffFileSaysHowMuchWasRead) {
    const std::string dir = tempDir("cut");
    AudioBuffer b;
    // The sample rate keeps its default. The expected message at the end, "44100 frames" and
    // "1.000 s", relies on that being 44100.
    b.resize(2, 44100);
    for (size_t i = 0; i < b.frames(); ++i) b.channels[0][i] = b.channels[1][i] = 0.5f * std::sin(0.01f * float(i));
    // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile in a
    // lambda that returns a string.
    auto bytesOf = [](const std::string& path) {
        std::string bytes, error;
        EXPECT_TRUE(readWholeFile(path, bytes, error)) << error;
        return bytes;
    };
    auto put = [](const std::string& path, const std::string& bytes) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    for (const char* ext : {".wav", ".aiff", ".flac"}) {
        SCOPED_TRACE(ext);
        const std::string whole = dir + "/whole" + ext, cut = dir + "/cut" + ext;
        std::string error;
        ASSERT_TRUE(writeAudioFile(whole, b, error)) << error;
        const std::string bytes = bytesOf(whole);
        // Two fifths of the bytes keep the header whole, still promising 44100 frames, and cut
        // within the audio after it.
        put(cut, bytes.substr(0, bytes.size() * 2 / 5));
        std::vector<std::string> wholes = {whole};
        if (std::string(ext) == ".wav") {
            // A chunk after the audio, counted in the RIFF size: the data chunk's own size still gives the audio.
            std::string tail = bytes + "LIST" + std::string("\4\0\0\0", 4) + "INFO";
            // A RIFF size counts everything after the first eight bytes, which are the tag and the
            // size field itself. The extra chunk adds 12 bytes, so the size must be rewritten for
            // the file to stay valid.
            const uint32_t riff = uint32_t(tail.size() - 8);
            // The size sits in bytes 4 to 7, lowest byte first, whatever the byte order of the
            // machine.
            for (int i = 0; i < 4; ++i) tail[4 + size_t(i)] = char((riff >> (8 * i)) & 0xff);
            put(dir + "/tail.wav", tail);
            wholes.push_back(dir + "/tail.wav");
        }
        for (const std::string& path : wholes) {
            auto source = openAudioFile(path, error);
            ASSERT_TRUE(source) << error;
            EXPECT_EQ(readAll(*source).frames(), 44100u) << path;
            EXPECT_EQ(source->shortfall(), "") << path;
        }
        auto source = openAudioFile(cut, error);
        ASSERT_TRUE(source) << error;
        std::vector<float> l(1000), r(1000);
        float* ch[] = {l.data(), r.data()};
        // Reading one part first leaves the source in the middle of the audio, where a shortfall
        // cannot be known yet and must not be reported.
        ASSERT_EQ(source->read(ch, 1000), 1000u);
        EXPECT_EQ(source->shortfall(), "") << "not read to its end yet";
        // readAll carries on from the current position, so the 1000 frames already taken have to
        // be added.
        const size_t read = 1000 + readAll(*source).frames();
        EXPECT_GT(read, 1000u);
        EXPECT_LT(read, 44100u);
        char seconds[16];
        std::snprintf(seconds, sizeof seconds, "%.3f", double(read) / 44100);
        EXPECT_EQ(source->shortfall(), "'" + cut + "' holds less audio than its header says: read " +
                                           std::to_string(read) + " of 44100 frames (" + seconds + " of 1.000 s)");
    }
    fs::remove_all(dir);
}

TEST(HostAudio, FailuresLeaveNothingBehind) {
    const std::string dir = tempDir("fail");
    std::string error;
    AudioBuffer b;
    b.resize(1, 10);
    // The file type is chosen by the extension, so an unknown one fails before anything is
    // written.
    EXPECT_FALSE(writeAudioFile(dir + "/x.mp9", b, error));
    EXPECT_NE(error.find("unknown sound file type"), std::string::npos);
    EXPECT_FALSE(writeAudioFile(dir + "/missing/x.wav", b, error));
    EXPECT_NE(error.find("no such directory"), std::string::npos);
    {
        AudioFileWriter w;
        // The writer works on a temporary file in the target's directory. Leaving the scope
        // without a commit has to delete it, so a failed run leaves neither a partial output nor a
        // stray file.
        ASSERT_TRUE(w.open(dir + "/partial.wav", 44100, 1, error));
        const float* ch[] = {b.channels[0].data()};
        ASSERT_TRUE(w.write(ch, 10, error));
        EXPECT_EQ(entries(dir), 1u);  // only the temporary file
    }                                 // dropped without commit
    EXPECT_EQ(entries(dir), 0u);
    AudioBuffer r;
    EXPECT_FALSE(readAudioFile(dir + "/none.wav", r, error));
    EXPECT_NE(error.find("no such file"), std::string::npos);
    // A directory can be opened for reading on Linux, so it gets a message of its own instead of a
    // puzzling read error.
    EXPECT_FALSE(readAudioFile(dir, r, error));
    EXPECT_NE(error.find("is a directory"), std::string::npos);
    // Here the name and extension are fine and only the content is wrong, which reaches the sound
    // library's own check.
    std::FILE* f = std::fopen((dir + "/junk.wav").c_str(), "wb");
    std::fputs("not a sound file", f);
    std::fclose(f);
    EXPECT_FALSE(readAudioFile(dir + "/junk.wav", r, error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
    fs::remove_all(dir);
}

TEST(HostAudio, OutputFileCommitsOrRemoves) {
    const std::string dir = tempDir("out");
    std::string error;
    ASSERT_TRUE(writeFileAtomically(dir + "/a.bin", "abc", 3, error)) << error;
    std::string back;
    ASSERT_TRUE(readWholeFile(dir + "/a.bin", back, error));
    EXPECT_EQ(back, "abc");
    {
        OutputFile out(dir + "/b.bin");
        // OutputFile supplies the name, and whoever writes creates the file there. Its destructor
        // then removes that file, as no commit was made, and b.bin never appears.
        std::FILE* f = std::fopen(out.tempPath().c_str(), "wb");
        std::fclose(f);
    }
    EXPECT_FALSE(fs::exists(dir + "/b.bin"));
    EXPECT_EQ(entries(dir), 1u);
    fs::remove_all(dir);
}

// A file staged for after another appears only with it: when it cannot be put in place, the other goes too.
TEST(HostAudio, StagedFileAppearsOnlyWithTheOutput) {
    const std::string dir = tempDir("staged");
    std::string error;
    ASSERT_TRUE(writeFileAtomically(dir + "/out.wav", "audio", 5, error)) << error;
    // Staging writes the content under a temporary name. Errors such as a missing directory thus
    // show up before the output is in place, and the final name stays free until the commit.
    auto staged = stageFile(dir + "/state.fxp", "state", 5, error);
    ASSERT_TRUE(staged) << error;
    EXPECT_FALSE(fs::exists(dir + "/state.fxp"));
    // commitAfter takes over ownership of the staged file. It expects the output to be in place
    // already, since on failure it deletes that output.
    EXPECT_TRUE(commitAfter(std::move(staged), dir + "/out.wav", error)) << error;
    std::string back;
    ASSERT_TRUE(readWholeFile(dir + "/state.fxp", back, error));
    EXPECT_EQ(back, "state");
    // The state's name is taken by a folder: the state cannot go there, and the output is taken back.
    fs::remove(dir + "/state.fxp");
    // A file cannot be renamed onto a directory, which makes the last step fail although staging
    // succeeded.
    fs::create_directory(dir + "/state.fxp");
    staged = stageFile(dir + "/state.fxp", "state", 5, error);
    ASSERT_TRUE(staged) << error;
    EXPECT_FALSE(commitAfter(std::move(staged), dir + "/out.wav", error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir + "/out.wav"));
    EXPECT_EQ(entries(dir), 1u);  // the folder alone
    // Nothing staged: nothing to do.
    EXPECT_TRUE(commitAfter(nullptr, dir + "/none.wav", error));
    // A directory that does not exist makes staging itself fail: the result is null and nothing is
    // left behind.
    EXPECT_FALSE(stageFile(dir + "/missing/s.fxp", "s", 1, error));
    EXPECT_EQ(entries(dir), 1u);
    fs::remove_all(dir);
}

TEST(HostProgress, OnlyForLongJobs) {
    std::FILE* f = std::tmpfile();
    {
        // Five seconds of audio stay below the length at which progress is shown, while the sixty
        // seconds further down exceed it with the same settings.
        Progress shortJob("short", 44100 * 5, 44100, 20.0, f);
        shortJob.update(44100);
        EXPECT_FALSE(shortJob.shown());
    }
    // Checked after the object is gone, so its destructor must not have written anything either.
    EXPECT_EQ(std::ftell(f), 0);
    {
        Progress longJob("long", 44100 * 60, 44100, 20.0, f);
        for (size_t i = 0; i <= 60; ++i) longJob.update(i * 44100);
    }
    // C requires a repositioning call between writing to a stream and reading from it; this also
    // returns to the start of the text.
    std::rewind(f);
    char buf[4096] = {};
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::string text(buf, n);
    EXPECT_NE(text.find("long:   0%"), std::string::npos) << text;
    EXPECT_NE(text.find("long: 100% (60.0 of 60.0 s)"), std::string::npos) << text;
    EXPECT_LT(std::count(text.begin(), text.end(), '\n'), 15);  // a line per tenth, not per update
    std::fclose(f);
}

// A plug-in with latency delays its input; the loop takes that many frames off the front and feeds as
// many of silence at the end, so the file equals the input, frame for frame, whatever the block size.
TEST(HostProcessLoop, LatencyIsTakenOffAndFlushed) {
    const std::string dir = tempDir("loop");
    for (long long latency : {0LL, 5LL, 64LL, 100LL}) {
        // The block sizes cover a single frame, one that equals a tested latency, and one longer
        // than signal and latency together, about 541 frames at most, so that the whole job fits
        // in one block.
        for (size_t block : {size_t(1), size_t(64), size_t(1000)}) {
            auto source = openTestSignal(44100, 0.01);
            // Reading uses a source up, so the expected audio comes from a second source with the
            // same content.
            const AudioBuffer expected = readAll(*openTestSignal(44100, 0.01));
            const std::string path = dir + "/out.wav";
            std::string error;
            AudioFileWriter writer;
            ASSERT_TRUE(writer.open(path, 44100, 2, error)) << error;
            ProcessLoopSetup setup;
            setup.inputs = setup.inputBuffers = setup.outputs = 2;
            setup.block = block;
            setup.latency = latency;
            // The delay line starts with as many zeros as the latency. Each frame adds one sample
            // at the back and takes one from the front, so its length stays constant and the
            // output trails the input by that many frames.
            std::vector<std::vector<float>> delay(2, std::vector<float>(size_t(latency), 0.0f));
            long long expectPosition = 0;
            auto render = [&](const ProcessBlock& b, std::string&) {
                // Positions must run on without gaps or overlaps, including the silent blocks fed
                // at the end to flush the delay.
                EXPECT_EQ(b.position, expectPosition);
                expectPosition += (long long)b.frames;
                for (size_t c = 0; c < 2; ++c)
                    for (size_t i = 0; i < b.frames; ++i) {
                        float x = b.inputs[c][i];
                        if (latency > 0) {
                            delay[c].push_back(x);
                            x = delay[c].front();
                            delay[c].erase(delay[c].begin());
                        }
                        b.outputs[c][i] = x;
                    }
                return true;
            };
            ASSERT_TRUE(runProcessLoop(*source, writer, path, setup, render, error)) << error;
            // The loop only writes; the file gets its final name with this separate commit.
            ASSERT_TRUE(writer.commit(error)) << error;
            // The plug-in is given the signal plus the latency. With 441 frames and a latency of
            // 100 it renders 541, of which the first 100 are dropped.
            EXPECT_EQ(expectPosition, (long long)expected.frames() + latency);
            AudioBuffer got;
            ASSERT_TRUE(readAudioFile(path, got, error)) << error;
            ASSERT_EQ(got.frames(), expected.frames()) << "latency " << latency << ", block " << block;
            // Exact equality is possible because the WAV file holds floats and the render callback
            // copies samples unchanged.
            EXPECT_EQ(got.channels, expected.channels) << "latency " << latency << ", block " << block;
        }
    }
    fs::remove_all(dir);
}

TEST(HostProcessLoop, RenderFailureStopsTheLoop) {
    const std::string dir = tempDir("loopfail");
    auto source = openTestSignal(44100, 0.01);
    std::string error;
    AudioFileWriter writer;
    ASSERT_TRUE(writer.open(dir + "/out.wav", 44100, 1, error)) << error;
    ProcessLoopSetup setup;
    setup.inputs = setup.inputBuffers = setup.outputs = 1;
    setup.block = 64;
    int calls = 0;
    auto render = [&](const ProcessBlock&, std::string& why) {
        why = "refused";
        // The first call returns true and the second false, so exactly two calls show that the
        // loop stopped at once. The reason set on the successful first call must not count as a
        // failure.
        return ++calls < 2;
    };
    EXPECT_FALSE(runProcessLoop(*source, writer, "out.wav", setup, render, error));
    EXPECT_EQ(error, "refused");
    EXPECT_EQ(calls, 2);
    fs::remove_all(dir);
}

TEST(HostProcessLoop, MidiInTimeOrder) {
    std::vector<MidiEventArg> events(3);
    // The first byte serves as a label here, to tell the two events at frame 30 apart after
    // sorting; it is not a real MIDI status.
    events[0].frame = 30, events[0].bytes[0] = 1;
    events[1].frame = 10, events[1].bytes[0] = 2;
    events[2].frame = 30, events[2].bytes[0] = 3;
    std::vector<TimedMidi> timed;
    std::string error;
    // With 31 frames of audio the last valid frame is 30, so the events there just fit.
    ASSERT_TRUE(timeMidiEvents(events, 44100, 31, timed, error)) << error;
    ASSERT_EQ(timed.size(), 3u);
    EXPECT_EQ(timed[0].bytes[0], 2);
    EXPECT_EQ(timed[1].bytes[0], 1);  // simultaneous events keep their order
    EXPECT_EQ(timed[2].bytes[0], 3);

    MidiQueue queue(timed);
    std::vector<std::pair<int, long long>> got;
    auto take = [&](long long start, long long end) {
        queue.take(start, end, [&](const TimedMidi& t, long long offset) { got.emplace_back(t.bytes[0], offset); });
    };
    // A block covers its start but not its end, so the event at frame 10 stays queued for the next
    // block instead of being lost or sent twice.
    take(0, 10);
    EXPECT_TRUE(got.empty());
    // Offsets count from the start of the block: frame 10 in a block from 8 gives 2, and frame 30
    // in the block from 16 gives 14.
    take(8, 16);
    take(16, 40);
    EXPECT_EQ(got, (std::vector<std::pair<int, long long>>{{2, 2}, {1, 14}, {3, 14}}));

    long long late = -1;
    // One frame less puts the same events just past the end. The optional last argument receives
    // the offending frame.
    EXPECT_FALSE(timeMidiEvents(events, 44100, 30, timed, error, &late));
    EXPECT_EQ(late, 30);
    EXPECT_EQ(error, "--midi event at frame 30 lies after the end of the audio (30 frames)");
}

// A window's idle comes at a host timer's pace in audio time: as often for blocks of one frame as for blocks
// of a period, and after every block once blocks are a period or longer.
TEST(HostProcessLoop, IdleTimerKeepsItsPaceWhateverTheBlockSize) {
    const size_t period = 960, total = 96000;  // 10 ms at 96 kHz, one second
    for (size_t block : {size_t(1), size_t(7), size_t(64), size_t(960), size_t(961), size_t(4096)}) {
        AudioTimeTicker timer(period);
        size_t idles = 0, blocks = 0;
        for (size_t played = 0; played < total;) {
            // The last block is cut to what remains, as at the end of a real file.
            played = std::min(total, played + block);
            ++blocks;
            // Ticks must follow fixed multiples of the period. With blocks of 7, counting anew
            // from each idle would stretch the step from 960 to 966 frames and give 99 idles
            // instead of 100.
            idles += timer.due(played);
        }
        SCOPED_TRACE(block);
        // Blocks longer than a period do not catch up on the ticks they skipped: 4096 frames span
        // more than four periods, yet the 24 blocks give 24 idles.
        if (block <= period)
            EXPECT_EQ(idles, total / period);
        else
            EXPECT_EQ(idles, blocks);
    }
}

TEST(HostProcessLoop, SourceRateMustMatchTheFile) {
    const std::string dir = tempDir("source");
    AudioBuffer b;
    b.sampleRate = 48000;
    b.resize(1, 100);
    std::string error;
    ASSERT_TRUE(writeAudioFile(dir + "/in.wav", b, error)) << error;
    ProcessOptions o;
    o.input = dir + "/in.wav";
    o.rate = 48000;
    EXPECT_TRUE(openSource(o, error)) << error;
    // --rate does not convert a file; it may only confirm the rate the file already has. Any other
    // value fails with both rates in the message.
    o.rate = 44100;
    EXPECT_FALSE(openSource(o, error));
    EXPECT_EQ(error,
              "'" + o.input + "' is at 48000 Hz; --rate 44100 would need resampling, which the host does not do");
    // Without an input file the built-in signal is opened, and then --rate decides the rate it is
    // made at.
    o.input.clear();
    auto signal = openSource(o, error);
    ASSERT_TRUE(signal);
    EXPECT_EQ(signal->sampleRate(), 44100.0);
    EXPECT_EQ(signal->totalFrames(), size_t(44100 * kTestSignalSeconds));
    fs::remove_all(dir);
}

TEST(HostBundles, FourCharCodesBothWays) {
    // The highest byte comes first in the text, and bytes outside printable ASCII become '?'. In
    // 0x7F20417E the 0x7F is replaced, while the space, 'A' and '~' are kept.
    const struct {
        uint32_t code;
        const char* text;
    } cases[] = {
        {0x61756678u, "aufx"}, {0x544D4252u, "TMBR"}, {0x2B667831u, "+fx1"},
        {0x00000000u, "????"}, {0x7F20417Eu, "? A~"}, {0xFF616263u, "?abc"},
    };
    for (const auto& c : cases) EXPECT_EQ(tamblor::fourCCText(c.code), c.text) << std::hex << c.code;
    static_assert(tamblor::fourcc("aufx") == 0x61756678u);
    // The literal is split because a, b and c are hexadecimal digits and would otherwise be read
    // as part of the \xff escape.
    static_assert(tamblor::fourcc("\xff"
                                  "abc") == 0xFF616263u);
}

TEST(HostBundles, ABareNameIsTheFileHereNotALibraryToSearchFor) {
    // dlopen searches the library path for a name without a slash, and takes a name with one as a
    // path. Prefixing "./" therefore ties a bare name to the current directory.
    EXPECT_EQ(bundleLoadPath("x.so"), "./x.so");
    EXPECT_EQ(bundleLoadPath("dir/x.so"), "dir/x.so");
    EXPECT_EQ(bundleLoadPath("/usr/lib/x.so"), "/usr/lib/x.so");
    std::string error;
    EXPECT_EQ(openBundle("/nonexistent/x.so", RTLD_NOW | RTLD_LOCAL, error), nullptr);
    // rfind from position 0 tests for a prefix; what follows it is the dynamic loader's own text,
    // which varies between systems.
    EXPECT_EQ(error.rfind("cannot load '/nonexistent/x.so': ", 0), 0u) << error;
    // The C library is on the search path: as a bare name it must not be found there.
    EXPECT_FALSE(bundleExports("libc.so.6", "malloc", RTLD_LAZY | RTLD_LOCAL));
    const auto built = tamblor::test::bundles("vst");
    if (built.empty()) GTEST_SKIP() << "no VST bundle built";
    // The current directory belongs to the whole process, so it is saved and put back for later
    // tests. The checks in between are EXPECTs, which do not return early and skip that.
    const fs::path here = fs::current_path();
    fs::current_path(fs::path(built[0].path).parent_path());
    const std::string name = fs::path(built[0].path).filename().string();
    EXPECT_TRUE(bundleExports(name, "VSTPluginMain", RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE)) << name;
    EXPECT_FALSE(bundleExports(name, "NoSuchEntry", RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE));
    fs::current_path(here);
}
