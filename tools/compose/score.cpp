// The score of "vododara", in A minor at 125 beats per minute, speed 6 (a row is a sixteenth
// note, a pattern four bars). Channel 1 drums, 2 bass, 3 lead, 4 arpeggio chords. Eight
// positions: intro, theme, answer, bridge, break, theme variation, answer, bridge with a run
// down that leads back to the intro.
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
constexpr int kChordChannel = 3;
constexpr int kRowsPerBar = 16;
constexpr int kBars = kRows / kRowsPerBar;

constexpr uint8_t kEffectArpeggio = 0x0;
constexpr uint8_t kEffectVibrato = 0x4;
constexpr uint8_t kEffectVolume = 0xC;
constexpr uint8_t kEffectSpeed = 0xF;
constexpr uint8_t kSpeedTicks = 6;
constexpr uint8_t kTempoBpm = 125;
constexpr uint8_t kLeadVibrato = 0x43;  // speed 4, depth 3: about 3 Hz, a third of a semitone
constexpr int kVibratoFromRow = 3;      // a held note starts to waver on its fourth row
constexpr int kVibratoMinRows = 6;

// Amiga periods of C-1 to B-3 (finetune 0), an octave a line.
// clang-format off
constexpr std::array<uint16_t, 36> kPeriods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};
// clang-format on
constexpr uint16_t kPeriodC2 = 428;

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
    uint8_t sample;
    uint8_t volume;
};

// Drum hits, one character a row: k kick, s snare, S loud snare, g ghost snare, h hat, H accent
// hat; "." leaves the row empty.
constexpr std::array<DrumHit, 6> kDrumHits = {{
    {'k', kKick, 64},
    {'s', kSnare, 50},
    {'S', kSnare, 64},
    {'g', kSnare, 20},
    {'h', kHat, 24},
    {'H', kHat, 40},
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
            pattern[bar * kRowsPerBar + step][kDrums] = {kPeriodC2, hit->sample, kEffectVolume,
                                                         hit->volume};
        }
    }
}

// The bass, one token a row relative to the bar's chord root: a number of semitones starts a
// note, "." holds it, "x" silences it.
void WriteBass(Pattern& pattern, const Bars& chords, const Bars& bars) {
    for (int bar = 0; bar < kBars; ++bar) {
        const int root = NoteIndex(ChordNamed(chords[bar]).bassRoot);
        const auto tokens = Tokens(bars[bar]);
        if (tokens.size() != kRowsPerBar) Fail("bass bar not 16 rows");
        for (int step = 0; step < kRowsPerBar; ++step) {
            Cell& cell = pattern[bar * kRowsPerBar + step][kBassChannel];
            const auto token = tokens[step];
            if (token == ".") continue;
            if (token == "x") {
                cell = {0, 0, kEffectVolume, 0};
                continue;
            }
            cell = {Period(root + std::stoi(std::string(token))), kBass, 0, 0};
        }
    }
}

// The lead: "E-3:3" plays E-3 for three rows, "r:4" rests four rows. Long notes get vibrato.
void WriteLead(Pattern& pattern, std::string_view line) {
    int row = 0;
    for (const auto token : Tokens(line)) {
        const auto colon = token.find(':');
        if (colon == std::string_view::npos) Fail("lead token without length");
        const int rows = std::stoi(std::string(token.substr(colon + 1)));
        if (rows < 1 || row + rows > kRows) Fail("lead line overruns its pattern");
        const auto name = token.substr(0, colon);
        if (name == "r") {
            pattern[row][kLeadChannel] = {0, 0, kEffectVolume, 0};
        } else {
            pattern[row][kLeadChannel] = {Period(NoteIndex(name)), kLead, 0, 0};
            if (rows >= kVibratoMinRows) {
                for (int held = kVibratoFromRow; held < rows; ++held) {
                    pattern[row + held][kLeadChannel] = {0, 0, kEffectVibrato, kLeadVibrato};
                }
            }
        }
        row += rows;
    }
    if (row != kRows) Fail("lead line does not fill its pattern: " + std::string(line));
}

