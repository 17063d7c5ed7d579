#include "Sys.h"
#include "Win32Platform.h"

#include <commdlg.h>

#include <vector>

namespace platform {

using namespace win32;

namespace {

// The dialog's library, loaded with the first dialog: linked to the program, it and the
// printing library it brings along would be set up at every start, before the window shows.
using OpenFileName = BOOL(WINAPI*)(OPENFILENAMEW*);
OpenFileName DialogFunction() {
    static const auto open = SystemFunction<OpenFileName>(L"comdlg32.dll", "GetOpenFileNameW");
    return open;
}

} // namespace

TOpenDialog::TOpenDialog(TForm* owner) : owner_(owner) {
    if (owner) owner->AddComponent(this);
}

TOpenDialog::~TOpenDialog() {
    if (owner_) owner_->RemoveComponent(this);
}

void TOpenDialog::SetFilter(std::string_view cp1251) { filter_ = cp1251; }

bool TOpenDialog::Execute() {
    // "name|patterns|..." becomes "name\0patterns\0...\0\0"; the patterns "*" are "*.*" here.
    std::wstring filter = Wide(filter_);
    for (wchar_t& c : filter)
        if (c == L'|') c = L'\0';
    filter += L'\0';
    filter += L'\0';
    std::wstring folder = folder_.empty() ? std::wstring() : WideOfUtf8(folder_);
    if (folder.empty()) {
        folder.resize(MAX_PATH * 4);
        folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
    }
    std::vector<wchar_t> path(32768, L'\0');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner_ ? Hwnd(*owner_) : nullptr;
    ofn.lpstrFilter = filter_.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = path.data();
    ofn.nMaxFile = static_cast<DWORD>(path.size());
    ofn.lpstrInitialDir = folder.c_str();
    // A typed name need not exist; the working folder stays as it is.
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    // The folder view is the shell's, which wants COM in this thread (a single-threaded
    // apartment, as a window program has).
    InitializeCom();
    const OpenFileName open = DialogFunction();
    // The dialog runs a loop of its own; the timer's ticks go on inside it.
    if (!open || !open(&ofn)) return false;
    SetFileName(Utf8OfWide(path.data()));
    return true;
}

void TOpenDialog::SetFileName(const std::string& path) {
    fileName_ = path;
    const std::string full = FullPath(path); // relative paths: to the working folder
    const std::size_t slash = full.find_last_of("\\/");
    folder_ = slash == std::string::npos ? std::string() : full.substr(0, slash);
}

int MessageBoxA(platform::HWND owner, const char* text, const char* caption, UINT type) {
    // Windows' own box: with no owner the caller waits in its loop while the main window stays
    // usable and the timer ticks; it is as wide as its caption.
    MessageBoxW(static_cast<::HWND>(owner), Wide(text ? text : "").c_str(),
                caption ? Wide(caption).c_str() : L"Error", (type & 0xF0) | MB_OK);
    return IDOK;
}

} // namespace platform
