// Reading the committed module and the temporary folders of the player tests.
#include "tests/player/module_files.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace corvo::playertest {

// Reads the module's bytes from a path fixed at build time, writes test files, and keeps a scratch
// folder as the process's current directory for as long as its object lives.
std::vector<uint8_t> CommittedModule() {
    std::ifstream in(CORVO_MODULE_PATH, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " CORVO_MODULE_PATH);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& dir, const std::string& name,
               std::span<const uint8_t> bytes) {
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // One check covers both steps: a failed open leaves the stream failed, and the write then does
    // nothing.
    if (!out) throw std::runtime_error("cannot write " + name);
}

TemporaryFolder::TemporaryFolder() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvo-player-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so pattern holds the real folder name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    std::filesystem::current_path(path_);
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    // Goes back first, so the process doesn't stand in the folder being removed; the error_code
    // overloads report failure without throwing from the destructor.
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace corvo::playertest
