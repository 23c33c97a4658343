// A folder in memory, as the replacement sees it (TReplaceSite), for the
// tests of the full and the patched update.
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "crc32.h"
#include "exceptions.h"
#include "replace_contents.h"
#include "stream.h"

using Bytes = std::vector<std::uint8_t>;

// The bytes of an integrity record, as a module carries them.
inline Bytes RecordBytes(const payload::ChecksumRecord& record) {
    Bytes bytes(payload::kChecksumRecordSize);
    record.Write(bytes.data());
    return bytes;
}
// The record of `payload`.
inline payload::ChecksumRecord SumOf(const Bytes& payload) {
    return {std::int32_t(payload.size()), Crc32(payload.data(), payload.size())};
}
inline Bytes RecordOf(const Bytes& payload) { return RecordBytes(SumOf(payload)); }
// What the replacement is given: `record`'s bytes, or none carried.
inline CarriedRecord Carried(const std::optional<Bytes>& record) {
    return record ? CarriedRecord{true, record->data(), record->size()} : CarriedRecord{};
}

// The files by name, and a log of the operations. The files behave as real
// ones where the replacement relies on them: the temporary file is created
// new (a file of its name makes the create fail, as the Windows site's
// does), its stream writes at its position over what is there and never
// cuts the file short, and the switch is a rename, refused while the
// temporary file is open. Nothing is emptied on the code's behalf.
// Operation number `failAt` fails as the system would fail it: a write
// stores half of what it was given (a full disk), the others raise the
// error their contract names.
class FakeSite : public TReplaceSite {
public:
    static constexpr const char* kTarget = "OVAK.EXE";
    static constexpr const char* kTemporary = "OVAK.EXE.setup-tmp";

    std::map<std::string, Bytes> files;
    std::vector<std::string> log;
    int failAt = 0;
    bool targetRefused = false;  // held open or read-only

    void RemoveLeftover() override {
        Step("remove leftover");
        files.erase(kTemporary);
    }
    void CheckTarget() override {
        if (Step("check target") || targetRefused) throw EFCreateError("create " + std::string(kTarget));
    }
    std::int64_t TargetSize() override {
        const auto target = files.find(kTarget);
        return target == files.end() ? -1 : std::int64_t(target->second.size());
    }
    void ReadTarget(std::uint8_t* bytes, std::size_t size) override {
        const Bytes& target = files.at(kTarget);
        if (Step("read target") || target.size() < size) throw EReadError(kit_text::kReadError);
        std::copy(target.begin(), target.begin() + std::ptrdiff_t(size), bytes);
    }
    TStream& CreateTemporary() override {
        if (Step("create temporary") || files.count(kTemporary)) throw EFCreateError("create " + std::string(kTarget));
        files[kTemporary];
        temporary_.emplace(*this);
        return *temporary_;
    }
    void CloseTemporary() override {
        temporary_.reset();
        if (Step("close temporary")) throw EWriteError(kit_text::kWriteError);
    }
    void SwitchIn() override {
        if (Step("switch") || temporary_ || !files.count(kTemporary))
            throw EFCreateError("create " + std::string(kTarget));
        files[kTarget] = std::move(files[kTemporary]);
        files.erase(kTemporary);
    }
    void RemoveTemporary() noexcept override {
        log.push_back("remove temporary");
        temporary_.reset();
        files.erase(kTemporary);
    }
    int Operations() const { return int(log.size()); }
    bool Switched() const { return Logged("switch"); }
    bool Logged(const std::string& operation) const {
        return std::find(log.begin(), log.end(), operation) != log.end();
    }
    // The folder's files other than the target.
    std::set<std::string> Others() const {
        std::set<std::string> names;
        for (const auto& [name, bytes] : files)
            if (name != kTarget) names.insert(name);
        return names;
    }

private:
    // Logs the operation; true when it is the one to fail.
    bool Step(const char* name) {
        log.push_back(name);
        return int(log.size()) == failAt;
    }
    class Temporary : public TStream {
    public:
        explicit Temporary(FakeSite& site) : site_(site) {}
        std::size_t Read(void*, std::size_t) override { return 0; }
        std::size_t Write(const void* b, std::size_t n) override {
            if (site_.Step("write")) n /= 2;
            Bytes& file = site_.files[kTemporary];
            const auto* bytes = static_cast<const std::uint8_t*>(b);
            if (file.size() < position_ + n) file.resize(position_ + n);
            std::copy(bytes, bytes + n, file.begin() + std::ptrdiff_t(position_));
            position_ += n;
            return n;
        }

    private:
        FakeSite& site_;
        std::size_t position_ = 0;
    };
    std::optional<Temporary> temporary_;
};
