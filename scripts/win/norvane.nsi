; The Windows installer: makensis -DVERSION=x.y -DSRCDIR=<portable folder>
;   -DICON=<norvane.ico> -DOUTFILE=<Norvane-x.y-setup.exe> norvane.nsi
; (scripts/build-windows.sh). A per-user installation: no administrator rights,
; the program under %LOCALAPPDATA%\Programs\Norvane, its application folder
; (Server.INI, dictionaries, notice) %LOCALAPPDATA%\Norvane, filled by the
; program on its first start from the installed files. The uninstaller leaves
; that folder: it holds the user's settings.
; A 64-bit installer for the 64-bit program (Windows 10/11 x64).
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define APPKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Norvane"

Name "Norvane"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$LOCALAPPDATA\Programs\Norvane"
InstallDirRegKey HKCU "Software\Norvane" "InstallDir"
BrandingText "Norvane ${VERSION}"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=2052 "ProductName" "Norvane"
VIAddVersionKey /LANG=2052 "FileDescription" "Norvane ${VERSION} Setup"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "CompanyName" "Norvane"
VIAddVersionKey /LANG=2052 "LegalCopyright" "Copyright (C) Norvane. All rights reserved."

!include "MUI2.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION StartNorvane
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

Function StartNorvane
  SetOutPath "$INSTDIR"
  Exec '"$INSTDIR\norvane.exe" --app-dir "$LOCALAPPDATA\Norvane"'
FunctionEnd

Section "Norvane"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File /r "${SRCDIR}/*"
  ; The application folder must exist for --app-dir; the program fills it.
  CreateDirectory "$LOCALAPPDATA\Norvane"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  ; Start menu: the shortcut starts in the program folder with the user's application folder.
  CreateDirectory "$SMPROGRAMS\Norvane"
  CreateShortcut "$SMPROGRAMS\Norvane\Norvane.lnk" "$INSTDIR\norvane.exe" '--app-dir "$LOCALAPPDATA\Norvane"' \
    "$INSTDIR\norvane.exe" 0 SW_SHOWNORMAL "" "Norvane"
  CreateShortcut "$SMPROGRAMS\Norvane\卸载 Norvane.lnk" "$INSTDIR\Uninstall.exe"
  WriteRegStr HKCU "Software\Norvane" "InstallDir" "$INSTDIR"
  ; Apps & features (per user).
  WriteRegStr HKCU "${APPKEY}" "DisplayName" "Norvane"
  WriteRegStr HKCU "${APPKEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${APPKEY}" "Publisher" "Norvane"
  WriteRegStr HKCU "${APPKEY}" "DisplayIcon" "$INSTDIR\norvane.exe,0"
  WriteRegStr HKCU "${APPKEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${APPKEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${APPKEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${APPKEY}" "NoModify" 1
  WriteRegDWORD HKCU "${APPKEY}" "NoRepair" 1
  SectionGetSize 0 $0
  WriteRegDWORD HKCU "${APPKEY}" "EstimatedSize" $0
SectionEnd

!macro RemovePluginFolders
  RMDir /r "$INSTDIR\platforms"
  RMDir /r "$INSTDIR\styles"
  RMDir /r "$INSTDIR\sqldrivers"
  RMDir /r "$INSTDIR\tls"
  RMDir /r "$INSTDIR\imageformats"
  RMDir /r "$INSTDIR\networkinformation"
  RMDir /r "$INSTDIR\translations"
!macroend

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\Norvane\Norvane.lnk"
  Delete "$SMPROGRAMS\Norvane\卸载 Norvane.lnk"
  RMDir "$SMPROGRAMS\Norvane"
  ; Only what the installer put there (the folder may have been chosen by hand).
  Delete "$INSTDIR\*.exe"
  Delete "$INSTDIR\*.dll"
  Delete "$INSTDIR\Dict_*.sqlite"
  Delete "$INSTDIR\Server.INI"
  Delete "$INSTDIR\Readme.txt"
  Delete "$INSTDIR\Install.txt"
  Delete "$INSTDIR\norvane.ico"
  !insertmacro RemovePluginFolders
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${APPKEY}"
  DeleteRegKey HKCU "Software\Norvane"
SectionEnd
