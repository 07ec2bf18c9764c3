; The setup program: installs Lunora.exe for the current user, without
; administrator rights, with its shortcuts and its entry in Apps & features.
; Built by makensis from the Windows preset:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0.0 -DSTAGE=<folder with Lunora.exe,
;     README.txt, LICENSE.txt> -DROOT=<source tree> -DOUTFILE=<setup.exe> Lunora.nsi
;
; Silent: Lunora-<version>-setup.exe /S [/standard] [/no-softness] [/no-startup]
; (the same words preset the choices page when it is shown).

Unicode true
RequestExecutionLevel user
SetCompressor /SOLID lzma
ManifestDPIAware true

!include MUI2.nsh
!include nsDialogs.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WinMessages.nsh

; The Exit command's id and the tray window's class come from the program's
; own sources, so the two cannot drift apart.
!searchparse /file "${ROOT}/resources/resource.h" "#define ID_EXIT " ID_EXIT
!searchparse /file "${ROOT}/tray/TrayApp.h" `kTrayClassName = "` TRAY_CLASS `"`

!define NAME "Lunora"
!define PUBLISHER "The Lunora project"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${NAME}"
!define SHORTCUT "${NAME}.lnk"
; How long a running copy has to end after its Exit command.
!define EXIT_WAIT_MS 10000

Name "${NAME}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${NAME}"
BrandingText "${NAME} ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${NAME}"
VIAddVersionKey /LANG=0 "FileDescription" "${NAME} ${VERSION} setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${PUBLISHER}"

Var StartWithWindows  ; 1 or 0
Var Rules             ; basic, standard or no-softness
Var Arguments         ; the shortcuts' arguments, from Rules
Var StartupBox
Var BasicRadio
Var StandardRadio
Var NoSoftnessRadio

!define MUI_ICON "${ROOT}/resources/main.ico"
!define MUI_UNICON "${ROOT}/resources/main.ico"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
Page custom ChoicesPage ChoicesLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first is the fallback; otherwise the system's language picks.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Belarusian"
!include "${ROOT}/installer/Strings.nsh"

; ------------------------------------------------------------ a running copy

; Ends every running Lunora: each tray window gets the Exit command, and its
; process is waited for, so that its program file can be replaced or
; removed. Leaves 1 on the stack when all have ended, 0 when one did not.
!macro CloseRunningCopies un
Function ${un}CloseRunningCopies
  ; $3 first: the result takes its place on the stack at the end.
  Push $3
  Push $0
  Push $1
  Push $2
  StrCpy $3 1
  ${Do}
    FindWindow $0 "${TRAY_CLASS}"
    ${If} $0 = 0
      ${Break}
    ${EndIf}
    System::Call 'user32::GetWindowThreadProcessId(p r0, *i .r1)'
    ; SYNCHRONIZE: enough to wait for it.
    System::Call 'kernel32::OpenProcess(i 0x00100000, i 0, i r1) p .r2'
    SendMessage $0 ${WM_COMMAND} ${ID_EXIT} 0 /TIMEOUT=${EXIT_WAIT_MS}
    ${If} $2 P<> 0
      System::Call 'kernel32::WaitForSingleObject(p r2, i ${EXIT_WAIT_MS}) i .r1'
      System::Call 'kernel32::CloseHandle(p r2)'
    ${Else}
      StrCpy $1 0
    ${EndIf}
    ; Still there: it did not take its Exit command in time.
    IsWindow $0 0 +2
    StrCpy $1 1
    ${If} $1 <> 0
      StrCpy $3 0
      ${Break}
    ${EndIf}
  ${Loop}
  Pop $2
  Pop $1
  Pop $0
  Exch $3
FunctionEnd
!macroend
!insertmacro CloseRunningCopies ""
!insertmacro CloseRunningCopies "un."

; Ends running copies, or aborts with a message that says what to do.
!macro EndRunningOrAbort un
  ${Do}
    Call ${un}CloseRunningCopies
    Pop $0
    ${If} $0 = 1
      ${Break}
    ${EndIf}
    DetailPrint "$(StillRunning)"
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(StillRunning)" /SD IDCANCEL IDRETRY +2
    Abort "$(StillRunning)"
  ${Loop}
