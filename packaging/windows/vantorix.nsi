; The per-user installer of the Windows agent. It installs into the user's own programs folder,
; which the user can write (the agent keeps its log and exam_data.json beside itself), adds a
; Start-menu shortcut and an uninstaller, and never asks for administrator rights.
;
; makensis -DAGENT_EXE=... -DPROTOCOL_EXE=... -DVERSION=2.1 -DFILE_VERSION=2.1.0.0
;          -DICON_FILE=....ico -DOUT_FILE=... [-DSIGN=scripts/sign] vantorix.nsi

; A 64-bit installer: the agent is a 64-bit program, and it runs where only 64-bit programs do.
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define PRODUCT "Vantorix Agent"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantorix"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUT_FILE}"
Icon "${ICON_FILE}"
UninstallIcon "${ICON_FILE}"

; The installer's own version information, as Explorer shows it.
VIProductVersion "${FILE_VERSION}"
VIFileVersion "${FILE_VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "Vantorix"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${FILE_VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
!ifndef COPYRIGHT
  !define COPYRIGHT "Copyright (C) Vantorix"
!endif
VIAddVersionKey /LANG=1033 "LegalCopyright" "${COPYRIGHT}"

; Authenticode: the uninstaller as it is written into the installer, then the installer itself.
; The script leaves a file unsigned (quietly: the build has said so) when no certificate is set.
!ifdef SIGN
  !uninstfinalize '"${SIGN}" --quiet "%1"' = 0
  !finalize '"${SIGN}" --quiet "%1"' = 0
!endif
InstallDir "$LOCALAPPDATA\Programs\Vantorix"
ShowInstDetails nevershow
ShowUninstDetails nevershow

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Install"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "/oname=vantorix-agent.exe" "${AGENT_EXE}"
  File "/oname=vantorix-protocol.exe" "${PROTOCOL_EXE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\Vantorix"
  CreateShortcut "$SMPROGRAMS\Vantorix\${PRODUCT}.lnk" "$INSTDIR\vantorix-agent.exe" "" \
                 "$INSTDIR\vantorix-agent.exe" 0
  ; The per-user list of installed programs.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Vantorix"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vantorix-agent.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  ; The URL scheme the agent registered for this user goes with it.
  ExecWait '"$INSTDIR\vantorix-protocol.exe" unregister'
  Delete "$SMPROGRAMS\Vantorix\${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\Vantorix"
  Delete "$INSTDIR\vantorix-agent.exe"
  Delete "$INSTDIR\vantorix-protocol.exe"
  Delete "$INSTDIR\vantorix_agent.log"
  Delete "$INSTDIR\uninstall.exe"
  ; The exam records stay: they are the student's data, and a reinstalled agent goes on with
  ; them. The folder goes only when nothing else is left in it.
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
