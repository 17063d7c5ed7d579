#include "Unit1.h"

int main(int argc, char** argv) {
    platform::TApplication app(argc, argv);
    app.Initialize();
    app.CreateForm(Form1);
    return app.Run();
}