!macroend

; ------------------------------------------------------------------ choices

Function .onInit
  StrCpy $StartWithWindows 1
  StrCpy $Rules basic
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/standard" $1
  ${IfNot} ${Errors}
    StrCpy $Rules standard
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "/no-softness" $1
  ${IfNot} ${Errors}
    StrCpy $Rules no-softness
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "/no-startup" $1
  ${IfNot} ${Errors}
    StrCpy $StartWithWindows 0
  ${EndIf}
FunctionEnd

Function ChoicesPage
  !insertmacro MUI_HEADER_TEXT "$(ChoicesTitle)" "$(ChoicesSubtitle)"
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateCheckbox} 0 0 100% 12u "$(StartupChoice)"
  Pop $StartupBox
  ${If} $StartWithWindows = 1
    ${NSD_Check} $StartupBox
  ${EndIf}
  ${NSD_CreateLabel} 0 24u 100% 10u "$(RulesLabel)"
  Pop $0
  ${NSD_CreateRadioButton} 8u 38u -8u 12u "$(BasicChoice)"
  Pop $BasicRadio
  ${NSD_CreateRadioButton} 8u 52u -8u 12u "$(StandardChoice)"
  Pop $StandardRadio
  ${NSD_CreateRadioButton} 8u 66u -8u 12u "$(NoSoftnessChoice)"
  Pop $NoSoftnessRadio
  ${Select} $Rules
  ${Case} standard
    ${NSD_Check} $StandardRadio
  ${Case} no-softness
    ${NSD_Check} $NoSoftnessRadio
  ${CaseElse}
    ${NSD_Check} $BasicRadio
  ${EndSelect}
  ${NSD_CreateLabel} 0 86u 100% 30u "$(RulesNote)"
  Pop $0
  nsDialogs::Show
FunctionEnd

Function ChoicesLeave
  ${NSD_GetState} $StartupBox $StartWithWindows
  ${If} $StartWithWindows = ${BST_CHECKED}
    StrCpy $StartWithWindows 1
  ${Else}
    StrCpy $StartWithWindows 0
  ${EndIf}
  StrCpy $Rules basic
  ${NSD_GetState} $StandardRadio $0
  ${If} $0 = ${BST_CHECKED}
    StrCpy $Rules standard
  ${EndIf}
  ${NSD_GetState} $NoSoftnessRadio $0
  ${If} $0 = ${BST_CHECKED}
    StrCpy $Rules no-softness
  ${EndIf}
FunctionEnd

; ------------------------------------------------------------------ install

Section "-Lunora"
  !insertmacro EndRunningOrAbort ""

  ; The program reads no settings: the rules are its shortcuts' arguments.
  ${Select} $Rules
  ${Case} standard
    StrCpy $Arguments "/standard"
  ${Case} no-softness
    StrCpy $Arguments "/no-softness"
  ${CaseElse}
    StrCpy $Arguments ""
  ${EndSelect}

  SetOutPath "$INSTDIR"
  File "${STAGE}/Lunora.exe"
  File "${STAGE}/README.txt"
  File "${STAGE}/LICENSE.txt"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${SHORTCUT}" "$INSTDIR\Lunora.exe" "$Arguments" "$INSTDIR\Lunora.exe" 0
  ${If} $StartWithWindows = 1
    CreateShortcut "$SMSTARTUP\${SHORTCUT}" "$INSTDIR\Lunora.exe" "$Arguments" "$INSTDIR\Lunora.exe" 0
  ${Else}
    ; An earlier install may have made it.
    Delete "$SMSTARTUP\${SHORTCUT}"
  ${EndIf}

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Lunora.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"

  ; The new copy runs at once, as it will at the next log-on.
  Exec '"$INSTDIR\Lunora.exe" $Arguments'
SectionEnd

; ---------------------------------------------------------------- uninstall

; Exactly what the install made, and the folder only if nothing else is in it.
Section "Uninstall"
  !insertmacro EndRunningOrAbort "un."
  Delete "$INSTDIR\Lunora.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${SHORTCUT}"
  Delete "$SMSTARTUP\${SHORTCUT}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
