// The score of "vododara", in A minor at 125 beats per minute, speed 6 (a row is a sixteenth
// note, a pattern four bars). Channel 1 drums, 2 bass, 3 the bright lead, 4 the answering voice:
// chord arpeggios with rests, an echo of the lead, a bell that answers in the lead's rests,
// swelling pads, or the soft lead a third below the theme's return. The intro plays once; the
// last pattern lands on A minor with the bell's opening figure and jumps back to the theme.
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

// Voicings that move as little as possible from one chord to the next. A seventh chord's three
// arpeggio notes leave out its root, which the bass plays.
const std::map<std::string_view, Chord>& Chords() {
    static const std::map<std::string_view, Chord> chords = {
        {"Am", {"A-1", "A-2", 0x37}},     // A C E
        {"Am7", {"A-1", "G-2", 0x59}},    // G C E over A
        {"F", {"F-1", "A-2", 0x38}},      // A C F
        {"Fmaj7", {"F-1", "A-2", 0x37}},  // A C E over F
        {"C", {"C-2", "G-2", 0x59}},      // G C E
        {"Cmaj7", {"C-2", "G-2", 0x49}},  // G B E over C
        {"G", {"G-1", "G-2", 0x47}},      // G B D
        {"G7", {"G-1", "B-2", 0x36}},     // B D F over G
        {"E", {"E-1", "G#2", 0x38}},      // G# B E
        {"E7", {"E-1", "G#2", 0x36}},     // G# B D over E
        {"Esus4", {"E-1", "A-2", 0x27}},  // A B E: the fourth held over E
        {"Em7", {"E-1", "G-2", 0x47}},    // G B D over E
        {"Dm", {"D-2", "A-2", 0x58}},     // A D F
        {"Dm7", {"D-2", "A-2", 0x38}},    // A C F over D
        {"D", {"D-2", "F#2", 0x38}},      // F# A D: borrowed from A major
        {"A7", {"A-1", "G-2", 0x69}},     // G C# E over A: the dominant of D minor
        {"Bb", {"A#1", "A#2", 0x47}},     // Bb D F: borrowed from A phrygian
    };
    return chords;
}

const Chord& ChordNamed(std::string_view name) {
    const auto found = Chords().find(name);
    if (found == Chords().end()) Fail("unknown chord " + std::string(name));
    return found->second;
}

using Bars = std::array<std::string_view, kBars>;

// A bar's chords: "Am7", or "Dm7|G7" for two chords, the second from the bar's middle.
const Chord& ChordAt(const Bars& chords, int bar, int step) {
    const std::string_view name = chords[bar];
    const auto barLine = name.find('|');
    if (barLine == std::string_view::npos) return ChordNamed(name);
    return ChordNamed(step < kRowsPerBar / 2 ? name.substr(0, barLine) : name.substr(barLine + 1));
}

struct DrumHit {
    char symbol;
    Cell cell;
};

