// Token encoding. A flag byte is opened only when a token needs it, so the
// flag byte that would follow the eighth token of the last group is never
// written and the stream holds token bytes plus one flag byte per eight
// tokens, rounded up.
#include "token_writer.h"

#include <climits>
#include <string>

#include "encoder_messages.h"
#include "exceptions.h"
#include "payload_format.h"

namespace {

using namespace payload;
using containerenc::Step;
using containerenc::StepKind;
using containerenc::UnpackStep;

class GroupWriter {
public:
    explicit GroupWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    void Literal(std::uint8_t b) {
        Flag(false);
        out_.push_back(b);
    }

    void Coded(const CodedBytes& token) {
        Flag(true);
        out_.insert(out_.end(), token.bytes, token.bytes + token.size);
    }

    void Run(const std::uint8_t* bytes, unsigned count) {
        Flag(true);
        out_.push_back(LiteralRunByte(count));
        out_.insert(out_.end(), bytes, bytes + count);
    }

private:
    void Flag(bool coded) {
        if (used_ == kGroupTokens) {
            flagAt_ = out_.size();
            out_.push_back(0);
            used_ = 0;
        }
        if (coded) out_[flagAt_] |= std::uint8_t(0x80 >> used_);
        ++used_;
    }

    std::vector<std::uint8_t>& out_;
    std::size_t flagAt_ = 0;
    int used_ = kGroupTokens;  // no group open yet
};

}  // namespace

std::vector<std::uint8_t> WriteContainer(const std::uint8_t* data, std::size_t size, const std::uint32_t* steps,
                                         const ProgressFn& progress) {
    constexpr std::size_t kReportBytes = std::size_t(1) << 20;
    if (progress) progress(PackStep::kCoding, 0);
    std::vector<std::uint8_t> out(kHeaderSize, 0);
    // The most a stream can take (all single literals); only what is
    // written is ever touched.
    out.reserve(kHeaderSize + size + size / kGroupTokens + 1);
    GroupWriter tokens(out);
    for (std::size_t p = 0, report = kReportBytes; p < size;) {
        if (progress && p >= report) {
            progress(PackStep::kCoding, double(p) / double(size));
            report = p + kReportBytes;
        }
        const Step step = UnpackStep(steps[p]);
        const unsigned count = step.length;
        switch (step.kind) {
        case StepKind::kLiteral:
            if (count == 1)
                tokens.Literal(data[p]);
            else
                tokens.Run(data + p, count);
            break;
        case StepKind::kShort:
            tokens.Coded(ShortMatch(step.distance, count));
            break;
        case StepKind::kNear:
            tokens.Coded(NearMatch(step.distance, count));
            break;
        case StepKind::kFar:
            tokens.Coded(FarMatch(step.distance, count));
            break;
        }
        p += count;
    }

    // The decoder refuses streams within kSpareInputBytes of INT_MAX.
    const std::size_t n = out.size() - kHeaderSize;
    if (n > std::size_t(INT_MAX - kSpareInputBytes))
        throw Exception(FormatText(encoder_msg::kTokenStreamTooLong, std::to_string(n)));
    Header header;
    header.tokenStreamLength = std::int32_t(n);
    header.decodedLength = std::int32_t(size);
    header.Write(out.data());
    if (progress) progress(PackStep::kCoding, 1);
    return out;
}
