// corvo-board as its users meet it: the real executable on 127.0.0.1 with an ephemeral port,
// a table of bad requests each answered with its code and nothing stored, the upload's receipt
// and its repetition, the site's files and headers, the limits (rate, stored bytes, a full
// disk, slow clients), the refusals to start and the clean end on SIGTERM with an upload in
// flight.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <thread>

#include "board/storage.h"
#include "tests/board/board_process.h"

namespace corvo::board {
namespace {

using testing::BoardProcess;
using testing::Connection;
using testing::Exchange;
using testing::HttpResponse;
using testing::JsonField;
using testing::ReadFileBytes;
using testing::TempFolder;
namespace fs = std::filesystem;

// Runs the board executable and checks it from the outside, first by its answers and then by its
// database. The fixture lays out a data folder and a small site in a temporary folder, StartBoard
// launches the program over them, and Upload or Exchange talks to the port it reported. Where a
// test checks what was stored, it stops the board first and then reads the same data folder
// through StoredIn, so the answers can be held against the rows themselves.
const std::string kFixtures = CORVO_FIXTURES;

std::string Fixture(const std::string& name) { return ReadFileBytes(kFixtures + "/" + name); }

// Reads the database directly, without going through the HTTP interface. The checks are EXPECT
// because gtest's ASSERT macros cannot be used in a function that returns a value; after a failed
// open the test goes on with whatever rows there are. Callers index the result in upload order, so
// rows[0] is the first upload accepted.
std::vector<StoredApplication> StoredIn(const std::string& folder) {
    Storage storage;
    std::vector<StoredApplication> rows;
    EXPECT_EQ(storage.Open(folder, 0), "");
    EXPECT_EQ(storage.List(rows), "");
    return rows;
}

// A board over a small site: an index, a wasm file, a folder, and links out of the site.
class BoardTest : public ::testing::Test {
  protected:
    // The folders are made before the files because an ofstream does not create missing folders.
    // Each stream is a temporary, so its file is flushed and closed by the end of its statement,
    // before a board can read it.
    void SetUp() override {
        data = folder.path + "/data";
        site = folder.path + "/site";
        fs::create_directories(data);
        fs::create_directories(site + "/sub");
        // The 2000 spaces make the page compress well, so the gzip test can require the compressed
        // body to be strictly shorter.
        std::ofstream(site + "/index.html")
            << "<!doctype html><title>t</title>" << std::string(2000, ' ');
        // The length of 8 has to be given: the literal begins with a NUL, and a string built from
        // the pointer alone would be empty.
        std::ofstream(site + "/program.wasm") << std::string("\0asm\1\0\0\0", 8);
        std::ofstream(site + "/sub/page.js") << "console.log(1);";
        // This lies beside the site folder, one level above its root, so "/../secret.txt" would
        // reach it if the dots were followed.
        std::ofstream(folder.path + "/secret.txt") << "secret";
        fs::create_symlink(folder.path + "/secret.txt", site + "/out.txt");
        // This one points at the site's parent folder, so "/up/secret.txt" names the same outside
        // file with no dots in the path and with a last component that is itself no link.
        fs::create_directory_symlink(folder.path, site + "/up");
    }

