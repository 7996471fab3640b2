// corvo-read's two outputs of a read application: the text for a person and one JSON object per
// file for a spreadsheet or a database. Neither lets a byte of the file reach the terminal as a
// control sequence.
#pragma once

#include <string>
#include <string_view>

#include "reader/application.h"

namespace corvo::reader {

// Appends the role's title and each answer under its label, the comments as one block; a cut-short
// file ends with a line that says where it ends.
void AppendText(std::string_view fileName, const Application& application, std::string& out);

// Appends one line: {"file", "fileBytes"?, "role", "title", "complete", "problem"?, "answers":
// [{"label", "text", "keys", "end"}]}. The file's name is given whole, its control characters
// escaped as JSON escapes them; a name that is not UTF-8 has each such byte as U+FFFD in "file"
// and its every byte in "fileBytes" (hexadecimal), so no two names read the same.
void AppendJson(std::string_view fileName, const Application& application, std::string& out);

// A file name made safe to show: control characters and bytes that are not UTF-8 become '?'.
void AppendShownName(std::string_view name, std::string& out);

// The file name as text: its characters, and U+FFFD for each byte that is not UTF-8. True when
// every byte was.
bool NameAsUnicode(std::string_view name, std::string& out);

}  // namespace corvo::reader
