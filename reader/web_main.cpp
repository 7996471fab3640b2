// The board's inbox page's program: one application read by the reader, its text form handed to
// the page, then its replay on the page's canvas, the same replay as corvo-read's drawn by the
// same rasterizer. The page starts one instance of it per application shown.
#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "hosts/web/web.h"
#include "platform/host.h"
#include "reader/application.h"
#include "reader/output.h"
#include "reader/replay_screen.h"
#include "screen/console.h"

// The page's side (site/inbox/inbox.js), reached through Module.corvoInbox: the application's
// bytes and the name it goes by, and where its text form is shown.
EM_JS(int, JsApplicationSize, (), { return Module.corvoInbox.application.length; });
EM_JS(void, JsCopyApplication, (uint8_t * to), { HEAPU8.set(Module.corvoInbox.application, to); });
EM_JS(char*, JsApplicationName, (), { return allocateUTF8(Module.corvoInbox.name); });
EM_JS(void, JsShowText, (const char* text, int replayable),
      { Module.corvoInbox.showText(UTF8ToString(text), replayable != 0); });

int main() {
    std::vector<uint8_t> bytes(static_cast<std::size_t>(JsApplicationSize()));
    JsCopyApplication(bytes.data());
    char* name = JsApplicationName();
    const std::string fileName(name);
    std::free(name);

    corvo::reader::Application application;
    corvo::reader::ReadApplication(bytes, application);
    // As corvo-read has it: a file read as far as its title line is shown and replayed, and one
    // that is not an answer file only says what is wrong with it.
    const bool replayable = application.role.has_value() &&
                            application.outcome != corvo::reader::Outcome::kNotAnswerFile;
    std::string text;
    if (replayable) {
        corvo::reader::AppendText(fileName, application, text);
    } else {
        corvo::reader::AppendShownName(fileName, text);
        text += ": " + application.problem + "\n";
    }
    JsShowText(text.c_str(), replayable ? 1 : 0);

    corvo::TakeFoundDisplay(corvo::web::Open());
    if (replayable) corvo::reader::PlayReplay(std::span(&application, 1));
    corvo::host::EndProgram(0);
}
