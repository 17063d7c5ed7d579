#include "GameFile.h"

#include "ChessGame.h"
#include "Cp1251.h"
#include "MemoryBytes.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace chess {

GameFileSource::GameFileSource(const std::string& path) : file_(path) {
    // Up to the first character that is no blank: it tells a PGN file from a record.
    for (;;) {
        std::string_view rest(head_);
        if (rest.starts_with(kUtf8Bom)) rest.remove_prefix(kUtf8Bom.size());
        if (rest.find_first_not_of(" \t\r\n") != std::string_view::npos) break;
        char buf[4096];
        const std::size_t n = file_.Read(buf, sizeof buf);
        if (n == 0) break;
        head_.append(buf, n);
    }
    pgn_ = IsPgnFile(path, head_);
}

std::size_t GameFileSource::Read(char* buf, std::size_t size) {
    if (headPos_ < head_.size()) {
        const std::size_t n = std::min(size, head_.size() - headPos_);
        std::memcpy(buf, head_.data() + headPos_, n);
        headPos_ += n;
        return n;
    }
    return file_.Read(buf, size);
}

std::string GameFileSource::ReadAll() {
    std::string all = head_.substr(std::min(headPos_, head_.size()));
    headPos_ = head_.size();
    all += file_.ReadAll();
    return all;
}

PgnFile::PgnFile(std::string bytes) : bytes_(std::move(bytes)), read_(bytes_.size()) {
    Index(true);
}

PgnFile::PgnFile(std::unique_ptr<ByteSource> source) : source_(std::move(source)) {
    // Room for the whole file at once: growing it would copy what was read.
    bytes_.reserve(static_cast<std::size_t>(std::min(source_->SizeHint(), kMaxRecordBytes)));
}

void PgnFile::Index(bool atEnd) {
    pgn::Error error;
    std::vector<pgn::GameEntry> more = pgn::IndexGames(
        std::string_view(bytes_.data(), read_), next_.Offset, next_.Line, next_.Column, &error);
    if (error.Reason != pgn::Ok) { // a binary byte: the index ends there
        error.Game += Count();
        error_ = error;
        atEnd = true;
    }
    if (!atEnd && !more.empty()) {
        next_ = more.back();
        more.pop_back();
    }
    if (atEnd) {
        source_.reset();
        bytes_.resize(read_);
        next_.Offset = read_;
    }
    games_.insert(games_.end(), std::make_move_iterator(more.begin()),
                  std::make_move_iterator(more.end()));
}

bool PgnFile::ReadMore(std::size_t bytes) {
    if (!source_) return false;
    const std::size_t want = std::max<std::size_t>({bytes, read_ - next_.Offset, 1});
    if (bytes_.size() < read_ + want) bytes_.resize(read_ + want);
    std::size_t got = 0;
    try {
        while (got < want)
            if (const std::size_t n = source_->Read(bytes_.data() + read_ + got, want - got))
                got += n;
            else break;
    } catch (...) {
        read_ += got;
        Index(true);
        throw;
    }
    read_ += got;
    Index(got < want); // the source ran dry
    return source_ != nullptr;
}

bool PgnFile::ReadGames(int games) {
    while (Count() < games && ReadMore()) {}
    return Count() >= games;
}

void PgnFile::ReadAll() {
    while (ReadMore()) {}
}

namespace {

// PGN's "?" is an unknown value: nothing to show.
std::string Known(const std::string& value) { return value == "?" ? std::string() : value; }

// The token at fault as the grid shows it: UTF-8 converted, anything else as written.
std::string CellText(std::string_view token) {
    for (std::size_t i = 0; i < token.size();)
        if (cp1251::NextUtf8(token, i) == cp1251::kBadUtf8) return std::string(token);
    return cp1251::FromUtf8(token);
}

// Lower case of the alphabets players' names are written in, ё as е.
char32_t Folded(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32; // Latin-1
    if (c >= 0x100 && c <= 0x17F) {                         // Latin Extended-A: pairs
        if (c == 0x178) return 0xFF;
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        return (c % 2 == 1) == oddUpper ? c + 1 : c;
    }
    if (c >= 0x1E00 && c <= 0x1EFF) // Latin Extended Additional (Vietnamese): pairs
        return c % 2 == 0 && (c < 0x1E96 || c > 0x1E9F) ? c + 1 : c;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32; // Greek
    if (c >= 0x400 && c <= 0x40F) c += 80;                     // Cyrillic: Ѐ..Џ
    else if (c >= 0x410 && c <= 0x42F) c += 32;                // А..Я
    else if (c >= 0x460 && c <= 0x4FF && c % 2 == 0) c += 1;   // the other Cyrillic pairs
    return c == 0x451 ? 0x435 : c;                             // ё
}

void FoldInto(std::string_view utf8, std::u32string& into) {
    into.clear();
    for (std::size_t i = 0; i < utf8.size();) into += Folded(cp1251::NextUtf8(utf8, i));
}

bool WordChar(char32_t c) { return c >= 0x80 || std::isalnum(static_cast<int>(c)); }

// A word of name, at its start or after a character that is no letter or digit, begins
// with want (both folded).
bool WordStarts(const std::u32string& name, const std::u32string& want) {
    for (std::size_t p = 0; p + want.size() <= name.size(); ++p)
        if ((p == 0 || !WordChar(name[p - 1])) && name.compare(p, want.size(), want) == 0)
            return true;
    return false;
}

} // namespace

