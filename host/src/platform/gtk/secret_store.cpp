/*
 * Reads, writes and clears one secret per named slot in the Secret Service through libsecret's
 * synchronous password calls. All three methods use the same static schema, whose only attribute
 * is the string "slot", so the slot name alone picks the item. Any GError is turned into a failed
 * Result and freed in one helper.
 */
#include "platform/gtk/secret_store.hpp"

#include <libsecret/secret.h>

namespace rotaly::platform::gtk {
namespace {

// Our own schema: one item per slot, told apart by the "slot" attribute.
const SecretSchema* schema() {
    // A function-local static is built once, on the first call, and the returned pointer stays
    // valid for later libsecret calls. The nullptr attribute entry ends the attribute list, and
    // the trailing zero and nulls fill the schema's remaining fields.
    static const SecretSchema kSchema = {
        "com.rotaly.scheduling.Token",
        SECRET_SCHEMA_NONE,
        {{"slot", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &kSchema;
}

// Takes ownership of the GError and frees it. A null error, as when storing returns false without
// setting one, gives "<what>: unknown error".
Error fromGError(GError* error, const char* what) {
    std::string message = std::string(what) + ": " + (error ? error->message : "unknown error");
    if (error) g_error_free(error);
    return fail(std::move(message));
}

}  // namespace

Result<std::optional<std::string>> SecretServiceStore::get(std::string_view name) {
    const std::string slot(name);
    GError* error = nullptr;
    gchar* secret =
        secret_password_lookup_sync(schema(), nullptr, &error, "slot", slot.c_str(), nullptr);
    // The lookup returns null both when nothing is stored and when it fails, so only the error
    // tells the two apart.
    if (error != nullptr) return fromGError(error, "reading the stored sign-in failed");
    // No item for this slot is a success holding an empty optional.
    if (secret == nullptr) return std::optional<std::string>();
    // The text is copied into the optional before secret_password_free releases libsecret's
    // buffer.
    std::optional<std::string> value(secret);
    secret_password_free(secret);
    return value;
}

Result<void> SecretServiceStore::set(std::string_view name, std::string_view secret) {
    const std::string slot(name);
    const std::string value(secret);
    const std::string label = "Rotaly Scheduling sign-in (" + slot + ")";
    GError* error = nullptr;
    const gboolean stored =
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                   value.c_str(), nullptr, &error, "slot", slot.c_str(), nullptr);
    // Either a set error or a false result counts as failure.
    if (error != nullptr || !stored) return fromGError(error, "storing the sign-in failed");
    return {};
}

Result<void> SecretServiceStore::erase(std::string_view name) {
    const std::string slot(name);
    GError* error = nullptr;
    // The returned gboolean is ignored, so clearing a slot that holds nothing still succeeds. Only
    // a GError fails the call.
    secret_password_clear_sync(schema(), nullptr, &error, "slot", slot.c_str(), nullptr);
    if (error != nullptr) return fromGError(error, "erasing the stored sign-in failed");
    return {};
}

}  // namespace rotaly::platform::gtk
