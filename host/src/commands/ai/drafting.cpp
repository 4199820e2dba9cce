/*
 * Turns a manager's free-text request into shift drafts. askModel passes the text and the
 * context's names to a LanguageModel, then parses its text answer as JSON. readRawDraft checks
 * that each draft's eight members are strings or null, and toShiftDraft swaps the person, location
 * and service-type names for the matching context ids. draftShift expects one draft object;
 * draftSchedule expects an object whose "shifts" member is a list of them. The two request
 * commands read "text" and the {staff, locations, services} context through an ArgReader, which
 * receives every problem before finish decides the result.
 */
#include "commands/ai/drafting.hpp"

#include <array>
#include <optional>

namespace rotaly::ai {
namespace {

// Index order is shared with RawDraft and toShiftDraft: get(0) is staffName, get(3) startTime,
// get(7) notes. Reordering this list silently moves every member to the wrong place.
constexpr std::array<const char*, 8> kDraftMembers = {
    "staffName", "locationName", "serviceTypeName", "startTime", "endTime", "rrule",
    "date",      "notes"};

// Both cases count as hex, so isUuid accepts upper- and lower-case ids alike.
bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Plain ASCII tests with no locale involved, so results never depend on the process locale.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Returns a narrower view into the same text: " Ana\n" gives "Ana", and all-whitespace text gives
// an empty view.
std::string_view trim(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// Only A-Z are folded. Bytes of non-ASCII letters must match exactly, so "ANA" equals "ana" but an
// accented capital does not equal its small form.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Reads one list of {id, name}; the first problem is reported as "<list>[i].<member> …".
std::vector<NamedId> readList(bridge::ArgReader& reader, const Json& context, const char* list) {
    // Entries read before a problem are returned, but the rejection already recorded in the reader
    // decides the command's result.
    std::vector<NamedId> out;
    const auto found = context.find(list);
    // A missing or non-list member is rejected under the argument name "context", with the list
    // named in the message.
    if (found == context.end()) {
        reader.reject("context", std::string("missing the list \"") + list + "\"");
        return out;
    }
    if (!found->is_array()) {
        reader.reject("context", std::string("\"") + list + "\" must be a list");
        return out;
    }
    // Stops at the first bad entry, e.g. "staff[2].id must be a UUID string" when the third staff
    // entry has a malformed id.
    for (std::size_t i = 0; i < found->size(); ++i) {
        const Json& entry = (*found)[i];
        const std::string where = std::string(list) + "[" + std::to_string(i) + "]";
        if (!entry.is_object()) {
            reader.reject("context", where + " must be an object with id and name");
            return out;
        }
        const auto id = entry.find("id");
        const auto name = entry.find("name");
        if (id == entry.end() || !id->is_string() || !isUuid(id->get_ref<const std::string&>())) {
            reader.reject("context", where + ".id must be a UUID string");
            return out;
        }
        if (name == entry.end() || !name->is_string()) {
            reader.reject("context", where + ".name must be a string");
            return out;
        }
        out.push_back({id->get<std::string>(), name->get<std::string>()});
    }
    return out;
}

// One optional per kDraftMembers entry; it stays empty when the answer leaves the member out or
// gives null.
struct RawDraft {
    std::array<std::optional<std::string>, kDraftMembers.size()> members;
    const std::optional<std::string>& get(std::size_t i) const { return members[i]; }
};

// Any member of the wrong type fails the whole answer, e.g. {"startTime": 9} gives "invalid type:
// number for \"startTime\", expected a string".
Result<RawDraft> readRawDraft(const Json& value) {
    if (!value.is_object())
        return fail("invalid type: " + std::string(value.type_name()) +
                    ", expected a draft object");
    RawDraft draft;
    for (std::size_t i = 0; i < kDraftMembers.size(); ++i) {
        const auto found = value.find(kDraftMembers[i]);
        // An absent member and a null member are treated alike.
        if (found == value.end() || found->is_null()) continue;
        if (!found->is_string()) {
            return fail("invalid type: " + std::string(found->type_name()) + " for \"" +
                        kDraftMembers[i] + "\", expected a string");
        }
        draft.members[i] = found->get<std::string>();
    }
    return draft;
}

// Copies times, rule, date and notes as given and turns the three names into context ids. A name
// with no match becomes a null id; the location and service-type names themselves are not passed
// on.
Json toShiftDraft(const RawDraft& raw, const AiContext& context) {
    const auto resolved = [](const std::optional<std::string>& name,
                             const std::vector<NamedId>& list) -> Json {
        if (!name) return nullptr;
        std::string id = resolveName(*name, list);
        return id.empty() ? Json(nullptr) : Json(std::move(id));
    };
    const auto copied = [](const std::optional<std::string>& value) -> Json {
        return value ? Json(*value) : Json(nullptr);
    };
    Json staffId = resolved(raw.get(0), context.staff);
    // staffName is kept only beside a resolved id: for "Zed", who is not in the staff list, both
    // staffId and staffName are null.
    Json staffName = staffId.is_null() ? Json(nullptr) : Json(*raw.get(0));
    Json draft = Json::object();
    draft["staffId"] = std::move(staffId);
    draft["staffName"] = std::move(staffName);
    draft["locationId"] = resolved(raw.get(1), context.locations);
    draft["serviceTypeId"] = resolved(raw.get(2), context.services);
    draft["startTime"] = copied(raw.get(3));
    draft["endTime"] = copied(raw.get(4));
    draft["rrule"] = copied(raw.get(5));
    draft["date"] = copied(raw.get(6));
    draft["notes"] = copied(raw.get(7));
    return draft;
}

// A failure from the model is returned unchanged. A whitespace-only answer fails with
// kEmptyAnswerMessage, and unparsable text fails with the JSON library's own message.
Result<Json> askModel(std::string_view text, const AiContext& context, LanguageModel& model,
                      AnswerShape shape) {
    auto answer = model.respond(text, modelContext(context), shape);
    if (!answer) return std::move(answer).takeError();
    if (trim(*answer).empty()) return fail(kEmptyAnswerMessage);
    try {
        return Json::parse(*answer);
    } catch (const Json::exception& error) {
        return fail(error.what());
    }
}

}  // namespace

// Checks shape only: 36 characters, dashes at positions 8, 13, 18 and 23, hex digits elsewhere.
// "0a1b2c3d-4e5f-6789-abcd-ef0123456789" passes; version and variant digits are not checked.
bool isUuid(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !isHex(text[i])) return false;
    }
    return true;
}

