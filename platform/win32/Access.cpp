// What screen readers get of the window: Active Accessibility's annotations for names and
// descriptions, UI Automation's notifications (or a live region) for announcements.
#include "Win32Platform.h"

#include <commctrl.h>
#include <initguid.h>
#include <oleacc.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace platform::win32 {

namespace {

// The texts given to each window, and each form's tooltip window, kept in the process: a
// window property would be a call into the window system at every look-up.
std::unordered_map<::HWND, std::wstring> names, descriptions;
std::unordered_map<::HWND, ::HWND> tipWindows;

// UI Automation's LiveSetting property: with it a text's changes are read out.
DEFINE_GUID(kLiveSetting, 0xc12bcd8e, 0x2a8e, 0x4950, 0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58,
            0xeb);
constexpr long kPolite = 1;

// The annotation service, set up when a screen reader first asks for an object of the window
// (WM_GETOBJECT): COM and the accessibility library cost start-up time, and without a
// screen reader nothing reads them. Null until then, and where the system has none (Wine).
IAccPropServices* annotations = nullptr;
bool asked = false;
std::vector<::HWND> liveRegions;

void Annotate(IAccPropServices* s, ::HWND hwnd, bool description, const std::wstring& text) {
    s->SetHwndPropStr(hwnd, OBJID_CLIENT, CHILDID_SELF,
                      description ? PROPID_ACC_DESCRIPTION : PROPID_ACC_NAME, text.c_str());
}

void MarkLive(IAccPropServices* s, ::HWND hwnd) {
    VARIANT polite{};
    polite.vt = VT_I4;
    polite.lVal = kPolite;
    s->SetHwndProp(hwnd, OBJID_CLIENT, CHILDID_SELF, kLiveSetting, polite);
}

// Not in mingw-w64's import libraries, and missing before Windows 10 1709: looked up.
using HostProvider = HRESULT(WINAPI*)(::HWND, IUnknown**);
using RaiseNotification = HRESULT(WINAPI*)(IUnknown*, int kind, int processing, BSTR text,
                                           BSTR activity);

bool RaiseUiaNotification(::HWND form, std::wstring_view text) {
    static const auto host =
        SystemFunction<HostProvider>(L"uiautomationcore.dll", "UiaHostProviderFromHwnd");
    static const auto raise =
        SystemFunction<RaiseNotification>(L"uiautomationcore.dll", "UiaRaiseNotificationEvent");
    static const auto allocate =
        SystemFunction<decltype(&SysAllocStringLen)>(L"oleaut32.dll", "SysAllocStringLen");
    static const auto release =
        SystemFunction<decltype(&SysFreeString)>(L"oleaut32.dll", "SysFreeString");
    if (!host || !raise || !allocate || !release) return false;
    IUnknown* provider = nullptr;
    if (FAILED(host(form, &provider)) || !provider) return false;
    BSTR said = allocate(text.data(), static_cast<UINT>(text.size()));
    constexpr std::wstring_view kActivity = L"chessreplay.halfmove";
    BSTR activity = allocate(kActivity.data(), static_cast<UINT>(kActivity.size()));
    // NotificationKind_Other; NotificationProcessing_MostRecent: during replay only the
    // newest half-move waits to be read.
    const HRESULT hr = raise(provider, 4, 3, said, activity);
    release(said);
    release(activity);
    provider->Release();
    return SUCCEEDED(hr);
}

} // namespace

void SetAccessibleText(::HWND hwnd, bool description, std::wstring_view text) {
    (description ? descriptions : names)[hwnd] = text;
    // A control that shows no text of its own is named by its window text as well, which
    // every screen reader reads, also where annotations are missing.
    if (!description && GetWindowTextLengthW(hwnd) == 0)
        SetWindowTextW(hwnd, std::wstring(text).c_str());
    if (annotations) Annotate(annotations, hwnd, description, std::wstring(text));
}

void InitializeCom() {
    static const auto initialize =
        SystemFunction<decltype(&CoInitializeEx)>(L"ole32.dll", "CoInitializeEx");
    if (initialize) initialize(nullptr, COINIT_APARTMENTTHREADED);
}

void ScreenReaderAsks() {
    if (asked) return;
    asked = true;
    InitializeCom();
    static const auto create =
        SystemFunction<decltype(&CoCreateInstance)>(L"ole32.dll", "CoCreateInstance");
    if (!create || FAILED(create(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IAccPropServices, reinterpret_cast<void**>(&annotations))))
        annotations = nullptr;
    if (!annotations) return;
    for (const auto& [hwnd, text] : names) Annotate(annotations, hwnd, false, text);
    for (const auto& [hwnd, text] : descriptions) Annotate(annotations, hwnd, true, text);
    for (::HWND hwnd : liveRegions) MarkLive(annotations, hwnd);
}

std::wstring AccessibleText(::HWND hwnd, bool description) {
    const auto& kept = description ? descriptions : names;
    const auto it = kept.find(hwnd);
    return it != kept.end() ? it->second : std::wstring();
}

namespace {

void AddToolTip(::HWND control, std::wstring_view text) {
    ::HWND form = GetAncestor(control, GA_ROOT);
    ::HWND& tips = tipWindows[form];
    if (!tips) {
        // Owned by the form, which destroys it.
        tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, form,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!tips) return;
        SendMessageW(tips, WM_SETFONT, reinterpret_cast<WPARAM>(WindowFont()), FALSE);
    }
    std::wstring copy(text);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = form;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = copy.data();
    SendMessageW(tips, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

// Tooltips come into being at the next turn of the message loop, after a new window's first
// paint: nothing of them shows before the mouse rests on a control.
std::vector<std::pair<::HWND, std::wstring>> tipsToAdd;

void AddToolTips() {
    for (const auto& [control, text] : tipsToAdd) AddToolTip(control, text);
    tipsToAdd.clear();
}

} // namespace

void SetToolTip(::HWND control, std::wstring_view text) {
    if (!Application) return AddToolTip(control, text);
    std::erase_if(tipsToAdd, [control](const auto& t) { return t.first == control; });
    tipsToAdd.emplace_back(control, text);
    if (tipsToAdd.size() == 1) Application->Queue(AddToolTips);
}

void ReleaseAccessibleTexts(::HWND hwnd) {
    names.erase(hwnd);
    descriptions.erase(hwnd);
    tipWindows.erase(hwnd);
    std::erase(liveRegions, hwnd);
    std::erase_if(tipsToAdd, [hwnd](const auto& t) { return t.first == hwnd; });
}

void MarkLiveRegion(::HWND hwnd) {
    liveRegions.push_back(hwnd);
    if (annotations) MarkLive(annotations, hwnd);
}

void AnnounceText(::HWND form, ::HWND live, std::wstring_view text) {
    SetWindowTextW(live, std::wstring(text).c_str());
    if (RaiseUiaNotification(form, text)) return;
    NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, live, OBJID_CLIENT, CHILDID_SELF);
}

} // namespace platform::win32
