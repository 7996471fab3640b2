// Greedy word wrapping: each row takes as many whole words as fit.
#include "hosts/terminal/word_wrap.h"

#include <algorithm>

namespace corvo::terminal {

std::vector<std::string> WrapWords(std::string_view text, int width) {
    const std::size_t rowWidth = static_cast<std::size_t>(std::max(1, width));
    std::vector<std::string> rows;
    std::string row;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        const std::size_t end = std::min(text.find(' ', at), text.size());
        std::string_view word = text.substr(at, end - at);
        at = end;
        if (!row.empty() && row.size() + 1 + word.size() > rowWidth) {
            rows.push_back(std::move(row));
            row.clear();
        }
        if (!row.empty()) row += ' ';
        // A word wider than a row fills rows of its own.
        while (word.size() > rowWidth - row.size()) {
            const std::size_t room = rowWidth - row.size();
            row += word.substr(0, room);
            word.remove_prefix(room);
            rows.push_back(std::move(row));
            row.clear();
        }
        row += word;
    }
    if (!row.empty() || rows.empty()) rows.push_back(std::move(row));
    return rows;
}

}  // namespace corvo::terminal
