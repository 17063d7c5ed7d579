#pragma once
// Squares by name in test tables: Sq("e1") is Field[FileE][Rank1].
#include "Game.h"

struct Sq {
    int32_t File, Rank;
    constexpr Sq(const char* name) : File(name[0] - 'a' + 1), Rank(name[1] - '0') {}
};

inline int32_t& At(chess::TGameState& g, Sq s) { return g.Field[s.File][s.Rank]; }
inline int32_t At(const chess::TGameState& g, Sq s) { return g.Field[s.File][s.Rank]; }

// An ordinary half-move's squares.
inline chess::TTurn Move(Sq from, Sq to) { return {from.File, from.Rank, to.File, to.Rank}; }
