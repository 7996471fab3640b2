// The web page's program, the entry of corvo-web: the page's canvas as the console, then the
// program, which ends inside its exit sequence or on the error stop with the last screen left on
// the page.
#include "app/program.h"
#include "hosts/web/web.h"
#include "screen/console.h"

int main() {
    corvo::TakeFoundDisplay(corvo::web::Open());
    corvo::RunProgram();
}
