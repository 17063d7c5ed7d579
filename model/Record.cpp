#include "Record.h"

#include <algorithm>
#include <charconv>
#include <exception>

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
        if (semi + 1 < line.size()) parts.Separator = static_cast<unsigned char>(line[semi + 1]);
    }
    if (parts.White.size() > kWhiteLimit) parts.Faults |= WhiteTooLong;
    if (parts.Black.size() > kBlackLimit) parts.Faults |= BlackTooLong;
    return parts;
}

std::string_view PieceLetters(int32_t kind) {
    switch (kind) {
    case King: return kKingLetters;
    case Queen: return kQueenLetter;
    case Rook: return kRookLetter;
    case Bishop: return kBishopLetter;
    case Knight: return kKnightLetter;
    default: return {};
    }
}

int32_t PieceKindOf(std::string_view t) {
    if (t.empty()) return Pawn;
    // By the first byte; the knight's letter starts the king's two.
    const char c = t[0];
    if (c == kKnightLetter.view()[0])
        return t.size() > 1 && t[1] == kKingLetters.view()[1] ? King : Knight;
    if (c == kQueenLetter.view()[0]) return Queen;
    if (c == kRookLetter.view()[0]) return Rook;
    if (c == kBishopLetter.view()[0]) return Bishop;
    return Pawn;
}

bool IsPieceLetter(char c) { return PieceKindOf(std::string_view(&c, 1)) != Pawn; }

std::string SquareName(int32_t file, int32_t rank) {
    return {static_cast<char>('a' + file - FileA), static_cast<char>('1' + rank - Rank1)};
}

std::string MoveText(int32_t kind, const TTurn& t) {
    std::string text(PieceLetters(kind));
    text += SquareName(t.FromFile, t.FromRank);
    text += '-';
    text += SquareName(t.ToFile, t.ToRank);
    return text;
}

char CastlingMark(std::string_view rest) {
    if (rest.empty()) return ' ';
    if (rest.size() != 1 || kCastlingMarks.view().find(rest[0]) == std::string_view::npos) return 0;
    return rest[0] == '+' || rest[0] == '*' ? rest[0] : 'x';
}

namespace {

int32_t FileValue(char c) {
    if (c >= 'a' && c <= 'h') return c - 'a' + FileA;
    if (c >= 'A' && c <= 'H') return c - 'A' + FileA;
    return 0;
}

int32_t RankValue(char c) { return c >= '1' && c <= '8' ? c - '1' + Rank1 : 0; }

} // namespace