std::string ListDate(std::string_view d) {
    if (d.size() != 10 || d[4] != '.' || d[7] != '.') return std::string(d);
    bool valid = true;
    // A part all digits is known, all "?" unknown (""); anything else leaves the date alone.
    auto part = [&](std::size_t at, std::size_t n) {
        const std::string_view s = d.substr(at, n);
        if (std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::string(s);
        valid &= std::all_of(s.begin(), s.end(), [](char c) { return c == '?'; });
        return std::string();
    };
    const std::string year = part(0, 4), month = part(5, 2), day = part(8, 2);
    if (!valid) return std::string(d);
    if (year.empty()) return month.empty() && day.empty() ? std::string() : std::string(d);
    if (month.empty()) return day.empty() ? year : std::string(d);
    if (day.empty()) return month + "." + year;
    return day + "." + month + "." + year;
}

std::string PgnFile::Cell(int number, GameColumn column) const {
    if (number < 1 || number > Count()) return {};
    const pgn::GameEntry& e = games_[static_cast<std::size_t>(number) - 1];
    switch (column) {
    case ColNumber: return std::to_string(number);
    case ColWhite: return Known(e.White);
    case ColBlack: return Known(e.Black);
    case ColResult: return Known(e.Result);
    case ColDate: return ListDate(e.Date);
    case ColEvent: return Known(e.Event);
    case ColMoves: return std::to_string((e.Moves + 1) / 2);
    default: return {};
    }
}

GameLoad PgnFile::Load(int number, RecordReader& reader, RecordRows& rows, TGameState& g) const {
    GameLoad r;
    if (number < 1 || number > Count()) {
        r.Error.Game = number;
        r.Error.Reason = pgn::NoSuchGame;
        return r;
    }
    const pgn::GameEntry& entry = Entry(number);
    pgn::Game game;
    if (pgn::ReadGame(bytes_, entry, number, game, r.Error)) {
        LoadChessGame(game.Moves, reader, rows, g);
        r.Ok = true;
        return r;
    }
    // As a record that fails: the moves read, then the text at fault in the cell of its
    // half-move; a game refused before its moves shows its first move there.
    const std::size_t at = game.Moves.size();
    std::string bytes = RecordBytes(game.Moves);
    if (at % 2 == 0) bytes += ";\r\n"; // a row of its own for a white half-move
    MemoryBytes source(bytes);
    reader.ReadLines(source, rows);
    r.Row = static_cast<int>(at / 2) + 1;
    r.Col = static_cast<int>(at % 2) + 1;
    const std::string text =
        r.Error.Token.empty() && at == 0 ? pgn::FirstMoveText(bytes_, entry) : r.Error.Token;
    rows.SetCell(r.Col, r.Row, CellText(text));
    TGameState decoded;
    reader.Decode(rows, decoded);
    g.Turns = std::move(decoded.Turns);
    g.TurnKinds = std::move(decoded.TurnKinds);
    g.TurnMarks = std::move(decoded.TurnMarks);
    g.TurnReadings = std::move(decoded.TurnReadings);
    return r;
}

int PgnFile::FindPlayer(std::string_view typed, int from) const {
    std::u32string want, name;
    FoldInto(typed, want);
    const int n = Count();
    if (want.empty() || n == 0) return 0;
    const int start = from < 1 ? 0 : (from - 1) % n; // past the last: the first
    for (int k = 0; k < n; ++k) {
        const pgn::GameEntry& e = games_[static_cast<std::size_t>((start + k) % n)];
        for (const std::string* player : {&e.White, &e.Black}) {
            FoldInto(*player, name);
            if (WordStarts(name, want)) return (start + k) % n + 1;
        }
    }
    return 0;
}

} // namespace chess