AiContext readContext(bridge::ArgReader& reader) {
    const Json& value = reader.value("context");
    AiContext context;
    // Null stands for an absent argument here: an empty context is returned and the reader's
    // finish reports it.
    if (value.is_null()) return context;  // the reader already holds "missing"
    if (!value.is_object()) {
        reader.reject("context", "expected an object with staff, locations and services");
        return context;
    }
    // All three lists are read even after one fails, so the reader may receive more than one
    // rejection.
    context.staff = readList(reader, value, "staff");
    context.locations = readList(reader, value, "locations");
    context.services = readList(reader, value, "services");
    return context;
}

// Only names are sent and the ids stay on the host. The services list is sent under
// "serviceTypes", the key the rule-based reader looks up.
Json modelContext(const AiContext& context) {
    const auto names = [](const std::vector<NamedId>& list) {
        Json out = Json::array();
        for (const NamedId& entry : list) out.push_back(entry.name);
        return out;
    };
    Json out = Json::object();
    out["staff"] = names(context.staff);
    out["locations"] = names(context.locations);
    out["serviceTypes"] = names(context.services);
    return out;
}

// The first match wins when two candidates share a name. Only the raw name is trimmed, not the
// candidates' names.
std::string resolveName(std::string_view rawName, const std::vector<NamedId>& candidates) {
    const std::string_view wanted = trim(rawName);
    for (const NamedId& candidate : candidates) {
        if (equalsIgnoringAsciiCase(wanted, candidate.name)) return candidate.id;
    }
    return {};
}

// Any failure from the model, the JSON parse or the draft check is returned as is; otherwise the
// result is one draft object with ids.
Result<Json> draftShift(std::string_view text, const AiContext& context, LanguageModel& model) {
    auto answer = askModel(text, context, model, AnswerShape::OneShift);
    if (!answer) return std::move(answer).takeError();
    auto raw = readRawDraft(*answer);
    if (!raw) return std::move(raw).takeError();
    return toShiftDraft(*raw, context);
}

// One bad item fails the whole schedule. An empty "shifts" list gives an empty array, not an
// error.
Result<Json> draftSchedule(std::string_view text, const AiContext& context, LanguageModel& model) {
    auto answer = askModel(text, context, model, AnswerShape::Schedule);
    if (!answer) return std::move(answer).takeError();
    if (!answer->is_object()) {
        return fail("invalid type: " + std::string(answer->type_name()) +
                    ", expected a schedule object");
    }
    const auto shifts = answer->find("shifts");
    if (shifts == answer->end()) return fail("missing field \"shifts\"");
    if (!shifts->is_array()) return fail("invalid type for \"shifts\", expected a list");
    Json drafts = Json::array();
    for (const Json& item : *shifts) {
        auto raw = readRawDraft(item);
        if (!raw) return std::move(raw).takeError();
        drafts.push_back(toShiftDraft(*raw, context));
    }
    return drafts;
}

// Both arguments are read before finish, so problems with text and context are all in the reader
// when it decides.
Result<ParseShiftRequest> ParseShiftRequest::parse(bridge::ArgReader& reader) {
    ParseShiftRequest command;
    command.text = reader.string("text");
    command.context = readContext(reader);
    return reader.finish(std::move(command));
}

// Reads the same arguments as ParseShiftRequest; only run, which asks for a schedule, differs.
Result<ParseScheduleRequest> ParseScheduleRequest::parse(bridge::ArgReader& reader) {
    ParseScheduleRequest command;
    command.text = reader.string("text");
    command.context = readContext(reader);
    return reader.finish(std::move(command));
}

}  // namespace rotaly::ai
