// Numbers of the program's own Windows resources, shared by the resource script
// and any code that loads them by number.
#pragma once

#define IDD_ABOUTBOX     100
#define IDS_ABOUTBOX     101
#define IDD_MAIN_DIALOG  102
#define IDR_MAINFRAME    128
#define IDM_ABOUTBOX     0x0010
