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

// Appends one line: {"file", "role", "title", "complete", "problem"?, "answers": [{"label",
// "text", "keys", "end"}]}.
void AppendJson(std::string_view fileName, const Application& application, std::string& out);

// A file name made safe to show: control characters and bytes that are not UTF-8 become '?'.
void AppendShownName(std::string_view name, std::string& out);

}  // namespace corvo::reader
