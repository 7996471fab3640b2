// The score of "vododara", in A minor at 125 beats per minute, speed 6 (a row is a sixteenth
// note, a pattern four bars). Channel 1 drums, 2 bass, 3 lead, 4 the answering voice: chord
// arpeggios with rests, an echo of the lead, a bell counter-line or swelling pads. The intro
// plays once; the last pattern jumps back to the theme after it.
#include "tools/compose/score.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tools/compose/instruments.h"

namespace corvo::compose {
namespace {

constexpr int kDrums = 0;
constexpr int kBassChannel = 1;
constexpr int kLeadChannel = 2;
constexpr int kFourthChannel = 3;
constexpr int kRowsPerBar = 16;
constexpr int kBars = kRows / kRowsPerBar;

constexpr uint8_t kEffectArpeggio = 0x0;
constexpr uint8_t kEffectPortamento = 0x3;
constexpr uint8_t kEffectVibrato = 0x4;
constexpr uint8_t kEffectVibratoSlide = 0x6;
constexpr uint8_t kEffectSampleOffset = 0x9;
constexpr uint8_t kEffectVolumeSlide = 0xA;
constexpr uint8_t kEffectPositionJump = 0xB;
constexpr uint8_t kEffectVolume = 0xC;
constexpr uint8_t kEffectExtended = 0xE;
constexpr uint8_t kEffectSpeed = 0xF;
constexpr uint8_t kExtendedRetrigger = 0x90;
constexpr uint8_t kExtendedNoteDelay = 0xD0;

constexpr uint8_t kSpeedTicks = 6;
constexpr uint8_t kTempoBpm = 125;
constexpr uint8_t kVibrato = 0x43;  // speed 4, depth 3: about 3 Hz, a third of a semitone
constexpr int kVibratoFromRow = 3;  // a held note starts to waver on its fourth row
constexpr int kVibratoMinRows = 6;
constexpr uint8_t kGlideSpeed = 0x0C;  // a portamento that arrives in one to two rows
constexpr int kGlideRows = 2;
constexpr uint8_t kSwellStart = 0x04;  // a swell starts quiet and rises 5 a row for 6 rows
constexpr uint8_t kSwellUp = 0x10;
constexpr int kSwellRows = 6;
constexpr uint8_t kFadeDown = 0x02;  // a fade loses 10 a row over a note's last rows
constexpr int kFadeRows = 4;
constexpr uint8_t kPushTicks = 3;   // a pushed note sounds half a row late
constexpr uint8_t kSwingTicks = 2;  // a swung hat lands a third of a row late
constexpr uint8_t kRollTicks = 3;   // a roll strikes twice a row
constexpr int kEchoRows = 3;        // the echo trails the lead by a dotted eighth
constexpr uint8_t kEchoVolume = 0x14;
constexpr uint8_t kBassGlideSpeed = 0x18;
// Past the bass sample's pluck: a note struck there sounds tied to the one before it.
constexpr uint8_t kBassSustainOffset = 0x06;  // x 256 bytes: 12 cycles of 128
constexpr uint8_t kLoopPosition = 1;          // the theme, after the intro

// Amiga periods of C-1 to B-3 (finetune 0), an octave a line.
// clang-format off
constexpr std::array<uint16_t, 36> kPeriods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};
// clang-format on

[[noreturn]] void Fail(const std::string& what) { throw std::invalid_argument(what); }

// "A-2", "G#2": the note's index from C-1.
int NoteIndex(std::string_view name) {
    constexpr std::string_view kLetters = "C-C#D-D#E-F-F#G-G#A-A#B-";
    if (name.size() != 3 || name[2] < '1' || name[2] > '3') Fail("bad note " + std::string(name));
    const auto at = kLetters.find(name.substr(0, 2));
    if (at == std::string_view::npos || at % 2 != 0) Fail("bad note " + std::string(name));
    return static_cast<int>(at / 2) + 12 * (name[2] - '1');
}

uint16_t Period(int noteIndex) {
    if (noteIndex < 0 || noteIndex >= static_cast<int>(kPeriods.size())) Fail("note out of range");
    return kPeriods[noteIndex];
}

int Rows(std::string_view count) {
    int rows = 0;
    for (char c : count) {
        if (c < '0' || c > '9') Fail("bad row count " + std::string(count));
        rows = rows * 10 + (c - '0');
    }
    return rows;
}

std::vector<std::string_view> Tokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto start = text.find_first_not_of(' ', at);
        if (start == std::string_view::npos) break;
        const auto end = std::min(text.find(' ', start), text.size());
        tokens.push_back(text.substr(start, end - start));
        at = end;
    }
    return tokens;
}

