// The members' inbox as its users meet it: the real corvo-board on 127.0.0.1 with an ephemeral
// port, its members added and removed by the command line on the data folder, every members'
// call refused without a valid token (and nothing of any application in the refusal), the list
// and the files as uploaded, marking read and archiving, the limit on refused tokens, and the
// export read by corvo-read as the uploaded files are.
#include "board/inbox.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <regex>
#include <span>

#include "board/attempt_limit.h"
#include "board/storage.h"
#include "reader/application.h"
#include "reader/output.h"
#include "tests/board/board_process.h"

// Uses the board in two ways over one data folder: as a command, through RunProgram, for members
// and exports, and as a server, through the InboxTest fixture, for the HTTP calls. AddMember
// yields a token and Upload a receipt, and Call puts the two together into a member's request. The
// database in `data` is what the command and the server share, so a member added by the one is
// known to the other. The tests of AttemptLimit, ParseTime and DownloadName call the code directly
// and start no process.
extern char** environ;

namespace corvo::board {
namespace {

using testing::BoardProcess;
using testing::Exchange;
using testing::HttpResponse;
using testing::JsonField;
using testing::ReadFileBytes;
using testing::TempFolder;
namespace fs = std::filesystem;

const std::string kFixtures = CORVO_FIXTURES;

std::string Fixture(const std::string& name) { return ReadFileBytes(kFixtures + "/" + name); }

struct Ran {
    // It also stays -1 when the program could not be started or was ended by a signal.
    int status = -1;  // the exit status; -1 when it did not end within the time
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs a program with its arguments (no shell) and waits for it, at most 20 s.
Ran RunProgram(const std::vector<std::string>& arguments) {
    Ran ran;
    int out[2];
    int err[2];
    // Close-on-exec keeps the original pipe ends out of the child. The copies that dup2 makes as 1
    // and 2 do not inherit the flag, so they are what the child keeps.
    if (pipe2(out, O_CLOEXEC) != 0) return ran;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return ran;
    }
    // These actions are carried out in the child before the program starts, and leave the test's
    // own standard output and error as they are.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<char*> argv;
    // argv needs writable char pointers and `arguments` is const. The copies live until the
    // function returns and are not changed after their pointers are taken.
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    // posix_spawn does not search PATH, so the first argument must be a path to the program.
    // `environ` gives the child the test's own environment.
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write ends: a pipe reports its end when the last writer has
    // closed it, and with these still open the loop below would run to its deadline on every call.
    close(out[1]);
    close(err[1]);
    if (spawned == 0) {
        const auto deadline = testing::Clock::now() + std::chrono::seconds(20);
        // Both pipes are watched together. Reading one to its end first could hang, because a
        // child that fills the other pipe blocks until someone empties it.
        pollfd ready[2] = {{.fd = out[0], .events = POLLIN, .revents = 0},
                           {.fd = err[0], .events = POLLIN, .revents = 0}};
        std::string* into[2] = {&ran.out, &ran.err};
        int open = 2;
        char buffer[4096];
        while (open > 0 && testing::Clock::now() < deadline) {
            // Waits at most 100 ms at a time, so the deadline is checked even when the child
            // prints nothing. A timeout and an interrupted call both just go round again.
            if (poll(ready, 2, 100) <= 0) continue;
            for (int i = 0; i < 2; ++i) {
                // A hang-up can be reported without POLLIN, so any event leads to a read, which
                // then returns 0 at the end of the stream.
                if (ready[i].fd < 0 || ready[i].revents == 0) continue;
                const ssize_t got = read(ready[i].fd, buffer, sizeof buffer);
                if (got <= 0) {
                    // poll passes over negative descriptors, so a finished stream causes no more
                    // wake-ups. The descriptor itself is closed at the end of the function,
                    // through out[0] or err[0].
                    ready[i].fd = -1;
                    --open;
                } else {
                    into[i]->append(buffer, static_cast<std::size_t>(got));
                }
            }
        }
        // A stream still open here means that the deadline passed. Without the kill, waitpid could
        // block for as long as the child runs.
        if (open > 0) kill(child, SIGKILL);
        int status = 0;
        // Also needed after a kill, since the ended child stays a zombie until it is waited for.
        waitpid(child, &status, 0);
        // A status is taken when the child exited by itself and both streams were read to their
        // end, so a caller that sees one also has the complete output.
        if (WIFEXITED(status) && open == 0) ran.status = WEXITSTATUS(status);
    }
    close(out[0]);
    close(err[0]);
    return ran;
}

// An absent header gives an empty string. It uses find because the responses are const here and a
// map's operator[] would need to insert.
std::string HeaderOf(const HttpResponse& response, const std::string& name) {
    const auto found = response.headers.find(name);
    return found == response.headers.end() ? std::string() : found->second;
}

Ran Board(std::vector<std::string> arguments) {
    // The program's path becomes argv[0], so callers write just what follows it on the command
    // line.
    arguments.insert(arguments.begin(), CORVO_BOARD);
    return RunProgram(arguments);
}

// The token printed by member add: its one line of output.
std::string AddMember(const std::string& data, const std::string& name) {
    // The token is taken from standard output alone; messages on standard error do not mix into
    // it. Trailing newlines are removed because it goes into a header line, which a newline would
    // end.
    const Ran added = Board({"member", "add", name, "--data", data});
    EXPECT_EQ(added.status, 0) << added.err;
    std::string token = added.out;
    while (!token.empty() && token.back() == '\n') token.pop_back();
    return token;
}

class InboxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        data = folder.path + "/data";
        fs::create_directories(data);
    }

