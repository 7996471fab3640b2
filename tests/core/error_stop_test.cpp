// The error stop: each failing answer-file operation prints its message in its exact form, ends
// the program with its code, and releases the music on the way out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <regex>

#include "app/program.h"
#include "platform/lifecycle.h"
#include "platform/player.h"
#include "scenario.h"
#include "tests/support/file_faults.h"

namespace corvo {
namespace {

using testing::Key;

const std::regex kMessageForm(R"(Runtime error \d{3} at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n)");

class ErrorStopTest : public testing::ProgramTest {
  protected:
    // A whole run that chooses the role and answers with the keys.
    int Run(const std::string& menuKeys, const std::string& answerKeys) {
        testhost::TypeKeys("h" + menuKeys + "\r");
        testing::TypeWhenAsked(answerKeys);
        return testhost::RunToEnd(RunProgram);
    }
    void ExpectMessage(int code) {
        EXPECT_TRUE(testhost::ErrorStopped());
        char prefix[32];
        std::snprintf(prefix, sizeof prefix, "Runtime error %03d at ", code);
        EXPECT_EQ(testhost::ErrorMessage().rfind(prefix, 0), 0u) << testhost::ErrorMessage();
        EXPECT_TRUE(std::regex_match(testhost::ErrorMessage(), kMessageForm))
            << testhost::ErrorMessage();
        EXPECT_FALSE(recplayer::Playing()) << "the music is released on the error stop";
    }
};

TEST_F(ErrorStopTest, TheFilesNameTakenByAFolder) {
    std::filesystem::create_directory("vododara.app");
    EXPECT_EQ(Run("", ""), EISDIR);
    ExpectMessage(EISDIR);
    // The Artist's file is created before the menu fades: the menu is still on screen.
    EXPECT_EQ(testhost::FinalDisplay().dac[7], (DacRegister{42, 42, 42}));
}

TEST_F(ErrorStopTest, ALinkUnderTheNameIsNeverFollowed) {
    {
        FILE* f = std::fopen("precious.txt", "wb");
        std::fputs("keep me", f);
        std::fclose(f);
    }
    ASSERT_EQ(::symlink("precious.txt", "vododara.app"), 0);
    EXPECT_EQ(Run(Key(0, 77), ""), ELOOP);  // the Writer: created after the screen went dark
    ExpectMessage(ELOOP);
    EXPECT_EQ(testhost::FinalDisplay().dac[7], (DacRegister{0, 0, 0}));
    EXPECT_EQ(ReadFile("precious.txt"), "keep me");
}

TEST_F(ErrorStopTest, ANamedPipeUnderTheNameIs106AtOnce) {
    ASSERT_EQ(::mkfifo("vododara.app", 0666), 0);
    // Without a reader the open would wait for one; with a reader it would open the pipe.
    EXPECT_EQ(Run("", ""), 106);
    ExpectMessage(106);
    StartAfresh();
    ASSERT_EQ(::mkfifo("vododara.app", 0666), 0);
    const int reader = ::open("vododara.app", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(Run("", ""), 106);
    ExpectMessage(106);
    ::close(reader);
}

// A second copy in the same folder finds the file locked: it ends without touching the file,
// which keeps the first copy's bytes and is not renamed aside.
TEST_F(ErrorStopTest, AFileAnotherCopyHoldsIs107) {
    {
        FILE* f = std::fopen("vododara.app", "wb");
        std::fputs("the first copy's answers", f);
        std::fclose(f);
    }
    const int first = ::open("vododara.app", O_WRONLY);
    ASSERT_GE(first, 0);
    ASSERT_EQ(::flock(first, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(Run("", ""), 107);
    ExpectMessage(107);
    EXPECT_EQ(ReadFile("vododara.app"), "the first copy's answers");
    EXPECT_FALSE(std::filesystem::exists("vododara.app.~1~"));
    EXPECT_TRUE(lifecycle::EndNotes().empty());
    ::close(first);
}

TEST_F(ErrorStopTest, EachCallSiteHasItsOwnLocation) {
    std::filesystem::create_directory("vododara.app");
    Run("", "");
    const std::string artist = testhost::ErrorMessage();
    StartAfresh();
    std::filesystem::create_directory("vododara.app");
    Run(Key(0, 77), "");
    EXPECT_NE(testhost::ErrorMessage(), artist);
}

TEST_F(ErrorStopTest, AnAppendAfterTheCloseIs105) {
    const int code = testhost::RunToEnd([] {
        CreateAnswerFile({1, 1});
        CloseAnswerFile({1, 2});
        AppendAnswerByte('x', {0x0001, 0x00C4});
    });
    EXPECT_EQ(code, 105);
    EXPECT_EQ(testhost::ErrorMessage(), "Runtime error 105 at 0001:00C4.\r\n");
}

// Runs an interview in a child process whose files may grow to limitBytes; returns the child's
// exit code and what the answer file holds.
std::pair<int, std::string> InterviewWithFileLimit(rlim_t limitBytes, const std::string& keys) {
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{limitBytes, limitBytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        testhost::TypeKeys("h\r");
        testing::TypeWhenAsked(keys);
        const int code = testhost::RunToEnd(RunProgram);
        const bool formed =
            !testhost::ErrorStopped() || std::regex_match(testhost::ErrorMessage(), kMessageForm);
        ::_exit(formed ? code : 200);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    std::string bytes;
    if (FILE* f = std::fopen("vododara.app", "rb")) {
        char buffer[512];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
        std::fclose(f);
    }
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, bytes};
}

TEST_F(ErrorStopTest, AFullDiskIs101AndKeepsWhatWasStored) {
    const std::string answers(15, '\r');
    // No room at all: the first buffer stores nothing.
    EXPECT_EQ(InterviewWithFileLimit(0, answers).first, 101);
    // Room for part of the first buffer: a short write; what was stored stays.
    const auto [code, stored] = InterviewWithFileLimit(100, answers);
    EXPECT_EQ(code, 101);
    EXPECT_EQ(stored.size(), 100u);
    EXPECT_EQ(stored.rfind("Corvo Artist Application\r\n", 0), 0u);
    // Room for the whole file: no error.
    EXPECT_EQ(InterviewWithFileLimit(185, answers).first, 0);
}

// A disk that stores the first write's bytes up to storedBytes and then fails with failure: the
// answer file's writes meet it through the file layer.
struct FailingDisk {
    static inline std::size_t storedBytes = 0;
    static inline int failure = 0;
    static inline bool failed = false;
    static ssize_t Write(int fd, const void* bytes, std::size_t count) {
        if (!failed && storedBytes > 0) {
            failed = true;
            return ::write(fd, bytes, std::min(count, storedBytes));
        }
        failed = true;
        errno = failure;
        return -1;
    }
};

TEST_F(ErrorStopTest, AShortWriteThenAnErrorIs101AndAnErrorAloneIsItsNumber) {
    struct Case {
        std::size_t storedBytes;
        int failure;
        int code;
    };
    const Case cases[] = {
        {60, EIO, 101},     // part of the buffer stored: a full disk, whatever error follows
        {60, ENOSPC, 101},  //
        {0, EIO, EIO},      // nothing stored: the system's own error
        {0, ENOSPC, 101},   // nothing stored for want of room: a full disk
        {0, EDQUOT, 101},
    };
    for (const Case& c : cases) {
        StartAfresh();
        FailingDisk::storedBytes = c.storedBytes;
        FailingDisk::failure = c.failure;
        FailingDisk::failed = false;
        file::SetSystemWrite(FailingDisk::Write);
        const int code = Run("", std::string(15, '\r'));
        file::SetSystemWrite(nullptr);
        EXPECT_EQ(code, c.code) << "stored " << c.storedBytes << ", then error " << c.failure;
        ExpectMessage(c.code);
        EXPECT_EQ(ReadFile(kAnswerFileName).size(), c.storedBytes);
    }
}

}  // namespace
}  // namespace corvo
