#pragma once
// Game records: Windows-1251 text, one full move per line,
// "white's half-move; black's half-move". This file and Record.cpp are where
// the format is defined; everything else asks them.
#include "CellStore.h"
#include "Cp1251.h"
#include "Game.h"
#include "Reading.h"
#include "Sys.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace chess {

// ---- the format's vocabulary ----

inline constexpr std::size_t kWhiteLimit = 12; // characters of white's text
inline constexpr std::size_t kBlackLimit = 11; // characters of black's text

// Piece letters. Only a text's first character names the piece, and for the
// knight's letter the second one too: "Кр" is the king. A pawn has no letter.
inline constexpr auto kKingLetters = cp1251::Lit("Кр");
inline constexpr auto kQueenLetter = cp1251::Lit("Ф");
inline constexpr auto kRookLetter = cp1251::Lit("Л");
inline constexpr auto kBishopLetter = cp1251::Lit("С");
inline constexpr auto kKnightLetter = cp1251::Lit("К");
// The letters that write a piece of this kind ("" for a pawn).
std::string_view PieceLetters(int32_t kind);
// The kind named by a text's first one or two characters; any other start is a pawn.
int32_t PieceKindOf(std::string_view text);
// True for a character that names a piece when it starts a text.
bool IsPieceLetter(char c);

// A square as the record writes it: "e2".
std::string SquareName(int32_t file, int32_t rank);
// An ordinary half-move as the record writes it, without a mark: "Кg1-f3".
std::string MoveText(int32_t kind, const TTurn& turn);

// Castling is one of these texts with nothing before it and at most one mark after it.
inline constexpr std::string_view kShortCastlingText = "0-0";
inline constexpr std::string_view kLongCastlingText = "0-0-0";
// The marks a castling text may end with; each x, Latin or Cyrillic, is stored as 'x'.
inline constexpr auto kCastlingMarks = cp1251::Lit("+xXхХ*");
// The mark stored for what follows a castling text: ' ' for nothing, 0 when
// the rest makes it no castling text.
char CastlingMark(std::string_view rest);

// The bytes the splitter drops that change what a line holds.
enum class LineMark : uint8_t {
    LoneCr,      // a CR not followed by LF: skipped, the line goes on
    CtrlZInLine, // byte 26 inside a line: the rest of the line is skipped
    CtrlZEnd,    // byte 26 at the start of a line: the end of the file
};
struct NoLineMarks {
    void operator()(LineMark, std::size_t, std::string_view) const {}
};

// Splits bytes into lines: LF or CR LF end a line, a lone CR is dropped,
// byte 26 at the start of a line ends the file and inside a line ends its text.
class LineSplitter {
public:
    // Calls onLine(std::string_view) for every complete line, and
    // onMark(LineMark, column, rest) for each byte of a LineMark: column is its place
    // in the line as kept (1-based), rest what was fed after it.
    template <class F, class M = NoLineMarks>
    void Feed(std::string_view bytes, F&& onLine, M&& onMark = {});
    // Delivers a last line that had no line end.
    template <class F> void Finish(F&& onLine);
    bool Ended() const { return ended_; }

private:
    std::string line_;
    bool open_ = false;      // a byte of the current line has been consumed
    bool pendingCR_ = false; // a CR waits to see whether LF follows
    bool skipping_ = false;  // after byte 26 inside a line
    bool ended_ = false;     // byte 26 at the start of a line
};

// Why a line breaks the format (bits); such a line fails the load.
enum LineFault : uint8_t {
    LineOk = 0,
    NoSemicolon = 1,
    WhiteTooLong = 2,
    BlackTooLong = 4,
};

struct LineParts {
    std::string_view White; // before the first semicolon (the whole line without one)
    std::string_view Black; // from the second character after it
    uint8_t Faults = LineOk;
    int Separator = -1; // the byte after the first semicolon, skipped whatever it is; -1: none
};
LineParts SplitLine(std::string_view line);