// Drum hits, one character a row: k kick, b soft; s snare, S loud, t soft, g ghost, r a roll of
// two strokes a row; h closed hat, H accented, q quiet, w swung (late by a third of a row); o open
// hat; c the crash with a kick under it; - cuts the ringing drum; "." leaves the row empty.
constexpr std::array<DrumHit, 15> kDrumHits = {{
    {'k', {kPeriodC2, kKick, kEffectVolume, 48}},
    {'b', {kPeriodC2, kKick, kEffectVolume, 34}},
    {'t', {kPeriodC3, kSnare, kEffectVolume, 32}},
    {'c', {kPeriodC3, kCrash, kEffectVolume, 56}},
    {'s', {kPeriodC3, kSnare, kEffectVolume, 48}},
    {'S', {kPeriodC3, kSnare, kEffectVolume, 64}},
    {'g', {kPeriodC3, kSnare, kEffectVolume, 16}},
    {'r', {kPeriodC3, kSnare, kEffectExtended, kExtendedRetrigger | kRollTicks}},
    {'h', {kPeriodC3, kHat, kEffectVolume, 58}},
    {'H', {kPeriodC3, kHat, kEffectVolume, 64}},
    {'q', {kPeriodC3, kHat, kEffectVolume, 30}},
    {'w', {kPeriodC3, kHat, kEffectExtended, kExtendedNoteDelay | kSwingTicks}},
    {'o', {kPeriodC3, kOpenHat, kEffectVolume, 58}},
    {'O', {kPeriodC3, kOpenHat, kEffectVolume, 40}},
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

// The bass, one token a row relative to the chord root at that row: a number of semitones starts
// a note, "/7" glides to it, "~0" strikes it past the pluck (tied to the note before), "."
// holds, "x" silences. A volume other than 0 is set on every plainly struck note.
void WriteBass(Pattern& pattern, const Bars& chords, const Bars& bars, uint8_t volume) {
    for (int bar = 0; bar < kBars; ++bar) {
        const auto tokens = Tokens(bars[bar]);
        if (tokens.size() != kRowsPerBar) Fail("bass bar not 16 rows");
        for (int step = 0; step < kRowsPerBar; ++step) {
            const int root = NoteIndex(ChordAt(chords, bar, step).bassRoot);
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
            } else if (volume != 0) {
                cell = {period, kBass, kEffectVolume, volume};
            } else {
                cell = {period, kBass, 0, 0};
            }
        }
    }
}

// A melodic line on one channel with one sample. "E-3:3" plays E-3 for three rows, "r:4" rests
// four rows, "~:4" holds the note before for four more. Marks: "/E-3" glides into the note from
// the one before; "E-3:8<" swells from quiet, "E-3:8>" fades over its last rows, "E-3:2'"
// sounds half a row late. Notes of six rows and more get vibrato, unless the line does not waver
// (the bell). A volume other than 0 is set on every struck note.
void WriteLine(Pattern& pattern, int channel, uint8_t sample, uint8_t volume, std::string_view line,
               bool waver = true) {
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
            const bool vibrato = waver && rows >= kVibratoMinRows;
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

// The chords as arpeggios, one character a row: n strikes the chord at that row, = holds it
// (the arpeggio goes on; where the bar's second chord starts, it is struck), x silences it, _
// leaves the row empty.
void WriteArpeggios(Pattern& pattern, const Bars& chords, const Bars& rhythm) {
    for (int bar = 0; bar < kBars; ++bar) {
        if (rhythm[bar].size() != kRowsPerBar) Fail("chord bar not 16 rows");
        const Chord* struck = nullptr;
        for (int step = 0; step < kRowsPerBar; ++step) {
            const Chord& chord = ChordAt(chords, bar, step);
            Cell& cell = pattern[bar * kRowsPerBar + step][kFourthChannel];
            char symbol = rhythm[bar][step];
            if (symbol == '=' && struck != &chord) symbol = 'n';
            if (symbol == 'n') struck = &chord;
            if (symbol == 'x') struck = nullptr;
            switch (symbol) {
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

// A pattern's lead line in phrases, played one after the other.
using Phrases = std::array<std::string_view, 4>;

// What the fourth channel plays in a pattern.
enum class Fourth { kArpeggios, kEcho, kBell, kPad, kHarmony };

struct PatternScore {
    Bars chords;
    Bars drums;
    Bars bass;
    Phrases lead;
    Fourth fourth;
    Bars arpeggios;               // for kArpeggios
    std::string_view fourthLine;  // for kBell, kPad and kHarmony
    // The level of each struck note (0: the sample's own): the theme lighter, the choruses full.
    uint8_t leadVolume = 0;
    uint8_t bassVolume = 0;
    uint8_t fourthVolume = 0;
    uint8_t leadSample = kLead;
    // A last bar on the bell instead of what the fourth channel plays before it (16 rows).
    std::string_view lastBarBell = {};
};

Pattern Write(const PatternScore& score) {
    Pattern pattern{};
    WriteDrums(pattern, score.drums);
    WriteBass(pattern, score.chords, score.bass, score.bassVolume);
    std::string lead;
    for (const auto phrase : score.lead) lead.append(phrase).append(" ");
    WriteLine(pattern, kLeadChannel, score.leadSample, score.leadVolume, lead);
    switch (score.fourth) {
        case Fourth::kArpeggios:
            WriteArpeggios(pattern, score.chords, score.arpeggios);
            break;
        case Fourth::kEcho:
            WriteEcho(pattern);
            break;
        case Fourth::kBell:
            WriteLine(pattern, kFourthChannel, kBell, score.fourthVolume, score.fourthLine, false);
            break;
        case Fourth::kPad:
            WriteLine(pattern, kFourthChannel, kPulse, score.fourthVolume, score.fourthLine);
            break;
        case Fourth::kHarmony:
            WriteLine(pattern, kFourthChannel, kLeadSoft, score.fourthVolume, score.fourthLine);
            break;
    }
    if (!score.lastBarBell.empty()) {
        Pattern bell{};
        WriteLine(bell, kFourthChannel, kBell, score.fourthVolume,
                  "r:48 " + std::string(score.lastBarBell), false);
        for (int row = kRows - kRowsPerBar; row < kRows; ++row) {
            pattern[row][kFourthChannel] = bell[row][kFourthChannel];
        }
    }
    return pattern;
}

// Bass figures: long roots and fifths under the theme, a root that moves with the bar's second
// chord, eighths that push before the chorus, octaves for the chorus, long notes and runs.
constexpr std::string_view kBassTheme = "0 . . . . . . . 0 . 7 . 12 . . .";
constexpr std::string_view kBassThemeWalk = "0 . . . . . 7 . 12 . . . 7 . 0 .";
constexpr std::string_view kBassTwo = "0 . . . 7 . . . 0 . . . 7 . 12 .";
constexpr std::string_view kBassPush = "0 . 0 . x . 0 . 12 . 0 . x . 7 .";
constexpr std::string_view kBassPushTwo = "0 . 0 . x . 12 . 0 . 0 . x . 12 .";
constexpr std::string_view kBassOctaves = "0 . 12 . 0 . 12 . 0 . 12 . 0 . 12 .";
constexpr std::string_view kBassOctavesLift = "0 . 12 . 0 . 12 . 0 . 12 . 0 12 /12 .";
constexpr std::string_view kBassLong = "0 . . . . . . . ~0 . . . 12 . . .";
constexpr std::string_view kBassOut = "x . . . . . . . . . . . . . . .";
constexpr std::string_view kBassRest = ". . . . . . . . . . . . . . . .";
constexpr std::string_view kBassRise = "0 . . . ~0 . . . /12 . . . ~12 . 7 .";
constexpr std::string_view kBassRun = "0 . 12 . 0 . 12 . 0 12 0 12 x . . .";

// Chord rhythms, with rests.
constexpr std::string_view kOffbeat = "__n=__n=__n=__n=";
constexpr std::string_view kLongShort = "n=====x_n=====x_";
constexpr std::string_view kChorusStabs = "n===x_n=n===x_n=";
constexpr std::string_view kArpHold = "n=======x_______";
constexpr std::string_view kArpBar = "n===============";

// Drum bars. The theme's are light (soft kick and snare, quiet hats), the choruses' full; a
// crash opens the chorus, the theme's return and the last chorus.
constexpr std::string_view kLight = "b.q.t.q.b.b.t.qw";
constexpr std::string_view kLightB = "b.q.t.qbq.b.t.qO";
constexpr std::string_view kDrive = "k.hhs.hwk.hks.oh";
constexpr std::string_view kGrooveLift = "k.H.s.hwk.kHs.o.";
constexpr std::string_view kGrooveLiftB = "k.H.s.Hkh.kHs.og";
constexpr std::string_view kCrashLift = "c.H.s.hwk.kHs.o.";
constexpr std::string_view kHalfTime = "q...q...q...q..w";
constexpr std::string_view kPickup = "k.h.s.hwk.h.s.S.";
// The fills, one where a section ends (eight or twelve bars apart), none the same.
constexpr std::string_view kFillRoll = "k.h.s.h.k.s.sSrr";
constexpr std::string_view kFillSixteenths = "k.s.k.s.k.SgSgSS";
constexpr std::string_view kFillBuild = "rrrrrrrrSSSSSS--";
constexpr std::string_view kFillBreak = "k.h.S.h.S..S.Srr";
constexpr std::string_view kFillLast = "k.S.k.S.SSrrSrrr";

// The theme's opening figure starts on the ninth above the root, a non-chord tone on the downbeat
// that falls to the third, climbs, leaves a beat's rest; the next bar answers it falling from the
// ninth of F. The chorus's hook is its first two bars, the same in every chorus: it climbs the
// F chord and reaches its top a sixteenth before the beat, held over it, twice a bar, then says
// the same a step higher on G. The bars after it vary.
constexpr std::string_view kHookF = "C-3:2 F-3:1 A-3:5 G-3:2 A-3:1 F-3:5";
constexpr std::string_view kHookG = "D-3:2 G-3:1 B-3:5 A-3:2 G-3:2 r:4";
// The theme's lines, played by the lead in the theme and again when it returns.
constexpr Phrases kThemeLine = {"B-2:3 C-3:1 E-3:4 G-3:2 E-3:2 r:4",
                                "D-3:3 C-3:1 A-2:4 C-3:2 A-2:2 r:4",
                                "F-3:4 E-3:2 D-3:2 B-2:4 D-3:2 F-3:2", "E-3:6 D-3:2 G#2:8"};
constexpr Phrases kAnswerLine = {"B-2:3 C-3:1 E-3:4 A-3:2 G-3:2 r:4",
                                 "G-3:3 A-3:1 F-3:4 E-3:2 C-3:2 r:4",
                                 "F-3:3 D-3:1 A#2:4 D-3:4 F-3:4", "A-3:6 G#3:2 E-3:4 r:4"};
// The loop's last bar: a crash and kick, the lead landing on A and fading, the bell's opening
// figure leading back into the theme.
constexpr std::string_view kLanding = "c...q.q.b.q.t.qw";
constexpr std::string_view kLandingBell = "r:8 B-2:3 C-3:1 E-3:4";
const std::vector<PatternScore>& Score() {
    static const std::vector<PatternScore> score = {
        // 0: intro, played once. The bell plays the hook alone over the hats, the bass enters in
        // the third bar and swelling pads lead into the theme.
        {{"Am7", "Fmaj7", "Dm7", "Esus4|E7"},
         {"q...q...q...q..w", "q.q.q.q.q.q.q.qw", "b.q.t.q.b.q.t.qw", kPickup},
         {kBassOut, kBassRest, kBassLong, kBassRise},
         {"r:64"},
         Fourth::kBell,
         {},
         "B-2:3 C-3:1 E-3:4 G-3:2 E-3:2 ~:4 G-3:3 A-3:1 F-3:4 E-3:2 C-3:2 ~:4 D-3:16 "
         "A-3:8 G#3:8",
         0,
         0,
         40},
        // 1: the theme, light: the bell answers in the lead's rests.
        {{"Am7", "Fmaj7", "Dm7|G7", "Cmaj7|E7"},
         {kLight, kLightB, kLight, kLightB},
         {kBassTheme, kBassThemeWalk, kBassTwo, kBassTwo},
         kThemeLine,
         Fourth::kBell,
         {},
         "r:12 E-3:2 G-3:14 E-3:2 C-3:34",
         36,
         40,
         36},
        // 2: the answer, leaning on borrowed B flat and a suspension that resolves; a fill closes
        // the eight bars.
        {{"Am7", "Fmaj7", "Bb", "Esus4|E7"},
         {kLight, kLightB, kLight, kFillRoll},
         {kBassTheme, kBassThemeWalk, kBassTheme, kBassTwo},
         kAnswerLine,
         Fourth::kBell,
         {},
         "r:12 A-3:2 G-3:14 C-3:2 E-3:30 B-2:2 D-3:2",
         36,
         40,
         36},
        // 3: before the chorus: the bass pushes in eighths, long notes glide, the echo answers.
        {{"Dm7", "Em7", "Fmaj7|G", "Esus4|E7"},
         {kDrive, kDrive, kDrive, kPickup},
         {kBassPush, kBassPush, kBassPushTwo, kBassPushTwo},
         {"r:4 F-3:4 A-3:6 G-3:2", "E-3:6 D-3:2 r:4 B-2:4", "C-3:4 E-3:4 D-3:4 r:4",
          "A-3:12 G#3:4"},
         Fourth::kEcho,
         {},
         {},
         44,
         48,
         0},
        // 4: the chorus, full, from a crash; its third bar turns through E minor to A minor and
        // the fourth lifts on the borrowed D major.
        {{"F", "G", "Em7|Am7", "D"},
         {kCrashLift, kGrooveLiftB, kGrooveLift, kGrooveLiftB},
         {kBassOctaves, kBassOctaves, kBassOctaves, kBassOctavesLift},
         {kHookF, kHookG, "B-3:2 A-3:2 G-3:4 E-3:2 C-3:6", "F#3:2 A-3:2 F#3:4 D-3:4 r:4"},
         Fourth::kArpeggios,
         {kChorusStabs, kChorusStabs, kChorusStabs, kLongShort},
         {},
         60,
         60,
         0},
        // 5: the chorus again, through A7 to D minor, and a fill under a held G sharp.
        {{"F", "G", "A7|Dm7", "Esus4|E7"},
         {kGrooveLift, kGrooveLiftB, kGrooveLift, kFillSixteenths},
         {kBassOctaves, kBassOctaves, kBassOctaves, kBassRun},
         {kHookF, kHookG, "C#3:2 E-3:2 A-3:4 F-3:2 D-3:6", "E-3:4 A-3:4 G#3:8"},
         Fourth::kArpeggios,
         {kChorusStabs, kChorusStabs, kChorusStabs, kArpHold},
         {},
         60,
         60,
         0},
        // 6: the breakdown: no kick and no bass, the lead silent; the bell turns the hook over
        // pads of the fourth channel's own.
        {{"Fmaj7", "Cmaj7", "Dm7", "Esus4"},
         {kHalfTime, kHalfTime, kHalfTime, "q...q.q.q...q.qw"},
         {kBassOut, kBassRest, kBassRest, kBassRest},
         {"r:64"},
         Fourth::kBell,
         {},
         "E-3:6 D-3:2 C-3:8 G-3:6 E-3:2 B-2:8 A-2:6 C-3:2 F-3:8 B-2:8 A-2:8",
         0,
         0,
         44},
        // 7: the build: the snare doubles, the bass glides back, the lead climbs out of silence
        // and a roll ends it.
        {{"F", "G", "Esus4", "E7"},
         {"g...g...s...s...", "s...s...s...s.s.", "k.s.k.s.k.s.k.s.", kFillBuild},
         {kBassOut, kBassRest, kBassRise, kBassRun},
         {"r:32", "E-3:8 A-3:8", "G#3:8 A-3:4 B-3:4"},
         Fourth::kArpeggios,
         {kArpBar, kOffbeat, kOffbeat, kOffbeat},
         {},
         48,
         52,
         0},
        // 8: the theme returns at full strength, from a crash: the bright lead at its own pitch,
        // the soft lead a third below it on the fourth channel.
        {{"Am7", "Fmaj7", "Dm7|G7", "Cmaj7|E7"},
         {kCrashLift, kLightB, kLight, kLightB},
         {kBassTheme, kBassThemeWalk, kBassTwo, kBassTwo},
         kThemeLine,
         Fourth::kHarmony,
         {},
         "G-2:3 A-2:1 C-3:4 E-3:2 C-3:2 r:4 B-2:3 A-2:1 F-2:4 A-2:2 F-2:2 r:4 "
         "D-3:4 C-3:2 B-2:2 G-2:4 B-2:2 D-3:2 C-3:6 B-2:2 E-2:8",
         48,
         44,
         36},
        // 9: its answer, as the theme answered, the bell in the rests again, and the fill that
        // breaks to the second pre-chorus.
        {{"Am7", "Fmaj7", "Bb", "Esus4|E7"},
         {kLight, kLightB, kLight, kFillBreak},
         {kBassTheme, kBassThemeWalk, kBassTheme, kBassTwo},
         kAnswerLine,
         Fourth::kBell,
         {},
         "r:12 A-3:2 C-3:14 G-3:2 A-3:30 E-3:2 G#3:2",
         44,
         44,
         36},
        // 10: a second pre-chorus: a new line that climbs in steps, the echo behind it.
        {{"Dm7", "Em7", "Fmaj7|G", "Esus4|E7"},
         {kDrive, kDrive, kDrive, kPickup},
         {kBassPush, kBassPush, kBassPushTwo, kBassPushTwo},
         {"A-2:4 C-3:4 D-3:6 r:2", "B-2:4 D-3:4 E-3:6 r:2", "F-3:4 E-3:2 C-3:2 G-3:4 r:4",
          "E-3:4 /A-3:8 B-3:4"},
         Fourth::kEcho,
         {},
         {},
         46,
         50,
         0},
        // 11: the last chorus, from a crash, the lead reaching higher after the hook.
        {{"F", "G", "Em7|Am7", "D"},
         {kCrashLift, kGrooveLiftB, kGrooveLift, kGrooveLiftB},
         {kBassOctaves, kBassOctaves, kBassOctaves, kBassOctavesLift},
         {kHookF, kHookG, "B-3:2 A-3:2 G-3:4 A-3:2 E-3:6", "F#3:2 A-3:2 B-3:4 A-3:4 r:4"},
         Fourth::kArpeggios,
         {kChorusStabs, kChorusStabs, kChorusStabs, kLongShort},
         {},
         62,
         62,
         0},
        // 12: the last chorus closes through A7 and D minor with a fill, and lands on A minor:
        // the loop's last bar, from which the bell leads back into the theme.
        {{"F", "G", "A7|Dm7", "Am7"},
         {kGrooveLift, kGrooveLiftB, kFillLast, kLanding},
         {kBassOctaves, kBassOctaves, kBassOctaves, kBassTheme},
         {kHookF, kHookG, "E-3:2 G-3:2 C#3:4 D-3:2 F-3:6", "A-3:4> r:12"},
         Fourth::kArpeggios,
         {kChorusStabs, kChorusStabs, kChorusStabs, kArpHold},
         {},
         62,
         62,
         40,
         kLead,
         kLandingBell},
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
    module.orders = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    return module;
}

}  // namespace corvo::compose
