#pragma once
// Errors as values. A domain rule that refuses something returns an Error whose message
// a person can act on; the HTTP layer turns its kind into a status at one place.

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace rotaly {

enum class ErrorKind {
    invalid,       // the request is malformed or breaks a rule (400)
    unauthorized,  // no valid session or wrong credentials (401)
    forbidden,     // signed in but not allowed (403)
    not_found,     // no such record in the caller's organisation (404)
    conflict,      // clashes with the current state (409)
    too_large,     // body over the limit (413)
    too_many,      // rate limit (429)
};

struct Error {
    ErrorKind kind;
    std::string message;
};

inline Error invalid(std::string m) {
    return {ErrorKind::invalid, std::move(m)};
}
inline Error not_found(std::string m) {
    return {ErrorKind::not_found, std::move(m)};
}
inline Error forbidden(std::string m) {
    return {ErrorKind::forbidden, std::move(m)};
}
inline Error conflict(std::string m) {
    return {ErrorKind::conflict, std::move(m)};
}
inline Error unauthorized(std::string m) {
    return {ErrorKind::unauthorized, std::move(m)};
}
inline Error too_many(std::string m) {
    return {ErrorKind::too_many, std::move(m)};
}

// The exception form of an Error, for code that cannot return one (deep helpers, parsing).
// Caught only by the HTTP error handler.
class Failure : public std::runtime_error {
  public:
    explicit Failure(Error e) : std::runtime_error(e.message), error_(std::move(e)) {}
    const Error& error() const { return error_; }

  private:
    Error error_;
};

template <typename T>
class [[nodiscard]] Result {
  public:
    Result(T value) : v_(std::move(value)) {}
    Result(Error error) : v_(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(v_); }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<T>(v_); }
    const T& value() const { return std::get<T>(v_); }
    const Error& error() const { return std::get<Error>(v_); }
    // The value, or the error thrown as a Failure.
    T take() {
        if (!ok()) throw Failure(error());
        return std::move(std::get<T>(v_));
    }

  private:
    std::variant<T, Error> v_;
};

struct Unit {};
using Status = Result<Unit>;
inline Status ok() {
    return Unit{};
}

}  // namespace rotaly