// Why a half-move text did not decode (bits).
enum DecodeFault : uint16_t {
    DecodeOk = 0,
    NoHyphen = 1,
    HyphenFirst = 2,
    ShortAfterHyphen = 4,
    BadFromFile = 8, // includes the missing source file of "7-e5"
    BadToFile = 16,
    BadFromRank = 32,
    BadToRank = 64,
};

enum class TextShape : uint8_t { Empty, Castling, Ordinary };

struct DecodeResult {
    TextShape Shape = TextShape::Empty;
    uint16_t Faults = DecodeOk;
    int32_t Becomes = 0; // the kind a pawn's move onto the last rank names ("e7-e8Ф")
    bool Ok() const { return Faults == DecodeOk; }
};

// Decodes one half-move text into the list's element fields; writes only what
// the text gives, so the caller passes fields that start at zero. With side (1 white,
// -1 black) a pawn's move onto that side's last rank may name the piece it becomes: a
// piece letter after the destination, with or without "=", and then the mark.
DecodeResult DecodeText(std::string_view text, TTurn& turn, int32_t& kind, char& mark,
                        int32_t side = 0);

// The move grid as the reader sees it: rows of three cells, row 0 the header.
class RecordRows {
public:
    virtual ~RecordRows() = default;
    virtual int RowCount() const = 0;
    virtual void SetRowCount(int rows) = 0;
    virtual std::string_view Cell(int col, int row) const = 0;
    virtual void SetCell(int col, int row, std::string_view text) = 0;
};

// Plain in-memory rows, for use without a window.
class MemoryRows final : public RecordRows {
public:
    explicit MemoryRows(int rows = 5) : cells_(3, rows) {}
    int RowCount() const override { return cells_.Rows(); }
    void SetRowCount(int rows) override { cells_.SetRows(rows); }
    std::string_view Cell(int col, int row) const override { return cells_.Cell(col, row); }
    void SetCell(int col, int row, std::string_view text) override {
        cells_.SetCell(col, row, text);
    }
    void Reserve(std::size_t rows, std::size_t textBytes) { cells_.Reserve(rows, textBytes); }

private:
    platform::CellStore cells_;
};

// Something that yields the bytes of a file in chunks; 0 at its end.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::size_t Read(char* buf, std::size_t size) = 0;
    // How many bytes are likely to come, for room made at once; 0: unknown.
    virtual uint64_t SizeHint() const { return 0; }
};

// The largest record the reader takes: it keeps about seven bytes for each byte of
// a record, so this keeps its memory under a gigabyte. Real records are kilobytes.
inline constexpr uint64_t kMaxRecordBytes = uint64_t{128} << 20;

// A record file as the reader opens it: a regular file of at most kMaxRecordBytes.
// Anything else, and every failure to open or read, throws EInOutError with the
// run time's text ("File not found", "Access denied", "Is a pipe", ...).
class RecordFile final : public ByteSource {
public:
    explicit RecordFile(const std::string& path);
    std::size_t Read(char* buf, std::size_t size) override;
    uint64_t SizeHint() const override { return file_.SizeHint(); }
    // The rest of the file.
    std::string ReadAll();

private:
    platform::TReadFile file_;
};

// How the reader took a file's bytes.
enum class RecordEncoding : uint8_t {
    Bytes,     // Windows-1251, as they are
    Utf8,      // UTF-8 text whose characters all exist in Windows-1251, converted
    Utf16Like, // read as bytes, but it looks like UTF-16, which the reader cannot read
};
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// Converts bytes in place to Windows-1251 when they are valid UTF-8 with at least one
// character beyond ASCII and every character in the code page; a byte-order mark at the
// start is dropped then. Anything else stays as it is. A Windows-1251 record with a
// piece letter is never valid UTF-8: the letter is followed by a plain Latin letter.
RecordEncoding ToCp1251(std::string& bytes);