    void StartBoard(std::vector<std::string> extra = {}) {
        // There is no --site here, as these tests use just the API. The 0 lifts the hourly upload
        // limit.
        std::vector<std::string> arguments = {
            "--data", data, "--listen", "127.0.0.1:0", "--uploads-per-hour", "0"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        ASSERT_TRUE(board.Start(arguments)) << board.output;
    }

    // Uploads the fixture; its receipt.
    std::string Upload(const std::string& fixture) {
        const HttpResponse sent =
            Exchange(board.port, "POST", "/api/applications", Fixture(fixture));
        EXPECT_EQ(sent.status, 201) << sent.body;
        return JsonField(sent.body, "receipt");
    }

    // An empty token sends no Authorization header at all. The body is empty for POST too, since
    // the path says everything these calls need.
    HttpResponse Call(std::string_view method, std::string_view path, std::string_view token) {
        const std::string header =
            token.empty() ? "" : "Authorization: Bearer " + std::string(token) + "\r\n";
        return Exchange(board.port, method, path, {}, header);
    }

    TempFolder folder;
    std::string data;
    BoardProcess board;
};

TEST_F(InboxTest, MemberCommandsPrintTheTokenOnceAndKeepOnlyItsHash) {
    const std::string token = AddMember(data, "alice");
    // 43 characters from the URL-safe base64 alphabet with no padding, so the token fits a header
    // without any quoting.
    EXPECT_TRUE(std::regex_match(token, std::regex("[A-Za-z0-9_-]{43}"))) << token;
    EXPECT_NE(AddMember(data, "bob"), token);

    const Ran listed = Board({"member", "list", "--data", data});
    EXPECT_EQ(listed.status, 0);
    EXPECT_TRUE(std::regex_search(listed.out, std::regex("^alice\\s+\\d{4}-\\d\\d-\\d\\dT")))
        << listed.out;
    EXPECT_NE(listed.out.find("bob"), std::string::npos);
    // The token is shown when it is made and not again: the list has the name and the time.
    EXPECT_EQ(listed.out.find(token), std::string::npos);

    // Refusals: a name taken, a name that is not one, a member that is not there, no folder.
    struct Refused {
        std::vector<std::string> arguments;
        int status;
        std::string says;
    };
    // As with the server's options, status 1 means that the command was understood but refused,
    // and 2 that the command line is wrong. The "al ice" row passes a single argument with a space
    // in it, which works because no shell splits it.
    const std::vector<Refused> refusals = {
        {{"member", "add", "alice", "--data", data}, 1, "already"},
        {{"member", "add", "al ice", "--data", data}, 1, "name"},
        {{"member", "add", "--data", data}, 2, "NAME"},
        {{"member", "remove", "carol", "--data", data}, 1, "no member"},
        {{"member", "rename", "alice", "--data", data}, 2, "rename"},
        {{"member", "list"}, 2, "--data"},
    };
    for (const Refused& refusal : refusals) {
        const Ran ran = Board(refusal.arguments);
        EXPECT_EQ(ran.status, refusal.status) << refusal.arguments[2] << ": " << ran.err;
        EXPECT_NE(ran.err.find(refusal.says), std::string::npos) << ran.err;
    }

    EXPECT_EQ(Board({"member", "remove", "bob", "--data", data}).status, 0);
    const Ran after = Board({"member", "list", "--data", data});
    EXPECT_EQ(after.out.find("bob"), std::string::npos) << after.out;

    // Neither the database nor its log holds the token's text.
    for (const char* name : {"/board.sqlite", "/board.sqlite-wal"}) {
        // SQLite in WAL mode keeps recent writes in the -wal file until a checkpoint, so searching
        // the main file alone could miss them. Alice is still a member, so her row is in there
        // without her token's text.
        const std::string bytes = ReadFileBytes(data + name);
        EXPECT_EQ(bytes.find(token), std::string::npos) << name;
    }
}

TEST_F(InboxTest, EveryCallWithoutAValidTokenIsRefusedAndSaysNothing) {
    const std::string token = AddMember(data, "alice");
    // This token was valid once, which tests that removal takes effect and not merely that unknown
    // tokens fail.
    const std::string removed = AddMember(data, "bob");
    ASSERT_EQ(Board({"member", "remove", "bob", "--data", data}).status, 0);
    // Every wrong token below is answered as such, not cut short by the limit on them.
    StartBoard({"--token-refusals", "1000"});
    // There has to be an application in the database, or the answers would have nothing to give
    // away.
    const std::string receipt = Upload("artist.app");
    ASSERT_FALSE(receipt.empty());

    const std::string file = "/api/applications/" + receipt;
    // The last call names a receipt that does not exist. It must get the same 401 as the real one,
    // so the token is judged before the receipt is looked up and nobody without a token can probe
    // for receipts.
    const std::vector<std::pair<std::string, std::string>> calls = {
        {"GET", "/api/applications"},
        {"GET", "/api/applications?limit=5"},
        {"GET", file},
        {"GET", file + "?format=json"},
        {"POST", file + "/read"},
        {"POST", file + "/archive"},
        {"GET", "/api/applications/NO-SUCH"},
    };
    // With seven calls and seven credentials, 49 refusals come from one address, well under the
    // 1000 allowed above. The wrong token has the proper length and alphabet; the longer and
    // shorter ones are a character off a valid one (44 and 42), so comparing a prefix would be
    // caught. The last two carry the valid token, but not under the Bearer scheme.
    const std::vector<std::pair<std::string, std::string>> credentials = {
        {"none", ""},
        {"wrong", "Authorization: Bearer " + std::string(43, 'A') + "\r\n"},
        {"removed", "Authorization: Bearer " + removed + "\r\n"},
        {"longer", "Authorization: Bearer " + token + "x\r\n"},
        {"shorter", "Authorization: Bearer " + token.substr(0, 42) + "\r\n"},
        {"basic", "Authorization: Basic " + token + "\r\n"},
        {"no scheme", "Authorization: " + token + "\r\n"},
    };
    std::string firstBody;
    for (const auto& [method, path] : calls) {
        for (const auto& [what, header] : credentials) {
            const HttpResponse answer = Exchange(board.port, method, path, {}, header);
            EXPECT_EQ(answer.status, 401) << method << " " << path << " " << what;
            // rfind with position 0 can match at the very start and nowhere else, so this is a
            // test for the prefix.
            EXPECT_EQ(HeaderOf(answer, "www-authenticate").rfind("Bearer", 0), 0u) << what;
            EXPECT_EQ(answer.body.find(receipt), std::string::npos) << what;
            EXPECT_EQ(answer.body.find("Rusted"), std::string::npos) << what;
            // The same answer for every way of being wrong.
            if (firstBody.empty()) firstBody = answer.body;
            EXPECT_EQ(answer.body, firstBody) << method << " " << path << " " << what;
        }
    }
    // The refused calls changed nothing.
    const HttpResponse list = Call("GET", "/api/applications", token);
    // The loop included the calls that mark as read and archive, with wrong credentials. The
    // application must still be listed, and as unread.
    ASSERT_EQ(list.status, 200) << list.body;
    EXPECT_NE(list.body.find("\"read\":false"), std::string::npos) << list.body;
    EXPECT_NE(list.body.find(receipt), std::string::npos);
}

TEST_F(InboxTest, AMemberReadsTheListAndTheFilesAsUploaded) {
    const std::string token = AddMember(data, "alice");
    StartBoard();
    const std::string artist = Upload("artist.app");
    const std::string coder = Upload("coder.app");

    const HttpResponse list = Call("GET", "/api/applications", token);
    ASSERT_EQ(list.status, 200);
    EXPECT_EQ(HeaderOf(list, "content-type"), "application/json");
    EXPECT_EQ(HeaderOf(list, "cache-control"), "no-store");
    // Newest first, with the reader's role, handle and name.
    const std::size_t coderAt = list.body.find(coder);
    // The positions of the two receipts in the text stand for their order in the list; the coder's
    // file was uploaded last and must come first.
    const std::size_t artistAt = list.body.find(artist);
    ASSERT_NE(coderAt, std::string::npos);
    ASSERT_NE(artistAt, std::string::npos);
    EXPECT_LT(coderAt, artistAt);
    // The pattern fixes the whole object, including the order of its fields. The handle must not
    // be empty, while the name may be. A receipt consists of letters, digits and a hyphen, so it
    // can go into the pattern unescaped.
    EXPECT_TRUE(std::regex_search(
        list.body, std::regex("\\{\"receipt\":\"" + artist +
                              "\",\"role\":\"artist\",\"handle\":\"[^\"]+\",\"name\":\"[^\"]*\","
                              "\"received\":\"\\d{4}-[^\"]+Z\",\"size\":" +
                              std::to_string(Fixture("artist.app").size()) + ",\"read\":false\\}")))
        << list.body;
    EXPECT_NE(list.body.find("\"next\":null"), std::string::npos);

    // Pages of one: the newest, then the next one, then no more.
    const HttpResponse first = Call("GET", "/api/applications?limit=1", token);
    EXPECT_NE(first.body.find(coder), std::string::npos);
    EXPECT_EQ(first.body.find(artist), std::string::npos);
    std::smatch next;
    ASSERT_TRUE(std::regex_search(first.body, next, std::regex("\"next\":(\\d+)"))) << first.body;
    // `next` is a number to hand back as `before`, which asks for what is older than the page just
    // seen. With two applications and a limit of 1, the first page has the coder and a number, the
    // second the artist and null: a full page can still be known as the last.
    const HttpResponse second =
        Call("GET", "/api/applications?limit=1&before=" + next[1].str(), token);
    EXPECT_NE(second.body.find(artist), std::string::npos) << second.body;
    EXPECT_NE(second.body.find("\"next\":null"), std::string::npos);
    // A value out of range or not a number is refused, not replaced by a default.
    EXPECT_EQ(Call("GET", "/api/applications?limit=0", token).status, 400);
    EXPECT_EQ(Call("GET", "/api/applications?before=x", token).status, 400);

    // The file exactly as uploaded, named by its handle; its JSON as corvo-read --json has it.
    const HttpResponse file = Call("GET", "/api/applications/" + artist, token);
    ASSERT_EQ(file.status, 200);
    EXPECT_EQ(file.body, Fixture("artist.app"));
    EXPECT_EQ(HeaderOf(file, "content-type"), "application/octet-stream");
    std::smatch named;
    const std::string disposition = HeaderOf(file, "content-disposition");
    // The captured name is needed again below, because the JSON contains the file's name.
    ASSERT_TRUE(std::regex_match(disposition, named,
                                 std::regex("attachment; filename=\"([A-Za-z0-9._-]+\\.app)\"")))
        << disposition;
    const HttpResponse json = Call("GET", "/api/applications/" + artist + "?format=json", token);
    ASSERT_EQ(json.status, 200);
    reader::Application application;
    const std::string bytes = Fixture("artist.app");
    // The expected text is produced by the reader's own code from the same bytes, so the test
    // follows changes in the JSON format by itself. A span does not own its data, which is why
    // `bytes` is a variable of its own.
    reader::ReadApplication(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                            application);
    std::string expected;
    reader::AppendJson(named[1].str(), application, expected);
    EXPECT_EQ(json.body, expected);
    EXPECT_EQ(Call("GET", "/api/applications/" + artist + "?format=xml", token).status, 400);
    // With a valid token, an unknown receipt is a 404; without one it would have been a 401.
    EXPECT_EQ(Call("GET", "/api/applications/ZZZZZ-ZZZZZ", token).status, 404);
}

TEST_F(InboxTest, MarkingReadAndArchivingKeepTheApplication) {
    const std::string token = AddMember(data, "alice");
    StartBoard();
    const std::string receipt = Upload("musician.app");
    const std::string path = "/api/applications/" + receipt;

    EXPECT_EQ(Call("POST", path + "/read", token).status, 204);
    EXPECT_EQ(Call("POST", path + "/read", token).status, 204);  // again: no change
    // There is one application in this database, so the flag found can belong to no other.
    EXPECT_NE(Call("GET", "/api/applications", token).body.find("\"read\":true"),
              std::string::npos);
    EXPECT_EQ(Call("POST", path + "/archive", token).status, 204);
    const HttpResponse list = Call("GET", "/api/applications", token);
    EXPECT_EQ(list.body.find(receipt), std::string::npos) << list.body;
    // Out of the list, kept in the database: still there by its receipt.
    EXPECT_EQ(Call("GET", path, token).body, Fixture("musician.app"));

    EXPECT_EQ(Call("POST", "/api/applications/ZZZZZ-ZZZZZ/read", token).status, 404);
    // An unknown action is a 404, while a known action called with the wrong method, as below, is
    // a 405 naming the right one.
    EXPECT_EQ(Call("POST", path + "/delete", token).status, 404);
    const HttpResponse wrongMethod = Call("GET", path + "/read", token);
    EXPECT_EQ(wrongMethod.status, 405);
    EXPECT_EQ(HeaderOf(wrongMethod, "allow"), "POST");
    EXPECT_EQ(Call("DELETE", path, token).status, 405);
    EXPECT_EQ(board.Stop(), 0);

    Storage storage;
    ASSERT_EQ(storage.Open(data, 0), "");
    std::vector<StoredApplication> rows;
    ASSERT_EQ(storage.List(rows), "");
    // Storage's List returns the archived application as well; leaving it out of the inbox is not
    // the same as deleting it.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].bytes, Fixture("musician.app"));
}

TEST_F(InboxTest, RefusedTokensFromAnAddressAreLimited) {
    const std::string token = AddMember(data, "alice");
    StartBoard();
    // Uses up exactly the allowance, and each of these is still answered 401; the limit shows from
    // the next call on.
    for (int i = 0; i < kRefusalsPerWindow; ++i) {
        EXPECT_EQ(Call("GET", "/api/applications", "wrong").status, 401) << i;
    }
    // Over the limit even the right token is refused: a guess learns nothing.
    const HttpResponse blocked = Call("GET", "/api/applications", token);
    EXPECT_EQ(blocked.status, 429);
    // stoi throws when the header is missing or not a number, which also fails the test.
    EXPECT_GT(std::stoi(HeaderOf(blocked, "retry-after")), 0);
    // Uploads are not the members' API: they go on.
    EXPECT_FALSE(Upload("writer.app").empty());
}

TEST(AttemptLimit, CountsEachAddressInItsOwnWindow) {
    // Three refusals in 60 seconds. The time is passed into every call, so the test moves through
    // the window without sleeping.
    AttemptLimit limit(3, std::chrono::seconds(60));
    const auto start = AttemptLimit::Clock::now();
    for (int i = 0; i < 3; ++i) {
        // Blocked gives the seconds still to wait, or 0 when a try is allowed. It is asked before
        // each refusal is recorded, so two refusals on record must not block yet. The refusals
        // fall at 0, 1 and 2 seconds.
        EXPECT_EQ(limit.Blocked("a", start), 0);
        limit.Refused("a", start + std::chrono::seconds(i));
    }
    // The refusal at 0 leaves the window at 60, so at second 3 there are 60 - 3 = 57 seconds to
    // wait.
    EXPECT_EQ(limit.Blocked("a", start + std::chrono::seconds(3)), 57);
    EXPECT_EQ(limit.Blocked("b", start + std::chrono::seconds(3)), 0);
    // The oldest refusal leaves the window: one more may be tried.
    EXPECT_EQ(limit.Blocked("a", start + std::chrono::seconds(60)), 0);
    // The refusals at 1 and 2 seconds still count, so this one makes three again and the address
    // is blocked at once. The window slides; it does not start afresh.
    limit.Refused("a", start + std::chrono::seconds(60));
    EXPECT_GT(limit.Blocked("a", start + std::chrono::seconds(60)), 0);
}

TEST_F(InboxTest, ExportGivesCorvoReadTheTextOfTheUploadedFiles) {
    StartBoard();
    // The refused file must come last: receipts are collected for accepted uploads alone, and
    // further down a receipt's index is used to find its fixture.
    const std::vector<std::string> fixtures = {"artist.app", "writer.app", "cut_short.app"};
    std::vector<std::string> receipts;
    for (const std::string& fixture : fixtures) {
        // Sent directly and not through Upload, which expects a 201 for whatever it sends.
        const HttpResponse sent =
            Exchange(board.port, "POST", "/api/applications", Fixture(fixture));
        // A cut-short file is no application the board takes.
        if (sent.status == 201) receipts.push_back(JsonField(sent.body, "receipt"));
    }
    ASSERT_EQ(receipts.size(), 2u);
    const std::string out = folder.path + "/out";
    fs::create_directories(out);
    // The board is still running on this folder, so the export also has to work beside a live
    // server.
    const Ran exported = Board({"export", "--data", data, out});
    ASSERT_EQ(exported.status, 0) << exported.err;

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(out)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives no particular order, and the comparison below relies on the order
    // of names that corvo-read uses for a folder. That order follows the receipts and can differ
    // from the order of upload.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 2u);
    // Each file is its upload byte for byte; corvo-read on the folder (in its name order) gives
    // the text it gives on the uploaded files in that order, but for the files' names.
    std::vector<std::string> uploaded = {CORVO_READ};
    for (const std::string& name : names) {
        // An exported name is the receipt, a hyphen, further text and ".app", so the receipt leads
        // from the file back to its upload.
        const auto sent = std::find_if(receipts.begin(), receipts.end(), [&](const std::string& r) {
            return name.starts_with(r + "-") && name.ends_with(".app");
        });
        ASSERT_NE(sent, receipts.end()) << name;
        const std::string fixture =
            kFixtures + "/" + fixtures[static_cast<std::size_t>(sent - receipts.begin())];
        EXPECT_EQ(ReadFileBytes(out + "/" + name), ReadFileBytes(fixture));
        uploaded.push_back(fixture);
    }
    const Ran fromUploads = RunProgram(uploaded);
    Ran fromFolder = RunProgram({CORVO_READ, out});
    EXPECT_EQ(fromFolder.status, 0) << fromFolder.err;
    // The two outputs may differ in the paths they show, so each exported path is replaced by that
    // of its fixture before comparing. `uploaded` begins with the program itself, which is why
    // file i is found at i + 1. The search includes the ": " after the path, but just the path is
    // replaced.
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string shown = out + "/" + names[i];
        const std::size_t at = fromFolder.out.find(shown + ": ");
        ASSERT_NE(at, std::string::npos) << fromFolder.out;
        fromFolder.out.replace(at, shown.size(), uploaded[i + 1]);
    }
    EXPECT_EQ(fromFolder.out, fromUploads.out);

