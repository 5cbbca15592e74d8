; Per-user installer: no administrator rights, everything under the user's
; own profile and registry. Built by make_installers.sh, which passes:
;   VERSION     the program's version (x.y.z, from project() in CMake)
;   STAGE       folder holding velmora.exe, velmora-update.exe and WebView2Loader.dll
;   ICON        the program's .ico
;   OUTFILE     the installer to write
;   IDENTIFIER  the profile folder's name (kept on uninstall)
;   SIGN        optional: a command that signs the file given as %1
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WordFunc.nsh

!ifndef VERSION | STAGE | ICON | OUTFILE | IDENTIFIER
  !error "make_installers.sh passes VERSION, STAGE, ICON, OUTFILE and IDENTIFIER"
!endif
!ifdef SIGN
  !finalize '"${SIGN}" "%1"'
  !uninstfinalize '"${SIGN}" "%1"'
!endif

!define PRODUCT "Velmora"
!define PUBLISHER "Velmora"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define RUNTIME_GUID "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define RUNTIME_URL "https://developer.microsoft.com/microsoft-edge/webview2/"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
; Always this folder in the user's own profile, which only the user (and
; the computer's administrators) may write to. A folder elsewhere, such as
; C:\Velmora, inherits "Authenticated Users: Modify" from the drive's root:
; another user could replace the program, or put a DLL beside it, and the
; Start-menu shortcut would run it. So there is no folder page, and neither
; /D= nor an earlier installation elsewhere moves it (.onInit).
!define INSTALL_FOLDER "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDir "${INSTALL_FOLDER}"
Var EarlierLocation
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1049 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1049 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1049 "FileDescription" "Установка ${PRODUCT}"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "LegalCopyright" "${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\velmora.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Запустить ${PRODUCT}"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "${PRODUCT} будет удалена из этой папки. Ваши данные и вход в учётную запись (папка %LOCALAPPDATA%\${IDENTIFIER}) сохранятся; чтобы удалить и их, удалите эту папку вручную."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "${PRODUCT} удалена. Ваши данные и вход в учётную запись сохранены в папке %LOCALAPPDATA%\${IDENTIFIER}."
!insertmacro MUI_UNPAGE_FINISH

!insertmacro MUI_LANGUAGE "Russian"

Function .onInit
  SetShellVarContext current
  ; /D= has set $INSTDIR by now; the fixed folder replaces it.
  StrCpy $INSTDIR "${INSTALL_FOLDER}"
  ReadRegStr $EarlierLocation HKCU "${UNINSTALL_KEY}" "InstallLocation"
FunctionEnd

; An earlier version that was installed in another folder (its installer let
; the user choose one) moves here: its files there go, so that nothing is
; left to start from a folder others may write to. Only the files an
; installation puts there, and the folder only when it is then empty.
Function RemoveEarlierLocation
  ${If} $EarlierLocation == ""
  ${OrIf} $EarlierLocation == $INSTDIR
    Return
  ${EndIf}
  DetailPrint "Удаление прежней установки из папки $EarlierLocation"
  Delete "$EarlierLocation\velmora.exe"
  Delete "$EarlierLocation\velmora-update.exe"
  Delete "$EarlierLocation\velmora-update.exe.old"
  Delete "$EarlierLocation\WebView2Loader.dll"
  Delete "$EarlierLocation\uninstall.exe"
  RMDir "$EarlierLocation"
FunctionEnd

