// What the payload's model finds in a SETUP.exe's resources: one result per
// fault, as a code (libdeflate's way: no exception, no text). The updater
// maps each to the one Japanese text the player sees, the packer to its
// English message.
#pragma once

#include <cstddef>

namespace payload {

enum class PayloadResult {
    kIntact,
    kRecordSize,           // EXESUM is not a record's 8 bytes
    kNotContainer,         // EXE has no container header, or one with a negative token-stream length
    kContainerShort,       // the header claims more token-stream bytes than EXE holds
    kContainerMalformed,   // the token stream is malformed or cut short
    kRecordMismatch,       // the decoded build is not what EXESUM says
    kPatchSetMalformed,    // EXEPATCH cannot be read
    kPatchDamaged,         // a base's patch names other sizes, does not apply or gives another build
    kPatchDigestMismatch,  // a base's patch is not what its SHA-256 in the set says (version 2)
    kPatchWrongBuild,      // the carried whole build is not the patch set's new build
    kRecordOfOther,        // the patch set's new build is not what EXESUM says
    kUnknownBase,          // the installed file is none of the builds the set patches from
};

// A result and, for the faults of one base's patch, that base's index.
struct PayloadVerdict {
    PayloadResult result = PayloadResult::kIntact;
    std::size_t base = 0;

    bool Intact() const { return result == PayloadResult::kIntact; }
};

}  // namespace payload
