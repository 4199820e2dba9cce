/*
 * Talks to a chat-completions endpoint: endpoint builds and checks the URL and address, complete
 * posts a request within the run's remaining time and turns transport and HTTP failures into
 * errors, and parse_reply reduces a successful body to text, tool calls, a reserialised assistant
 * message and usage counts. Failures come back as Result errors with readable messages.
 */
#include "domain/model_client.hpp"

#include <algorithm>

#include "app/http_sender.hpp"
#include "domain/outbound_targets.hpp"

namespace rotaly::model {

using nlohmann::json;

Result<Endpoint> endpoint(const std::optional<std::string>& base_url, bool allow_private) {
    std::string base = base_url && !base_url->empty() ? *base_url : kDefaultBaseUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    auto url = outbound::parse_url(base + "/chat/completions", "The model address");
    if (!url) return url.error();
    // The host's address is checked here, and the checked address is kept in the Endpoint and set
    // on each request.
    auto address = outbound::checked_address(url.value(), allow_private);
    if (!address) return address.error();
    return Endpoint{url.value().text, url.value().host, url.value().port, address.value()};
}

namespace {

std::int64_t count_of(const json& usage, const char* key) {
    if (!usage.is_object() || !usage.contains(key) || !usage.at(key).is_number_integer()) return 0;
    // Missing, non-integer or negative counts read as 0; a reported -3 becomes 0.
    return std::max<std::int64_t>(usage.at(key).get<std::int64_t>(), 0);
}

}  // namespace

Result<Reply> parse_reply(const std::string& body) {
    // The false argument makes a parse failure return a discarded value instead of throwing, which
    // the is_object check rejects.
    auto j = json::parse(body, nullptr, false);
    if (!j.is_object()) return invalid("The model's reply is not a chat completion (not JSON).");
    if (!j.contains("choices") || !j["choices"].is_array() || j["choices"].empty() ||
        !j["choices"][0].is_object() || !j["choices"][0].contains("message") ||
        !j["choices"][0]["message"].is_object())
        return invalid("The model's reply is not a chat completion (no message).");
    Reply r;
    const auto& m = j["choices"][0]["message"];
    // A content that is not a string, such as null alongside tool calls, leaves the text empty.
    if (m.contains("content") && m["content"].is_string()) r.content = m["content"];
    if (m.contains("tool_calls") && !m["tool_calls"].is_null()) {
        if (!m["tool_calls"].is_array())
            return invalid("The model's reply is not a chat completion (bad tool calls).");
        for (const auto& c : m["tool_calls"]) {
            if (!c.is_object() || !c.contains("function") || !c["function"].is_object() ||
                !c["function"].contains("name") || !c["function"]["name"].is_string())
                return invalid("The model's reply is not a chat completion (bad tool calls).");
            ToolCall call;
            // A missing id becomes empty rather than failing the reply.
            call.id = c.contains("id") && c["id"].is_string() ? c["id"].get<std::string>() : "";
            call.name = c["function"]["name"];
            const auto& args = c["function"].value("arguments", json());
            // Arguments sent as a JSON object are dumped to text, so callers always get a string;
            // absent arguments become the text "null".
            call.arguments = args.is_string() ? args.get<std::string>() : args.dump();
            r.calls.push_back(std::move(call));
        }
    }
    if (r.calls.empty() && r.content.empty())
        return invalid("The model's reply has neither text nor tool calls.");
    // The message goes back as the model sent it, reduced to the fields the protocol knows.
    r.message = {{"role", "assistant"},
                 {"content", r.content.empty() ? json(nullptr) : json(r.content)}};
    if (!r.calls.empty()) {
        json calls = json::array();
        for (const auto& c : r.calls)
            calls.push_back({{"id", c.id},
                             {"type", "function"},
                             {"function", {{"name", c.name}, {"arguments", c.arguments}}}});
        r.message["tool_calls"] = calls;
    }
    if (j.contains("usage")) {
        r.prompt_tokens = count_of(j["usage"], "prompt_tokens");
        r.completion_tokens = count_of(j["usage"], "completion_tokens");
        // Cost is kept only when it is a non-negative number; otherwise the Reply's own value
        // stays.
        if (j["usage"].is_object() && j["usage"].contains("cost") &&
            j["usage"]["cost"].is_number() && j["usage"]["cost"].get<double>() >= 0)
            r.cost = j["usage"]["cost"].get<double>();
    }
    return r;
}

Result<Reply> complete(const Endpoint& at, const std::optional<std::string>& key,
                       const json& request, std::chrono::milliseconds time_left) {
    if (time_left.count() <= 0) return invalid("The run's time limit was reached.");
    outgoing::Request req;
    req.url = at.url;
    req.host = at.host;
    req.port = at.port;
    req.address = at.address;
    req.body = request.dump();
    req.user_agent = "Rotaly-Agents/1";
    req.max_answer_bytes = kMaxReplyBytes;
    // At least 1 ms; the connect timeout is the smaller of 5000 ms and the total, so with 3000 ms
    // left both are 3000.
    req.total_timeout_ms = std::max<long>(static_cast<long>(time_left.count()), 1);
    req.connect_timeout_ms = std::min<long>(5000, req.total_timeout_ms);
    // An empty key sends no Authorization header.
    if (key && !key->empty()) req.headers.push_back("Authorization: Bearer " + *key);
    auto answer = outgoing::post(req);
    // Status 0 means no HTTP answer arrived; the error text "timed out" gets its own message about
    // the run's limit.
    if (answer.status == 0) {
        if (answer.error == "timed out")
            return invalid("The model did not answer within the run's time limit.");
        return invalid("The model could not be reached: " + answer.error + ".");
    }
    // A reply cut at the size limit is refused before its status is looked at.
    if (answer.cut)
        return invalid("The model's reply was larger than " +
                       std::to_string(kMaxReplyBytes / 1024) + " KiB.");
    if (answer.status >= 300 && answer.status < 400)
        return invalid("The model's address answered with a redirect (HTTP " +
                       std::to_string(answer.status) + "), which is not followed.");
    if (answer.status < 200 || answer.status >= 300)
        return invalid("The model answered HTTP " + std::to_string(answer.status) + ".");
    return parse_reply(answer.body);
}

}  // namespace rotaly::model
