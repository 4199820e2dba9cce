/*
 * Adds a console operator from the command line. read_password_line reads a single line, hiding
 * what is typed only when that line comes from a terminal on the real standard input. add_operator
 * then creates the account with the configured password cost inside one database transaction and
 * reports the result, or the refusal, on the given streams.
 */
#include "app/add_operator.hpp"

#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <string>

#include "app/app.hpp"
#include "domain/operators.hpp"

namespace rotaly {

std::string read_password_line(std::istream& in, std::ostream& prompt_to) {
    // Echo is switched off only when `in` is std::cin and standard input is a terminal; a piped
    // password is read as it comes.
    const bool terminal = &in == &std::cin && isatty(STDIN_FILENO);
    termios saved{};
    if (terminal && tcgetattr(STDIN_FILENO, &saved) == 0) {
        prompt_to << "Password for the new operator (12 or more characters): " << std::flush;
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(in, line);
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        prompt_to << "\n";
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

int add_operator(App& app, std::istream& in, std::ostream& out, std::ostream& err) {
    const auto& config = app.config();
    std::string password = read_password_line(in, err);
    auto conn = app.pool().acquire();
    store::Transaction tx(*conn);
    auto added = operators::add(*conn, config.password_cost, config.add_admin_email,
                                config.admin_name, password);
    if (!added) {
        err << "rotaly-service: " << added.error().message << "\n";
        return 1;
    }
    // The commit happens only after operators::add succeeds; on a refusal the function returns
    // before this line.
    tx.commit();
    out << "Added the operator " << added.value().email << " (" << added.value().full_name
        << "). Sign in at /admin/login.\n";
    return 0;
}

}  // namespace rotaly