DecodeResult DecodeText(std::string_view t, TTurn& turn, int32_t& kind, char& mark, int32_t side) {
    DecodeResult r;
    if (t.starts_with(kShortCastlingText)) {
        const bool isLong = t.starts_with(kLongCastlingText);
        const char m =
            CastlingMark(t.substr(isLong ? kLongCastlingText.size() : kShortCastlingText.size()));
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
    kind = PieceKindOf(t);
    if (side != 0 && r.Ok() && kind == Pawn && turn.ToRank == BackRank(-side)) {
        std::string_view after = t.substr(k + 3);
        if (after.starts_with('=')) after.remove_prefix(1);
        const int32_t becomes = after.empty() ? Pawn : PieceKindOf(after);
        if (becomes >= Queen && becomes <= Knight) {
            r.Becomes = becomes;
            after.remove_prefix(PieceLetters(becomes).size());
            if (after.size() == 1) mark = after[0];
            return r;
        }
    }
    if (t.size() == k + 4) mark = t[k + 3];
    return r;
}

namespace {

// The same failure in the run time's words.
template <class F> auto RunTimeErrors(F&& f) {
    try {
        return f();
    } catch (const platform::EInOutError& e) {
        throw platform::EInOutError(e.Fault(), platform::FaultText(e.Fault()));
    }
}

} // namespace

RecordFile::RecordFile(const std::string& path)
    : file_(RunTimeErrors([&] {
          return platform::TReadFile(path, {.RegularOnly = true, .MaxBytes = kMaxRecordBytes});
      })) {}

std::size_t RecordFile::Read(char* buf, std::size_t size) {
    return RunTimeErrors([&] { return file_.Read(buf, size); });
}

std::string RecordFile::ReadAll() {
    return RunTimeErrors([&] { return file_.ReadAll(); });
}

namespace {

// UTF-16 text read as bytes: a byte-order mark, or NUL bytes in every other place.
bool LooksLikeUtf16(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return true;
    const std::string_view head = bytes.substr(0, 1024);
    const auto nuls = std::count(head.begin(), head.end(), '\0');
    return head.size() >= 4 && nuls * 4 >= static_cast<std::ptrdiff_t>(head.size());
}

} // namespace

RecordEncoding ToCp1251(std::string& bytes) {
    const auto high = std::find_if(bytes.begin(), bytes.end(),
                                   [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    const RecordEncoding asBytes =
        LooksLikeUtf16(bytes) ? RecordEncoding::Utf16Like : RecordEncoding::Bytes;
    if (high == bytes.end()) return asBytes;
    const std::size_t bom = bytes.starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0;
    const std::string_view text(bytes);
    for (std::size_t i = static_cast<std::size_t>(high - bytes.begin()); i < text.size();) {
        if (i < bom) i = bom;
        const char32_t c = cp1251::NextUtf8(text, i);
        if (c == cp1251::kBadUtf8 || cp1251::FromUnicode(c) < 0) return asBytes;
    }
    std::size_t out = 0;
    for (std::size_t i = bom; i < text.size();)
        bytes[out++] = static_cast<char>(cp1251::FromUnicode(cp1251::NextUtf8(text, i)));
    bytes.resize(out);
    return RecordEncoding::Utf8;
}

void RecordReader::ReadLines(ByteSource& source, RecordRows& rows, RecordObserver* observer) {
    // The whole file first: whether it is UTF-8 shows only at its end. A read that
    // fails part way still leaves the rows of what was read, then raises its error.
    std::string bytes;
    std::exception_ptr failure;
    std::size_t n = 0;
    try {
        // Read straight into the buffer, grown ahead of the bytes; the file's size is
        // a good first guess, and one byte more shows its end in the same read.
        bytes.resize(std::max<std::size_t>(
            static_cast<std::size_t>(std::min(source.SizeHint(), kMaxRecordBytes)) + 1, 1 << 16));
        constexpr std::size_t kStep = 1 << 20; // no read larger than this
        while (std::size_t got = source.Read(bytes.data() + n, std::min(bytes.size() - n, kStep))) {
            n += got;
            if (n == bytes.size()) bytes.resize(n * 2);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    bytes.resize(n);
    const RecordEncoding encoding = ToCp1251(bytes);
    if (observer) observer->OnEncoding(encoding);

    LineSplitter splitter;
    int k = 0;
    int emptyLines = 0; // empty lines not yet written: at the end of the file they are no rows
    auto addRow = [&](std::string_view line) {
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
        if (observer) observer->OnLine(k, parts);
    };
    auto onLine = [&](std::string_view line) {
        if (line.empty()) {
            ++emptyLines;
            return;
        }
        for (; emptyLines > 0; --emptyLines) addRow({});
        addRow(line);
    };
    splitter.Feed(bytes, onLine, [&](LineMark mark, std::size_t column, std::string_view rest) {
        // The line being split follows the rows and the empty lines held back.
        if (observer) observer->OnLineMark(k + emptyLines + 1, mark, column, rest);
    });
    if (failure) std::rethrow_exception(failure);
    splitter.Finish(onLine);
}

bool RecordReader::Decode(const RecordRows& rows, TGameState& g, RecordObserver* observer) {
    int rowCount = rows.RowCount();
    std::size_t size = rowCount > 1 ? 2 * static_cast<std::size_t>(rowCount - 1) : 0;
    // Fresh arrays, every element zero, so nothing of an earlier record remains.
    g.Turns.assign(size, TTurn{});
    g.TurnKinds.assign(size, 0);
    g.TurnMarks.assign(size, 0);
    g.TurnReadings.assign(size, 0);
    firstFault_ = {};
    // The reading is settled along, a stretch of rows at a time, while their half-moves
    // are still in the cache.
    TReadingSettler settler(g, true);
    constexpr int kStretch = 4096;
    auto fault = [&](int col, int row) {
        if (firstFault_.Row < 0) firstFault_ = {col, row};
    };
    for (int r = 1; r < rowCount; ++r) {
        const uint8_t lineFaults = RowFaults(r);
        std::size_t i = 2 * static_cast<std::size_t>(r - 1);
        for (std::size_t side = 0; side < 2; ++side) {
            const int col = 1 + static_cast<int>(side);
            const std::string_view text = rows.Cell(col, r);
            const DecodeResult result = DecodeText(text, g.Turns[i + side], g.TurnKinds[i + side],
                                                   g.TurnMarks[i + side], side == 0 ? 1 : -1);
            if (result.Becomes != 0)
                g.TurnReadings[i + side] = static_cast<uint8_t>(result.Becomes | kByLetter);
            // In reading order: white's cell before black's, whatever is wrong in each.
            const uint8_t cellFaults = side == 0 ? NoSemicolon | WhiteTooLong : BlackTooLong;
            if (!result.Ok() || (lineFaults & cellFaults) != 0) fault(col, r);
            if (observer) observer->OnText(i + side, text, result);
        }
        if (r % kStretch == 0 && firstFault_.Row < 0) settler.Advance(static_cast<int64_t>(i) + 2);
    }
    if (firstFault_.Row >= 0) return false;
    const std::vector<TReadingNote> notes = settler.Finish();
    if (observer) observer->OnReadings(notes);
    return true;
}

} // namespace chess
