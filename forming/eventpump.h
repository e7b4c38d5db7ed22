#pragma once

#include <functional>

// Long forming work runs on the GUI thread's watch: the window keeps painting,
// but keyboard, mouse and close requests wait until the work is over, so the
// package cannot be edited or closed under it.

// Handles what is pending, except user input.
void pumpEventsWithoutInput();

// Runs work on a thread of its own and waits for it without taking user input;
// work must not touch widgets or objects of the GUI thread.
bool runWithoutInput(const std::function<bool()>& work);
