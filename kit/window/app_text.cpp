// The exception box's closing-period rule and the texts of exceptions
// (portable).
#include "app_text.h"

#include <exception>
#include <new>

#include "exceptions.h"

std::string WithClosingPeriod(const std::string& message) {
    if (message.empty()) return message;
    // The last UTF-8 character: any non-ASCII character is above ".",
    // whatever its length, so only a trailing ASCII byte needs comparing.
    unsigned char last = static_cast<unsigned char>(message.back());
    if (last >= 0x80 || last > '.') return message + ".";
    return message;
}

std::string CurrentExceptionMessage() {
    try {
        throw;
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::bad_alloc&) {
        return kit_text::kOutOfMemory;
    } catch (const std::exception&) {
        return kit_text::kInternalError;
    } catch (...) {
        return kit_text::kUnknownException;
    }
}
