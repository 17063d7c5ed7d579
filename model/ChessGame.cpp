#include "ChessGame.h"

#include "MemoryBytes.h"
#include "Move.h"

#include <cctype>
#include <limits>

namespace chess {

std::string RecordText(const pgn::PlayedMove& m) {
    std::string text;
    if (m.M.Castling == rules::ShortCastling) text = kShortCastlingText;
    else if (m.M.Castling == rules::LongCastling) text = kLongCastlingText;
    else {
        text = MoveText(m.M.Piece, TTurn{m.M.From.File, m.M.From.Rank, m.M.To.File, m.M.To.Rank});
        text += PieceLetters(m.M.Promotion);
    }
    if (m.Mate) text += 'x';
    else if (m.Stalemate) text += '*';
    else if (m.Check) text += '+';
    return text;
}

std::string RecordBytes(const std::vector<pgn::PlayedMove>& moves) {
    std::string out;
    out.reserve(moves.size() * 9);
    for (std::size_t i = 0; i < moves.size(); i += 2) {
        out += RecordText(moves[i]);
        out += ';';
        if (i + 1 < moves.size()) (out += ' ') += RecordText(moves[i + 1]);
        out += "\r\n";
    }
    return out;
}

bool LoadChessGame(const std::vector<pgn::PlayedMove>& moves, RecordReader& reader,
                   RecordRows& rows, TGameState& g) {
    // A game without moves is one empty row: reading no line at all would keep the rows of
    // the game before.
    const std::string bytes = moves.empty() ? std::string(";\r\n") : RecordBytes(moves);
    MemoryBytes source(bytes);
    reader.ReadLines(source, rows);
    if (!reader.Decode(rows, g)) return false;
    // The source played every castling as in chess, whether or not a later move shows it.
    for (std::size_t i = 0; i < g.Turns.size(); ++i)
        if (g.Turns[i] == kLongCastling || g.Turns[i] == kShortCastling)
            g.TurnReadings[i] = static_cast<uint8_t>(g.TurnReadings[i] | kAsInChess);
    const int64_t played = ReplayTo(g, std::numeric_limits<int64_t>::max());
    ResetGame(g);
    return played == static_cast<int64_t>(moves.size());
}

bool IsPgnFile(std::string_view path, std::string_view bytes) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.find_last_of("/\\");
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
        std::string ending(path.substr(dot));
        for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ending == ".pgn") return true;
    }
    if (bytes.starts_with(kUtf8Bom)) bytes.remove_prefix(kUtf8Bom.size());
    const std::size_t first = bytes.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && bytes[first] == '[';
}

ShortNotation ReadShortNotation(const RecordRows& rows) {
    ShortNotation s;
    rules::Position p = rules::Position::Initial();
    bool ended = false;
    for (int r = 1; r < rows.RowCount(); ++r) {
        for (int col = 1; col <= 2; ++col) {
            const std::string_view text = rows.Cell(col, r);
            if (text.find_first_not_of(' ') == std::string_view::npos) {
                ended = true;
                continue;
            }
            if (ended) { // a move after the game ended
                s.Row = r;
                s.Col = col;
                s.Reason = "ход после пустого полухода";
                return s;
            }
            const rules::SanResult res = rules::PlaySan(p, text, true);
            if (!res.Ok) {
                s.Row = r;
                s.Col = col;
                s.Reason = std::string(rules::SanReasonTextRu(res.Reason));
                return s;
            }
            pgn::PlayedMove m;
            m.M = res.M;
            m.Line = r;
            m.Column = col;
            m.Check = p.InCheck();
            m.Mate = p.Checkmate();
            m.Stalemate = p.Stalemate();
            m.San = std::string(text);
            s.Moves.push_back(std::move(m));
        }
    }
    s.Ok = true;
    return s;
}

} // namespace chess
