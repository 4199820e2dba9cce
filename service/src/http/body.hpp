#pragma once
// Reading JSON request bodies. Every accessor refuses a wrong type or a missing member
// with 400 and a text naming the member, e.g. "email is required", "active must be true or false".

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "http/message.hpp"

namespace rotaly::http {

class Body {
  public:
    // The request's body as a JSON object. An empty body reads as {} so calls whose members
    // are all optional may send nothing.
    static Body parse(const Request& req);
    explicit Body(nlohmann::json value) : v_(std::move(value)) {}

    const nlohmann::json& json() const { return v_; }
    // Present, even if null.
    bool has(const std::string& key) const { return v_.contains(key); }
    // Present and not null.
    bool has_value(const std::string& key) const {
        return v_.contains(key) && !v_.at(key).is_null();
    }

    // Required text; trimmed; empty after trimming is refused.
    std::string text(const std::string& key) const;
    // Required text kept exactly as sent (passwords); empty is refused.
    std::string raw_text(const std::string& key) const;
    // Missing or null → nullopt; otherwise text (trimmed; empty becomes nullopt).
    std::optional<std::string> opt_text(const std::string& key) const;
    bool boolean(const std::string& key) const;
    std::optional<bool> opt_boolean(const std::string& key) const;
    double number(const std::string& key) const;
    std::optional<double> opt_number(const std::string& key) const;
    std::int64_t integer(const std::string& key) const;
    std::optional<std::int64_t> opt_integer(const std::string& key) const;
    // A list of strings (ids, names); missing → nullopt.
    std::optional<std::vector<std::string>> opt_text_list(const std::string& key) const;
    // Any JSON object; missing or null → nullopt.
    std::optional<nlohmann::json> opt_object(const std::string& key) const;

  private:
    const nlohmann::json* member(const std::string& key) const;
    nlohmann::json v_;
};

std::string trim(const std::string& s);
std::string lower(std::string s);

}  // namespace rotaly::http
