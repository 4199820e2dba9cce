// Strict reading of a command's argument object: every member the command declares is
// read by name and type, and whatever is left over is refused. The first problem wins and
// its message names the command and the argument, so the page can show it as it comes.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "lib/result.hpp"

namespace rotaly::bridge {

using Json = nlohmann::ordered_json;

std::string argumentError(std::string_view command, std::string_view argument,
                          std::string_view problem);

class ArgReader {
  public:
    ArgReader(std::string_view command, const Json& args);

    std::string string(std::string_view name);
    std::optional<std::string> optionalString(std::string_view name);
    std::optional<std::int64_t> optionalInteger(std::string_view name);
    // The member as it is, for commands that check nested shapes themselves.
    const Json& value(std::string_view name);

    // Reports a problem found by the command's own checks of a member.
    void reject(std::string_view name, std::string_view problem);

    // The parsed arguments, or the first problem (unknown members are checked last).
    template <typename T>
    Result<T> finish(T parsed) {
        checkUnknown();
        if (error_) return fail(*error_);
        return parsed;
    }

    std::string_view command() const { return command_; }

  private:
    const Json* member(std::string_view name, bool required);
    void checkUnknown();

    std::string command_;
    const Json& args_;
    std::set<std::string, std::less<>> read_;
    std::optional<std::string> error_;
};

}  // namespace rotaly::bridge
