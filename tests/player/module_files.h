// Module files for the player tests: the committed module's bytes, and files written into a
// fresh temporary folder that the test runs in.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace corvo::playertest {

// The bytes of music/vododara.dat.
std::vector<uint8_t> CommittedModule();

// Writes bytes to name inside dir.
void WriteFile(const std::filesystem::path& dir, const std::string& name,
               std::span<const uint8_t> bytes);

// Makes a fresh empty folder under the system's temporary folder and enters it; leaves and
// removes it on destruction.
class TemporaryFolder {
  public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

}  // namespace corvo::playertest
