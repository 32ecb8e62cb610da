/*
 * Makes a child window that holds other controls and frames them with an optional one-pixel bevel.
 * The constructor registers the window class and creates the window with its border style. From
 * then on WM_SIZE lays the held controls out again, and WM_PAINT draws a raised edge in the strip
 * that AlignRect keeps free of them.
 */
#include "panel.h"

namespace korvala::win32 {

namespace {

constexpr wchar_t PanelClass[] = L"KorvalaPanel";

}  // namespace

TPanel::TPanel(TWinControl& parent, const design::TControlDesign& design,
               const design::TPanelDesign& settings)
    : TControl(parent, design), settings_(settings) {
    static const bool registered = [] {
        RegisterClass(PanelClass, CS_HREDRAW | CS_VREDRAW, nullptr);
        return true;
    }();
    (void)registered;
    // The dialog manager's Tab goes into a control parent to the controls it holds.
    DWORD exStyle = WS_EX_CONTROLPARENT;
    if (settings_.BorderStyle == design::TBorderStyle::bsSingle) {
        exStyle |= WS_EX_CLIENTEDGE;
    }
    CreateChild(exStyle, PanelClass, L"", WS_CLIPCHILDREN);
}

int TPanel::BevelWidth() const {
    return settings_.BevelOuter == design::TBevelCut::bvNone ? 0 : 1;
}

RECT TPanel::AlignRect() const {
    RECT rest = TWinControl::AlignRect();
    // Negative amounts move each side inwards: with a bevel, 0,0 to 200,100 becomes 1,1 to 199,99.
    InflateRect(&rest, -BevelWidth(), -BevelWidth());
    return rest;
}

LRESULT TPanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            AlignControls();
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            // Called even when there is no edge to draw, because it validates the update region;
            // otherwise WM_PAINT would keep coming.
            HDC dc = BeginPaint(Handle(), &paint);
            if (settings_.BevelOuter == design::TBevelCut::bvRaised) {
                RECT client;
                GetClientRect(Handle(), &client);
                DrawEdge(dc, &client, BDR_RAISEDINNER, BF_RECT);
            }
            EndPaint(Handle(), &paint);
            return 0;
        }
        default:
            return TControl::WindowProc(message, wParam, lParam);
    }
}

}  // namespace korvala::win32
