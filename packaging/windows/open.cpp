// chessreplay-open.exe, the command that "Open with" runs on a record. Windows starts it in
// the record's folder, but chessreplay.exe reads its pictures from its working folder: this
// starts chessreplay.exe in its own folder, as the Start-menu shortcut does, with the
// arguments passed on and the files among them made absolute first.
#include <windows.h>

#include <shellapi.h>

#include <string>

namespace {

// Quoted so that CommandLineToArgvW gives it back: backslashes before a quote doubled.
std::wstring Quoted(const std::wstring& arg) {
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, L'\\');
    return out + L'"';
}

std::wstring FullPath(const std::wstring& path) {
    const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::wstring full(n, L'\0');
    full.resize(GetFullPathNameW(path.c_str(), n, full.data(), nullptr));
    return full;
}

std::wstring SystemText(DWORD code) {
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring out = text ? text : L"";
    if (text) LocalFree(text);
    return out;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    std::wstring folder(32768, L'\0');
    folder.resize(GetModuleFileNameW(nullptr, folder.data(), static_cast<DWORD>(folder.size())));
    folder.erase(folder.find_last_of(L'\\'));
    const std::wstring program = folder + L"\\chessreplay.exe";

    std::wstring line = Quoted(program);
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    bool files = false; // after "--" every argument is a file, as the program reads them
    for (int i = 1; argv && i < argc; ++i) {
        std::wstring arg = argv[i];
        if (!files && arg == L"--") files = true;
        else if (files || (!arg.empty() && arg[0] != L'-')) arg = FullPath(arg);
        line += L' ' + Quoted(arg);
    }
    LocalFree(argv);

    STARTUPINFOW startup{};
    GetStartupInfoW(&startup); // the window state the caller asked for
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &started)) {
        const std::wstring text = program + L"\n\n" + SystemText(GetLastError());
        MessageBoxW(nullptr, text.c_str(), L"Chess Replay", MB_ICONERROR | MB_OK);
        return 1;
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return 0;
}
