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
    if (t.starts_with(kKingLetters.view())) return King;
    if (t.empty()) return Pawn;
    for (int32_t kind = Queen; kind <= Knight; ++kind)
        if (t[0] == PieceLetters(kind)[0]) return kind;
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

DecodeResult DecodeText(std::string_view t, TTurn& turn, int32_t& kind, char& mark) {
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
    if (t.size() == k + 4) mark = t[k + 3];
    kind = PieceKindOf(t);
    return r;
}

void RecordReader::ReadLines(ByteSource& source, RecordRows& rows, RecordObserver* observer) {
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
        if (observer) observer->OnLine(k, parts);
    };
    std::vector<char> buf(1 << 16);
    while (!splitter.Ended()) {
        std::size_t n = source.Read(buf.data(), buf.size());
        if (n == 0) break;
        splitter.Feed(std::string_view(buf.data(), n), onLine);
    }
    splitter.Finish(onLine);
}

bool RecordReader::Decode(const RecordRows& rows, TGameState& g, RecordObserver* observer) const {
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
            const std::string_view text = rows.Cell(1 + static_cast<int>(side), r);
            const DecodeResult result =
                DecodeText(text, g.Turns[i + side], g.TurnKinds[i + side], g.TurnMarks[i + side]);
            if (!result.Ok()) ok = false;
            if (observer) observer->OnText(i + side, text, result);
        }
        if (RowFaults(r) != LineOk) ok = false;
    }
    return ok;
}

} // namespace chess
