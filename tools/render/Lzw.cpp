#include "Lzw.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace render {

namespace {

constexpr int kMaxCode = 4095; // giflib starts again here; 12 bits hold 4095 too

std::size_t Hash(uint32_t key) { return (key * 2654435761u) >> 19; } // 13 bits: kSlots

} // namespace

int CodeSize(int max) { return std::max(2, static_cast<int>(std::bit_width(unsigned(max)))); }

LzwCoder::LzwCoder()
    : slots_(kSlots, kEmpty), taken_(kMaxCode), parent_(kMaxCode), first_(kMaxCode),
      stack_(kMaxCode) {}

void LzwCoder::Reset() {
    for (int k = 0; k < used_; ++k) slots_[taken_[std::size_t(k)]] = kEmpty;
    used_ = 0;
    next_ = clear_ + 2;
}

int LzwCoder::Find(const uint32_t* slots, int prefix, int index) {
    const uint32_t key = uint32_t(prefix) << 8 | uint32_t(index);
    for (std::size_t i = Hash(key);; i = (i + 1) & (kSlots - 1)) {
        const uint32_t s = slots[i];
        if (s >> 12 == key) return static_cast<int>(s & 0xFFF);
        if (s == kEmpty) return -1;
    }
}

void LzwCoder::Add(int prefix, int index) {
    const uint32_t key = uint32_t(prefix) << 8 | uint32_t(index);
    std::size_t i = Hash(key);
    while (slots_[i] != kEmpty) i = (i + 1) & (kSlots - 1);
    slots_[i] = key << 12 | uint32_t(next_);
    taken_[std::size_t(used_++)] = static_cast<uint16_t>(i);
    parent_[next_] = static_cast<uint16_t>(prefix);
    first_[next_] = first_[prefix];
    ++next_;
}

// Depth first through the strings the pixels allow; the first found of the
// greatest length wins, and index_ is tried before alt_, so ties keep index_.
template <bool kAlt> LzwCoder::Match LzwCoder::Longest(std::size_t i, int root) {
    // Locals, which the stores below cannot change.
    const uint8_t* index = index_;
    const uint8_t* alt = alt_;
    const uint32_t* slots = slots_.data();
    const std::size_t n = n_;
    Match* pending = stack_.data(); // each a different string: at most one per code
    int count = 0;
    const int start = root >= 0 ? root : index[i];
    if (kAlt && root < 0 && alt[i] != index[i]) pending[count++] = {alt[i], 1, alt[i]};
    Match m{start, 1, start}, best{-1, 0, 0};
    for (;;) {
        int code = m.Code, len = m.Len;
        for (std::size_t j = i + std::size_t(len); j < n; ++j, ++len) {
            int k = Find(slots, code, index[j]);
            if (kAlt && alt[j] != index[j]) {
                const int b = Find(slots, code, alt[j]);
                if (k >= 0 && b >= 0) pending[count++] = {b, len + 1, m.First};
                else if (k < 0) k = b;
            }
            if (k < 0) break;
            code = k;
        }
        if (len > best.Len) best = {code, len, m.First};
        if (count == 0) return best;
        m = pending[--count];
    }
}

LzwCoder::Match LzwCoder::Longest(std::size_t i, int root) {
    return alt_ ? Longest<true>(i, root) : Longest<false>(i, root);
}

bool LzwCoder::Code(const uint8_t* index, const uint8_t* alt, std::size_t n, int minCodeSize,
                    bool flexible, std::size_t limit, std::string& out) {
    // Wider indexes would read as other codes: a wrong picture, not an error, in a reader.
    uint8_t all = 0;
    for (std::size_t i = 0; i < n; ++i) all |= index[i] | (alt ? alt[i] : 0);
    if (minCodeSize < 2 || minCodeSize > 8 || all >> minCodeSize)
        throw std::invalid_argument("LzwCoder: an index past the code size");
    index_ = index;
    alt_ = alt;
    n_ = n;
    clear_ = 1 << minCodeSize;
    for (int k = 0; k < clear_; ++k) first_[k] = static_cast<uint8_t>(k);
    Reset();
    const std::size_t start = out.size();
    int width = minCodeSize + 1;
    uint64_t bits = 0;
    int pending = 0;
    // Least significant bit first; the codes widen when the next one needs it.
    const auto emit = [&](int code) {
        bits |= uint64_t(code) << pending;
        for (pending += width; pending >= 8; pending -= 8, bits >>= 8)
            out.push_back(static_cast<char>(bits & 0xFF));
        if (next_ >= 1 << width && width < 12) ++width;
    };
    // Writes code, then adds it with the index that follows, or starts the table
    // again when it is full; true when it started again.
    const auto put = [&](int code, int following) {
        emit(code);
        if (next_ < kMaxCode) {
            Add(code, following);
            return false;
        }
        emit(clear_);
        width = minCodeSize + 1;
        Reset();
        return true;
    };
    emit(clear_);
    if (n > 0 && !alt && !flexible) { // plain LZW: the longest string, pixel by pixel
        int code = index[0];
        for (std::size_t i = 1; i < n; ++i) {
            const int k = Find(slots_.data(), code, index[i]);
            if (k >= 0) {
                code = k;
                continue;
            }
            put(code, index[i]);
            if (out.size() - start > limit) return false;
            code = index[i];
        }
        emit(code);
    } else if (n > 0) {
        std::size_t pos = 0;
        Match m = Longest(0);
        for (;;) {
            std::size_t end = pos + std::size_t(m.Len);
            if (end >= n) {
                emit(m.Code);
                break;
            }
            Match next = Longest(end);
            if (flexible && m.Len > 1) {
                const Match later = Longest(end - 1);
                if (later.Len > next.Len + 1) {
                    m = {parent_[m.Code], m.Len - 1, m.First};
                    next = later;
                    --end;
                }
            }
            const int added = next_;
            if (put(m.Code, next.First)) {
                next = Longest(end);
            } else if (next.First == m.First && next.Len == m.Len) {
                // The string just added (m and the next's first index) may be the
                // next one: only when the next found is as long as m and starts alike.
                const std::size_t after = end + std::size_t(m.Len);
                if (next.Code != m.Code) next = Longest(end, next.First);
                else if (after < n && Allows(after, next.First))
                    next = {added, m.Len + 1, next.First};
            }
            if (out.size() - start > limit) return false;
            m = next;
            pos = end;
        }
    }
    emit(clear_ + 1);
    if (pending > 0) out.push_back(static_cast<char>(bits & 0xFF));
    return out.size() - start <= limit;
}

} // namespace render
