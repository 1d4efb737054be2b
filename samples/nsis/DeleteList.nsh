; DeleteList.nsh: the delete list setup.exe reads after a successful run,
; written right: UTF-16 LE with a byte order mark, one path a line, CR LF.
;
; Copy this file beside your engine's script, then:
;
;   Unicode true                 ; NSIS 3; before anything else
;   !include "DeleteList.nsh"
;   Section
;     ...
;     !insertmacro DeleteListStart
;     !insertmacro DeleteListAdd "$EXEDIR\run.exe"
;     !insertmacro DeleteListAdd "$EXEDIR\readme.txt"
;     !insertmacro DeleteListClose
;   SectionEnd
;
; Write the list before the engine ends; setup deletes the listed files
; once the engine has ended with 0 (or 3010, 1641), then the list.
;
; Without `Unicode true` NSIS writes 8-bit text with the system's nearest
; look-alike letters: a package in C:\P1\Łódź\App would name C:\P1\Lódz\App,
; another folder's files. This file therefore refuses to build without it.

!ifndef DELETE_LIST_NSH
!define DELETE_LIST_NSH

!if ${NSIS_CHAR_SIZE} < 2
  !error "DeleteList.nsh needs a Unicode engine: put 'Unicode true' at the top of your script (NSIS 3). An ANSI engine names files with look-alike letters, and setup refuses its list where they differ."
!endif

Var DeleteList

; Starts the list in the temporary folder, with its byte order mark. $TEMP
; has no trailing backslash: the one before the list's name is needed.
!macro DeleteListStart
  FileOpen $DeleteList "$TEMP\quarn_install_delete_list.txt" w
  FileWriteUTF16LE /BOM $DeleteList ""
!macroend

; Adds one full path.
!macro DeleteListAdd path
  FileWriteUTF16LE $DeleteList "${path}$\r$\n"
!macroend

!macro DeleteListClose
  FileClose $DeleteList
!macroend

!endif
