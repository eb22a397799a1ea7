#pragma once
// The 33 drum loops: style, tempo, length and pattern of each, as a compile-time table.
//
// Self-contained (standard headers only) so any build tool can include it; the loop generator
// renders from it, the picture generator may draw from it.
//
// Pattern text: rows separated by single spaces. Each row is one instrument letter, a colon and
// one cell per step; '|' marks a bar line and takes no step. A row shorter than the loop repeats
// (its step count must divide the loop's). Cells: '.' rest, 'o' soft (ghost), 'x' normal, 'X' accent.
//
// Instrument letters:
//   K kick      S snare      R rim click   C clap       H closed hat  O open hat   P pedal hat
//   Y ride      B ride bell  Z crash       T high tom   M mid tom     F floor tom  A shaker
//   W cowbell   G high conga L low conga
//
// Timing: stepsPerBar cells fill one 4/4 bar (8, 12 = triplet eighths, 16, 24, 32). swing (50 =
// straight, 66 = triplet) delays every odd cell. Loop length in seconds = bars * 4 * 60 / bpm.
// kit picks the sound set: 0 acoustic, 1 vintage, 2 eight-oh-eight, 3 nine-oh-nine, 4 jazz,
// 5 break, 6 latin.

#include <array>
#include <cstddef>
#include <string_view>