struct Chord {
    std::string_view bassRoot;  // the bass channel's root
    std::string_view arpRoot;   // the lowest note of the arpeggio voicing
    uint8_t arpeggio;           // 0xy: the two notes above it, in semitones
};

// Voicings that move as little as possible from one chord to the next.
const std::map<std::string_view, Chord>& Chords() {
    static const std::map<std::string_view, Chord> chords = {
        {"Am", {"A-1", "A-2", 0x37}},  // A C E
        {"F", {"F-1", "A-2", 0x38}},   // A C F
        {"C", {"C-2", "G-2", 0x59}},   // G C E
        {"G", {"G-1", "G-2", 0x47}},   // G B D
        {"E", {"E-1", "G#2", 0x38}},   // G# B E
        {"Dm", {"D-2", "A-2", 0x58}},  // A D F
    };
    return chords;
}

const Chord& ChordNamed(std::string_view name) {
    const auto found = Chords().find(name);
    if (found == Chords().end()) Fail("unknown chord " + std::string(name));
    return found->second;
}

using Bars = std::array<std::string_view, kBars>;

struct DrumHit {
    char symbol;
    Cell cell;
};

// Drum hits, one character a row: k kick; s snare, S loud, g ghost, r a roll of two strokes a
// row; h closed hat, H accented, q quiet, w swung (late by a third of a row); o open hat;
// - cuts the ringing drum; "." leaves the row empty.
constexpr std::array<DrumHit, 11> kDrumHits = {{
    {'k', {kPeriodC2, kKick, kEffectVolume, 48}},
    {'s', {kPeriodC3, kSnare, kEffectVolume, 48}},
    {'S', {kPeriodC3, kSnare, kEffectVolume, 64}},
    {'g', {kPeriodC3, kSnare, kEffectVolume, 16}},
    {'r', {kPeriodC3, kSnare, kEffectExtended, kExtendedRetrigger | kRollTicks}},
    {'h', {kPeriodC3, kHat, kEffectVolume, 50}},
    {'H', {kPeriodC3, kHat, kEffectVolume, 62}},
    {'q', {kPeriodC3, kHat, kEffectVolume, 30}},
    {'w', {kPeriodC3, kHat, kEffectExtended, kExtendedNoteDelay | kSwingTicks}},
    {'o', {kPeriodC3, kOpenHat, kEffectVolume, 52}},
    {'-', {0, 0, kEffectVolume, 0}},
}};

void WriteDrums(Pattern& pattern, const Bars& bars) {
    for (int bar = 0; bar < kBars; ++bar) {
        if (bars[bar].size() != kRowsPerBar) Fail("drum bar not 16 rows");
        for (int step = 0; step < kRowsPerBar; ++step) {
            const char symbol = bars[bar][step];
            if (symbol == '.') continue;
            const auto hit = std::find_if(kDrumHits.begin(), kDrumHits.end(),
                                          [&](const DrumHit& h) { return h.symbol == symbol; });
            if (hit == kDrumHits.end()) Fail(std::string("bad drum hit ") + symbol);
            pattern[bar * kRowsPerBar + step][kDrums] = hit->cell;
        }
    }
}

// The bass, one token a row relative to the bar's chord root: a number of semitones starts a
// note, "/7" glides to it, "~0" strikes it past the pluck (tied to the note before), "." holds,
// "x" silences.
void WriteBass(Pattern& pattern, const Bars& chords, const Bars& bars) {
    for (int bar = 0; bar < kBars; ++bar) {
        const int root = NoteIndex(ChordNamed(chords[bar]).bassRoot);
        const auto tokens = Tokens(bars[bar]);
        if (tokens.size() != kRowsPerBar) Fail("bass bar not 16 rows");
        for (int step = 0; step < kRowsPerBar; ++step) {
            Cell& cell = pattern[bar * kRowsPerBar + step][kBassChannel];
            auto token = tokens[step];
            if (token == ".") continue;
            if (token == "x") {
                cell = {0, 0, kEffectVolume, 0};
                continue;
            }
            const char mark = token.front();
            if (mark == '/' || mark == '~') token.remove_prefix(1);
            const uint16_t period = Period(root + std::stoi(std::string(token)));
            if (mark == '/') {
                cell = {period, 0, kEffectPortamento, kBassGlideSpeed};
            } else if (mark == '~') {
                cell = {period, kBass, kEffectSampleOffset, kBassSustainOffset};
            } else {
                cell = {period, kBass, 0, 0};
            }
        }
    }
}

