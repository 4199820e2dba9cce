/*
 * Reads a command's JSON arguments one declared member at a time. Each accessor goes through
 * `member`, which records the name as read before checking presence. Type checks and the command's
 * own `reject` calls only fill `error_` while it is empty. `finish` runs `checkUnknown` last, so
 * an unknown member is reported only when nothing else went wrong. The first problem is the one
 * reported.
 */
#include "bridge/args.hpp"

namespace rotaly::bridge {
namespace {

// A static null returned by reference, so `value` has something to hand back for a missing member
// that outlives the call.
const Json& nullJson() {
    static const Json kNull;
    return kNull;
}

}  // namespace

std::string argumentError(std::string_view command, std::string_view argument,
                          std::string_view problem) {
    return "Invalid argument \"" + std::string(argument) + "\" for command \"" +
           std::string(command) + "\": " + std::string(problem);
}

ArgReader::ArgReader(std::string_view command, const Json& args) : command_(command), args_(args) {
    if (!args_.is_object()) {
        error_ = "Invalid arguments for command \"" + command_ + "\": expected an object";
    }
}

const Json* ArgReader::member(std::string_view name, bool required) {
    // The name is recorded even after an error or when the member is absent, so `checkUnknown`
    // never reports a member the command asked for.
    read_.emplace(name);
    if (error_) return nullptr;
    const auto found = args_.find(name);
    if (found == args_.end()) {
        // An absent optional member is not a problem; only required ones set "missing".
        if (required) error_ = argumentError(command_, name, "missing");
        return nullptr;
    }
    return &*found;
}

std::string ArgReader::string(std::string_view name) {
    const Json* found = member(name, true);
    if (found == nullptr) return {};
    if (!found->is_string()) {
        reject(name, "expected a string");
        return {};
    }
    return found->get<std::string>();
}

std::optional<std::string> ArgReader::optionalString(std::string_view name) {
    const Json* found = member(name, false);
    // An explicit JSON null counts as absent, just like a missing member.
    if (found == nullptr || found->is_null()) return std::nullopt;
    if (!found->is_string()) {
        reject(name, "expected a string");
        return std::nullopt;
    }
    return found->get<std::string>();
}

std::optional<std::int64_t> ArgReader::optionalInteger(std::string_view name) {
    const Json* found = member(name, false);
    if (found == nullptr || found->is_null()) return std::nullopt;
    // Only JSON integers pass: 3 is accepted, but 3.0 is parsed as a float and refused.
    if (!found->is_number_integer()) {
        reject(name, "expected an integer");
        return std::nullopt;
    }
    return found->get<std::int64_t>();
}

const Json& ArgReader::value(std::string_view name) {
    const Json* found = member(name, true);
    return found ? *found : nullJson();
}

void ArgReader::reject(std::string_view name, std::string_view problem) {
    if (!error_) error_ = argumentError(command_, name, problem);
}

// Runs only when no earlier problem exists, which also covers a non-object argument flagged by the
// constructor. With ordered JSON, the first unread member in the object's own order is the one
// reported.
void ArgReader::checkUnknown() {
    if (error_) return;
    for (const auto& [name, unused] : args_.items()) {
        if (!read_.contains(name)) {
            error_ = argumentError(command_, name, "unknown argument");
            return;
        }
    }
}

}  // namespace rotaly::bridge
