// Wording the payload model's results.
#include "payload_fault.h"

#include "exceptions.h"
#include "message_format.h"
#include "messages.h"
#include "payload_checksum.h"

namespace packer {

namespace m = packer_msg;
using payload::PayloadResult;

// Maps each of the payload model's results to the text that follows "carries a damaged payload: ".
// An empty text means no fault to report.
std::string PayloadFaultText(const payload::PayloadVerdict& verdict) {
    // Bases are numbered from one in messages: verdict.base 0 is written "1".
    const std::string base = std::to_string(verdict.base + 1);
    switch (verdict.result) {
    case PayloadResult::kIntact:
    // An unknown base yields no text, so RequireIntactPayload does not throw for it.
    case PayloadResult::kUnknownBase:
        return {};
    case PayloadResult::kRecordSize:
        // The expected record size is written into the message from payload::kChecksumRecordSize.
        return FormatText(m::kRecordSize, std::to_string(payload::kChecksumRecordSize));
    case PayloadResult::kNotContainer:
        return m::kPayloadNotContainer;
    case PayloadResult::kContainerShort:
        return m::kPayloadShort;
    case PayloadResult::kContainerMalformed:
        return m::kPayloadMalformed;
    case PayloadResult::kRecordMismatch:
        return m::kRecordMismatch;
    case PayloadResult::kPatchSetMalformed:
        return m::kPatchSetMalformed;
    case PayloadResult::kPatchDamaged:
        return FormatText(m::kPatchDamaged, base);
    case PayloadResult::kPatchDigestMismatch:
        return FormatText(m::kPatchDigestMismatch, base);
    case PayloadResult::kPatchWrongBuild:
        return m::kPatchWrongBuild;
    case PayloadResult::kRecordOfOther:
        return m::kRecordOfOther;
    }
    // Reached only for a value none of the cases names; it yields no text.
    return {};
}

void RequireIntactPayload(const payload::PayloadVerdict& verdict) {
    const std::string why = PayloadFaultText(verdict);
    // Throws only when a text was produced, wrapping it in the kPayloadDamaged template.
    if (!why.empty()) throw Exception(FormatText(m::kPayloadDamaged, why));
}

}  // namespace packer
