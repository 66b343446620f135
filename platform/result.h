#pragma once

#include <optional>
#include <utility>
#include <variant>

namespace platform {

// A value or the error that kept it from being made; the platform edge returns
// errors this way instead of throwing.
template <class T, class E>
class [[nodiscard]] Result {
  public:
    Result(T value) : m_v(std::in_place_index<0>, std::move(value)) {}
    Result(E error) : m_v(std::in_place_index<1>, error) {}

    bool ok() const { return m_v.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(m_v); }
    const T& value() const { return std::get<0>(m_v); }
    T* operator->() { return &value(); }
    T& operator*() { return value(); }
    E error() const { return std::get<1>(m_v); }
    // The value, moved out (ZLV_TRY's).
    T Take() && { return std::move(value()); }

  private:
    std::variant<T, E> m_v;
};

// Done, or the error that kept it from being done (`return {};` for success).
template <class E>
class [[nodiscard]] Result<void, E> {
  public:
    Result() = default;
    Result(E error) : m_error(error) {}

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    E error() const { return *m_error; }
    void Take() && {}

  private:
    std::optional<E> m_error;
};

}  // namespace platform

// Evaluates a call that returns a Result: on failure returns its error from
// the enclosing function (whose Result takes that error type), otherwise
// gives its value (nothing for Result<void, E>):
//     auto volume = ZLV_TRY(FatVolume::Mount(source));
//     ZLV_TRY(table.Flush());
// A GNU statement expression, which GCC and Clang both take.
#define ZLV_TRY(call)                                       \
    ({                                                      \
        auto zlv_try_result = (call);                       \
        if (!zlv_try_result) return zlv_try_result.error(); \
        std::move(zlv_try_result).Take();                   \
    })