    // The extra options follow the defaults. `data` is read at the time of the call, so a test may
    // point it elsewhere beforehand, as the full-disk test does. A failed ASSERT returns from this
    // helper and not from the test that called it.
    void StartBoard(std::vector<std::string> extra = {}) {
        std::vector<std::string> arguments = {"--data", data,       "--site",
                                              site,     "--listen", "127.0.0.1:0"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        ASSERT_TRUE(board.Start(arguments)) << board.output;
    }

    // With an empty key the header is left out altogether, which is different from sending it with
    // an empty value.
    HttpResponse Upload(std::string_view bytes, std::string_view key = {}) {
        const std::string header =
            key.empty() ? "" : "Idempotency-Key: " + std::string(key) + "\r\n";
        return Exchange(board.port, "POST", "/api/applications", bytes, header);
    }

    // Members are destroyed in reverse order, so `board` goes first, while the folder it works in
    // still exists.
    TempFolder folder;
    std::string data;
    std::string site;
    BoardProcess board;
};

TEST_F(BoardTest, UploadAnswersWithAReceiptOnceAndStoresTheBytes) {
    // Zero lifts the hourly limit, so the number of uploads a test makes does not affect its
    // answers.
    StartBoard({"--uploads-per-hour", "0"});
    const std::string artist = Fixture("artist.app");
    HttpResponse first = Upload(artist, "key-1");
    ASSERT_EQ(first.status, 201) << first.body;
    const std::string receipt = JsonField(first.body, "receipt");
    // Two groups of five from an alphabet of 32: the ten digits and the capitals without I, L, O
    // and U.
    EXPECT_TRUE(
        std::regex_match(receipt, std::regex("[0-9A-HJKMNP-TV-Z]{5}-[0-9A-HJKMNP-TV-Z]{5}")))
        << receipt;
    EXPECT_TRUE(std::regex_match(JsonField(first.body, "received"),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")));
    EXPECT_EQ(first.headers.at("content-type"), "application/json");

    // The same key again: the same receipt, nothing new; with other bytes: refused.
    HttpResponse again = Upload(artist, "key-1");
    EXPECT_EQ(again.status, 200);
    // The whole body is compared, so the repeated answer must also carry the first upload's time
    // and not the time of the repetition.
    EXPECT_EQ(again.body, first.body);
    EXPECT_EQ(Upload(Fixture("coder.app"), "key-1").status, 409);
    // Without a key every upload is an application of its own.
    HttpResponse unkeyed = Upload(Fixture("coder.app"));
    // These are the bytes just refused under key-1; that refusal must not stand in the way of
    // storing them now.
    ASSERT_EQ(unkeyed.status, 201);
    EXPECT_NE(JsonField(unkeyed.body, "receipt"), receipt);
    EXPECT_EQ(board.Stop(), 0) << board.output;

    const std::vector<StoredApplication> rows = StoredIn(data);
    // Four uploads were sent: 201, 200, 409 and 201. The repetition and the conflict add no row,
    // which leaves two.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].bytes, artist);
    EXPECT_EQ(rows[0].receipt.code, receipt);
    // The request carried nothing but bytes and a key, so the role and the handle must have been
    // read out of the file.
    EXPECT_EQ(rows[0].role, "artist");
    EXPECT_EQ(rows[0].idempotencyKey, "key-1");
    EXPECT_FALSE(rows[0].handle.empty());
    EXPECT_EQ(rows[1].role, "coder");
}

// Each request is refused with its code and a JSON reason, and nothing of it is stored.
TEST_F(BoardTest, BadRequestsAreRefusedAndStoreNothing) {
    StartBoard({"--uploads-per-hour", "0"});
    const std::string artist = Fixture("artist.app");
    // One bad request and the answer it must get. `what` appears in failure messages, to tell
    // which row failed.
    struct Case {
        const char* what;
        std::string method;
        std::string path;
        std::string body;
        std::string headers;
        // False leaves the Content-Length header out, which is what the two 411 rows are about.
        bool withLength;
        int status;
        std::string reason;  // a part of the JSON reason
    };
    // The two rows on either side of the valid file differ from it by a single byte: size - 1 is
    // cut short, size + 1 has something after the last answer. In "/sub/%2E%2E/%2e%2e/secret.txt"
    // the first pair leads from sub back to the site and the second leaves it, so the decoded path
    // has to be judged as a whole. A hidden name, a missing file and a folder share one status and
    // reason, so the answer does not tell them apart.
    const std::vector<Case> cases = {
        {"not an application", "POST", "/api/applications", Fixture("not_an_application.app"), "",
         true, 400, "not an answer file"},
        {"a cut file", "POST", "/api/applications", Fixture("cut_short.app"), "", true, 400,
         "cut short"},
        {"the file with one byte cut", "POST", "/api/applications",
         artist.substr(0, artist.size() - 1), "", true, 400, "cut short"},
        {"the file with a byte more", "POST", "/api/applications", artist + "x", "", true, 400,
         "follow the last answer"},
        {"an empty body", "POST", "/api/applications", "", "", true, 400, "empty"},
        {"no length", "POST", "/api/applications", "", "", false, 411, "Content-Length"},
        {"chunked", "POST", "/api/applications", "5\r\nabcde\r\n0\r\n\r\n",
         "Transfer-Encoding: chunked\r\n", false, 411, "Content-Length"},
        {"a bad key", "POST", "/api/applications", artist, "Idempotency-Key: a b\r\n", true, 400,
         "Idempotency-Key"},
        {"PUT of the upload", "PUT", "/api/applications", artist, "", true, 405, "PUT"},
        {"DELETE of the upload", "DELETE", "/api/applications", "", "", true, 405, "DELETE"},
        {"POST to the site", "POST", "/index.html", artist, "", true, 405, "POST"},
        {"an unknown API path", "POST", "/api/other", artist, "", true, 405, "POST"},
        {"..", "GET", "/../secret.txt", "", "", true, 403, "leaves the site"},
        {"%2e%2e", "GET", "/%2e%2e/secret.txt", "", "", true, 403, "leaves the site"},
        {"%2e%2e in a folder", "GET", "/sub/%2E%2E/%2e%2e/secret.txt", "", "", true, 403,
         "leaves the site"},
        {"a link out of the site", "GET", "/out.txt", "", "", true, 403, "leaves the site"},
        {"a folder link out of the site", "GET", "/up/secret.txt", "", "", true, 403,
         "leaves the site"},
        {"a hidden name", "GET", "/.secret", "", "", true, 404, "no such file"},
        {"a missing file", "GET", "/missing.js", "", "", true, 404, "no such file"},
        {"a folder", "GET", "/sub", "", "", true, 404, "no such file"},
    };
    // The rows run against one board, one after another, so a request that upset the server would
    // show in the rows after it. EXPECT lets the remaining rows run after a failure.
    for (const Case& c : cases) {
        HttpResponse response =
            Exchange(board.port, c.method, c.path, c.body, c.headers, c.withLength);
        EXPECT_EQ(response.status, c.status) << c.what << ": " << response.body;
        EXPECT_NE(response.body.find(c.reason), std::string::npos)
            << c.what << ": " << response.body;
        // Indexing gives an empty string for a header that is absent, so a missing header fails
        // the comparison.
        EXPECT_EQ(response.headers["x-content-type-options"], "nosniff") << c.what;
        // HTTP requires a 405 to name the methods that are allowed.
        if (c.status == 405) {
            EXPECT_FALSE(response.headers["allow"].empty()) << c.what;
        }
    }

    // Too large: refused from the headers, before the body is sent.
    {
        // The declared length is one byte over 4 MiB (4 * 1024 * 1024 = 4194304). Just 1000 bytes
        // follow, so a board that waited for the whole body would have nothing to answer yet.
        Connection connection(board.port);
        ASSERT_TRUE(
            connection.Send("POST /api/applications HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            "Content-Length: 4194305\r\n\r\n" +
                            std::string(1000, 'x')));
        HttpResponse response = connection.Receive();
        EXPECT_EQ(response.status, 413) << response.body;
        // The rest of the body was never sent, so the connection cannot carry another request and
        // has to end. The close may be noticed while the answer is received or shortly after it.
        EXPECT_TRUE(response.closed || connection.ClosedWithin(std::chrono::seconds(5)));
    }
    // The board still takes a good one.
    EXPECT_EQ(Upload(artist).status, 201);
    EXPECT_EQ(board.Stop(), 0) << board.output;
    // The good upload is the one row; a refused request that had left anything behind would raise
    // the count.
    EXPECT_EQ(StoredIn(data).size(), 1u);
}

TEST_F(BoardTest, SiteFilesCarryTheirTypesHeadersAndGzip) {
    StartBoard();
    HttpResponse index = Exchange(board.port, "GET", "/");
    ASSERT_EQ(index.status, 200);
    EXPECT_EQ(index.headers["content-type"], "text/html; charset=utf-8");
    // This request named no encoding and gets the plain file, which makes it the baseline for the
    // gzip size below.
    EXPECT_EQ(index.body, ReadFileBytes(site + "/index.html"));
    // This directive forbids other pages to show the site in a frame.
    EXPECT_NE(index.headers["content-security-policy"].find("frame-ancestors 'none'"),
              std::string::npos);
    EXPECT_EQ(index.headers["referrer-policy"], "no-referrer");
    EXPECT_EQ(index.headers["x-content-type-options"], "nosniff");

    HttpResponse wasm = Exchange(board.port, "GET", "/program.wasm");
    EXPECT_EQ(wasm.headers["content-type"], "application/wasm");
    EXPECT_EQ(Exchange(board.port, "GET", "/sub/page.js").headers["content-type"],
              "text/javascript; charset=utf-8");

    // The client also offers br, and lists it first; the board is expected to pick gzip.
    HttpResponse gzipped =
        Exchange(board.port, "GET", "/index.html", "", "Accept-Encoding: br, gzip\r\n");
    EXPECT_EQ(gzipped.headers["content-encoding"], "gzip");
    EXPECT_LT(gzipped.body.size(), index.body.size());
    // The two bytes that begin a gzip stream, which also shows that the test client has not
    // unpacked the body.
    EXPECT_EQ(gzipped.body.substr(0, 2), "\x1f\x8b");
    // In HTTP a quality of 0 means "not acceptable", so finding the word gzip in the header is not
    // enough to compress.
    HttpResponse refused =
        Exchange(board.port, "GET", "/index.html", "", "Accept-Encoding: gzip;q=0\r\n");
    EXPECT_EQ(refused.headers.count("content-encoding"), 0u);

    // SetUp writes no board.json into the site, so the board makes this answer itself. It tells a
    // page where to send uploads.
    HttpResponse boardJson = Exchange(board.port, "GET", "/board.json");
    EXPECT_EQ(boardJson.status, 200);
    EXPECT_NE(boardJson.body.find("\"upload\":\"/api/applications\""), std::string::npos);
}

TEST_F(BoardTest, UploadsPastTheRateLimitWaitWithRetryAfter) {
    StartBoard({"--uploads-per-hour", "2"});
    EXPECT_EQ(Upload(Fixture("artist.app")).status, 201);
    EXPECT_EQ(Upload(Fixture("cut_short.app")).status, 400);  // an attempt counts
    // A valid file, refused because the 201 and the 400 before it used up both attempts.
    HttpResponse limited = Upload(Fixture("coder.app"));
    EXPECT_EQ(limited.status, 429);
    // atoi turns a missing header into 0, which fails the lower bound. Both attempts were made
    // moments ago, so the wait must be nearly the full 3600 seconds; the bound leaves 100 seconds
    // for a slow run.
    const int wait = std::atoi(limited.headers["retry-after"].c_str());
    EXPECT_GT(wait, 3500);
    EXPECT_LE(wait, 3600);
    // Reading the site is not limited.
    EXPECT_EQ(Exchange(board.port, "GET", "/").status, 200);
    EXPECT_EQ(board.Stop(), 0);
    EXPECT_EQ(StoredIn(data).size(), 1u);
}

TEST_F(BoardTest, StoredBytesCapRefusesWith507AndKeepsWhatWasStored) {
    const std::string artist = Fixture("artist.app");
    // The cap is exactly two files. The second upload fills it to the last byte and is still
    // accepted; the third would need three times the size and is refused. No key is sent, so
    // identical bytes count anew each time.
    StartBoard(
        {"--uploads-per-hour", "0", "--max-stored-bytes", std::to_string(artist.size() * 2)});
    EXPECT_EQ(Upload(artist).status, 201);
    EXPECT_EQ(Upload(artist).status, 201);
    HttpResponse full = Upload(artist);
    EXPECT_EQ(full.status, 507) << full.body;
    EXPECT_EQ(board.Stop(), 0);
    EXPECT_EQ(StoredIn(data).size(), 2u);
}

// A full disk: the database on a small tmpfs. Uploads are refused with 507 once it is full;
// every one answered 201 is there afterwards and the database is sound.
TEST_F(BoardTest, FullDiskRefusesWith507AndLosesNothing) {
    const std::string disk = folder.path + "/disk";
    fs::create_directories(disk);
    // Mounting needs privileges that many test environments lack, and the test is skipped there.
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=192k") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    // Unmounts however the test body ends, including by a failed ASSERT. In that case the board, a
    // member of the fixture, is still running with files open on the disk, and MNT_DETACH lets the
    // unmount succeed all the same. The temporary folder is removed later, with the fixture.
    struct Unmount {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{disk};
    // Set before StartBoard, which passes it to the board; StoredIn below uses it too.
    data = disk;
    StartBoard({"--uploads-per-hour", "0"});
    const std::string artist = Fixture("artist.app");
    std::vector<std::string> receipts;
    int status = 0;
    // A new key for each upload makes it a new application and not a repetition, so the disk does
    // fill. The bound of 400 ends the loop if 507 never comes, and the check after it then fails.
    for (int i = 0; i < 400 && status != 507; ++i) {
        HttpResponse response = Upload(artist, "disk-" + std::to_string(i));
        status = response.status;
        if (status == 201) receipts.push_back(JsonField(response.body, "receipt"));
        ASSERT_TRUE(status == 201 || status == 507) << response.body;
    }
    EXPECT_EQ(status, 507);
    // With no upload accepted, the comparison of rows and receipts below would pass on two empty
    // lists.
    EXPECT_FALSE(receipts.empty());
    // Still answering, and still refusing rather than half-writing.
    EXPECT_EQ(Upload(artist, "disk-last").status, 507);
    EXPECT_EQ(board.Stop(), 0) << board.output;
    // The database is opened again while the small disk is still mounted and full.
    const std::vector<StoredApplication> rows = StoredIn(data);
    // Equal counts mean that no accepted upload was lost and no refused one left a row. It is an
    // ASSERT because the loop uses the row's index to look up the receipt.
    ASSERT_EQ(rows.size(), receipts.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].receipt.code, receipts[i]);
        EXPECT_EQ(rows[i].bytes, artist);
    }
}

TEST_F(BoardTest, SlowClientIsClosedAfterTheTimeoutWhileOthersAreServed) {
    StartBoard({"--timeout", "1", "--uploads-per-hour", "0"});
    // Stops in the middle of a header name, so the board never sees the end of the headers.
    Connection slow(board.port);
    ASSERT_TRUE(slow.Send("POST /api/applications HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Len"));
    // The headers are complete but 5 of the 2000 announced bytes arrive, so this client stalls in
    // the body. The two clients cover both phases of reading a request.
    Connection stalled(board.port);
    ASSERT_TRUE(
        stalled.Send("POST /api/applications HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                     "Content-Length: 2000\r\n\r\nCorvo"));
    // Sent while both stalled connections are open: they must not hold up another client.
    EXPECT_EQ(Upload(Fixture("artist.app")).status, 201);
    // The board's timeout is 1 second; the 10 seconds are allowance for a loaded machine.
    EXPECT_TRUE(slow.ClosedWithin(std::chrono::seconds(10)));
    EXPECT_TRUE(stalled.ClosedWithin(std::chrono::seconds(10)));
    EXPECT_EQ(Exchange(board.port, "GET", "/").status, 200);
    EXPECT_EQ(board.Stop(), 0);
    EXPECT_EQ(StoredIn(data).size(), 1u);
}

TEST_F(BoardTest, ConnectionsPerAddressAreCapped) {
    StartBoard({"--connections-per-address", "2"});
    Connection first(board.port);
    Connection second(board.port);
    // An HTTP/1.1 connection stays open after its answer unless told otherwise, so both still
    // count against the cap. Receiving both answers before the third connects makes certain that
    // the board has taken them on.
    ASSERT_TRUE(first.Send("GET / HTTP/1.1\r\nHost: x\r\n\r\n"));
    ASSERT_TRUE(second.Send("GET / HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_EQ(first.Receive().status, 200);
    EXPECT_EQ(second.Receive().status, 200);
    Connection third(board.port);
    // The result is not checked, because the board may already have closed the connection and the
    // send may fail.
    third.Send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    // A status of 0 means that no answer arrived: the connection over the cap is dropped without
    // an HTTP error.
    EXPECT_EQ(third.Receive(std::chrono::seconds(5)).status, 0);
    EXPECT_TRUE(third.ClosedWithin(std::chrono::seconds(5)));
}

TEST_F(BoardTest, TermFinishesTheUploadInFlight) {
    StartBoard({"--uploads-per-hour", "0"});
    const std::string artist = Fixture("artist.app");
    Connection connection(board.port);
    ASSERT_TRUE(
        connection.Send("POST /api/applications HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                        "Content-Length: " +
                        std::to_string(artist.size()) + "\r\n\r\n" + artist.substr(0, 100)));
    // The board has the headers before it is asked to end.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Stop waits for the process to end, and the board is to end after the upload is complete. It
    // therefore runs on its own thread while this one sends the rest; on a single thread the two
    // would wait for each other.
    std::thread stop([this] { EXPECT_EQ(board.Stop(SIGTERM), 0) << board.output; });
    // Gives the signal time to arrive first. Otherwise the upload could be finished before the
    // board was asked to stop, and the test would show nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(connection.Send(artist.substr(100)));
    EXPECT_EQ(connection.Receive().status, 201);
    // The join comes before the output and the database are read, so the process has ended by
    // then.
    stop.join();
    EXPECT_NE(board.output.find("stopped"), std::string::npos) << board.output;
    EXPECT_EQ(StoredIn(data).size(), 1u);
}

// Over TLS with a certificate made for the test: curl uploads through https.
TEST_F(BoardTest, TlsServesTheUpload) {
    if (std::system("command -v openssl >/dev/null && command -v curl >/dev/null") != 0) {
        GTEST_SKIP() << "needs openssl and curl";
    }
    const std::string cert = folder.path + "/cert.pem";
    const std::string key = folder.path + "/key.pem";
    // The certificate signs itself, so the same file later serves curl as the authority to check
    // it against.
    const std::string make =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
        "-keyout '" +
        key + "' -out '" + cert + "' 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
    StartBoard({"--tls-cert", cert, "--tls-key", key});
    EXPECT_TRUE(board.url.starts_with("https://127.0.0.1:")) << board.url;
    const std::string answer = folder.path + "/answer.json";
    // --data-binary sends the file unchanged, where --data would drop its line breaks. The body
    // goes to the answer file and the status code, written by -w to standard output, to a second
    // one. The status needs its own check because curl exits with 0 on an HTTP error too.
    // board.url ends with a slash, so the path is added without one.
    const std::string upload = "curl -s --max-time 20 --cacert '" + cert + "' --data-binary @'" +
                               kFixtures + "/artist.app' -o '" + answer + "' -w '%{http_code}' " +
                               board.url + "api/applications > '" + answer + ".code'";
    ASSERT_EQ(std::system(upload.c_str()), 0);
    EXPECT_EQ(ReadFileBytes(answer + ".code"), "201");
    EXPECT_FALSE(JsonField(ReadFileBytes(answer), "receipt").empty());
    EXPECT_EQ(board.Stop(), 0) << board.output;
    EXPECT_EQ(StoredIn(data).size(), 1u);
}

TEST_F(BoardTest, RefusesToStartWithAClearLine) {
    // A database from a newer board.
    const std::string newer = folder.path + "/newer";
    fs::create_directories(newer);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((newer + "/board.sqlite").c_str(), &db), SQLITE_OK);
        // The version number alone makes the database a newer one; it needs no tables for that.
        sqlite3_exec(db, "PRAGMA user_version=99", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    std::ofstream(folder.path + "/file") << "x";
    StartBoard();  // holds a port for the "taken" case
    // Status 1 is for a command line that is well formed but cannot be carried out, 2 for one that
    // is itself wrong.
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        int status;
        std::string line;
    };
    // Two rows use the data folder of the board already running. They must fail on the port and on
    // the site folder, not on sharing the database. The file c.pem does not exist, yet the row
    // expects the complaint about the missing key, so the options are checked as a pair before the
    // file matters.
    const std::vector<Case> cases = {
        {"no such folder", {"--data", folder.path + "/missing"}, 1, "cannot be used"},
        {"a file, not a folder", {"--data", folder.path + "/file"}, 1, "is not a folder"},
        {"a newer database", {"--data", newer}, 1, "newer corvo-board (schema 99"},
        {"the port taken",
         {"--data", data, "--listen", "127.0.0.1:" + std::to_string(board.port)},
         1,
         "Address already in use"},
        {"no site folder",
         {"--data", data, "--site", folder.path + "/nosite"},
         1,
         "cannot open the site folder"},
        {"no --data", {}, 2, "needs --data"},
        {"a certificate without a key", {"--data", data, "--tls-cert", "c.pem"}, 2, "go together"},
        {"a bad number", {"--data", data, "--timeout", "soon"}, 2, "invalid value"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        // Converting to std::string compares the text and not the pointers. This row brings its
        // own --listen; the others get an ephemeral port, so no fixed port that happens to be in
        // use can change their outcome.
        if (c.what != std::string("the port taken")) {
            arguments.insert(arguments.end(), {"--listen", "127.0.0.1:0"});
        }
        std::string output;
        // RunToEnd starts a separate process for each row, so the fixture's board keeps its port
        // throughout.
        EXPECT_EQ(BoardProcess::RunToEnd(arguments, output), c.status) << c.what << ": " << output;
        EXPECT_NE(output.find(c.line), std::string::npos) << c.what << ": " << output;
    }
}

}  // namespace
}  // namespace corvo::board
