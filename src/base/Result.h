#pragma once

#include <QString>
#include <utility>
#include <variant>

namespace base {

// A value or the reason there is none, for errors handed across layers as
// values rather than exceptions.
template <typename T> class Result {
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    static Result failure(QString reason) { return Result(Failure{std::move(reason)}); }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return std::get<0>(m_state); }
    T& value() & { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &value(); }

    const QString& error() const { return std::get<1>(m_state).reason; }

private:
    struct Failure {
        QString reason;
    };
    explicit Result(Failure failure) : m_state(std::in_place_index<1>, std::move(failure)) {}

    std::variant<T, Failure> m_state;
};

// For operations that produce nothing but may fail.
struct Done {};
using Status = Result<Done>;
inline Status success() {
    return Done{};
}

} // namespace base
