// The PE library's failure texts (English, for the packer's users): what
// makes a file unfit to be a SETUP stub, and what is wrong with an image or
// a SETUP.exe read back. "%s" is the reason.
#pragma once

namespace pe_msg {
inline constexpr const char* kNotPe = "is not a Windows executable: %s";
inline constexpr const char* kNotStub = "is not a SETUP stub: %s";
inline constexpr const char* kStubLayout = "cannot take new resources: %s";
inline constexpr const char* kNoPayload = "it carries no payload resources (EXE and EXESUM, or EXEPATCH and EXESUM)";
inline constexpr const char* kResourceLoop = "a resource directory is reached twice";
inline constexpr const char* kResourceOverlap = "the resources overlap";
// Why a signature cannot be checked against its image.
inline constexpr const char* kCertificateTableOutside = "its certificate table lies outside the file";
inline constexpr const char* kCertificateNotPkcs7 = "its certificate is not a PKCS#7 signature";
inline constexpr const char* kSignatureNotSignedData = "its signature is not PKCS#7 SignedData";
inline constexpr const char* kSignatureNotAuthenticode = "its signature signs no Authenticode digest";
inline constexpr const char* kSignatureUnexpected = "its signature is not DER as Authenticode writes it";
inline constexpr const char* kVersionBlock = "a block of the version resource runs past its bounds";
}  // namespace pe_msg
