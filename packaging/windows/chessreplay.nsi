; The Windows installer: for all users of the machine, 64-bit, in Russian on a Russian
; Windows and in English on any other. The build (CMakeLists.txt here) passes VERSION,
; VERSION4 (four numbers), STAGE (the folder of the program's files), FILES (their list,
; the macro ChessReplayFiles), OPEN (chessreplay-open.exe), ICON and OUTFILE.
; The uninstaller removes what this made, file by file and key by key, and nothing else.
Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
!include "MUI2.nsh"
!include "FileFunc.nsh"

!define PRODUCT "Chess Replay"
!define PUBLISHER "chessreplay maintainers"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ChessReplay"
; "Open with" for .txt and .pgn files without taking the default: a ProgID of ours among each
; type's OpenWithProgids (as Windows documents it), and the program's Applications entry for
; its name and for a chessreplay.exe chosen with "Look for another app".
!define PROGID "ChessReplay.Record"
!define PROGID_KEY "Software\Classes\${PROGID}"
!define TXT_KEY "Software\Classes\.txt"
!define PGN_PROGID "ChessReplay.Pgn"
!define PGN_PROGID_KEY "Software\Classes\${PGN_PROGID}"
!define PGN_KEY "Software\Classes\.pgn"
!define APP_KEY "Software\Classes\Applications\chessreplay.exe"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINST_KEY}" "InstallLocation"
RequestExecutionLevel admin
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION4}"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "GPL-3.0-or-later"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; NSIS takes the user's language where it has it; the first one inserted otherwise.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Russian"

LangString DESCRIPTION ${LANG_ENGLISH} "Replays recorded chess games"
LangString DESCRIPTION ${LANG_RUSSIAN} "Воспроизведение записанных шахматных партий"
LangString RECORD ${LANG_ENGLISH} "Chess game record"
LangString RECORD ${LANG_RUSSIAN} "Запись шахматной партии"
LangString PGN ${LANG_ENGLISH} "PGN chess games"
LangString PGN ${LANG_RUSSIAN} "Шахматные партии PGN"

!macro Install NAME
  File "${STAGE}/${NAME}"
!macroend
!macro Remove NAME
  Delete "$INSTDIR\${NAME}"
!macroend
!include "${FILES}"

; Explorer reads the file types again.
!macro AssociationsChanged
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
!macroend

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section
  SetOutPath "$INSTDIR"
  !insertmacro ChessReplayFiles Install
  File "${OPEN}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; The shortcut's working folder is $OUTDIR, the install folder: the program reads its
  ; pictures from its working folder.
  CreateShortcut "${SHORTCUT}" "$INSTDIR\chessreplay.exe" "" "$INSTDIR\chessreplay.exe" 0 \
    SW_SHOWNORMAL "" "$(DESCRIPTION)"

  WriteRegStr HKLM "${PROGID_KEY}" "" "$(RECORD)"
  WriteRegStr HKLM "${PROGID_KEY}\DefaultIcon" "" "$INSTDIR\chessreplay.exe,0"
  WriteRegStr HKLM "${PROGID_KEY}\shell\open\command" "" '"$INSTDIR\chessreplay-open.exe" "%1"'
  WriteRegStr HKLM "${TXT_KEY}\OpenWithProgids" "${PROGID}" ""
  WriteRegStr HKLM "${PGN_PROGID_KEY}" "" "$(PGN)"
  WriteRegStr HKLM "${PGN_PROGID_KEY}\DefaultIcon" "" "$INSTDIR\chessreplay.exe,0"
  WriteRegStr HKLM "${PGN_PROGID_KEY}\shell\open\command" "" '"$INSTDIR\chessreplay-open.exe" "%1"'
  WriteRegStr HKLM "${PGN_KEY}\OpenWithProgids" "${PGN_PROGID}" ""
  WriteRegStr HKLM "${APP_KEY}" "FriendlyAppName" "${PRODUCT}"
  WriteRegStr HKLM "${APP_KEY}\DefaultIcon" "" "$INSTDIR\chessreplay.exe,0"
  WriteRegStr HKLM "${APP_KEY}\shell\open\command" "" '"$INSTDIR\chessreplay-open.exe" "%1"'
  WriteRegStr HKLM "${APP_KEY}\SupportedTypes" ".txt" ""
  WriteRegStr HKLM "${APP_KEY}\SupportedTypes" ".pgn" ""
  !insertmacro AssociationsChanged

  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINST_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\chessreplay.exe,0"
  WriteRegStr HKLM "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINST_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  !insertmacro ChessReplayFiles Remove
  Delete "$INSTDIR\chessreplay-open.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR" ; only when empty: files the user put there stay
  Delete "${SHORTCUT}"

  DeleteRegKey HKLM "${PROGID_KEY}"
  DeleteRegValue HKLM "${TXT_KEY}\OpenWithProgids" "${PROGID}"
  ; Windows has .txt and its OpenWithProgids; where the installer made them (Wine has
  ; neither), they go once nothing else is in them, and so do those of .pgn.
  DeleteRegKey /ifempty HKLM "${TXT_KEY}\OpenWithProgids"
  DeleteRegKey /ifempty HKLM "${TXT_KEY}"
  DeleteRegKey HKLM "${PGN_PROGID_KEY}"
  DeleteRegValue HKLM "${PGN_KEY}\OpenWithProgids" "${PGN_PROGID}"
  DeleteRegKey /ifempty HKLM "${PGN_KEY}\OpenWithProgids"
  DeleteRegKey /ifempty HKLM "${PGN_KEY}"
  DeleteRegKey HKLM "${APP_KEY}"
  !insertmacro AssociationsChanged
  DeleteRegKey HKLM "${UNINST_KEY}"
SectionEnd
