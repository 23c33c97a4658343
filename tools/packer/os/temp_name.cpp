// Temporary file names: the target's name, the marker, the writer's pid.
#include "temp_name.h"

namespace {
constexpr const char* kMarker = ".packer-tmp-";
}  // namespace

std::string TempPathFor(const std::string& target, std::uint64_t pid) { return target + kMarker + std::to_string(pid); }

// The wildcard may match names that are not the packer's, such as "OUT.packer-tmp-x". TempOwner
// sorts them out.
std::string TempPatternFor(const std::string& target) { return target + kMarker + "*"; }

std::optional<std::uint64_t> TempOwner(const std::string& fileName, const std::string& targetName) {
    const std::string prefix = targetName + kMarker;
    // At least one character must follow the prefix, so "OUT.packer-tmp-" alone is no temporary
    // file.
    if (fileName.size() <= prefix.size() || fileName.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const std::string digits = fileName.substr(prefix.size());
    // Nineteen digits at most keep pid * 10 + digit within std::uint64_t. The largest,
    // 9999999999999999999, is below 2^64.
    if (digits.size() > 19) return std::nullopt;
    std::uint64_t pid = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        pid = pid * 10 + std::uint64_t(c - '0');
    }
    return pid;
}
