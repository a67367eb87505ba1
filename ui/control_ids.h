// The numbers of the windows' controls, resources and commands. The control
// numbers are the window ids, so FindWindow(IDC_DELETE_TEXT) finds the delete-text box.
#pragma once

// The system headers of some platforms define this one with the same value.
#ifndef IDOK
enum : int { IDOK = 1 };
#endif

enum : int {
    IDC_STATIC = -1,

    IDD_ABOUTBOX = 100,
    IDS_ABOUTBOX = 101,
    IDD_MAIN_DIALOG = 102,
    IDR_MAINFRAME = 128,

    IDC_FOLDER_PATH = 1000,
    IDC_CHOOSE_FOLDER = 1001,
    IDC_MODE_SEQUENCE = 1002,
    IDC_MODE_DELETE = 1003,
    IDC_MODE_INSERT = 1004,
    IDC_MODE_REPLACE = 1005,
    IDC_SEQ_BASE_TEXT = 1006,
    IDC_SEQ_START_NUMBER = 1007,
    IDC_DELETE_TEXT = 1008,
    IDC_FILE_LIST = 1009,
    IDC_INSERT_POSITION = 1010,
    IDC_REPLACE_WITH = 1012,
    IDC_INSERT_TEXT = 1013,
    IDC_REPLACE_FIND = 1014,
    IDC_PROGRESS_TEXT = 1017,
    IDC_FILE_LIST_LABEL = 1018,
    IDC_SEQ_EXTENSION = 1019,
    IDC_ABOUT_BUTTON = 1020,
};

// The window's own commands of its system menu; their low four bits are zero, as
// system-command numbers require.
inline constexpr unsigned IDM_ABOUTBOX = 0x0010;
inline constexpr unsigned IDM_UNDO_PASS = 0x0020;
inline constexpr unsigned IDM_PREVIEW = 0x0030;
