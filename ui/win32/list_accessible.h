#pragma once

#include <oleacc.h>
#include <windows.h>

#include <functional>
#include <string>

namespace korvala::win32 {

// The accessible object of a list box: the system's own for it, which names each line (child 1
// for the first) and says what it is, with each line's description added from `description`;
// where the system makes none for a list box (Wine), one of its own that names the lines and
// their roles, states and places. Released by its last holder; the list disconnects it first, as
// screen readers may hold it past the list's end.
IAccessible* MakeListAccessible(HWND list, std::function<std::wstring(long child)> description);
void DisconnectListAccessible(IAccessible* accessible);

}  // namespace korvala::win32