; The web view's runtime counts as installed when one of its registration
; keys carries a version above 0.0.0.0 (the keys its loader reads). Sets $R0
; to the version found, or "" when there is none; uses $R1 and $R2.
Function FindWebViewRuntime
  StrCpy $R0 ""
  SetRegView 64
  !macro _runtime_key ROOT KEY
    ${If} $R0 == ""
      ReadRegStr $R1 ${ROOT} "${KEY}" "pv"
      ${If} $R1 != ""
        ${VersionCompare} $R1 "0.0.0.0" $R2
        ${If} $R2 == 1
          StrCpy $R0 $R1
        ${EndIf}
      ${EndIf}
    ${EndIf}
  !macroend
  !insertmacro _runtime_key HKLM "SOFTWARE\WOW6432Node\Microsoft\EdgeUpdate\Clients\${RUNTIME_GUID}"
  !insertmacro _runtime_key HKLM "SOFTWARE\Microsoft\EdgeUpdate\Clients\${RUNTIME_GUID}"
  !insertmacro _runtime_key HKCU "Software\Microsoft\EdgeUpdate\Clients\${RUNTIME_GUID}"
FunctionEnd

; A running velmora.exe is never overwritten: Windows would refuse to replace
; it anyway, leaving a mixed installation. A silent installation (the
; updater's) waits until the program has closed; one by hand asks the user
; to close it. Windows keeps a running program's file from being opened for
; writing, which is how a running copy is recognised.
Function WaitForClosedClient
  ${DoWhile} ${FileExists} "$INSTDIR\velmora.exe"
    ClearErrors
    FileOpen $0 "$INSTDIR\velmora.exe" a
    ${IfNot} ${Errors}
      FileClose $0
      ${Break}
    ${EndIf}
    ${If} ${Silent}
      Sleep 1000
    ${Else}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT} сейчас запущена. Закройте её и нажмите «Повторить», чтобы продолжить установку." IDRETRY retry
      Abort
      retry:
    ${EndIf}
  ${Loop}
FunctionEnd

Section "${PRODUCT}" main
  SectionIn RO
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  Call WaitForClosedClient
  File "${STAGE}\velmora.exe"
  File "${STAGE}\WebView2Loader.dll"
  ; The updater that started this installation is still running from here:
  ; a running program may be renamed, not replaced. The old copy goes when
  ; it can (the next updater run, the next installation or the uninstall).
  Delete "$INSTDIR\velmora-update.exe.old"
  Rename "$INSTDIR\velmora-update.exe" "$INSTDIR\velmora-update.exe.old"
  File "${STAGE}\velmora-update.exe"
  Delete "$INSTDIR\velmora-update.exe.old"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  Call RemoveEarlierLocation
  ; The shortcut starts the updater, which starts the client at once and
  ; looks for a new version in the background.
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\velmora-update.exe" "" "$INSTDIR\velmora.exe" 0

  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\velmora.exe",0'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1

  ; The program says so itself when the runtime is missing at start; here the
  ; user learns it before the first start. A silent installation goes on
  ; without asking and leaves what it found for whoever deploys it.
  Call FindWebViewRuntime
  ${If} $R0 == ""
    WriteRegStr HKCU "${UNINSTALL_KEY}" "WebView2Runtime" "missing"
    DetailPrint "Среда выполнения Microsoft Edge WebView2 не найдена."
    MessageBox MB_OK|MB_ICONINFORMATION "Для работы ${PRODUCT} нужна среда выполнения Microsoft Edge WebView2, а на этом компьютере она не найдена.$\r$\n$\r$\nСкачайте и установите её со страницы:$\r$\n${RUNTIME_URL}$\r$\n$\r$\nУстановка ${PRODUCT} будет продолжена." /SD IDOK
  ${Else}
    WriteRegStr HKCU "${UNINSTALL_KEY}" "WebView2Runtime" "$R0"
    DetailPrint "Найдена среда выполнения Microsoft Edge WebView2 $R0."
  ${EndIf}
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\velmora.exe"
  Delete "$INSTDIR\velmora-update.exe"
  Delete "$INSTDIR\velmora-update.exe.old"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ; The updater's downloads and state; the profile folder stays.
  RMDir /r "$LOCALAPPDATA\${IDENTIFIER}.update"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DetailPrint "Ваши данные и вход в учётную запись сохранены в папке $LOCALAPPDATA\${IDENTIFIER}."
SectionEnd
