#include "Win32Platform.h"

#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace platform {

using namespace win32;

namespace {

constexpr wchar_t kImageClass[] = L"ChessReplayImage";
constexpr wchar_t kPanelClass[] = L"ChessReplayPanel";

// A button picture; its bottom-left pixel's colour shows the button face.
struct Glyph {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

uint32_t Rgb(COLORREF c) { return uint32_t(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c); }

// Pixels 0x00RRGGBB, rows top-down, w x h of them, shown at (x, y) scaled to the screen:
// without smoothing, each pixel a block (2 x 2 at twice the density), as sharp as at 96 dpi.
void Blit(HDC dc, int x, int y, int w, int h, const uint32_t* pixels) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h; // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    if (!IsScaled()) {
        SetDIBitsToDevice(dc, x, y, w, h, 0, 0, 0, h, pixels, &bi, DIB_RGB_COLORS);
        return;
    }
    const int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, x, y, Scaled(w), Scaled(h), 0, 0, w, h, pixels, &bi, DIB_RGB_COLORS, SRCCOPY);
    SetStretchBltMode(dc, oldMode);
}

void DrawGlyph(HDC dc, const Glyph& g, int x, int y, bool enabled) {
    if (g.pixels.empty()) return;
    const uint32_t key = g.pixels[std::size_t(g.height - 1) * g.width] & 0xFFFFFF;
    const uint32_t face = Rgb(GetSysColor(COLOR_BTNFACE));
    std::vector<uint32_t> shown(g.pixels.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const uint32_t p = g.pixels[i] & 0xFFFFFF;
        if (p == key) {
            shown[i] = face;
        } else if (enabled) {
            shown[i] = p;
        } else { // greyed: lighter, without colour
            const uint32_t lum =
                ((p >> 16 & 0xFF) * 30 + (p >> 8 & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
            const uint32_t grey = 128 + lum / 2;
            shown[i] = grey << 16 | grey << 8 | grey;
        }
    }
    Blit(dc, x, y, g.width, g.height, shown.data());
}

// Each button's picture, and the window procedure of the class a speed button refines, kept
// in the process: a window property would be a call into the window system at every look-up.
std::unordered_map<::HWND, Glyph> glyphs;
std::unordered_map<::HWND, WNDPROC> classProcs;

const Glyph* GlyphOf(::HWND h) {
    const auto it = glyphs.find(h);
    return it != glyphs.end() ? &it->second : nullptr;
}

void SetGlyphOf(::HWND h, const TBitmap& picture) {
    glyphs.erase(h);
    if (picture.Empty()) return;
    Glyph& g = glyphs[h] = Glyph{picture.Width(), picture.Height(), {}};
    g.pixels.assign(picture.ScanLine(0), picture.ScanLine(0) + std::size_t(g.width) * g.height);
    InvalidateRect(h, nullptr, TRUE);
}

std::wstring TextOf(::HWND h) {
    std::wstring text(GetWindowTextLengthW(h) + 1, L'\0');
    text.resize(GetWindowTextW(h, text.data(), static_cast<int>(text.size())));
    return text;
}

// Windows has a stock picture for the close kind; here it is drawn: an open door under a
// small green sign, on a key colour that shows the button face.
void CloseGlyph(TBitmap& g) {
    g.SetSize(18, 16);
    g.Fill(0xFF00FF);
    auto fill = [&](int x, int y, int w, int h, uint32_t c) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) g.SetPixel(i, j, c);
    };
    fill(5, 0, 8, 3, 0x008000);  // the sign
    fill(7, 1, 4, 1, 0xFFFFFF);  // its lettering
    fill(5, 4, 8, 12, 0x404040); // door frame
    fill(6, 5, 6, 11, 0xFFFFA0); // lit doorway
    for (int y = 5; y < 16; ++y) // the door, swung open
        for (int x = 6; x <= 10; ++x)
            if (y >= 5 + (x - 6) / 2) g.SetPixel(x, y, 0x804000);
    g.SetPixel(9, 11, 0xFFFF00); // handle
}

