// The web page's program: the page's canvas as the console, then the program, which ends inside
// its exit sequence or on the error stop with the last screen left on the page.
#include "app/program.h"
#include "screen/console.h"
#include "hosts/web/web.h"

int main() {
    corvo::TakeFoundDisplay(corvo::web::Open());
    corvo::RunProgram();
}
