// One RAII owner for every kind of operating-system handle, in the manner of
// WIL's unique_any: the kind is named by the handle's type, the function that
// releases it and the handle's invalid value (as an integer, so that
// INVALID_HANDLE_VALUE and -1 can be given). Each kind is one alias
// (win_handles.h, os_file.h).
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

template <typename T, auto Close, std::intptr_t InvalidValue = 0>
class UniqueHandle {
public:
    using Type = T;

    static Type Invalid() {
        if constexpr (std::is_pointer_v<T>)
            return reinterpret_cast<T>(InvalidValue);
        else
            return static_cast<T>(InvalidValue);
    }

    UniqueHandle() = default;
    explicit UniqueHandle(Type value) : value_(value) {}
    ~UniqueHandle() { Reset(); }
    UniqueHandle(UniqueHandle&& other) noexcept : value_(other.Release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    Type Get() const { return value_; }
    Type* Put() {  // for out-parameters
        Reset();
        return &value_;
    }
    explicit operator bool() const { return value_ != Invalid(); }
    Type Release() { return std::exchange(value_, Invalid()); }
    void Reset(Type value = Invalid()) {
        if (value_ != Invalid()) Close(value_);
        value_ = value;
    }

private:
    Type value_ = Invalid();
};
