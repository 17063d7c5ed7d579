#pragma once
#include "Record.h"

#include <algorithm>
#include <string>
#include <string_view>

// Bytes served in small chunks, so lines cross chunk borders.
class StringSource final : public chess::ByteSource {
public:
    explicit StringSource(std::string bytes, std::size_t chunk = 7)
        : bytes_(std::move(bytes)), chunk_(chunk) {}
    std::size_t Read(char* buf, std::size_t size) override {
        std::size_t n = std::min(std::min(size, chunk_), bytes_.size() - pos_);
        bytes_.copy(buf, n, pos_);
        pos_ += n;
        return n;
    }

private:
    std::string bytes_;
    std::size_t chunk_;
    std::size_t pos_ = 0;
};
