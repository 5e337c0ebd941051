#pragma once

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <utility>
#include <variant>

namespace base {

// A value or the reason there is none, for errors handed across layers as
// values rather than exceptions.
//
// The value is reached only through a named result that was checked first:
// `*f()` does not compile, and reading the value of a result before asking
// ok() (or its bool) ends the program with a message on every run through
// that line, whether or not the value is there, so a test that passes the
// line shows it. A result that is dropped unread does not compile.
template <typename T> class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    static Result failure(QString reason) { return Result(Failure{std::move(reason)}); }

    // A copy is a result of its own: it is checked before its value is read.
    Result(const Result& other) : m_state(other.m_state) {}
    Result(Result&& other) noexcept(std::is_nothrow_move_constructible_v<T>)
        : m_state(std::move(other.m_state)) {}
    Result& operator=(const Result& other) {
        m_state = other.m_state;
        m_checked = false;
        return *this;
    }
    Result& operator=(Result&& other) noexcept(std::is_nothrow_move_assignable_v<T>) {
        m_state = std::move(other.m_state);
        m_checked = false;
        return *this;
    }

    bool ok() const {
        std::atomic_ref<bool>(m_checked).store(true, std::memory_order_relaxed);
        return m_state.index() == 0;
    }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return checkedValue(); }
    T& value() & { return const_cast<T&>(checkedValue()); }
    const T& operator*() const& { return checkedValue(); }
    T& operator*() & { return value(); }
    const T* operator->() const& { return &checkedValue(); }
    T* operator->() & { return &value(); }
    // A temporary is never checked: name it, check it, then read it.
    void value() const&& = delete;
    void operator*() const&& = delete;
    void operator->() const&& = delete;

    // The reason of a failure; empty for a value.
    QString error() const {
        const Failure* failed = std::get_if<1>(&m_state);
        return failed ? failed->reason : QString();
    }

private:
    struct Failure {
        QString reason;
    };
    explicit Result(Failure failure) : m_state(std::in_place_index<1>, std::move(failure)) {}

    const T& checkedValue() const {
        if (!std::atomic_ref<bool>(m_checked).load(std::memory_order_relaxed))
            qFatal("base::Result: the value was read without checking the result first");
        const T* present = std::get_if<0>(&m_state);
        if (!present)
            qFatal("base::Result: the value of a failure was read: %s", qUtf8Printable(error()));
        return *present;
    }

    std::variant<T, Failure> m_state;
    alignas(std::atomic_ref<bool>::required_alignment) mutable bool m_checked = false;
};

// For operations that produce nothing but may fail.
struct Done {};
using Status = Result<Done>;
inline Status success() {
    return Done{};
}

} // namespace base
