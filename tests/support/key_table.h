// The one key table (key_table.txt) read into rows: what each key with its modifiers gives on the
// PC, and where a host gives something else. The terminal's, the window's and the browser tab's
// key tests all run through it.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace corvo::keytable {

// What a host makes of a row.
enum class Outcome {
    kBytes,       // the bytes
    kFullScreen,  // switches to full screen, no byte
    kNone,        // the host leaves the key alone: no byte
    kSkip,        // the host never sees such a key
};

struct Row {
    std::string press;  // the row's name, and the key as the browser test presses it
    std::string key;    // as KeyboardEvent.key names it; " " for the space bar
    std::string code;   // as KeyboardEvent.code names the key's place; empty for none
    std::string modifiers;
    std::vector<int> bytes;  // what the PC gives
    std::map<std::string, std::string> hosts;

    // What the host ("terminal", "window", "web") makes of the key, and the bytes it gives.
    Outcome OutcomeOn(const std::string& host, std::vector<int>* hostBytes) const {
        *hostBytes = bytes;
        const auto found = hosts.find(host);
        if (found == hosts.end()) return Outcome::kBytes;
        const std::string& what = found->second;
        hostBytes->clear();
        if (what == "full") return Outcome::kFullScreen;
        if (what == "none") return Outcome::kNone;
        if (what == "skip") return Outcome::kSkip;
        std::string list = what;  // several bytes are split by commas: terminal=0,14
        for (char& c : list) c = c == ',' ? ' ' : c;
        std::istringstream in(list);
        for (int byte; in >> byte;) hostBytes->push_back(byte);
        return Outcome::kBytes;
    }
};

inline std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

inline std::vector<Row> ReadTable() {
    std::ifstream in(CORVO_KEY_TABLE);
    EXPECT_TRUE(in) << "no key table at " << CORVO_KEY_TABLE;
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t bar; (bar = line.find(" |", start)) != std::string::npos;) {
            fields.push_back(Trimmed(line.substr(start, bar - start)));
            start = bar + 2;
        }
        fields.push_back(Trimmed(line.substr(start)));
        if (fields.size() != 5 && fields.size() != 6) {
            ADD_FAILURE() << "a row without five or six fields: " << line;
            continue;
        }
        Row row{fields[0],
                fields[1] == "\\s" ? " " : fields[1],
                fields[2] == "-" ? "" : fields[2],
                fields[3],
                {},
                {}};
        std::istringstream bytes(fields[4]);
        for (int byte; bytes >> byte;) row.bytes.push_back(byte);
        if (fields.size() == 6) {
            std::istringstream hosts(fields[5]);
            for (std::string entry; hosts >> entry;) {
                const std::size_t equals = entry.find('=');
                if (equals == std::string::npos) {
                    ADD_FAILURE() << "a host without =: " << line;
                    continue;
                }
                row.hosts[entry.substr(0, equals)] = entry.substr(equals + 1);
            }
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace corvo::keytable
