// The exception family every failure of the updater is reported with. Each
// carries a UTF-8 message; the error box shows it with its closing period
// (WithClosingPeriod). The component layer's texts are in kit_texts.h.
#pragma once

#include <exception>
#include <string>

#include "kit_texts.h"

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

class EStreamError : public Exception {
    using Exception::Exception;
};
class EReadError : public EStreamError {
    using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
    using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
    using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
    using EStreamError::EStreamError;
};
class EResNotFound : public Exception {
    using Exception::Exception;
};
class ERegistryException : public Exception {
    using Exception::Exception;
};

// The stream errors with their one text each, raised from one place: the
// shipping SETUP.exe then holds the code that builds each once.
[[noreturn]] void RaiseReadError();
[[noreturn]] void RaiseWriteError();