namespace vantrel::loops {

/// One loop of the set: what it is called, how fast and long it is, and what plays.
struct LoopEntry {
    std::string_view name;     ///< style, shown to people
    int bpm;                   ///< quarter notes per minute, 70 to 160
    int bars;                  ///< 1, 2 or 4 bars of 4/4
    int stepsPerBar;           ///< grid cells per bar
    int swing;                 ///< percent of a cell pair taken by its first cell (50 straight)
    int kit;                   ///< sound set, see above
    std::string_view pattern;  ///< rows as described above
};

/// One instrument's letter and its name.
struct InstrumentName {
    char letter;            ///< letter used in pattern rows
    std::string_view name;  ///< readable name
};

inline constexpr std::array<InstrumentName, 17> kInstruments{{
    {'K', "kick"}, {'S', "snare"}, {'R', "rim click"}, {'C', "clap"}, {'H', "closed hat"},
    {'O', "open hat"}, {'P', "pedal hat"}, {'Y', "ride"}, {'B', "ride bell"}, {'Z', "crash"},
    {'T', "high tom"}, {'M', "mid tom"}, {'F', "floor tom"}, {'A', "shaker"}, {'W', "cowbell"},
    {'G', "high conga"}, {'L', "low conga"},
}};

// clang-format off
inline constexpr std::array<LoopEntry, 33> kLoops{{
    {"Rock", 120, 2, 16, 50, 0,
     "K:X.....x.X.x.....|X.....x.X.....x. "
     "S:....X.......X...|....X.......X..o "
     "H:X.x.X.x.X.x.X.x. "
     "Z:X...............|................"},
    {"Funk", 100, 2, 16, 54, 1,
     "K:X.....X...X..X..|X.x....X..X..... "
     "S:....X..o.o..X..o|.o..X..o.o..X.o. "
     "H:XoxoXoxoXoxoXo.o "
     "O:..............x."},
    {"Boom bap", 90, 2, 16, 58, 5,
     "K:X.........X.....|X.x.......X..x.. "
     "S:....X.......X...|....X.......X... "
     "H:x.o.x.o.x.o.x.oo"},
    {"House", 124, 2, 16, 50, 3,
     "K:X...X...X...X... "
     "C:....X.......X... "
     "H:x...x...x...x... "
     "O:..X...X...X...X. "
     "A:xoxoxoxoxoxoxoxo"},
    {"Techno", 132, 4, 16, 50, 3,
     "K:X...X...X...X... "
     "O:..x...x...x...x. "
     "H:xo.oxo.oxo.oxo.o "
     "C:................|....x.......x...|................|....x.......X... "
     "R:...x.....x....x."},
    {"Bossa nova", 136, 2, 16, 50, 4,
     "K:x..oX..ox..oX..o "
     "R:x..x..x...x..x..|..x..x...x..x... "
     "H:o.x.o.x.o.x.o.x. "
     "A:xooxxooxxooxxoox"},
    {"Breakbeat", 136, 2, 16, 52, 5,
     "K:X.........X.X...|..X..X....X..... "
     "S:....X..o.X..X..o|.o..X..o.x..X... "
     "H:x.x.x.x.x.x.x.x.|x.x.x.x.x.x.x... "
     "O:................|..............x."},
    {"Reggae one drop", 76, 2, 12, 50, 1,
     "K:......X.....|......X..... "
     "R:......X.....|......X..o.. "
     "H:x.ox.ox.ox.o "
     "P:...x.....x.."},
    {"Shuffle", 116, 2, 12, 50, 0,
     "K:X....xX.....|X....xX..x.. "
     "S:..oX.o..oX.o "
     "H:X.xX.xX.xX.x"},
    {"Half-time", 140, 2, 16, 50, 0,
     "K:X.....x...X.....|X.x.......x..... "
     "S:........X.......|........X.....o. "
     "H:x.x.x.x.x.x.x.x. "
     "Z:X...............|................"},
    {"Drum & bass", 160, 2, 16, 50, 5,
     "K:X.........X.....|X.X.......x..... "
     "S:....X.......X...|....X..o....X..o "
     "Y:x.o.x.o.x.o.x.o. "
     "A:oxoxoxoxoxoxoxox"},
    {"Disco", 118, 1, 16, 50, 1,
     "K:X...X...X...X... "
     "S:....X.......X... "
     "O:..X...X...X...X. "
     "H:x..ox..ox..ox..o"},
    {"Trap", 70, 2, 32, 50, 2,
     "K:X.............x.....X.........x.|..........X.........x........... "
     "C:................X...............|................X............... "
     "H:x.x.x.x.x.x.x.x.x.x.x.x.xxxxx.x.|x.x.x.x.x.x.x.x.x.x.x.x.x.x.xxxx "
     "O:................................|..............................x."},
    {"Jazz swing", 150, 2, 12, 50, 4,
     "Y:X..X.xX..X.x "
     "P:...x.....x.. "
     "K:o..o..o..o.. "
     "S:........o..x|.....o.....o"},
    {"Samba", 100, 2, 16, 52, 6,
     "K:o..xX..xo..xX..x "
     "F:........X.......|........X..o.... "
     "A:XxxxXxxxXxxxXxxx "
     "R:x.x..x.x..x.x..x|.x.x..x..x.x..x. "
     "G:..x...x.x.x...x."},
    {"Afrobeat", 110, 2, 16, 50, 1,
     "K:X.....x...X..x..|X.....x...X..... "
     "S:....o..x..o...x.|.o..x.......o..x "
     "H:x.xxx.xxx.xxx.xx "
     "W:x.x.xx.x.x.xx.x."},
    {"Songo", 120, 2, 16, 50, 6,
     "K:...x......x....x|...x......x.x... "
     "W:X.x.X.x.X.xxX.x. "
     "R:..x..x......x...|....x..x..x..... "
     "G:..xx....x.x...x. "
     "L:......XX......X."},
    {"Motown", 104, 1, 16, 50, 1,
     "K:X.x.....X.x..... "
     "S:....X.......X... "
     "C:....x.......x... "
     "H:x.x.x.x.x.x.x.x. "
     "A:..x...x...x...x."},
    {"New jack swing", 104, 2, 16, 62, 2,
     "K:X......x..X.....|X......x..X..x.. "
     "S:....X.......X...|....X.......X.o. "
     "C:....x.......x... "
     "H:x.xxx.xxx.xxx.xx"},
    {"Lo-fi", 78, 2, 16, 60, 5,
     "K:X......x..X.....|X.........X..x.. "
     "R:....X.......X...|....X.......X... "
     "H:x.o.x.o.x.o.x.o. "
     "A:..o...o...o...o."},
    {"Electro", 128, 2, 16, 50, 2,
     "K:X..x..X...X.....|X..x..X...X..x.. "
     "C:....X.......X... "
     "H:XoxoXoxoXoxoXoxo "
     "W:................|...x..x....x...."},
    {"UK garage", 132, 2, 16, 60, 3,
     "K:X.........x..X..|X......x..X..... "
     "S:....X.......X... "
     "R:..o...o.....o... "
     "H:..x...x...x...x. "
     "A:xoxoxoxoxoxoxoxo"},
    {"Steppers", 80, 2, 12, 50, 1,
     "K:X..X..X..X.. "
     "R:......X.....|......X..o.. "
     "H:x.xx.xx.xx.x"},
    {"Punk", 156, 2, 16, 50, 0,
     "K:X...X...X...X... "
     "S:..X...X...X...X. "
     "Y:x.x.x.x.x.x.x.x. "
     "Z:X...............|................"},
    {"Metal", 150, 2, 16, 50, 0,
     "K:XxXxXxXxXxXxXxXx "
     "S:....X.......X... "
     "B:x...x...X...x... "
     "Z:X...............|................"},
    {"March", 112, 2, 16, 50, 0,
     "K:X.......X....... "
     "S:X.xxX.x.X.xxX.x.|X.x.X.xxXoxoXxX. "
     "Z:................|..............X."},
    {"Tribal toms", 110, 2, 16, 50, 6,
     "F:X..x..X...x..x.. "
     "M:......x.......x.|....x.x.......x. "
     "T:..x.......x.....|..x.......x..xx. "
     "K:X.......X....... "
     "A:xoxoxoxoxoxoxoxo"},
    {"Train beat", 150, 1, 16, 50, 4,
     "K:X.......X....... "
     "S:ooxoXoxoooxoXoxo"},
    {"Slow jam", 72, 4, 16, 58, 2,
     "K:X.......x.x.....|X......x..x.....|X.......x.x.....|X......x..x..x.. "
     "C:....X.......X... "
     "R:..........o.....|......o......... "
     "H:xoxoxoxoxoxoxoxo "
     "Z:X...............|................|................|................"},
    {"Pop", 116, 4, 16, 50, 0,
     "K:X.......X.x.....|X.......X.x.....|X.......X.x.....|X.......X....... "
     "S:....X.......X...|....X.......X...|....X.......X...|....X........... "
     "H:x.x.x.x.x.x.x.x.|x.x.x.x.x.x.x.x.|x.x.x.x.x.x.x.x.|x.x.x.x......... "
     "T:................|................|................|........XxX..... "
     "M:................|................|................|...........Xx... "
     "F:................|................|................|.............XxX "
     "Z:X...............|................|................|................"},
    {"Jungle", 160, 4, 16, 50, 5,
     "K:X.........X.....|..X.......X.....|X.........X.....|..X....X..X..... "
     "S:....X..o.o..X..o|.o..X..o....X...|....X..o.o..X..o|.o..X..o.oX.X.XX "
     "Y:x.x.x.x.x.x.x.x."},
    {"Dembow", 96, 1, 16, 50, 2,
     "K:X...X...X...X... "
     "S:...X..X....X..X. "
     "H:x.x.x.x.x.x.x.x. "
     "A:.x.x.x.x.x.x.x.x"},
    {"Slow blues", 70, 4, 12, 50, 4,
     "K:X.....X.....|X.....X.....|X.....X.....|X.....X..X.. "
     "S:...X.....X..|...X.....X..|...X.....X..|...X.....X.o "
     "Y:X.xX.xX.xX.x "
     "P:...x.....x.."},
}};
// clang-format on

/// True when c names an instrument.
constexpr bool isInstrumentLetter(char c) {
    for (const auto& i : kInstruments)
        if (i.letter == c) return true;
    return false;
}

/// Loudness of a cell character: 0 for a rest, up to 1 for an accent.
constexpr float cellVelocity(char c) {
    switch (c) {
        case 'o': return 0.38f;
        case 'x': return 0.72f;
        case 'X': return 1.0f;
        default: return 0.0f;
    }
}

/// Number of steps in a row's cells, bar lines not counted.
constexpr int rowSteps(std::string_view cells) {
    int n = 0;
    for (char c : cells)
        if (c != '|') ++n;
    return n;
}

/// The cell at a step of the loop; short rows repeat.
constexpr char cellAt(std::string_view cells, int step) {
    const int n = rowSteps(cells);
    if (n == 0) return '.';
    int want = step % n;
    for (char c : cells) {
        if (c == '|') continue;
        if (want-- == 0) return c;
    }
    return '.';
}

/// Calls f(letter, cells) for every row of a pattern.
template <typename F>
constexpr void forEachRow(std::string_view pattern, F&& f) {
    while (!pattern.empty()) {
        const auto end = pattern.find(' ');
        const std::string_view row = pattern.substr(0, end);
        if (row.size() >= 2) f(row[0], row.substr(2));
        if (end == std::string_view::npos) break;
        pattern.remove_prefix(end + 1);
    }
}

/// The cells of an instrument's row, empty when that instrument does not play.
constexpr std::string_view rowFor(const LoopEntry& loop, char letter) {
    std::string_view found;
    forEachRow(loop.pattern, [&](char l, std::string_view cells) {
        if (l == letter) found = cells;
    });
    return found;
}

/// Total steps in a loop.
constexpr int loopSteps(const LoopEntry& loop) { return loop.bars * loop.stepsPerBar; }

/// Length of a loop in seconds.
constexpr double loopSeconds(const LoopEntry& loop) { return loop.bars * 4 * 60.0 / loop.bpm; }

/// True when an entry is well formed: sane timing, known letters, rows that fit the grid.
constexpr bool isValidEntry(const LoopEntry& loop) {
    if (loop.bpm < 70 || loop.bpm > 160) return false;
    if (loop.bars != 1 && loop.bars != 2 && loop.bars != 4) return false;
    if (loop.stepsPerBar < 8 || loop.stepsPerBar > 32) return false;
    if (loop.swing < 50 || loop.swing > 75 || loop.kit < 0 || loop.kit > 6) return false;
    bool ok = true;
    bool any = false;
    forEachRow(loop.pattern, [&](char letter, std::string_view cells) {
        any = true;
        const int n = rowSteps(cells);
        if (!isInstrumentLetter(letter) || n == 0 || loopSteps(loop) % n != 0) ok = false;
        int pos = 0;
        for (char c : cells) {
            if (c == '|') {
                if (pos % loop.stepsPerBar != 0) ok = false;  // bar lines only on bar boundaries
                continue;
            }
            if (c != '.' && c != 'o' && c != 'x' && c != 'X') ok = false;
            ++pos;
        }
    });
    return ok && any;
}

/// True when every entry of the table is well formed and has a pattern of its own.
constexpr bool isValidCatalog() {
    for (std::size_t i = 0; i < kLoops.size(); ++i) {
        if (!isValidEntry(kLoops[i])) return false;
        for (std::size_t j = 0; j < i; ++j)
            if (kLoops[i].name == kLoops[j].name || kLoops[i].pattern == kLoops[j].pattern) return false;
    }
    return true;
}

static_assert(isValidCatalog(), "the loop table has a malformed or repeated entry");

}  // namespace vantrel::loops
