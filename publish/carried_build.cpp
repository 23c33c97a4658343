// Decoding and digesting the build a SETUP.exe carries whole.
#include "carried_build.h"

#include <optional>

namespace publish {

payload::CarriedBytes RecordOf(const SetupContents& contents) {
    // The record is always marked present.
    return {true, contents.checksumRecord.data(), contents.checksumRecord.size()};
}

payload::CarriedBytes PatchSetOf(const SetupContents& contents) {
    // The patch set counts only when hasPatchSet is set.
    return {contents.hasPatchSet, contents.patchSet.data(), contents.patchSet.size()};
}

payload::PayloadResult DecodeCarried(const SetupContents& contents, TStream& destination, BuildDigest& build) {
    using payload::PayloadResult;
    const PeBytes& container = contents.container;
    // A damaged header returns its fault before the record is read or any byte reaches
    // `destination`.
    if (const PayloadResult header = payload::CheckContainerHeader(container.data(), container.size());
        header != PayloadResult::kIntact)
        return header;
    std::optional<payload::ChecksumRecord> record;
    if (const PayloadResult read = payload::ReadCarriedRecord(RecordOf(contents), record);
        read != PayloadResult::kIntact)
        return read;
    // Sits between the decoder and `destination`, so the bytes are digested as they pass.
    DigestStream digest(&destination);
    const PayloadResult decoded = payload::DecodeHeldContainer(container.data(), container.size(), digest, record);
    // `build` is written only for an intact decode; on any fault it keeps its earlier value.
    if (decoded == PayloadResult::kIntact) build = digest.Finish();
    return decoded;
}

}  // namespace publish
