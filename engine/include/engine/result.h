#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

// The outcome of something that can fail, for the portable layers: a value, or why there is
// none. A failure carries a code for programs (the error code a channel answers with) and a
// text for people.
namespace veltrin {

struct Failure {
    std::string code;
    std::string message;
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : outcome_(std::move(value)) {}  // NOLINT(google-explicit-constructor): a value is a success
    Result(Failure failure) : outcome_(std::move(failure)) {}  // NOLINT(google-explicit-constructor)

    bool ok() const { return outcome_.index() == 0; }
    explicit operator bool() const { return ok(); }
    // Only on success.
    const T& value() const& { return std::get<0>(outcome_); }
    T&& value() && { return std::get<0>(std::move(outcome_)); }
    // Only on failure.
    const Failure& failure() const { return std::get<1>(outcome_); }

private:
    std::variant<T, Failure> outcome_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : failure_(std::move(failure)) {}  // NOLINT(google-explicit-constructor)

    bool ok() const { return !failure_; }
    explicit operator bool() const { return ok(); }
    // Only on failure.
    const Failure& failure() const { return *failure_; }

private:
    std::optional<Failure> failure_;
};

using Status = Result<void>;

}  // namespace veltrin
