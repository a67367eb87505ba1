// The number of the resource that holds quillmark-cli.exe's Chinese catalog, shared
// by the resource script and the code that reads it.
#pragma once

#define IDR_MESSAGES_ZH 200
