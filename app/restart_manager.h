// Registration with the system's restart manager (Windows).
#pragma once

// Lets the system restart the program after an update or a hang, with no command
// line (the program reads none) and no recovery. False when the system refused.
bool RegisterForRestart();
