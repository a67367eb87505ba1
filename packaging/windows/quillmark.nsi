; The installer of Quillmark for Windows: for the current user only, without
; administrator rights, into %LOCALAPPDATA%\Programs\Quillmark, with a Start-menu
; shortcut, an entry in Apps & Features and, with the window program, an item in
; Explorer's menu of folders, of a folder's background and of drives that opens the
; window on that folder; its uninstaller removes all of it.
; scripts/package-windows makes it and passes these definitions:
;   VERSION  the version of project(VERSION) in CMakeLists.txt, four numbers
;   STAGE    the folder that holds the programs to install
;   MAIN     the program that the shortcut and the entry show: quillmark.exe, or
;            quillmark-cli.exe in a build without the window program
;   WINDOW   defined when STAGE holds the window program quillmark.exe
;   ICON     the program's icon file
;   OUTFILE  the installer to write
Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define MAKER "Brightfold"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillmark"
!define SETTINGS_KEY "Software\${MAKER}\Quillmark"
; Explorer's item, for the current user only, under the classes of folders, of a
; folder's empty background and of drives.
!define CLASSES "Software\Classes"
!define VERB "Quillmark"
!define VERB_TEXT "用 Quillmark 批量改名"

Name "Quillmark"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Quillmark"
InstallDirRegKey HKCU "${SETTINGS_KEY}" "InstallDir"
BrandingText "Quillmark ${VERSION}"

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=2052 "ProductName" "Quillmark"
VIAddVersionKey /LANG=2052 "CompanyName" "${MAKER}"
VIAddVersionKey /LANG=2052 "FileDescription" "Quillmark 安装程序"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "LegalCopyright" "版权所有 (C) 2026 ${MAKER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!ifdef WINDOW
  !define MUI_FINISHPAGE_RUN "$INSTDIR\quillmark.exe"
  !define MUI_FINISHPAGE_RUN_TEXT "启动 Quillmark"
!endif

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

!macro FolderItem CLASS ARGUMENT
  WriteRegStr HKCU "${CLASSES}\${CLASS}\shell\${VERB}" "" "${VERB_TEXT}"
  WriteRegStr HKCU "${CLASSES}\${CLASS}\shell\${VERB}" "Icon" "$INSTDIR\quillmark.exe,0"
  WriteRegStr HKCU "${CLASSES}\${CLASS}\shell\${VERB}\command" "" '"$INSTDIR\quillmark.exe" "${ARGUMENT}"'
!macroend

Section "Quillmark"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
!ifdef WINDOW
  File "${STAGE}\quillmark.exe"
!endif
  File "${STAGE}\quillmark-cli.exe"
  File "${STAGE}\quillmark.html"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\Quillmark.lnk" "$INSTDIR\${MAIN}" "" "$INSTDIR\${MAIN}" 0 \
    SW_SHOWNORMAL "" "批量重命名文件夹中的文件"

  WriteRegStr HKCU "${SETTINGS_KEY}" "InstallDir" "$INSTDIR"
!ifdef WINDOW
  ; %1 is the folder or drive clicked, %V the folder whose background was clicked. A
  ; drive comes as "C:\", whose separator before the quote the program gives back.
  !insertmacro FolderItem "Directory" "%1"
  !insertmacro FolderItem "Directory\Background" "%V"
  !insertmacro FolderItem "Drive" "%1"
!endif
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Quillmark"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${MAKER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${MAIN},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; Apps & Features shows the size, in KiB.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; Only what the installer put there is removed: the folder goes only when it is
; empty then, so that files of the user's own in a folder chosen for the programs stay.
Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\Quillmark.lnk"
  Delete "$INSTDIR\quillmark.exe"
  Delete "$INSTDIR\quillmark-cli.exe"
  Delete "$INSTDIR\quillmark.html"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${CLASSES}\Directory\shell\${VERB}"
  DeleteRegKey HKCU "${CLASSES}\Directory\Background\shell\${VERB}"
  DeleteRegKey HKCU "${CLASSES}\Drive\shell\${VERB}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKCU "Software\${MAKER}"
SectionEnd
