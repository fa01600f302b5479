// The program's windows, created once, hidden, in a fixed order.
#pragma once

// Creates every window and stores it in its global; each window's creation
// handler runs once its global is set. The main window comes first.
void CreateWindows();
// Frees them in the reverse order (tests; the program keeps them to the end).
void DestroyWindows();