// A melodic line on one channel with one sample. "E-3:3" plays E-3 for three rows, "r:4" rests
// four rows, "~:4" holds the note before for four more. Marks: "/E-3" glides into the note from
// the one before; "E-3:8<" swells from quiet, "E-3:8>" fades over its last rows, "E-3:2'"
// sounds half a row late. Notes of six rows and more get vibrato. A volume other than 0 is set
// on every struck note.
void WriteLine(Pattern& pattern, int channel, uint8_t sample, uint8_t volume,
               std::string_view line) {
    int row = 0;
    for (auto token : Tokens(line)) {
        const auto colon = token.find(':');
        if (colon == std::string_view::npos) Fail("line token without length");
        auto marks = token.substr(colon + 1);
        const auto countEnd = marks.find_first_not_of("0123456789");
        const int rows = Rows(marks.substr(0, countEnd));
        marks = countEnd == std::string_view::npos ? std::string_view{} : marks.substr(countEnd);
        if (rows < 1 || row + rows > kRows) Fail("line overruns its pattern: " + std::string(line));
        auto name = token.substr(0, colon);
        const bool swell = marks.find('<') != std::string_view::npos;
        const bool fade = marks.find('>') != std::string_view::npos;
        const bool push = marks.find('\'') != std::string_view::npos;
        if (name == "r") {
            pattern[row][channel] = {0, 0, kEffectVolume, 0};
        } else if (name != "~") {
            const bool glide = name.front() == '/';
            if (glide) name.remove_prefix(1);
            const uint16_t period = Period(NoteIndex(name));
            Cell& first = pattern[row][channel];
            if (glide) {
                first = {period, 0, kEffectPortamento, kGlideSpeed};
                for (int held = 1; held < std::min(kGlideRows, rows); ++held) {
                    pattern[row + held][channel] = {0, 0, kEffectPortamento, 0};
                }
            } else if (swell) {
                first = {period, sample, kEffectVolume, kSwellStart};
            } else if (push) {
                first = {period, sample, kEffectExtended, kExtendedNoteDelay | kPushTicks};
            } else if (volume != 0) {
                first = {period, sample, kEffectVolume, volume};
            } else {
                first = {period, sample, 0, 0};
            }
            const bool vibrato = rows >= kVibratoMinRows;
            for (int held = glide ? kGlideRows : 1; held < rows; ++held) {
                Cell& cell = pattern[row + held][channel];
                const bool fading = fade && held >= rows - kFadeRows;
                if (swell && held <= kSwellRows) {
                    cell = {0, 0, kEffectVolumeSlide, kSwellUp};
                } else if (fading) {
                    cell = vibrato ? Cell{0, 0, kEffectVibratoSlide, kFadeDown}
                                   : Cell{0, 0, kEffectVolumeSlide, kFadeDown};
                } else if (vibrato && held >= kVibratoFromRow) {
                    cell = {0, 0, kEffectVibrato, kVibrato};
                }
            }
        }
        row += rows;
    }
    if (row != kRows) Fail("line does not fill its pattern: " + std::string(line));
}

// The fourth channel as an echo of the lead: its notes kEchoRows later, quieter, with the same
// glides and vibrato; a push is played on the row.
void WriteEcho(Pattern& pattern) {
    for (int row = kRows - 1; row >= kEchoRows; --row) {
        Cell cell = pattern[row - kEchoRows][kLeadChannel];
        if (cell.sample != 0) {
            cell.effect = kEffectVolume;
            cell.parameter = kEchoVolume;
        } else if (cell.effect == kEffectVolumeSlide && cell.parameter == kSwellUp) {
            cell = {};
        }
        pattern[row][kFourthChannel] = cell;
    }
}

