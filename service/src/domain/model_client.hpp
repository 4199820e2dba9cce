#pragma once
// The client of an OpenAI-compatible chat-completions endpoint that agent types with a model
// run on: one POST of `{base_url}/chat/completions` per model turn, through the service's one
// outgoing HTTP call (no redirects, http and https only, the outgoing-address rule of
// outbound_targets, a time limit and a size cap). The key goes only in the Authorization
// header of that request; no error text here ever carries it or the reply's body.

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace rotaly::model {

constexpr std::size_t kMaxReplyBytes = 1024 * 1024;
constexpr const char* kDefaultBaseUrl = "https://api.openai.com/v1";

struct Endpoint {
    std::string url;  // {base_url}/chat/completions
    std::string host;
    int port = 0;
    std::string address;  // the checked numeric address
};

struct ToolCall {
    std::string id;
    std::string name;
    std::string arguments;  // JSON text, as the model wrote it
};

struct Reply {
    nlohmann::json message;  // the assistant message, to send back in the next turn
    std::string content;
    std::vector<ToolCall> calls;
    std::int64_t prompt_tokens = 0;
    std::int64_t completion_tokens = 0;
    std::optional<double> cost;  // usage.cost, in the provider's currency unit, when reported
};

// `{base_url}/chat/completions` (the provider's default when there is no base URL), checked
// against the outgoing-address rule.
Result<Endpoint> endpoint(const std::optional<std::string>& base_url, bool allow_private);

// One model turn. Fails on no answer within `time_left`, a status other than 2xx, a reply
// over kMaxReplyBytes, a body that is not a chat completion, or a message with neither text
// nor tool calls.
Result<Reply> complete(const Endpoint& at, const std::optional<std::string>& key,
                       const nlohmann::json& request, std::chrono::milliseconds time_left);

// Reads a chat-completions answer body (exposed for tests of odd replies).
Result<Reply> parse_reply(const std::string& body);

}  // namespace rotaly::model
