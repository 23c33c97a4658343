// Which outputs the packer may write: distinct from its inputs and from
// each other, and not a file that looks like a mistake to replace.
#include "output_safety.h"

#include <filesystem>

#include "encoder.h"
#include "file_kind_text.h"
#include "message_format.h"
#include "messages.h"

namespace packer {

namespace {

constexpr std::size_t kStartRead = 4096;

// The folder a path names its file in ("." when it names none).
std::string FolderOf(const std::string& path) {
    const auto parent = std::filesystem::u8path(path).parent_path();
    return parent.empty() ? "." : parent.u8string();
}

// The parent folder's identity, for outputs that do not exist yet.
FileIdentity ParentOf(const std::string& path) { return IdentifyFile(FolderOf(path)); }

bool SameFile(const Named& a, const Named& b) {
    if (a.id.exists || b.id.exists)
        return a.id.exists && b.id.exists && a.id.device == b.id.device && a.id.index == b.id.index;
    // Neither exists: the same name in the same folder.
    const FileIdentity pa = ParentOf(a.path), pb = ParentOf(b.path);
    return pa.exists && pb.exists && pa.device == pb.device && pa.index == pb.index &&
           std::filesystem::u8path(a.path).filename() == std::filesystem::u8path(b.path).filename();
}

// The kind of an existing file: its start is read, and the whole of it
// when it may be a program. Throws FileError.
publish::FileKind KindOfFile(const std::string& path) {
    InputFile file(path);
    ByteVector start(kStartRead);
    start.resize(file.Read(start.data(), start.size()));
    file.Check();
    if (publish::MayBeProgram(start)) return publish::KindOf(ReadToEnd(file, RequirePackableSize, std::move(start)));
    return publish::KindOfStart(start.data(), start.size(), file.Regular() ? file.Size() : start.size());
}

}  // namespace

Named Identify(const std::string& path) { return {path, IdentifyFile(path)}; }

void RequireDistinct(const std::vector<Named>& inputs, const std::vector<Named>& outputs) {
    for (const Named& in : inputs)
        if (in.id.directory) throw FileFailure(in.path, packer_msg::kDirectory);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const Named& out = outputs[i];
        if (out.id.exists && !out.id.regular) throw FileFailure(out.path, packer_msg::kNotRegularOutput);
        if (!out.id.exists && !ParentOf(out.path).directory)
            throw FileFailure(out.path, FormatText(packer_msg::kFolderMissing, FolderOf(out.path)));
        for (const Named& in : inputs)
            if (SameFile(out, in)) throw FileFailure(out.path, FormatText(packer_msg::kSameFile, in.path));
        for (std::size_t j = 0; j < i; ++j)
            if (SameFile(out, outputs[j]))
                throw FileFailure(out.path, FormatText(packer_msg::kSameFile, outputs[j].path));
    }
}

void RequireReplaceable(const std::string& path, bool force, std::vector<publish::FileKind> replaced,
                        const char* writes) {
    const FileIdentity id = IdentifyFile(path);
    if (force || !id.exists || !id.regular) return;
    if (id.readOnly) throw FileFailure(path, packer_msg::kOutputReadOnly);
    const publish::FileKind kind = AboutFile(path, [&] { return KindOfFile(path); });
    for (publish::FileKind k : replaced)
        if (k == kind) return;
    if (kind == publish::FileKind::kProgram) throw FileFailure(path, packer_msg::kOutputIsProgram);
    if (kind == publish::FileKind::kOther) throw FileFailure(path, FormatText(packer_msg::kOutputIsNot, writes));
    throw FileFailure(path, FormatText(packer_msg::kOutputExists, KindName(kind)));
}

}  // namespace packer
