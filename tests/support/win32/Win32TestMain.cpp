// GoogleTest main for the window's tests on the Win32 back end: one application object
// for the whole program, in a single-threaded COM apartment as a window program has
// (the file dialog and screen readers' objects need one).
#include "Controls.h"

#include <gtest/gtest.h>

#include <objbase.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int result;
    {
        platform::TApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return result;
}