    // --since: a time after the uploads gives nothing, one before them everything; a time that
    // is not one is refused.
    const std::string later = folder.path + "/later";
    fs::create_directories(later);
    EXPECT_EQ(Board({"export", "--data", data, later, "--since", "2999-01-01"}).status, 0);
    EXPECT_TRUE(fs::is_empty(later));
    // Exports into the folder just found empty, so the two files counted next must come from this
    // run.
    EXPECT_EQ(Board({"export", "--data", data, later, "--since", "2000-01-01T00:00Z"}).status, 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(later), fs::directory_iterator()), 2);
    EXPECT_EQ(Board({"export", "--data", data, later, "--since", "yesterday"}).status, 2);
    // The target folder must exist already; the export does not create it.
    EXPECT_EQ(Board({"export", "--data", data, folder.path + "/none"}).status, 1);
}

TEST(ParseTime, TakesTheFormsOfTheCommandLine) {
    struct Case {
        // No value means that the text is refused. That is different from 0, which is the correct
        // result for 1970-01-01.
        std::string_view text;
        std::optional<int64_t> ms;
    };
    // Results are milliseconds since 1970 in UTC, with or without the Z. 2027-01-02 is day 20820,
    // and 20820 * 86400 * 1000 = 1798848000000; 21:30 adds 77400 seconds. A T or a space may
    // separate date and time, and seconds may be left out. Refused are dates the calendar does not
    // have, such as 31 February, a month of one digit, and an hour without minutes.
    const std::vector<Case> cases = {
        {"1970-01-01", 0},
        {"2027-01-02", 1798848000000},
        {"2027-01-02T21:30", 1798848000000 + (21 * 3600 + 30 * 60) * 1000LL},
        {"2027-01-02 21:30:05Z", 1798848000000 + (21 * 3600 + 30 * 60 + 5) * 1000LL},
        {"2027-02-31", std::nullopt},
        {"2027-13-01", std::nullopt},
        {"2027-1-02", std::nullopt},
        {"2027-01-02T25:00", std::nullopt},
        {"2027-01-02T21", std::nullopt},
        {"", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseTime(c.text), c.ms) << c.text;
}

TEST(DownloadName, KeepsAHandleSafeForAFolder) {
    struct Case {
        std::string_view handle;
        std::string_view name;
    };
    // Bytes outside letters, digits, dot, underscore and hyphen turn into underscores, and so does
    // a leading dot. "../../etc/passwd" first loses its slashes, giving ".._.._etc_passwd", and
    // then its first dot; the dots further in stay, harmless without a slash. The replacement goes
    // byte by byte, so an accented letter of two UTF-8 bytes becomes two underscores. An empty
    // handle gets a fixed name.
    const std::vector<Case> cases = {
        {"Rusted", "Rusted.app"},      {"../../etc/passwd", "_._.._etc_passwd.app"},
        {".hidden", "_hidden.app"},    {"", "application.app"},
        {"a b\"c\r\n", "a_b_c__.app"}, {"\xc3\xa9t\xc3\xa9", "__t__.app"},
    };
    for (const Case& c : cases) EXPECT_EQ(DownloadName(c.handle), c.name) << c.handle;
    // The cut to 64 characters is made before the extension is added, so a long handle still ends
    // in ".app" and the full name has 68.
    EXPECT_EQ(DownloadName(std::string(100, 'x')), std::string(64, 'x') + ".app");
}

}  // namespace
}  // namespace corvo::board
