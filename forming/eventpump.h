#pragma once

#include <functional>

// Long forming work runs on the GUI thread's watch: the window keeps painting,
// but keyboard, mouse, drops and close requests that arrive meanwhile are
// dropped, so the package is neither edited nor closed under the run, nor
// afterwards by input the user gave to a window that seemed frozen.

// Handles what is pending; user input is dropped.
void pumpEventsWithoutInput();

// Runs work on a thread of its own and waits for it, handling events without
// user input; work must not touch widgets or objects of the GUI thread.
bool runWithoutInput(const std::function<bool()>& work);
