// The chunk sizes both spectral effects take and refuse, held to one table: whole records only (a bank: one
// per program, then the trailer that names its program when the effect writes one). The morphing filter also
// takes records whose curves resample onto its 513 points; the compander's record has one size. An accepted
// chunk answers its size; a refused one answers 0 and changes nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dehiss.h"
#include "quenmire.h"
#include "spectvsteffect.h"

namespace {

using Quenmire = tamblor::test::SpectVstEffect<quenmire, 7>;
using Dehiss = tamblor::test::SpectVstEffect<dehiss, 9>;
using Bytes = std::vector<uint8_t>;

// A morphing-filter record with `points` per curve (72 bytes and 32 per point), valid throughout.
Bytes morphRecord(int points, int n) {
    // 48 bytes of floats, eight curves of 4-byte points and a 24-byte name make 72 + 32 * points:
    // 136 bytes for 2 points, 8296 for 257. Starting from zeros leaves no byte of the name field
    // undefined after its terminator.
    Bytes b(size_t(72 + 32 * points), 0);
    // The first value changes with n, so neighbouring records of a bank differ in more than their
    // name.
    const float r[12] = {0.1f * float(n % 10), 0, 0, 1, 0.75f, 0.5f, 0.5f, 0, 0, 0, 0, 0};
    std::memcpy(b.data(), r, sizeof r);
    for (int k = 0; k < 8; ++k)
        for (int j = 0; j < points; ++j) {
            // Curves 2, 3, 6 and 7 hold values from 0 down to -23; the others hold fractions from
            // 1 down to 1/7. The test for bit 1 of k picks between the two scales, and a value of
            // the wrong scale would make the record invalid for another reason than its size.
            const float v = (k & 2) ? -float(j % 24) : 1.0f / float(1 + j % 7);
            // Curves lie one after another behind the 48 bytes of floats. With 2 points, curve 1
            // starts at 48 + 4 * 2 = 56 and curve 7 ends at 112, where the name begins. Copying by
            // memcpy avoids any alignment demand on the byte buffer.
            std::memcpy(b.data() + 48 + 4 * (size_t(k) * size_t(points) + size_t(j)), &v, 4);
        }
    std::snprintf(reinterpret_cast<char*>(b.data() + b.size() - 24), 24, "resampled %d", n);
    return b;
}

enum class Records { Own, Points257, Points129, Points1025, Points2, Points3, Points100 };
// The order matters: chunkOf uses the value as an index into its table of tails, so a new kind
// needs its entry at the same position there.
enum class Tail { None, Trailer5, Trailer2, DamagedTrailer };

struct Case {
    const char* what;
    bool preset;
    // Sets how many records a whole bank has for this case; count says how many the chunk really
    // carries, and the two differ only where a bank is a record short or over.
    int programs;  // of the instance that reads it
    Records records;
    int count;  // records
    Tail tail;
    int junk;         // bytes of 0x41 after the tail
    int cut;          // bytes taken off the end
    bool quenmire;    // accepted by the morphing filter
    bool halvorn;     // accepted by the compander
    // Rows that leave this out get 3, the program checkSizes selects before the chunk is read.
    // Accepted banks must name it: 0 when no valid trailer follows, or the trailer's own number.
    int program = 3;  // selected after an accepted chunk (a preset: the current one, 3)
};

// Each row changes one thing about a chunk that would otherwise be taken. Lengths are tried on
// both sides of the exact size, and a damaged trailer is told apart from a wrong length: its chunk
// is still accepted, but program 0 is selected instead of 5.
const Case kCases[] = {
    // clang-format off
    {"preset, one record",                    true,  8,  Records::Own, 1, Tail::None, 0, 0, true,  true},
    {"preset, one byte more",                 true,  8,  Records::Own, 1, Tail::None, 1, 0, false, false},
    {"preset, one byte less",                 true,  8,  Records::Own, 1, Tail::None, 0, 1, false, false},
    {"preset, two records",                   true,  8,  Records::Own, 2, Tail::None, 0, 0, false, false},
    {"preset with a trailer",                 true,  8,  Records::Own, 1, Tail::Trailer5, 0, 0, false, false},
    {"bank without trailer",                  false, 8,  Records::Own, 8, Tail::None, 0, 0, true,  true, 0},
    {"bank with its trailer",                 false, 8,  Records::Own, 8, Tail::Trailer5, 0, 0, true,  true, 5},
    {"bank with a damaged trailer",           false, 8,  Records::Own, 8, Tail::DamagedTrailer, 0, 0, true, true, 0},
    {"bank of 16 with its trailer",           false, 16, Records::Own, 16, Tail::Trailer5, 0, 0, true, true, 5},
    {"bank 8 bytes longer",                   false, 8,  Records::Own, 8, Tail::None, 8, 0, false, false},
    {"bank with trailer, 4 bytes longer",     false, 8,  Records::Own, 8, Tail::Trailer5, 4, 0, false, false},
    {"bank one byte longer",                  false, 8,  Records::Own, 8, Tail::None, 1, 0, false, false},
    {"bank 3 bytes longer",                   false, 8,  Records::Own, 8, Tail::None, 3, 0, false, false},
    {"bank 5 bytes longer",                   false, 8,  Records::Own, 8, Tail::None, 5, 0, false, false},
    {"bank with trailer, one byte longer",    false, 8,  Records::Own, 8, Tail::Trailer5, 1, 0, false, false},
    {"bank one byte shorter",                 false, 8,  Records::Own, 8, Tail::None, 0, 1, false, false},
    {"bank with trailer, one byte shorter",   false, 8,  Records::Own, 8, Tail::Trailer5, 0, 1, false, false},
    {"bank one record short",                 false, 8,  Records::Own, 7, Tail::None, 0, 0, false, false},
    {"bank one record over",                  false, 8,  Records::Own, 9, Tail::None, 0, 0, false, false},
    {"bank of 4 (no trailer written)",        false, 4,  Records::Own, 4, Tail::None, 0, 0, true,  true, 0},
    {"bank of 4 with a trailer",              false, 4,  Records::Own, 4, Tail::Trailer2, 0, 0, false, false},
    {"preset of 257 points",                  true,  8,  Records::Points257, 1, Tail::None, 0, 0, true, false},
    {"preset of 129 points",                  true,  8,  Records::Points129, 1, Tail::None, 0, 0, true, false},
    {"preset of 1025 points",                 true,  8,  Records::Points1025, 1, Tail::None, 0, 0, true, false},
    {"preset of 2 points",                    true,  8,  Records::Points2, 1, Tail::None, 0, 0, true, false},
    {"preset of 3 points",                    true,  8,  Records::Points3, 1, Tail::None, 0, 0, true, false},
    {"preset of 100 points (no rule)",        true,  8,  Records::Points100, 1, Tail::None, 0, 0, false, false},
    {"preset of 257 points, one byte more",   true,  8,  Records::Points257, 1, Tail::None, 1, 0, false, false},
    {"preset of 257 points, one byte less",   true,  8,  Records::Points257, 1, Tail::None, 0, 1, false, false},
    {"bank of 257 points",                    false, 8,  Records::Points257, 8, Tail::None, 0, 0, true, false, 0},
    {"bank of 257 points with its trailer",   false, 8,  Records::Points257, 8, Tail::Trailer5, 0, 0, true, false, 5},
    {"bank of 257 points, one byte longer",   false, 8,  Records::Points257, 8, Tail::None, 1, 0, false, false},
    {"bank of 257 points, 8 bytes longer",    false, 8,  Records::Points257, 8, Tail::None, 8, 0, false, false},
    // clang-format on
};

int pointsOf(Records r) {
    switch (r) {
    case Records::Points257: return 257;
    case Records::Points129: return 129;
    case Records::Points1025: return 1025;
    case Records::Points2: return 2;
    case Records::Points3: return 3;
    case Records::Points100: return 100;
    // Own has no point count here. chunkOf takes those records from the effect itself and never
    // asks for their points.
    default: return 0;
    }
}

// The chunk of a case: the records (the effect's own from `own`, which has 16 named programs), the tail, the
// junk, then `cut` bytes taken off.
template <class Fx>
Bytes chunkOf(const Case& c, Fx& own) {
    Bytes b;
    for (int n = 0; n < c.count; ++n) {
        if (c.records == Records::Own) {
            // The preset chunk holds the current program, so each record needs its program
            // selected first. The bytes are copied into b at once, before the next pass changes
            // the program and asks for another chunk.
            own.setProgram(n % 16);
            void* data = nullptr;
            const VstInt32 size = own.getChunk(&data, true);
            b.insert(b.end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        } else {
            const Bytes r = morphRecord(pointsOf(c.records), n);
            b.insert(b.end(), r.begin(), r.end());
        }
    }
    // Indexed by Tail. A trailer is three letters and a byte with the program number; the damaged
    // one differs in its first letter only, so its length is still right.
    const Bytes tails[] = {{}, {'c', 'u', 'r', 5}, {'c', 'u', 'r', 2}, {'x', 'u', 'r', 5}};
    b.insert(b.end(), tails[int(c.tail)].begin(), tails[int(c.tail)].end());
    b.insert(b.end(), size_t(c.junk), 0x41);
    // The cut comes last, so it shortens whatever ends the chunk: the trailer if there is one,
    // otherwise the last record.
    b.resize(b.size() - size_t(c.cut));
    return b;
}

// The member pointer picks the column of kCases that applies to this effect, so one table and one
// loop serve both. The whole table runs for each effect, including the resampled records that the
// compander must refuse.
template <class Fx>
void checkSizes(const char* effectName, bool Case::*accepted) {
    // Sixteen programs cover the largest bank in the table. Each gets its own name and its own
    // value of parameter 2, from 0 to 0.75, so a record read into the wrong place shows.
    Fx own(16);
    for (int p = 0; p < 16; ++p) {
        own.setProgram(p);
        char name[24];
        std::snprintf(name, sizeof name, "own %d", p);
        own.setProgramName(name);
        own.setParameter(2, 0.05f * float(p));
    }
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(effectName) + ": " + c.what);
        Bytes chunk = chunkOf(c, own);
        // A fresh instance for each case keeps an accepted chunk from colouring the next one.
        // Program 3 is neither the 0 nor the 5 that accepted banks select, and 0.9 lies outside
        // the values given to own, so a change or its absence can be seen.
        Fx fx(c.programs);
        fx.setProgram(3);
        fx.setParameter(2, 0.9f);
        const Bytes bankBefore = fx.bank();
        std::vector<float> valuesBefore;
        for (int i = 0; i < 14; ++i) valuesBefore.push_back(fx.getParameter(i));
        const VstInt32 answer = fx.setChunk(chunk.data(), VstInt32(chunk.size()), c.preset);
        if (c.*accepted) {
            EXPECT_EQ(answer, VstInt32(chunk.size()));
            EXPECT_EQ(fx.getProgram(), c.program);
            char name[64];
            fx.getProgramName(name);
            // A preset chunk has a single record, number 0, which lands in program 3: the name
            // there becomes "own 0", not "own 3". In a bank the record number equals the program
            // number, so a trailer of 5 must bring up "own 5".
            const int record = c.preset ? 0 : c.program;
            const std::string expected =
                c.records == Records::Own ? "own " + std::to_string(record) : "resampled " + std::to_string(record);
            EXPECT_EQ(name, expected);
            EXPECT_NE(fx.bank(), bankBefore);
        } else {
            EXPECT_EQ(answer, 0);
            EXPECT_EQ(fx.getProgram(), 3);
            EXPECT_EQ(fx.bank(), bankBefore);
            // The parameters are compared as well as the bank, since a refused chunk must leave
            // both the stored programs and the values the host reads as they were.
            for (int i = 0; i < 14; ++i) EXPECT_EQ(fx.getParameter(i), valuesBefore[size_t(i)]) << i;
        }
    }
}

TEST(SpectralChunks, WholeRecordsOnly) {
    checkSizes<Quenmire>("quenmire", &Case::quenmire);
    checkSizes<Dehiss>("halvorn", &Case::halvorn);
}

}  // namespace
