// corvo-board's commands on the data folder itself, for a member of the group with a shell on
// the board's machine (never over HTTP): member add|list|remove and export. Each takes the
// arguments after its name and gives the exit status.
#pragma once

namespace corvo::board {

int MemberCommand(int count, char** arguments);
int ExportCommand(int count, char** arguments);

}  // namespace corvo::board
