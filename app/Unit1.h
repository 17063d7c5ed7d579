#pragma once
// The main window and the program's module state.
#include "Animation.h"
#include "Board.h"
#include "Controls.h"
#include "Game.h"
#include "Record.h"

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

    // Creates the components from the window's stored layout.
    TForm1();

    void FormCreate(platform::TObject* Sender);
    void DrawField();
    bool Parce(const std::string& fileName);
    void BitBtn1Click(platform::TObject* Sender);
    // The Open command once a file has been chosen, however it was chosen.
    void OpenRecord(const std::string& fileName);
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
};

// Module state, alive for the whole run.
extern TForm1* Form1;
extern chess::TGameState Game;     // Field, Side, MoveNo, AutoPlay and the half-move list
extern view::TPictureSet Pictures; // Sprites and Masks
