// The PE library's texts (English, for the packer's users). A failure of
// MakeSetupImage is a whole line, which the packer prints after the file's
// name. A structural fault of an image (PeError) is a reason, which the line
// that reports it puts in for "%s" (kNotPe here, or one of the packer's).
// The texts with slots are templates (message_template.h), filled by
// FormatText with exactly as many strings.
#pragma once

#include "message_template.h"

namespace pe_msg {

// Why a file cannot be made into SETUP.exe: no Windows executable ("%s": the
// PeError's reason), no SETUP stub, or a layout that cannot take new resources.
inline constexpr Template<1> kNotPe{"is not a Windows executable: %s"};
inline constexpr const char* kStubNotX86 = "is not a SETUP stub: not an x86 or x64 program";
inline constexpr const char* kStubNotProgram = "is not a SETUP stub: not a program";
inline constexpr const char* kStubNotWindowed = "is not a SETUP stub: not a windowed program";
inline constexpr Template<2> kStubWithoutForms{"is not a SETUP stub: it has no %s and %s forms"};
inline constexpr Template<1> kStubHasPayload{"is not a SETUP stub: it already carries a payload (%s resource)"};
inline constexpr const char* kLayoutSignature =
    "cannot take new resources: its signature is not at the end of the file";
inline constexpr const char* kLayoutTrailingData = "cannot take new resources: it carries data after its sections";
inline constexpr const char* kLayoutResourcesPlace =
    "cannot take new resources: its resource directory does not start a section";
inline constexpr const char* kLayoutBytesAfterResources =
    "cannot take new resources: a section before the resources has bytes after them";
inline constexpr const char* kLayoutSectionAfterResources =
    "cannot take new resources: a section other than the relocations follows the resources";
inline constexpr const char* kLayoutTableAfterResources =
    "cannot take new resources: a table other than the relocations lies after the resources";
inline constexpr const char* kLayoutTooLarge = "cannot take new resources: the image would be too large";

// A machine other than x86 and x64 ("%s": its number).
inline constexpr Template<1> kOtherMachine{"machine %s"};

// PeError: the headers and the sections.
inline constexpr const char* kNoPeHeaders = "no MZ/PE headers";
inline constexpr const char* kHeadersPastEnd = "the headers run past the end of the file";
inline constexpr const char* kFieldPastEnd = "a field lies past the end of the image";
inline constexpr const char* kOptionalHeaderPastEnd = "the optional header runs past the end of the file";
inline constexpr const char* kUnknownOptionalHeader = "unknown optional header";
inline constexpr const char* kOptionalHeaderShort = "the optional header is too short";
inline constexpr const char* kDirectoriesPastHeader = "the data directories run past the optional header";
inline constexpr const char* kUnusualAlignment = "unusual section or file alignment";
inline constexpr const char* kSectionTablePastEnd = "the section table runs past the end of the file";
inline constexpr const char* kSectionTablePastHeaders = "the section table runs past the headers";
inline constexpr const char* kSectionsOutOfOrder = "the sections are not in address order";
inline constexpr const char* kSectionOutsideFile = "a section's bytes lie outside the file";
inline constexpr const char* kSectionOutsideAddressSpace = "a section lies outside the address space";
inline constexpr const char* kAddressInNoSection = "an address lies in no section";
inline constexpr const char* kAddressOutsideFileBytes = "an address lies outside its section's file bytes";

// PeError: the resource tree.
inline constexpr const char* kResourcesInNoSection = "the resource directory lies in no section";
inline constexpr const char* kResourcesOutsideFileBytes =
    "the resource directory lies outside its section's file bytes";
inline constexpr const char* kResourcesPastSection = "the resource directory runs past its section";
inline constexpr const char* kResourceDirectoryPastSection = "a resource directory runs past its section";
inline constexpr const char* kResourceEntryOutside = "a resource entry points outside its section";
inline constexpr const char* kResourceTreeDepth = "the resource tree is not three levels deep";
inline constexpr const char* kResourceLoop = "a resource directory is reached twice";
inline constexpr const char* kResourceRepeated = "a resource directory repeats an entry";
inline constexpr const char* kResourceIdRange = "a resource id is out of range";
inline constexpr const char* kResourceNameEmpty = "a resource name is empty";
inline constexpr const char* kResourceLanguageName = "a resource language is a name";
inline constexpr const char* kResourceOverlap = "the resources overlap";
inline constexpr const char* kResourceGivenTwice = "a resource is given twice";

// PeError: what a SETUP.exe carries.
inline constexpr const char* kNoPayload = "it carries no payload resources (EXE and EXESUM, or EXEPATCH and EXESUM)";

// Why a signature cannot be checked against its image.
inline constexpr const char* kCertificateTableOutside = "its certificate table lies outside the file";
inline constexpr const char* kCertificateNotPkcs7 = "its certificate is not a PKCS#7 signature";
inline constexpr const char* kSignatureNotSignedData = "its signature is not PKCS#7 SignedData";
inline constexpr const char* kSignatureNotAuthenticode = "its signature signs no Authenticode digest";
inline constexpr const char* kSignatureUnexpected = "its signature is not DER as Authenticode writes it";

// Why a well-formed signature does not verify.
inline constexpr const char* kSignatureContentChanged =
    "its signed content is not what the signer signed (the messageDigest attribute differs)";
inline constexpr const char* kSignerCertificateMissing = "the signer's certificate is not in the file";
inline constexpr const char* kSignerSignatureFails =
    "the signer's signature does not verify with its certificate's public key";
inline constexpr const char* kCertificateNotByIssuer =
    "the signer's certificate was not signed by its issuer's certificate in the file";

// What a signature uses that cannot be checked ("%s": its name or dotted
// identifier), and the signer's key as reports name it ("%s": its bits).
inline constexpr Template<1> kUncheckedDigest{"digest algorithm %s"};
inline constexpr Template<1> kUncheckedSignature{"signature algorithm %s"};
inline constexpr Template<1> kUncheckedKey{"key algorithm %s"};
inline constexpr Template<1> kRsaKey{"RSA-%s"};
inline constexpr Template<1> kRsaPssKey{"RSA-%s PSS"};
inline constexpr const char* kVersionBlock = "a block of the version resource runs past its bounds";

}  // namespace pe_msg
