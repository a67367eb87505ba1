#include "app/program_name.h"

// Windows takes the program's name from its executable and version block.
void SetProgramName(const char*) {}
