; The Windows installer: a per-user install that needs no administrator, into
; the user's own programs folder, with a Start-menu entry. Installing writes and
; uninstalling removes only files of its own; the user's own files
; (%APPDATA%\Briefels, and any briefels.* beside the program) stay.
; makensis gets VERSION, EXE, EXAMPLE, LICENSE, SOURCES, ICON and OUTFILE with -D.

Unicode true
; The 32-bit stub does not run on a 64-bit-only system (nor under such a wine).
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Briefels"

Name "Briefels ${VERSION}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$LOCALAPPDATA\Programs\Briefels"
ShowInstDetails show

LoadLanguageFile "${NSISDIR}\Contrib\Language files\Dutch.nlf"
LicenseText "Briefels is vrije software onder de GNU General Public License, versie 3 of later. BRONCODE.txt in de programmamap zegt waar de broncode staat."
LicenseData "${LICENSE}"

Page license
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section
    SetOutPath "$INSTDIR"
    File "/oname=briefels.exe" "${EXE}"
    ; The example template, under a name of its own: an installed copy starts
    ; the user's own briefels.txt from it, and a briefels.txt here is the user's.
    File "/oname=briefels-voorbeeld.txt" "${EXAMPLE}"
    File "/oname=LICENSE.txt" "${LICENSE}"
    File "/oname=BRONCODE.txt" "${SOURCES}"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateShortCut "$SMPROGRAMS\Briefels.lnk" "$INSTDIR\briefels.exe" "" "$INSTDIR\briefels.exe" 0

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Briefels"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Briefels"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\briefels.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    Delete "$SMPROGRAMS\Briefels.lnk"
    Delete "$INSTDIR\briefels.exe"
    Delete "$INSTDIR\briefels-voorbeeld.txt"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\BRONCODE.txt"
    Delete "$INSTDIR\uninstall.exe"
    ; Only when empty: whatever else is in the folder is not ours to remove.
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
