#pragma once
// The main window and the program's module state.
#include "Animation.h"
#include "Board.h"
#include "Controls.h"
#include "Game.h"
#include "Record.h"

#include <span>
#include <string>

using namespace platform;

class TForm1 : public TForm {
public:
    TImage* Image1;
    TStringGrid* StringGrid1;
    TSpeedButton* SpeedButton2; // Play
    TSpeedButton* SpeedButton3; // Pause
    TSpeedButton* SpeedButton4; // Stop
    TSpeedButton* SpeedButton5; // Step
    TBitBtn* BitBtn1;           // Open
    TBitBtn* BitBtn2;           // Exit
    TTimer* Timer1;
    TOpenDialog* OpenDialog1;
    TPanel* Panel1;
    TSpinEdit* SpinEdit1;
    TLabel* Label1;

    // Creates the components from the window's stored layout.
    TForm1();

    void FormCreate(TObject* Sender);
    void DrawField();
    bool Parce(const std::string& fileName);
    void BitBtn1Click(TObject* Sender);
    void SpeedButton4Click(TObject* Sender);
    void SpeedButton2Click(TObject* Sender);
    void SpeedButton3Click(TObject* Sender);
    void DoTurn();
    void DrawTurn(int index);
    void Draw000();
    void Draw00();
    void Timer1Timer(TObject* Sender);
    void SpeedButton5Click(TObject* Sender);

private:
    void Animate(std::span<const view::MovingPiece> pieces);
};

// Module state, alive for the whole run.
extern TForm1* Form1;
extern chess::TGameState Game;     // Field, Side, MoveNo, AutoPlay and the half-move list
extern view::TPictureSet Pictures; // Sprites and Masks
extern chess::RecordReader Reader; // which grid rows broke the line format
extern bool FailureBoxOpen;        // the wrong-piece box is on the screen
