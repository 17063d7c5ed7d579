#include "Record.h"

#include <charconv>

namespace chess {

LineParts SplitLine(std::string_view line) {
    LineParts parts;
    std::size_t semi = line.find(';');
    if (semi == std::string_view::npos) {
        parts.White = line;
        parts.Faults = NoSemicolon;
    } else {
        parts.White = line.substr(0, semi);
        // The character after the semicolon is a separator, skipped whatever it is.
        parts.Black = semi + 2 <= line.size() ? line.substr(semi + 2) : std::string_view();
    }
    if (parts.White.size() > kWhiteLimit) parts.Faults |= WhiteTooLong;
    if (parts.Black.size() > kBlackLimit) parts.Faults |= BlackTooLong;
    return parts;
}

namespace {

constexpr char kCyrSmallHa = static_cast<char>(0xF5);
constexpr char kCyrCapitalHa = static_cast<char>(0xD5);
constexpr char kCyrKa = static_cast<char>(0xCA);
constexpr char kCyrEr = static_cast<char>(0xF0);
constexpr char kCyrEf = static_cast<char>(0xD4);
constexpr char kCyrEl = static_cast<char>(0xCB);
constexpr char kCyrEs = static_cast<char>(0xD1);

// The mark a castling text stores, or 0 when the text is no castling text.
char CastlingMark(std::string_view rest) {
    if (rest.empty()) return ' ';
    if (rest.size() != 1) return 0;
    switch (rest[0]) {
    case '+': return '+';
    case '*': return '*';
    case 'x':
    case 'X':
    case kCyrSmallHa:
    case kCyrCapitalHa: return 'x';
    default: return 0;
    }
}

int32_t FileValue(char c) {
    if (c >= 'a' && c <= 'h') return c - 'a' + 1;
    if (c >= 'A' && c <= 'H') return c - 'A' + 1;
    return 0;
}

int32_t RankValue(char c) { return c >= '1' && c <= '8' ? c - '0' : 0; }

int32_t PieceKind(std::string_view t) {
    switch (t[0]) {
    case kCyrKa: return t.size() > 1 && t[1] == kCyrEr ? King : Knight;
    case kCyrEf: return Queen;
    case kCyrEl: return Rook;
    case kCyrEs: return Bishop;
    default: return Pawn;
    }
}

} // namespace

DecodeResult DecodeText(std::string_view t, TTurn& turn, int32_t& kind, char& mark) {
    DecodeResult r;
    if (t.starts_with("0-0")) {
        bool isLong = t.starts_with("0-0-0");
        char m = CastlingMark(t.substr(isLong ? 5 : 3));
        if (m != 0) {
            turn = isLong ? kLongCastling : kShortCastling;
            mark = m;
            r.Shape = TextShape::Castling;
            return r;
        }
    }
    if (t.empty()) return r;
    r.Shape = TextShape::Ordinary;

    // k is the 0-based index of the first hyphen here; positions below are 0-based.
    std::size_t k = t.find('-');
    if (k == std::string_view::npos) {
        r.Faults = NoHyphen;
        return r;
    }
    if (k == 0) {
        r.Faults = HyphenFirst;
        return r;
    }
    if (k + 2 >= t.size()) {
        r.Faults = ShortAfterHyphen;
        return r;
    }
    if (int32_t v = k >= 2 ? FileValue(t[k - 2]) : 0) turn.FromFile = v;
    else r.Faults |= BadFromFile;
    if (int32_t v = FileValue(t[k + 1])) turn.ToFile = v;
    else r.Faults |= BadToFile;
    if (int32_t v = RankValue(t[k - 1])) turn.FromRank = v;
    else r.Faults |= BadFromRank;
    if (int32_t v = RankValue(t[k + 2])) turn.ToRank = v;
    else r.Faults |= BadToRank;
    if (t.size() == k + 4) mark = t[k + 3];
    kind = PieceKind(t);
    return r;
}

void MemoryRows::SetRowCount(int rows) {
    const std::size_t n = rows > 0 ? static_cast<std::size_t>(rows) : 0;
    for (std::size_t r = n; r < rows_.size(); ++r)
        live_ -= uint64_t{rows_[r].Len[0]} + rows_[r].Len[1] + rows_[r].Len[2];
    rows_.resize(n);
    if (live_ == 0) text_.clear();
}

std::string_view MemoryRows::Cell(int col, int row) const {
    if (col < 0 || col > 2 || row < 0 || row >= RowCount()) return {};
    const Row& r = rows_[static_cast<std::size_t>(row)];
    uint64_t at = r.At;
    for (int c = 0; c < col; ++c) at += r.Len[c];
    return {text_.data() + at, r.Len[col]};
}

void MemoryRows::SetCell(int col, int row, std::string_view text) {
    if (col < 0 || col > 2 || row < 0) return;
    if (row >= RowCount()) SetRowCount(row + 1);
    if (!text.empty() && text.data() >= text_.data() && text.data() < text_.data() + text_.size())
        return SetCell(col, row, std::string(text)); // a view of a cell moves as we write
    Row& r = rows_[static_cast<std::size_t>(row)];
    const uint64_t total = uint64_t{r.Len[0]} + r.Len[1] + r.Len[2];
    uint64_t prefix = 0;
    for (int c = 0; c < col; ++c) prefix += r.Len[c];
    const uint64_t old = r.Len[col];
    if (prefix + old == total && (total == 0 || r.At + total == text_.size())) {
        // The last cell of the row that ends the text (the reader's case): in place.
        if (total == 0) r.At = text_.size();
        text_.resize(r.At + prefix);
        text_.append(text);
    } else {
        // Otherwise the row is written anew at the end.
        std::string next;
        next.reserve(total - old + text.size());
        next.append(text_, r.At, prefix)
            .append(text)
            .append(text_, r.At + prefix + old, total - prefix - old);
        r.At = text_.size();
        text_ += next;
    }
    r.Len[col] = static_cast<uint32_t>(text.size());
    live_ = live_ - old + text.size();
    if (text_.size() > (1u << 16) && text_.size() - live_ > text_.size() / 2) Compact();
}

void MemoryRows::Compact() {
    std::string packed;
    packed.reserve(live_);
    for (Row& r : rows_) {
        const uint64_t at = packed.size();
        packed.append(text_, r.At, uint64_t{r.Len[0]} + r.Len[1] + r.Len[2]);
        r.At = at;
    }
    text_ = std::move(packed);
}

void RecordReader::ReadLines(ByteSource& source, RecordRows& rows) {
    LineSplitter splitter;
    int k = 0;
    auto onLine = [&](std::string_view line) {
        LineParts parts = SplitLine(line);
        ++k;
        rows.SetRowCount(k + 1);
        faults_.resize(static_cast<std::size_t>(k) + 1);
        faults_[static_cast<std::size_t>(k)] = parts.Faults;
        char num[16];
        auto res = std::to_chars(num, num + sizeof num, k);
        rows.SetCell(0, k, std::string_view(num, static_cast<std::size_t>(res.ptr - num)));
        rows.SetCell(1, k, parts.White);
        rows.SetCell(2, k, parts.Black);
    };
    std::vector<char> buf(1 << 16);
    while (!splitter.Ended()) {
        std::size_t n = source.Read(buf.data(), buf.size());
        if (n == 0) break;
        splitter.Feed(std::string_view(buf.data(), n), onLine);
    }
    splitter.Finish(onLine);
}

bool RecordReader::Decode(const RecordRows& rows, TGameState& g) const {
    int rowCount = rows.RowCount();
    std::size_t size = rowCount > 1 ? 2 * static_cast<std::size_t>(rowCount - 1) : 0;
    // Fresh arrays, every element zero, so nothing of an earlier record remains.
    g.Turns.assign(size, TTurn{});
    g.TurnKinds.assign(size, 0);
    g.TurnMarks.assign(size, 0);
    bool ok = true;
    for (int r = 1; r < rowCount; ++r) {
        std::size_t i = 2 * static_cast<std::size_t>(r - 1);
        for (std::size_t side = 0; side < 2; ++side) {
            std::string_view text = rows.Cell(1 + static_cast<int>(side), r);
            if (!DecodeText(text, g.Turns[i + side], g.TurnKinds[i + side], g.TurnMarks[i + side])
                     .Ok())
                ok = false;
        }
        if (RowFaults(r) != LineOk) ok = false;
    }
    return ok;
}

} // namespace chess
