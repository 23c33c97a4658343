// The build a SETUP.exe carries whole: its container decoded and checked
// against its integrity record by the payload's model, and digested.
#pragma once

#include "build_digest.h"
#include "payload_model.h"
#include "payload_result.h"
#include "setup_contents.h"

class TStream;

namespace publish {

// The carried resources as the payload's model takes them. A SETUP.exe
// always carries its record (SetupContents::HasPayload).
payload::CarriedBytes RecordOf(const SetupContents& contents);
payload::CarriedBytes PatchSetOf(const SetupContents& contents);

// Decodes the container of a SETUP.exe into `destination`, checks it
// against the integrity record and, when intact, digests it into `build`.
// Returns the fault of a damaged container or record; a destination that
// takes fewer bytes raises EWriteError.
payload::PayloadResult DecodeCarried(const SetupContents& contents, TStream& destination, BuildDigest& build);

}  // namespace publish
