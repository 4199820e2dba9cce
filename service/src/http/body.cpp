/*
 * Turns a request body into a JSON object and reads typed members from it. Every accessor goes
 * through member(), which treats a missing member and a null one the same. Each required form
 * wraps its opt_ form and turns nullopt into "<key> is required". Any refusal throws
 * Failure(invalid(...)) through refuse, so a handler simply calls the accessor and a bad member
 * ends the request with that message.
 */
#include "http/body.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "util/result.hpp"

namespace rotaly::http {

namespace {
[[noreturn]] void refuse(const std::string& message) {
    throw Failure(invalid(message));
}
}  // namespace

// Strips only space, tab, CR and LF from both ends, e.g. "  ab \n" gives "ab"; an all-whitespace
// string gives "".
std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Byte by byte in the current C locale; the unsigned char cast keeps negative char values out of
// std::tolower, where they are undefined.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

Body Body::parse(const Request& req) {
    // A whitespace-only body counts as empty as well and reads as {}.
    if (trim(req.body).empty()) return Body(nlohmann::json::object());
    // With exceptions turned off, malformed JSON comes back as a discarded value instead of
    // throwing, so it can be refused here with 400.
    nlohmann::json v = nlohmann::json::parse(req.body, nullptr, false);
    if (v.is_discarded()) refuse("The request body is not valid JSON.");
    if (!v.is_object()) refuse("The request body must be a JSON object.");
    return Body(std::move(v));
}

const nlohmann::json* Body::member(const std::string& key) const {
    auto it = v_.find(key);
    // A null member reads as absent, so every opt_ accessor gives nullopt for it and every
    // required one refuses it.
    if (it == v_.end() || it->is_null()) return nullptr;
    return &*it;
}

std::string Body::text(const std::string& key) const {
    auto v = opt_text(key);
    // opt_text gives nullopt for a missing, null or whitespace-only member, so all three get the
    // same "is required".
    if (!v) refuse(key + " is required");
    return *v;
}

// Untrimmed, so "  " is accepted as a password; only a missing, null or zero-length value is
// refused.
std::string Body::raw_text(const std::string& key) const {
    auto m = member(key);
    if (!m) refuse(key + " is required");
    if (!m->is_string()) refuse(key + " must be text");
    auto s = m->get<std::string>();
    if (s.empty()) refuse(key + " is required");
    return s;
}

std::optional<std::string> Body::opt_text(const std::string& key) const {
    auto m = member(key);
    if (!m) return std::nullopt;
    if (!m->is_string()) refuse(key + " must be text");
    auto s = trim(m->get<std::string>());
    if (s.empty()) return std::nullopt;
    return s;
}

bool Body::boolean(const std::string& key) const {
    auto v = opt_boolean(key);
    if (!v) refuse(key + " is required");
    return *v;
}

std::optional<bool> Body::opt_boolean(const std::string& key) const {
    auto m = member(key);
    if (!m) return std::nullopt;
    if (!m->is_boolean()) refuse(key + " must be true or false");
    return m->get<bool>();
}

double Body::number(const std::string& key) const {
    auto v = opt_number(key);
    if (!v) refuse(key + " is required");
    return *v;
}

std::optional<double> Body::opt_number(const std::string& key) const {
    auto m = member(key);
    if (!m) return std::nullopt;
    if (!m->is_number()) refuse(key + " must be a number");
    double d = m->get<double>();
    // is_number also accepts integers; this check keeps out non-finite values before they reach
    // the caller.
    if (!std::isfinite(d)) refuse(key + " must be a number");
    return d;
}

std::int64_t Body::integer(const std::string& key) const {
    auto v = opt_integer(key);
    if (!v) refuse(key + " is required");
    return *v;
}

std::optional<std::int64_t> Body::opt_integer(const std::string& key) const {
    auto m = member(key);
    if (!m) return std::nullopt;
    if (m->is_number_integer()) return m->get<std::int64_t>();
    // A whole float is accepted, e.g. 3.0 gives 3, while 3.5 and 1e16 are refused; 9e15 stays
    // under 2^53, where every whole double is exact.
    if (m->is_number_float()) {
        double d = m->get<double>();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15)
            return static_cast<std::int64_t>(d);
    }
    // Strings, booleans and other non-numbers land here too.
    refuse(key + " must be a whole number");
}

std::optional<std::vector<std::string>> Body::opt_text_list(const std::string& key) const {
    auto m = member(key);
    if (!m) return std::nullopt;
    if (!m->is_array()) refuse(key + " must be a list");
    std::vector<std::string> out;
    // Elements are neither trimmed nor de-duplicated, and an empty array gives an empty list, not
    // nullopt.
    for (const auto& e : *m) {
        if (!e.is_string()) refuse(key + " must be a list of text values");
        out.push_back(e.get<std::string>());
    }
    return out;
}

std::optional<nlohmann::json> Body::opt_object(const std::string& key) const {
    auto m = member(key);
    if (!m) return std::nullopt;
    if (!m->is_object()) refuse(key + " must be an object");
    // Returns a copy of the member, not a reference into the body.
    return *m;
}

}  // namespace rotaly::http