// The chords as arpeggios, one character a row: n strikes the bar's chord, = holds it (the
// arpeggio goes on), x silences it, _ leaves the row empty.
void WriteChords(Pattern& pattern, const Bars& chords, const Bars& rhythm) {
    for (int bar = 0; bar < kBars; ++bar) {
        const Chord& chord = ChordNamed(chords[bar]);
        if (rhythm[bar].size() != kRowsPerBar) Fail("chord bar not 16 rows");
        for (int step = 0; step < kRowsPerBar; ++step) {
            Cell& cell = pattern[bar * kRowsPerBar + step][kChordChannel];
            switch (rhythm[bar][step]) {
                case 'n':
                    cell = {Period(NoteIndex(chord.arpRoot)), kChord, kEffectArpeggio,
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

struct PatternScore {
    Bars chords;
    Bars drums;
    Bars bass;
    std::string_view lead;
    Bars chordRhythm;
};

Pattern Write(const PatternScore& score) {
    Pattern pattern{};
    WriteDrums(pattern, score.drums);
    WriteBass(pattern, score.chords, score.bass);
    WriteLead(pattern, score.lead);
    WriteChords(pattern, score.chords, score.chordRhythm);
    return pattern;
}

// Bass figures.
constexpr std::string_view kBassHold = "0 . . . . . . . . . . . 12 . . .";
constexpr std::string_view kBassWhole = "0 . . . . . . . . . . . . . . .";
constexpr std::string_view kBassDrive = "0 . 12 x 0 . 12 x 0 . 12 x 7 . 12 x";
constexpr std::string_view kBassWalk = "0 . 12 x 0 . 12 x 0 . 7 . 10 . 12 x";
constexpr std::string_view kBassPush = "0 . x 0 . x 12 . 0 . x 0 . x 7 12";
constexpr std::string_view kBassTurn = "0 . . . . . . . 12 . . . 0 . 7 .";

// Chord rhythms.
constexpr std::string_view kPadBar = "n===============";
constexpr std::string_view kStabs = "n=xn=xn=n=xn=xn=";
constexpr std::string_view kPulse = "n===n=xn===n=xn=";

// Drum bars.
constexpr std::string_view kGroove = "k.h.s.h.k.k.s.h.";
constexpr std::string_view kGrooveB = "k.h.s.hkk.h.s.hg";
constexpr std::string_view kGrooveOpen = "k.H.s.H.k.k.s.Hh";
constexpr std::string_view kDrive = "k.hhs.hhk.hks.hh";
constexpr std::string_view kFillShort = "k.h.s.h.k.h.s.sg";
constexpr std::string_view kFillRoll = "k.h.s.h.k.s.sSSS";
constexpr std::string_view kFillLong = "s.s.s.s.sgsgSSSS";

const std::vector<PatternScore>& Score() {
    static const std::vector<PatternScore> score = {
        // 0: intro. The beat builds up under the chords; the lead enters with a pickup.
        {{"Am", "F", "C", "G"},
         {"k.......k.......", "k...h...k...h.h.", "k.h.h.h.k.h.h.h.", kFillRoll},
         {kBassHold, kBassHold, kBassHold, kBassDrive},
         "r:56 A-2:2 B-2:2 C-3:2 D-3:2",
         {kPadBar, kPadBar, kPadBar, kStabs}},
        // 1: the theme.
        {{"Am", "F", "C", "G"},
         {kGroove, kGrooveB, kGroove, kFillShort},
         {kBassDrive, kBassDrive, kBassDrive, kBassWalk},
         "E-3:3 E-3:1 D-3:2 C-3:2 B-2:2 C-3:2 A-2:4 "
         "A-2:2 C-3:2 F-3:4 E-3:2 D-3:2 C-3:4 "
         "G-2:2 C-3:2 E-3:4 G-3:4 E-3:2 D-3:2 "
         "D-3:8 r:4 B-2:2 D-3:2",
         {kStabs, kStabs, kStabs, kStabs}},
        // 2: the answer, climbing higher and turning to E major.
        {{"Am", "F", "G", "E"},
         {kGroove, kGrooveB, kGroove, kFillRoll},
         {kBassDrive, kBassDrive, kBassDrive, kBassWalk},
         "E-3:3 E-3:1 D-3:2 C-3:2 B-2:2 C-3:2 A-2:4 "
         "A-2:2 C-3:2 F-3:4 A-3:4 G-3:2 F-3:2 "
         "G-3:4 F-3:2 E-3:2 D-3:4 B-2:2 D-3:2 "
         "E-3:8 G#2:4 B-2:4",
         {kStabs, kStabs, kStabs, kStabs}},
        // 3: the bridge, over a pushing bass.
        {{"Dm", "G", "C", "E"},
         {kDrive, kDrive, kDrive, kFillLong},
         {kBassPush, kBassPush, kBassPush, kBassPush},
         "F-3:2 E-3:2 D-3:2 A-2:2 D-3:4 F-3:4 "
         "G-3:2 F-3:2 D-3:2 B-2:2 D-3:4 G-3:4 "
         "E-3:2 D-3:2 C-3:2 G-2:2 C-3:2 E-3:2 G-3:4 "
         "G#3:6 B-3:2 G#3:4 E-3:4",
         {kPulse, kPulse, kPulse, kPulse}},
        // 4: the break: long notes, a thin beat and a snare roll into the theme.
        {{"F", "G", "Am", "E"},
         {"k...............", "k.......h.......", "k...h...k...h...", "k.h.s.h.ssssSSSS"},
         {kBassWhole, kBassWhole, kBassTurn, kBassTurn},
         "A-2:12 C-3:4 B-2:12 D-3:4 C-3:8 E-3:8 G#2:8 r:4 B-2:2 D-3:2",
         {kPadBar, kPadBar, kPadBar, kPadBar}},
        // 5: the theme again, ornamented, with open hats.
        {{"Am", "F", "C", "G"},
         {kGrooveOpen, kGrooveB, kGrooveOpen, kFillShort},
         {kBassDrive, kBassWalk, kBassDrive, kBassWalk},
         "E-3:3 E-3:1 D-3:2 C-3:2 B-2:2 C-3:2 A-2:2 E-3:2 "
         "A-2:2 C-3:2 F-3:4 E-3:2 F-3:2 A-3:4 "
         "G-3:2 E-3:2 C-3:2 E-3:2 G-3:4 A-3:2 G-3:2 "
         "B-3:4 A-3:2 G-3:2 D-3:4 B-2:2 D-3:2",
         {kStabs, kStabs, kStabs, kStabs}},
        // 6: the bridge once more, ending in a run down the harmonic minor scale.
        {{"Dm", "G", "C", "E"},
         {kDrive, kDrive, kDrive, kFillLong},
         {kBassPush, kBassPush, kBassPush, kBassTurn},
         "F-3:2 E-3:2 D-3:2 A-2:2 D-3:4 F-3:4 "
         "G-3:2 F-3:2 D-3:2 B-2:2 D-3:4 G-3:4 "
         "A-3:2 G-3:2 E-3:2 C-3:2 G-3:4 E-3:4 "
         "B-3:2 A-3:2 G#3:2 F-3:2 E-3:2 D-3:2 C-3:2 B-2:2",
         {kPulse, kPulse, kPulse, kStabs}},
    };
    return score;
}

}  // namespace

Module ComposeVododara() {
    Module module;
    module.title = "vododara";
    module.samples = SynthesizeInstruments();
    for (const PatternScore& score : Score()) module.patterns.push_back(Write(score));
    // The tune sets its own pace where it starts and where it loops back to.
    module.patterns[0][0][kDrums].effect = kEffectSpeed;
    module.patterns[0][0][kDrums].parameter = kSpeedTicks;
    module.patterns[0][0][kBassChannel].effect = kEffectSpeed;
    module.patterns[0][0][kBassChannel].parameter = kTempoBpm;
    module.orders = {0, 1, 2, 3, 4, 5, 2, 6};
    return module;
}

}  // namespace corvo::compose