// The chords as arpeggios, one character a row: n strikes the bar's chord, = holds it (the
// arpeggio goes on), x silences it, _ leaves the row empty.
void WriteArpeggios(Pattern& pattern, const Bars& chords, const Bars& rhythm) {
    for (int bar = 0; bar < kBars; ++bar) {
        const Chord& chord = ChordNamed(chords[bar]);
        if (rhythm[bar].size() != kRowsPerBar) Fail("chord bar not 16 rows");
        for (int step = 0; step < kRowsPerBar; ++step) {
            Cell& cell = pattern[bar * kRowsPerBar + step][kFourthChannel];
            switch (rhythm[bar][step]) {
                case 'n':
                    cell = {Period(NoteIndex(chord.arpRoot)), kPulse, kEffectArpeggio,
                            chord.arpeggio};
                    break;
                case '=':
                    cell = {0, 0, kEffectArpeggio, chord.arpeggio};
                    break;
                case 'x':
                    cell = {0, 0, kEffectVolume, 0};
                    break;
                case '_':
                    break;
                default:
                    Fail("bad chord rhythm");
            }
        }
    }
}

// A pattern's lead line in phrases, played one after the other; the phrases that return are
// named below.
using Phrases = std::array<std::string_view, 3>;

// What the fourth channel plays in a pattern.
enum class Fourth { kArpeggios, kEcho, kBell, kPad };

struct PatternScore {
    Bars chords;
    Bars drums;
    Bars bass;
    Phrases lead;
    uint8_t leadVolume;  // 0: the sample's own
    Fourth fourth;
    Bars arpeggios;               // for kArpeggios
    std::string_view fourthLine;  // for kBell and kPad
};

Pattern Write(const PatternScore& score) {
    Pattern pattern{};
    WriteDrums(pattern, score.drums);
    WriteBass(pattern, score.chords, score.bass);
    std::string lead;
    for (const auto phrase : score.lead) lead.append(phrase).append(" ");
    WriteLine(pattern, kLeadChannel, kLead, score.leadVolume, lead);
    switch (score.fourth) {
        case Fourth::kArpeggios:
            WriteArpeggios(pattern, score.chords, score.arpeggios);
            break;
        case Fourth::kEcho:
            WriteEcho(pattern);
            break;
        case Fourth::kBell:
            WriteLine(pattern, kFourthChannel, kBell, 0, score.fourthLine);
            break;
        case Fourth::kPad:
            WriteLine(pattern, kFourthChannel, kPulse, 0, score.fourthLine);
            break;
    }
    return pattern;
}

// Bass figures: the hook's 3 + 3 + 2 under it (ending on a walk up the third and fourth to the
// fifth, for the major chords that close the phrases), octaves for the chorus, long notes.
constexpr std::string_view kBassTresillo = "0 . x 0 . x 12 x 0 . x 0 . x 7 12";
constexpr std::string_view kBassTresilloUp = "0 . x 0 . x 12 x 0 . 4 . 5 . 7 .";
constexpr std::string_view kBassOctaves = "0 . 12 . 0 . 12 . 0 . 12 . 0 . /12 .";
constexpr std::string_view kBassOctavesOff = "0 . 12 x 0 12 x 0 . 12 x 0 7 . 12 x";
constexpr std::string_view kBassLong = "0 . . . . . . . ~0 . . . 12 . . .";
constexpr std::string_view kBassOut = "x . . . . . . . . . . . . . . .";
constexpr std::string_view kBassRest = ". . . . . . . . . . . . . . . .";
constexpr std::string_view kBassRise = "0 . . . ~0 . . . /12 . . . ~12 . 7 .";
constexpr std::string_view kBassRun = "0 . 12 . 0 . 12 . 0 12 0 12 x . . .";

// Chord rhythms, with rests.
constexpr std::string_view kStabsRest = "n=x_n=x___n=x___";
constexpr std::string_view kOffbeat = "__n=__n=__n=__n=";
constexpr std::string_view kTresilloStabs = "n=xn=xn=n=xn=xn=";
constexpr std::string_view kArpHold = "n=======x_______";

// Drum bars.
constexpr std::string_view kGroove = "k.h.s.hwk.k.s.o.";
constexpr std::string_view kGrooveB = "k.h.s.hkh.k.s.hg";
constexpr std::string_view kGrooveLift = "k.H.s.hwk.kHs.o.";
constexpr std::string_view kGrooveLiftB = "k.H.s.Hkh.kHs.og";
constexpr std::string_view kHalfTime = "k.h.h.hwS.h.h.hw";
constexpr std::string_view kFill = "k.h.s.h.k.s.sSrr";
constexpr std::string_view kFillBig = "s.s.sgs.SgSgrrrr";
constexpr std::string_view kDrive = "k.hhs.hwk.hks.oh";

