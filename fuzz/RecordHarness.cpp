#include "RecordHarness.h"

#include "Cp1251.h"
#include "Failure.h"
#include "Game.h"
#include "Move.h"
#include "Record.h"

#include <algorithm>
#include <cstring>

namespace fuzzcheck {

using detail::Fail;
using detail::lastFailure;

namespace {

// Serves the input in chunks of a fixed size, so lines cross chunk borders.
class ChunkSource final : public chess::ByteSource {
public:
    ChunkSource(const uint8_t* data, std::size_t size, std::size_t chunk)
        : data_(data), size_(size), chunk_(chunk) {}
    std::size_t Read(char* buf, std::size_t size) override {
        const std::size_t n = std::min({size, chunk_, size_ - pos_});
        if (n) std::memcpy(buf, data_ + pos_, n);
        pos_ += n;
        return n;
    }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t chunk_;
    std::size_t pos_ = 0;
};

// The first byte picks the chunk size; the whole input (or 64 KiB) otherwise.
std::size_t ChunkFor(const uint8_t* data, std::size_t size) {
    static constexpr std::size_t kChunks[] = {1, 2, 3, 5, 7, 16, 64, 4096};
    if (size == 0) return 1;
    const std::size_t pick = data[0] % (std::size(kChunks) + 1);
    return pick < std::size(kChunks) ? kChunks[pick] : std::max<std::size_t>(size, 1);
}

bool BoardSane(const chess::TGameState& g) {
    for (int f = 0; f <= 8; ++f)
        for (int r = 0; r <= 8; ++r) {
            const int32_t v = g.Field[f][r];
            if ((f == 0 || r == 0) && v != 0) return Fail("a square outside the board was written");
            if (v < -6 || v > 6) return Fail("a square holds no piece code");
        }
    if (g.Side != 1 && g.Side != -1) return Fail("the side to move is neither 1 nor -1");
    if (g.MoveNo < 1) return Fail("the move number fell below 1");
    return true;
}

bool ListSane(const chess::RecordRows& rows, const chess::TGameState& g) {
    const std::size_t n =
        rows.RowCount() > 1 ? 2 * static_cast<std::size_t>(rows.RowCount() - 1) : 0;
    if (g.Turns.size() != n || g.TurnKinds.size() != n || g.TurnMarks.size() != n ||
        g.TurnReadings.size() != n)
        return Fail("the half-move list does not match the rows");
    for (std::size_t i = 0; i < n; ++i) {
        const chess::TTurn& t = g.Turns[i];
        for (int32_t v : {t.FromFile, t.FromRank, t.ToFile, t.ToRank})
            if (v < 0 || v > 8) return Fail("a decoded square lies outside 0..8");
        if (g.TurnKinds[i] < 0 || g.TurnKinds[i] > 6) return Fail("a decoded kind is no piece");
        const uint8_t reading = g.TurnReadings[i];
        const int32_t becomes = reading & chess::kBecomesMask;
        const bool castling = t == chess::kLongCastling || t == chess::kShortCastling;
        if ((reading & ~(chess::kBecomesMask | chess::kAsInChess | chess::kByLetter)) != 0)
            return Fail("a reading has bits of no meaning");
        if ((reading & chess::kAsInChess) != 0 && !castling)
            return Fail("a half-move that is no castling is read as castling in chess");
        if (becomes != 0 && (castling || g.TurnKinds[i] != chess::Pawn || becomes < chess::Queen ||
                             becomes > chess::Knight))
            return Fail("a promotion on a half-move that is no pawn's, or to no piece");
        if ((reading & chess::kByLetter) != 0 && becomes == 0)
            return Fail("a promotion letter without the piece it names");
    }
    return true;
}

bool SameRows(const chess::RecordRows& a, const chess::RecordRows& b) {
    if (a.RowCount() != b.RowCount()) return false;
    for (int r = 0; r < a.RowCount(); ++r)
        for (int c = 0; c < 3; ++c)
            if (a.Cell(c, r) != b.Cell(c, r)) return false;
    return true;
}

bool SameList(const chess::TGameState& a, const chess::TGameState& b) {
    return a.Turns == b.Turns && a.TurnKinds == b.TurnKinds && a.TurnMarks == b.TurnMarks &&
           a.TurnReadings == b.TurnReadings;
}

// Keeps how the reader took the file's bytes.
class EncodingSeen final : public chess::RecordObserver {
public:
    chess::RecordEncoding encoding = chess::RecordEncoding::Bytes;
    void OnEncoding(chess::RecordEncoding e) override { encoding = e; }
    void OnLine(int, const chess::LineParts&) override {}
    void OnText(std::size_t, std::string_view, const chess::DecodeResult&) override {}
};

bool Load(chess::RecordReader& reader, chess::MemoryRows& rows, chess::TGameState& g,
          const uint8_t* data, std::size_t size, std::size_t chunk,
          chess::RecordObserver* observer = nullptr) {
    ChunkSource source(data, size, chunk);
    reader.ReadLines(source, rows, observer);
    chess::ResetGame(g);
    return reader.Decode(rows, g);
}

// Replays as the playback commands do, checking the board after every step.
bool Replay(chess::TGameState& g) {
    const std::size_t limit = 4 * g.Turns.size() + 10;
    for (std::size_t step = 0; step < limit && chess::HalfMoveRemains(g); ++step) {
        const int64_t before = chess::HalfMoveIndex(g);
        const chess::TurnAction action = chess::PlayTurn(g);
        if (!BoardSane(g)) return false;
        if (action == chess::TurnAction::None) break;
        if (action == chess::TurnAction::WrongPiece) {
            // The game restarts; replaying on would only repeat the same moves.
            if (g.MoveNo != 1 || g.Side != 1) return Fail("a wrong piece did not restart the game");
            break;
        }
        if (chess::HalfMoveIndex(g) != before + 1)
            return Fail("a played half-move did not advance by one");
    }
    return true;
}

// A record read byte for byte reads the same once saved as UTF-8, with or without a
// byte-order mark, when it has a byte beyond ASCII (else it is ASCII either way).
bool SameAsUtf8(const uint8_t* data, std::size_t size, const chess::MemoryRows& rows,
                const chess::TGameState& g, bool ok) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (std::none_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return true;
    const std::string utf8 = cp1251::ToUtf8(bytes);
    for (const std::string& copy : {utf8, "\xEF\xBB\xBF" + utf8}) {
        chess::MemoryRows copyRows(5);
        chess::RecordReader reader;
        chess::TGameState copyGame;
        EncodingSeen seen;
        const auto* p = reinterpret_cast<const uint8_t*>(copy.data());
        const bool copyOk = Load(reader, copyRows, copyGame, p, copy.size(), copy.size(), &seen);
        if (seen.encoding != chess::RecordEncoding::Utf8)
            return Fail("a UTF-8 copy of a record was not read as UTF-8");
        if (copyOk != ok || !SameRows(rows, copyRows) || !SameList(g, copyGame))
            return Fail("a UTF-8 copy of a record read differently");
    }
    return true;
}

} // namespace

bool CheckRecord(const uint8_t* data, std::size_t size) {
    lastFailure = "";
    chess::MemoryRows rows(5);
    chess::RecordReader reader;
    chess::TGameState g;
    EncodingSeen seen;
    const bool ok = Load(reader, rows, g, data, size, ChunkFor(data, size), &seen);
    if (!BoardSane(g) || !ListSane(rows, g)) return false;

    // Chunk borders must not change what is read.
    chess::MemoryRows wholeRows(5);
    chess::RecordReader wholeReader;
    chess::TGameState whole;
    const bool wholeOk =
        Load(wholeReader, wholeRows, whole, data, size, std::max<std::size_t>(size, 1));
    if (wholeOk != ok || !SameRows(rows, wholeRows) || !SameList(g, whole))
        return Fail("the chunk size changed the load");

    if (seen.encoding != chess::RecordEncoding::Utf8 && !SameAsUtf8(data, size, rows, g, ok))
        return false;

    // An empty file leaves the rows as they are; decoding them again judges them alike.
    chess::TGameState again;
    const bool againOk = Load(reader, rows, again, nullptr, 0, 1);
    if (againOk != ok || !SameList(g, again))
        return Fail("re-decoding the same rows changed the result");

    return Replay(g);
}

const char* LastRecordFailure() { return lastFailure; }

} // namespace fuzzcheck