void DrawButton(const DRAWITEMSTRUCT& d, bool withCaption) {
    HDC dc = d.hDC;
    RECT r = d.rcItem;
    const bool pushed = d.itemState & ODS_SELECTED;
    const bool enabled = !(d.itemState & ODS_DISABLED);
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
    const int shift = pushed ? 1 : 0;
    const Glyph* g = GlyphOf(d.hwndItem);
    const int gw = g ? Scaled(g->width) : 0, gh = g ? Scaled(g->height) : 0;
    std::wstring text = withCaption ? TextOf(d.hwndItem) : std::wstring();
    SIZE extent{0, 0};
    HGDIOBJ oldFont = SelectObject(dc, WindowFont());
    if (!text.empty())
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    // Picture and caption side by side, 4 pixels apart, centred together.
    const int gap = gw > 0 && !text.empty() ? Scaled(4) : 0;
    const int total = gw + gap + extent.cx;
    const int left = (r.left + r.right - total) / 2 + shift;
    if (g) DrawGlyph(dc, *g, left, (r.top + r.bottom - gh) / 2 + shift, enabled);
    if (!text.empty()) {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        RECT t{left + gw + gap, r.top + shift, left + total + 1, r.bottom + shift};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &t,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    SelectObject(dc, oldFont);
    if (d.itemState & ODS_FOCUS) {
        RECT f = r;
        InflateRect(&f, -Scaled(4), -Scaled(4));
        DrawFocusRect(dc, &f);
    }
}

// The picture as the image shows it, into dc (clipped to what is to be painted).
void PaintPicture(HDC dc, ::HWND hwnd) {
    auto* image = dynamic_cast<TImage*>(ControlOf(hwnd));
    RECT client;
    GetClientRect(hwnd, &client);
    const TBitmap* picture = image ? &image->Picture() : nullptr;
    const int pw = picture ? picture->Width() : 0, ph = picture ? picture->Height() : 0;
    if (pw > 0 && ph > 0) Blit(dc, 0, 0, pw, ph, picture->ScanLine(0));
    const int w = Scaled(pw), h = Scaled(ph);
    // What the picture does not cover shows the form's face.
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    RECT right{w, 0, client.right, client.bottom},
        below{0, h, std::min<LONG>(w, client.right), client.bottom};
    if (right.left < right.right) FillRect(dc, &right, face);
    if (below.top < below.bottom) FillRect(dc, &below, face);
}

// The areas of pictures drawn since they were last painted. Each drawing would otherwise
// be its own invalidation, a call into the window system (under Wine a round trip to its
// server): they are sent once per turn of the message loop, and a repaint paints them
// straight away.
struct Unpainted {
    ::HWND hwnd;
    const TForm* form;
    RECT area;
};
std::vector<Unpainted> unpainted;
bool invalidationQueued = false;

void InvalidateUnpainted() {
    invalidationQueued = false;
    for (const Unpainted& u : unpainted) InvalidateRect(u.hwnd, &u.area, FALSE);
    unpainted.clear();
}

void MarkUnpainted(::HWND hwnd, const TForm* form, const RECT& area) {
    auto it = std::find_if(unpainted.begin(), unpainted.end(),
                           [hwnd](const Unpainted& u) { return u.hwnd == hwnd; });
    if (it == unpainted.end()) unpainted.push_back({hwnd, form, area});
    else UnionRect(&it->area, &it->area, &area);
    if (invalidationQueued) return;
    if (!Application) return InvalidateUnpainted();
    invalidationQueued = true;
    Application->Queue(InvalidateUnpainted);
}

LRESULT CALLBACK ImageProc(::HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        PaintPicture(dc, hwnd);
        EndPaint(hwnd, &ps);
        return 0;
    }
    // The picture is its own background: it shows when the system erases the new window's
    // controls, before any control paints (the board should not wait for the others).
    if (msg == WM_ERASEBKGND) {
        PaintPicture(reinterpret_cast<HDC>(wp), hwnd);
        return 1;
    }
    if (msg == WM_GETOBJECT) ScreenReaderAsks();
    return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT CALLBACK PanelProc(::HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_GETOBJECT) ScreenReaderAsks();
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &r, BDR_RAISEDOUTER, BF_RECT);
        const std::wstring text = TextOf(hwnd);
        HGDIOBJ old = SelectObject(dc, WindowFont());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_SETTEXT: {
        const LRESULT result = DefWindowProcW(hwnd, msg, wp, lp);
        InvalidateRect(hwnd, nullptr, TRUE);
        return result;
    }
    default: return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