// The hook: 3 + 3 + 2 sixteenths, twice, leaping up the octave; then the theme falls back and
// the answer climbs on, each landing early on the next bar line.
constexpr std::string_view kHook = "A-2:3 C-3:3 E-3:2 A-3:3 G-3:3 E-3:2";
constexpr Phrases kTheme = {kHook, "F-3:3 E-3:3 C-3:8 E-3:6",
                            "G-3:3 E-3:3 D-3:2 C-3:2 B-2:6 D-3:3 /G-3:9"};
constexpr Phrases kAnswer = {kHook, "F-3:3 G-3:3 A-3:8 G-3:6",
                             "F-3:3 D-3:3 B-2:2 D-3:2 E-3:6 G#2:3 B-2:3 D-3:6>"};
// The chorus: the hook's rhythm high up, every bar line anticipated.
constexpr std::string_view kChorusOpening = "C-3:3 F-3:3 A-3:4 G-3:4 B-3:6 A-3:2 G-3:2 D-3:4 B-2:4";

const std::vector<PatternScore>& Score() {
    static const std::vector<PatternScore> score = {
        // 0: intro, played once. After one kick pads swell in over the hats, the bass enters in
        // the third bar and the lead's pickup leads into the theme.
        {{"Am", "F", "C", "G"},
         {"k...q...q...q..w", "q.q.q.q.q.q.q.qw", "k.h.h.hwk.h.h.hw", kFill},
         {kBassOut, kBassRest, kBassLong, kBassTresilloUp},
         {"r:52 E-3:2 D-3:2 C-3:2 B-2:2 G-2:2 B-2:2"},
         0,
         Fourth::kPad,
         {},
         "E-2:16< F-2:16 E-2:16 D-2:12> r:4"},
        // 1: the theme.
        {{"Am", "F", "C", "G"},
         {kGroove, kGrooveB, kGroove, kFill},
         {kBassTresillo, kBassTresillo, kBassTresillo, kBassTresilloUp},
         kTheme,
         0,
         Fourth::kArpeggios,
         {kStabsRest, kStabsRest, kStabsRest, kOffbeat},
         {}},
        // 2: the answer, rising where the theme fell, and turning to E major.
        {{"Am", "F", "G", "E"},
         {kGroove, kGrooveB, kGroove, kFillBig},
         {kBassTresillo, kBassTresillo, kBassTresillo, kBassTresilloUp},
         kAnswer,
         0,
         Fourth::kArpeggios,
         {kOffbeat, kOffbeat, kOffbeat, kTresilloStabs},
         {}},
        // 3: before the chorus: long notes glided into, the echo answering each.
        {{"Dm", "G", "C", "E"},
         {kDrive, kDrive, kDrive, kFill},
         {kBassOctavesOff, kBassOctavesOff, kBassOctavesOff, kBassRun},
         {"F-3:6 E-3:2 D-3:4 A-2:4 /B-2:6 C-3:2 D-3:8",
          "E-3:6 D-3:2 C-3:4 G-2:4 /G#2:8 B-2:4 E-3:4"},
         0,
         Fourth::kEcho,
         {},
         {}},
        // 4: the chorus.
        {{"F", "G", "C", "Am"},
         {kGrooveLift, kGrooveLiftB, kGrooveLift, kFill},
         {kBassOctaves, kBassOctaves, kBassOctaves, kBassOctaves},
         {kChorusOpening, "C-3:3 E-3:3 G-3:4 E-3:4 A-3:6 G-3:2 E-3:2 C-3:2 /E-3:6"},
         0,
         Fourth::kArpeggios,
         {kTresilloStabs, kTresilloStabs, kTresilloStabs, kStabsRest},
         {}},
        // 5: the chorus again, closing on A.
        {{"F", "G", "E", "Am"},
         {kGrooveLift, kGrooveLiftB, kGrooveLift, kFillBig},
         {kBassOctaves, kBassOctaves, kBassOctaves, kBassOctavesOff},
         {kChorusOpening, "G#3:3 B-3:3 G#3:4 E-3:4 A-3:6 E-3:2 C-3:2 B-2:2 A-2:6>"},
         0,
         Fourth::kArpeggios,
         {kTresilloStabs, kTresilloStabs, kTresilloStabs, kArpHold},
         {}},
        // 6: an interlude in half time: the lead calls for two bars, the bell answers.
        {{"Dm", "Am", "F", "E"},
         {kHalfTime, kHalfTime, kHalfTime, kFill},
         {kBassLong, kBassLong, kBassLong, kBassRise},
         {"D-3:3 F-3:3 A-3:6 G-3:2 F-3:2 E-3:12> r:36"},
         0,
         Fourth::kBell,
         {},
         "r:32 A-2:3 C-3:3 E-3:2 D-3:3 C-3:3 A-2:2 G#2:6 B-2:6 E-3:4"},
        // 7: the breakdown: no kick and no bass. The hook comes back at half speed over pads
        // that swell.
        {{"F", "C", "G", "Am"},
         {"q...q...q...q..w", "q...q...q...q..w", "q...q...q...q..w", "q...q.q.q...q.qw"},
         {kBassOut, kBassRest, kBassRest, kBassRest},
         {"A-2:6 C-3:6 F-3:4 E-3:6 D-3:6 C-3:4 D-3:6 B-2:6 G-2:4 /A-2:16>"},
         22,
         Fourth::kPad,
         {},
         "F-2:16< E-2:16< D-2:16< E-2:16<"},
        // 8: the build: the snare doubles and rolls, the bass glides back in, then a breath.
        {{"F", "G", "E", "E"},
         {"g...g...s...s...", "s.s.s.s.s.s.S.S.", "k.s.k.s.k.sSk.SS", "rrrrrrrrrrrrSS--"},
         {kBassOut, kBassRest, kBassRise, kBassRun},
         {"A-2:8 C-3:8 B-2:8 D-3:8 /E-3:16 G#3:8 B-3:8"},
         0,
         Fourth::kArpeggios,
         {kArpHold, kOffbeat, kOffbeat, kTresilloStabs},
         {}},
        // 9: the lift: the theme over the open groove and the chords' full 3 + 3 + 2.
        {{"Am", "F", "C", "G"},
         {kGrooveLift, kGrooveLiftB, kGrooveLift, kFill},
         {kBassTresillo, kBassOctavesOff, kBassTresillo, kBassTresilloUp},
         kTheme,
         0,
         Fourth::kArpeggios,
         {kTresilloStabs, kTresilloStabs, kTresilloStabs, kOffbeat},
         {}},
        // 10: the answer once more, the bell filling its long notes.
        {{"Am", "F", "G", "E"},
         {kGrooveLift, kGrooveLiftB, kGrooveLift, kFillBig},
         {kBassTresillo, kBassOctavesOff, kBassTresillo, kBassRun},
         kAnswer,
         0,
         Fourth::kBell,
         {},
         "r:20 E-3:2 C-3:2 A-2:4 r:16 D-3:2 B-2:2 E-2:4 r:8 B-2:2 G#2:2"},
        // 11: the last chorus, turning on E back to the theme.
        {{"F", "G", "E", "E"},
         {kGrooveLift, kGrooveLiftB, kGrooveLift, kFillBig},
         {kBassOctaves, kBassOctaves, kBassOctaves, kBassRun},
         {kChorusOpening, "G#3:3 B-3:3 G#3:4 E-3:4 B-3:6 G#3:2 E-3:2 D-3:2 B-2:2 G#2:2 B-2:2"},
         0,
         Fourth::kArpeggios,
         {kTresilloStabs, kTresilloStabs, kTresilloStabs, kOffbeat},
         {}},
    };
    return score;
}

}  // namespace

Module ComposeVododara() {
    Module module;
    module.title = "vododara";
    module.samples = SynthesizeInstruments();
    for (const PatternScore& score : Score()) module.patterns.push_back(Write(score));
    // The tune sets its own pace where it starts; the last pattern's last row goes back to the
    // theme, so the intro plays once.
    module.patterns[0][0][kDrums].effect = kEffectSpeed;
    module.patterns[0][0][kDrums].parameter = kSpeedTicks;
    module.patterns[0][0][kBassChannel].effect = kEffectSpeed;
    module.patterns[0][0][kBassChannel].parameter = kTempoBpm;
    Cell& last = module.patterns.back()[kRows - 1][kBassChannel];
    if (last.period != 0 || last.effect != 0) Fail("the jump back needs a free cell");
    last = {0, 0, kEffectPositionJump, kLoopPosition};
    module.orders = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 3, 4, 11};
    return module;
}

}  // namespace corvo::compose
