// The packer's words for what the payload's model finds (payload_result.h):
// each fault of a SETUP.exe's payload is "carries a damaged payload: " and
// its reason, as info, verify and unpack report it.
#pragma once

#include <string>

#include "payload_result.h"

namespace packer {

// The reason the verdict gives ("its patch set (EXEPATCH) is malformed"),
// empty for kIntact and kUnknownBase (which is no damage).
std::string PayloadFaultText(const payload::PayloadVerdict& verdict);

// Throws Exception ("carries a damaged payload: <reason>") unless the
// verdict is kIntact or kUnknownBase.
void RequireIntactPayload(const payload::PayloadVerdict& verdict);
inline void RequireIntactPayload(payload::PayloadResult result) { RequireIntactPayload({result, 0}); }

}  // namespace packer