void RegisterClassOnce(const wchar_t* name, WNDPROC proc) {
    WNDCLASSW c{};
    if (GetClassInfoW(GetModuleHandleW(nullptr), name, &c)) return;
    c.lpfnWndProc = proc;
    c.hInstance = GetModuleHandleW(nullptr);
    c.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    c.lpszClassName = name;
    RegisterClassW(&c);
}

::HWND MakeImage(TForm* owner) {
    RegisterClassOnce(kImageClass, ImageProc);
    return CreateChild(owner, kImageClass, 0);
}

::HWND MakePanel(TForm* owner) {
    RegisterClassOnce(kPanelClass, PanelProc);
    return CreateChild(owner, kPanelClass, 0);
}

bool Inside(::HWND hwnd, LPARAM lp) {
    RECT r;
    GetClientRect(hwnd, &r);
    return PtInRect(&r, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
}

// A speed button never takes the focus, not even for the moment of a click (the button
// class's own click takes it): so the field that has it is not left, and not corrected. It
// is pressed with the mouse here (the class itself follows a held button's moves), and gives
// back the focus should anything give it one.
LRESULT CALLBACK SpeedButtonProc(::HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    const auto known = classProcs.find(hwnd);
    const WNDPROC base = known != classProcs.end() ? known->second : DefWindowProcW;
    if (msg == WM_GETOBJECT) ScreenReaderAsks();
    switch (msg) {
    case WM_SETFOCUS:
        if (wp && IsWindow(reinterpret_cast<::HWND>(wp))) {
            SetFocus(reinterpret_cast<::HWND>(wp));
            return 0;
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetCapture(hwnd);
        SendMessageW(hwnd, BM_SETSTATE, TRUE, 0);
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == hwnd) {
            const bool click = Inside(hwnd, lp);
            ReleaseCapture(); // unpresses it (WM_CAPTURECHANGED)
            if (click)
                SendMessageW(GetParent(hwnd), WM_COMMAND,
                             MAKEWPARAM(GetDlgCtrlID(hwnd), BN_CLICKED),
                             reinterpret_cast<LPARAM>(hwnd));
        }
        return 0;
    case WM_CAPTURECHANGED: SendMessageW(hwnd, BM_SETSTATE, FALSE, 0); return 0;
    default: break;
    }
    return CallWindowProcW(base, hwnd, msg, wp, lp);
}

::HWND MakeSpeedButton(TForm* owner) {
    ::HWND h = CreateChild(owner, L"BUTTON", BS_OWNERDRAW);
    classProcs[h] = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(h, GWLP_WNDPROC));
    SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SpeedButtonProc));
    return h;
}

} // namespace

bool win32::HandleControlMessage(TControl* control, UINT msg, WPARAM wp, LPARAM lp,
                                 LRESULT& result) {
    if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED) {
        if (auto* b = dynamic_cast<TSpeedButton*>(control)) b->Click();
        else if (auto* b = dynamic_cast<TBitBtn*>(control)) b->Click();
        else return false;
        result = 0;
        return true;
    }
    if (msg == WM_DRAWITEM) {
        const auto& d = *reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        if (dynamic_cast<TSpeedButton*>(control)) DrawButton(d, false);
        else if (dynamic_cast<TBitBtn*>(control)) DrawButton(d, true);
        else return false;
        result = TRUE;
        return true;
    }
    return false;
}

void win32::PaintPictures(const TForm& form) {
    std::erase_if(unpainted, [&](const Unpainted& u) {
        if (u.form != &form) return false;
        HDC dc = GetDC(u.hwnd); // a common one: released, it forgets the clipping
        IntersectClipRect(dc, u.area.left, u.area.top, u.area.right, u.area.bottom);
        PaintPicture(dc, u.hwnd);
        ReleaseDC(u.hwnd, dc);
        return true;
    });
}

void win32::ReleaseControlData(::HWND hwnd) {
    std::erase_if(unpainted, [hwnd](const Unpainted& u) { return u.hwnd == hwnd; });
    ReleaseAccessibleTexts(hwnd);
    glyphs.erase(hwnd);
    if (const auto it = classProcs.find(hwnd); it != classProcs.end()) {
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second));
        classProcs.erase(it);
    }
}

