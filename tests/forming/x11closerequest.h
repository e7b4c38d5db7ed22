#pragma once

// Asks the X server to deliver a close request to a top-level window, as a
// window manager's close button does; false without a display. Kept apart
// because Xlib's macros clash with Qt's names.
bool sendCloseRequest(unsigned long window);
