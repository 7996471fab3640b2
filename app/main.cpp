// The corvo executable: takes the terminal and runs the program, which ends inside its exit
// sequence or on the error stop.
#include "app/program.h"
#include "platform/terminal/terminal.h"

int main() {
    corvo::terminal::Open();
    corvo::RunProgram();
}
