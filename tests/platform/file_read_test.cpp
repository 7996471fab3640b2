// Reading a folder's listed files whole without a size looked up first: sizes around the read's
// block and the limit, an empty file, and a folder that took a listed name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file.h"

namespace corvo::file {
namespace {

namespace fs = std::filesystem;

// Rewrites one name for each case and reads it back through a single folder descriptor, then puts
// a folder under that name to reach the failing read.
TEST(ReadWholeListedFile, ReadsWholeFilesUpToTheLimit) {
    const fs::path folder =
        fs::temp_directory_path() / ("corvo-listed-" + std::to_string(getpid()));
    fs::create_directories(folder);
    struct Case {
        std::size_t sizeBytes;
        std::size_t maxBytes;
        ReadStatus status;
    };
    // A file exactly at the limit is still read (50000 of 50000); one byte more is too large.
    const Case cases[] = {
        {0, 100, ReadStatus::kRead},           {300, 4096, ReadStatus::kRead},
        {16383, 65536, ReadStatus::kRead},     {16384, 65536, ReadStatus::kRead},
        {16385, 65536, ReadStatus::kRead},     {50000, 50000, ReadStatus::kRead},
        {50001, 50000, ReadStatus::kTooLarge}, {40000, 16384, ReadStatus::kTooLarge},
    };
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    for (const Case& c : cases) {
        std::string content(c.sizeBytes, '\0');
        // The pattern repeats only every 256 bytes, so a byte lost or shifted at a block's edge
        // shows in the comparison.
        for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
        // The temporary stream truncates the previous case's file and closes at the end of the
        // statement, so the content is on disk before the read.
        std::ofstream(folder / "answer.app", std::ios::binary) << content;
        // Leftover bytes show that a read replaces the vector's content and that a refused file
        // leaves it empty.
        std::vector<uint8_t> bytes = {1, 2, 3};
        const ReadResult read = ReadWholeListedFile("answer.app", c.maxBytes, bytes, descriptor);
        EXPECT_EQ(read.status, c.status) << "size " << c.sizeBytes << ", limit " << c.maxBytes;
        if (c.status == ReadStatus::kRead) {
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content) << "size " << c.sizeBytes;
        } else {
            EXPECT_TRUE(bytes.empty()) << "size " << c.sizeBytes;
        }
    }
    fs::remove(folder / "answer.app");
    fs::create_directory(folder / "answer.app");
    std::vector<uint8_t> bytes;
    const ReadResult read = ReadWholeListedFile("answer.app", 100, bytes, descriptor);
    EXPECT_EQ(read.status, ReadStatus::kFailed);
    // A folder can be opened read-only, so the error comes from the read itself, as EISDIR.
    EXPECT_STREQ(read.call, "read");
    EXPECT_EQ(read.error, EISDIR);
    close(descriptor);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace corvo::file
