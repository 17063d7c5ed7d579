#pragma once
// The main window and the program's module state.
#include "Animation.h"
#include "Board.h"
#include "Controls.h"
#include "Game.h"
#include "GameFile.h"
#include "Record.h"

#include <memory>
#include <span>
#include <string>

class TForm1 : public platform::TForm {
public:
    platform::TImage* Image1;
    platform::TStringGrid* StringGrid1;
    platform::TSpeedButton* SpeedButton2; // Play
    platform::TSpeedButton* SpeedButton3; // Pause
    platform::TSpeedButton* SpeedButton4; // Stop
    platform::TSpeedButton* SpeedButton5; // Step
    platform::TBitBtn* BitBtn1;           // Open
    platform::TBitBtn* BitBtn2;           // Exit
    platform::TTimer* Timer1;
    platform::TOpenDialog* OpenDialog1;
    platform::TPanel* Panel1;
    platform::TSpinEdit* SpinEdit1;
    platform::TLabel* Label1;
    platform::TListDialog* ListDialog1; // the games of a PGN file, to choose one

    // Creates the components from the window's stored layout.
    TForm1();

    void FormCreate(platform::TObject* Sender);
    void DrawField();
    bool Parce(const std::string& fileName);
    void BitBtn1Click(platform::TObject* Sender);
    // The Open command once a file has been chosen, however it was chosen: a record, or a PGN
    // file's game number game (from 1), or with game 0 its only game or the one chosen in the
    // list of its games. A record counts as a file of one game.
    void OpenRecord(const std::string& fileName, int game = 0);
    // The next (step 1) or the previous (step -1) game of the PGN file shown (Ctrl+PageDown,
    // Ctrl+PageUp), while "Открыть" can be clicked.
    void NextGame(int step);
    void SpeedButton4Click(platform::TObject* Sender);
    void SpeedButton2Click(platform::TObject* Sender);
    void SpeedButton3Click(platform::TObject* Sender);
    void DoTurn();
    void DrawTurn(int index);
    // Castling's slides; asInChess: king and rook go to their chess squares.
    void Draw000(bool asInChess = false);
    void Draw00(bool asInChess = false);
    void Timer1Timer(platform::TObject* Sender);
    void SpeedButton5Click(platform::TObject* Sender);
    // Keys on the window: Right steps, Left goes back one half-move, Home stops, End goes
    // to the last position the record reaches.
    void FormKeyDown(platform::TObject* Sender, platform::WORD& Key, platform::TShiftState Shift);
    void StepBack();
    void GoToEnd();
    // Play, or Pause while automatic replay is on (Ctrl+P).
    void PlayOrPause();
    // The board picture to the clipboard (Ctrl+C).
    void CopyBoard();
    // "Открыть" by its key (Ctrl+O), and the box that lists the keys (F1): both only
    // while "Открыть" can be clicked.
    void OpenByKey();
    void ShowKeys();

private:
    bool Parce(chess::ByteSource& source);
    // Game number of the PGN file shown, loaded into the grid and the list.
    void LoadGame(int number);
    // After a load: the game ready to play; or, for a list that failed, nothing plays, the
    // grid marks the cell at fault (col, row) and the decode-error box says so.
    void Loaded(bool ok, int col, int row);
    void ShowDecodeError();
    // The list of file's games with game current chosen: the game chosen, 0 when cancelled.
    int ChooseGame(chess::PgnFile& file, int current);
    void Animate(std::span<const view::MovingPiece> pieces);
    void ShowWrongPiece();
    // The four playback buttons, Play, Pause, Stop and Step in this order.
    void SetPlaybackEnabled(bool enabled);
    // Marks the grid cell of half-move index (none for an index outside the list).
    void MarkHalfMove(int64_t index);
    // " Последний ход: " and the text of the half-move played last, as the record writes it.
    std::string LastHalfMoveWords() const;
    // Has a screen reader say the status line and the half-move played last.
    void AnnounceHalfMove();

    chess::RecordReader Reader;  // which grid rows broke the line format
    bool FailureBoxOpen = false; // the wrong-piece box is on the screen
    bool DecodeBoxOpen = false;  // the decode-error box is on the screen
    // The PGN file whose game the grid shows (none for a record), and that game's number.
    std::unique_ptr<chess::PgnFile> Pgn;
    int PgnGame = 0;
};

// Module state, alive for the whole run.
extern TForm1* Form1;
extern chess::TGameState Game;     // Field, Side, MoveNo, AutoPlay and the half-move list
extern view::TPictureSet Pictures; // Sprites and Masks
