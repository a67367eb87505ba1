// The name the desktop knows the program by (it matches the desktop entry).
#pragma once

// Called before the window system starts.
void SetProgramName(const char* name);
