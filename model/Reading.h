#pragma once
// How castling and promotion are read: castling as the exchange of king and rook and a
// pawn that stays a pawn, unless the record's own later moves show that they went as in
// chess. The reading is settled once, when the record loads.
#include "Game.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace chess {

// A castling or a pawn's arrival on the last rank read as in chess, and the later
// half-move that showed it: under the other reading that one named a wrong piece.
struct TReadingNote {
    int64_t Turn = -1;
    int64_t ShownBy = -1;
};

// Settles TurnReadings for a decoded list. It replays the list from the start; where a
// half-move names a wrong piece, it takes the latest earlier castling or arrival whose
// reading as in chess gets the replay past that half-move, keeps it and goes on. A wrong
// piece that no such reading gets past stands. Returns what it read as in chess, in order.
std::vector<TReadingNote> SettleReadings(TGameState& g);

// The same while the list is being decoded, so that each half-move is replayed while it is
// still in the cache: Advance(n) once the first n entries (and their readings by letter)
// are final, Finish() at the end. The list's arrays keep their size meanwhile.
class TReadingSettler {
public:
    // squaresInRange: every square number of the list is within 0..8, as the reader writes
    // them; otherwise the settler looks before it takes its short way.
    explicit TReadingSettler(TGameState& g, bool squaresInRange = false);
    ~TReadingSettler();
    TReadingSettler(const TReadingSettler&) = delete;
    TReadingSettler& operator=(const TReadingSettler&) = delete;
    void Advance(int64_t available);
    std::vector<TReadingNote> Finish();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace chess