TImage::TImage(TForm* owner) : TControl(owner, NativeOf(MakeImage(owner))) {
    // Drawing marks the area for the next ordinary repaint, as on Windows.
    picture_.OnChange = [this](const TRect& r) {
        // Scaled, a pixel more each side: stretching rounds the blocks' edges either way.
        const int m = IsScaled() ? 1 : 0;
        RECT area{Scaled(r.Left) - m, Scaled(r.Top) - m, Scaled(r.Right) + m, Scaled(r.Bottom) + m};
        if (native_) MarkUnpainted(Hwnd(native_), owner_, area);
    };
}

TSpeedButton::TSpeedButton(TForm* owner) : TControl(owner, NativeOf(MakeSpeedButton(owner))) {}

void TSpeedButton::SetGlyph(const TBitmap& glyph) { SetGlyphOf(Hwnd(native_), glyph); }

void TSpeedButton::SetHint(std::string_view cp1251) {
    const std::wstring hint = Wide(cp1251);
    SetToolTip(Hwnd(native_), hint);
    SetAccessibleText(Hwnd(native_), true, hint);
}

void TSpeedButton::Click() {
    if (OnClick) OnClick(this);
}

TBitBtn::TBitBtn(TForm* owner)
    : TControl(owner, NativeOf(CreateChild(owner, L"BUTTON", BS_OWNERDRAW))) {}

void TBitBtn::SetCaption(std::string_view cp1251) {
    SetWindowTextW(Hwnd(native_), Wide(cp1251).c_str());
}

std::string TBitBtn::Caption() const { return Narrow(TextOf(Hwnd(native_))); }

void TBitBtn::SetGlyph(const TBitmap& glyph) { SetGlyphOf(Hwnd(native_), glyph); }

void TBitBtn::SetKind(TBitBtnKind kind) {
    kind_ = kind;
    if (kind != bkClose) return;
    TBitmap g; // the caption stays as set
    CloseGlyph(g);
    SetGlyph(g);
}

void TBitBtn::Click() {
    if (OnClick) OnClick(this);
    if (kind_ == bkClose && owner_) owner_->Close();
}

TPanel::TPanel(TForm* owner) : TControl(owner, NativeOf(MakePanel(owner))) {}

void TPanel::SetCaption(std::string_view cp1251) {
    SetWindowTextW(Hwnd(native_), Wide(cp1251).c_str());
}

std::string TPanel::Caption() const { return Narrow(TextOf(Hwnd(native_))); }

TLabel::TLabel(TForm* owner)
    : TControl(owner, NativeOf(CreateChild(owner, L"STATIC", SS_LEFT | SS_NOPREFIX))) {}

void TLabel::SetCaption(std::string_view cp1251) {
    ::HWND h = Hwnd(native_);
    const std::wstring text = Wide(cp1251);
    SetWindowTextW(h, text.c_str());
    // Sized to its text: advance width and line height.
    HDC dc = GetDC(h);
    HGDIOBJ old = SelectObject(dc, WindowFont());
    SIZE extent{0, 0};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    SetWindowPos(h, nullptr, 0, 0, extent.cx, tm.tmHeight, SWP_NOMOVE | SWP_NOZORDER);
}

std::string TLabel::Caption() const { return Narrow(TextOf(Hwnd(native_))); }

void Clipboard::SetPicture(const TBitmap& picture) {
    if (picture.Empty() || !OpenClipboard(nullptr)) return;
    EmptyClipboard();
    const int w = picture.Width(), h = picture.Height();
    const std::size_t bytes = sizeof(BITMAPINFOHEADER) + std::size_t(w) * h * 4;
    if (HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(mem));
        *header = BITMAPINFOHEADER{};
        header->biSize = sizeof *header;
        header->biWidth = w;
        header->biHeight = h; // bottom-up, as every reader of the clipboard expects
        header->biPlanes = 1;
        header->biBitCount = 32;
        header->biCompression = BI_RGB;
        auto* rows = reinterpret_cast<uint32_t*>(header + 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                rows[std::size_t(h - 1 - y) * w + x] = picture.Pixel(x, y) & 0xFFFFFF;
        GlobalUnlock(mem);
        if (!SetClipboardData(CF_DIB, mem)) GlobalFree(mem);
    }
    CloseClipboard();
}

} // namespace platform
