/*
 * Registers without exclusion flags; a failure HRESULT comes back as false.
 */
#include "app/restart_manager.h"

#include <windows.h>

bool RegisterForRestart() { return SUCCEEDED(RegisterApplicationRestart(nullptr, 0)); }
