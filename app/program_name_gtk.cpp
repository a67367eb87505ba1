/*
 * Sets GLib's program name, which GTK picks up at start-up.
 */
#include "app/program_name.h"

#include <glib.h>

void SetProgramName(const char* name) { g_set_prgname(name); }