// What the reader saw, for a caller that wants the details (the record checker).
class RecordObserver {
public:
    virtual ~RecordObserver() = default;
    // How the file's bytes were taken, before its lines.
    virtual void OnEncoding(RecordEncoding) {}
    // Each line as the first phase split it; row is its grid row.
    virtual void OnLine(int row, const LineParts& parts) = 0;
    // Each half-move text as the second phase decoded it, by its index in the list.
    virtual void OnText(std::size_t index, std::string_view text, const DecodeResult& result) = 0;
    // A byte the first phase dropped (see LineMark): the file's line, the mark, its
    // column in the line as kept and the bytes after it.
    virtual void OnLineMark(int, LineMark, std::size_t, std::string_view) {}
    // What a list that decoded reads as in chess, and which half-moves showed it.
    virtual void OnReadings(const std::vector<TReadingNote>&) {}
};

// The reader of game records in its two phases. It keeps, beside the grid's
// rows, which rows broke the line format, so that a re-decode of unchanged
// rows (after an empty file) judges them alike.
class RecordReader {
public:
    // First phase: the lines into the grid. Errors of the source propagate;
    // the rows written so far stay.
    void ReadLines(ByteSource& source, RecordRows& rows, RecordObserver* observer = nullptr);
    // Second phase: decodes rows 1..RowCount-1 into a fresh half-move list, and when
    // every row and every non-empty text decoded (true) settles its reading.
    bool Decode(const RecordRows& rows, TGameState& g, RecordObserver* observer = nullptr);

    // The first cell that made the last Decode fail: the text that did not decode, or for
    // a line that broke the format its white cell (black's, when only black's was too long).
    struct Cell {
        int Col = -1, Row = -1;
    };
    Cell FirstFault() const { return firstFault_; }

    uint8_t RowFaults(int row) const {
        return row >= 0 && static_cast<std::size_t>(row) < faults_.size() ? faults_[row] : 0;
    }

private:
    std::vector<uint8_t> faults_;
    Cell firstFault_;
};

// ---- implementation of the splitter's templates ----

template <class F, class M>
void LineSplitter::Feed(std::string_view bytes, F&& onLine, M&& onMark) {
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p < end && !ended_) {
        if (pendingCR_) {
            pendingCR_ = false;
            if (*p == '\n') {
                ++p;
                onLine(std::string_view(line_));
                line_.clear();
                open_ = skipping_ = false;
                continue;
            }
            if (!skipping_) onMark(LineMark::LoneCr, line_.size() + 1, std::string_view(p, end));
        }
        // Fast path: a whole plain line inside this chunk.
        if (!open_) {
            const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            if (nl) {
                const char* e = static_cast<const char*>(nl);
                // A CR right before the LF ends the line with it (CR LF files).
                const char* textEnd = e > p && e[-1] == '\r' ? e - 1 : e;
                bool plain = true;
                for (const char* q = p; plain && q < textEnd; ++q) plain = *q != '\r' && *q != 26;
                if (plain) {
                    onLine(std::string_view(p, static_cast<std::size_t>(textEnd - p)));
                    p = e + 1;
                    continue;
                }
            }
        }
        if (*p != '\n' && *p != '\r' && *p != 26) {
            // A run of plain bytes in one go, so that a long line costs what a short one does.
            const char* q = p;
            while (q < end && *q != '\n' && *q != '\r' && *q != 26) ++q;
            open_ = true;
            if (!skipping_) line_.append(p, q);
            p = q;
            continue;
        }
        char c = *p++;
        if (c == '\n') {
            onLine(std::string_view(line_));
            line_.clear();
            open_ = skipping_ = false;
        } else if (c == '\r') {
            pendingCR_ = true;
            open_ = true;
        } else if (c == 26 && !open_) {
            ended_ = true;
            onMark(LineMark::CtrlZEnd, 1, std::string_view(p, end));
        } else { // byte 26 inside a line
            if (!skipping_)
                onMark(LineMark::CtrlZInLine, line_.size() + 1, std::string_view(p, end));
            open_ = skipping_ = true;
        }
    }
}

template <class F> void LineSplitter::Finish(F&& onLine) {
    if (!ended_ && open_) onLine(std::string_view(line_));
    line_.clear();
    open_ = skipping_ = pendingCR_ = false;
}

} // namespace chess
