#pragma once
// `rotaly-service --db PATH --add-admin EMAIL --admin-name NAME`: adds an operator of the
// console and exits without serving. The password is the first line of standard input (not
// echoed on a terminal), so it never appears in a process list or a shell history.

#include <iosfwd>
#include <string>

namespace rotaly {

class App;

// Reads the password from `in`, adds the operator named in the App's settings, reports on
// `out`/`err`. Answers the process's exit code: 0 added, 1 refused.
int add_operator(App& app, std::istream& in, std::ostream& out, std::ostream& err);

// Reads one line of standard input as a password, without echo when it is a terminal.
std::string read_password_line(std::istream& in, std::ostream& prompt_to);

}  // namespace rotaly
