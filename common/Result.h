#pragma once

#include <QString>

#include <optional>
#include <tuple> // std::ignore, for results ignored on purpose
#include <utility>

namespace tavolin {

// What kind of failure an operation met, for callers that act differently on it. The error text
// says the rest, for the log.
enum class ErrorKind {
    Failed, // any failure the caller need not tell apart
    Gone, // what was acted on no longer exists, as a process that has already ended
    OutsideScope, // refused: the target is not one this program may act on
    Reused, // the identifier now names another object, as a pid taken by a newer process
};

// The outcome of a platform or file operation: a value, or an error text for the log. Both
// results are [[nodiscard]]: a caller that means to ignore a failure says so, with the reason:
//     std::ignore = shell.start(program); // the shell logs a program that cannot start
template<typename T>
class [[nodiscard]] Result
{
public:
    Result(T value)
        : m_value(std::move(value))
    { }

    static Result failure(QString error, ErrorKind kind = ErrorKind::Failed)
    {
        Result r;
        r.m_error = std::move(error);
        r.m_kind = kind;
        return r;
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T &value() const { return *m_value; }
    T &value() { return *m_value; }
    T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }
    const QString &error() const { return m_error; }
    // Meaningful only when the result failed.
    ErrorKind kind() const { return m_kind; }

private:
    Result() = default;
    std::optional<T> m_value;
    QString m_error;
    ErrorKind m_kind = ErrorKind::Failed;
};

// A result without a value: success, or an error text.
class [[nodiscard]] Status
{
public:
    Status() = default;
    static Status failure(QString error, ErrorKind kind = ErrorKind::Failed)
    {
        Status s;
        s.m_failed = true;
        s.m_error = std::move(error);
        s.m_kind = kind;
        return s;
    }
    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const QString &error() const { return m_error; }
    // Meaningful only when the status failed.
    ErrorKind kind() const { return m_kind; }

private:
    bool m_failed = false;
    QString m_error;
    ErrorKind m_kind = ErrorKind::Failed;
};

} // namespace tavolin
