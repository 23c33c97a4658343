// A destination stream that hands each write to a helper thread, so that
// writing a block to the file overlaps decoding the next one. Where the
// standard library has no threads it writes directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "stream.h"

class TBackgroundWriter : public TStream {
public:
    explicit TBackgroundWriter(TStream& target);
    // Waits for the write in progress; a failure nobody asked about by then
    // is dropped, as the caller is already unwinding.
    ~TBackgroundWriter() override;

    std::size_t Read(void* buffer, std::size_t count) override;
    // Copies the bytes and returns at once, taking all of them, unless an
    // earlier write fell short: then it takes none.
    std::size_t Write(const void* buffer, std::size_t count) override;

    // Waits until every write has reached the target; raises EWriteError
    // when one fell short.
    void Finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};
