// What the terminal is asked at start and what follows from it: the colour depth (from a forcing
// setting, COLORTERM, TERM, or the terminal's own answers), the cursor shape the user had, and
// the reader that takes the answers out of the input while keys typed meanwhile stay keys.
// Pure: fed bytes and times, so every answer and every silence is tested without a terminal.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "hosts/terminal/renderer.h"

namespace corvo::terminal {

// A colour depth forced from outside (CORVO_COLOR or --color): "24bit" or "256".
enum class ColourSetting { kNone, kTrueColour, kXterm256 };
// The setting a value names; nullopt for a value that names none (an empty or absent value is
// kNone).
std::optional<ColourSetting> ParseColourSetting(const char* value);

// The depth the setting and the environment settle without asking the terminal, or nullopt when
// only the terminal's answers can tell.
std::optional<ColourDepth> DepthFromEnvironment(ColourSetting setting, const char* colorTerm,
                                                const char* term);

// What the terminal answered to the start-up query.
struct QueryAnswers {
    bool fenced = false;             // the device attributes came back: every answer is in
    std::string version;             // XTVERSION, "tmux 3.3a"
    std::optional<bool> rgbColours;  // an SGR with an RGB colour was reported back as set
    int cursorShape = -1;            // DECSCUSR value in use, -1 when not reported
};

// The depth the terminal's answers show; the 256-colour approximation when they show nothing.
ColourDepth DepthFromAnswers(const QueryAnswers& answers);

// Whether the terminal is asked at all: not when the setting forces the depth (the way out for a
// terminal that mishandles questions) nor on the Linux console, which answers none of them.
bool QueryWanted(ColourSetting setting, const char* term);

// The bytes of the query: XTVERSION and the RGB check when the depth is still open, the cursor
// shape always, then the device-attributes request that fences them.
std::string QueryBytes(bool askColour);

// Nothing waits for the answers while the program runs; an end that comes before they are all
// in waits for them up to this long after the query, since an answer that came after the
// terminal was given back would reach the user's shell as typed input.
constexpr uint64_t kQueryCapNs = 150'000'000;

// Takes the query's answers out of the input. Everything else passes through unchanged, in order,
// as keys; a start of an answer waits for the rest of it, at most kHoldNs.
class QueryReader {
  public:
    static constexpr uint64_t kHoldNs = 50'000'000;

    explicit QueryReader(bool askedColour);

    void Feed(std::string_view bytes, uint64_t nowNs);
    // Gives up on a start of an answer that has waited kHoldNs: its bytes become keys.
    void Timeout(uint64_t nowNs);
    // The query is over: what is held becomes keys.
    void Release();

    bool Holding() const { return !held_.empty(); }
    uint64_t DeadlineNs() const { return heldSinceNs_ + kHoldNs; }
    // The input that was no answer, since the last call.
    std::string TakeKeys();
    const QueryAnswers& Answers() const { return answers_; }

  private:
    enum class Kind { kRgbColours, kCursorShape };
    void Scan();
    void Answer(std::string_view reply);
    void StatusString(bool valid, std::string_view content);

    std::string held_;
    uint64_t heldSinceNs_ = 0;
    std::string keys_;
    QueryAnswers answers_;
    std::deque<Kind> unanswered_;  // the status strings asked for, in the order they answer
};

// The bytes that give the terminal back: colours reset, the cursor's shape as the user had it
// (the terminal's default when it was not reported), the cursor shown, the alternate screen
// left, and the Linux console's own palette back when it was changed.
std::string RestoreBytes(int cursorShape, bool linuxPalette);

}  // namespace corvo::terminal
