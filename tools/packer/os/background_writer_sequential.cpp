// TBackgroundWriter for toolchains whose standard library has no threads
// (the win32 thread model of the i686 build): every write goes straight to
// the target.
#include "background_writer.h"

struct TBackgroundWriter::State {
    TStream& target;
};

TBackgroundWriter::TBackgroundWriter(TStream& target) : state_(new State{target}) {}
TBackgroundWriter::~TBackgroundWriter() = default;

std::size_t TBackgroundWriter::Write(const void* buffer, std::size_t count) {
    return state_->target.Write(buffer, count);
}

void TBackgroundWriter::Finish() {}

std::size_t TBackgroundWriter::Read(void*, std::size_t) { return 0; }
