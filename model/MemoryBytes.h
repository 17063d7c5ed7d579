#pragma once
// A record already read into memory, as the reader's byte source.
#include "Record.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace chess {

class MemoryBytes final : public ByteSource {
public:
    explicit MemoryBytes(std::string_view bytes) : bytes_(bytes) {}
    // It reads the bytes where they are: a string that is about to go would leave it none.
    explicit MemoryBytes(std::string&&) = delete;
    std::size_t Read(char* buf, std::size_t size) override {
        const std::size_t n = std::min(size, bytes_.size() - pos_);
        if (n > 0) std::memcpy(buf, bytes_.data() + pos_, n);
        pos_ += n;
        return n;
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

} // namespace chess
