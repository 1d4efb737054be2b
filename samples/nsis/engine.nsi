; A sample installer engine built with NSIS, shipped as run.exe beside
; setup.exe: `run.exe --install ...` installs one file, `run.exe --uninstall`
; removes it, and either way the engine names the package's own files for
; setup to delete once it has ended. Build it with
;   makensis engine.nsi
; (-DOUTPUT=<path> writes it elsewhere).
Unicode true
Target amd64-unicode
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "DeleteList.nsh"

Name "Sample engine"
!ifndef OUTPUT
  !define OUTPUT "run.exe"
!endif
OutFile "${OUTPUT}"
RequestExecutionLevel user
SilentInstall silent
AutoCloseWindow true

!define APP_FOLDER "C:\SampleApp"

Section
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "--uninstall" $1
  ${If} ${Errors}
    CreateDirectory "${APP_FOLDER}"
    FileOpen $2 "${APP_FOLDER}\hello.txt" w
    FileWrite $2 "Hello from the sample application.$\r$\n"
    FileClose $2
  ${Else}
    Delete "${APP_FOLDER}\hello.txt"
    RMDir "${APP_FOLDER}"
  ${EndIf}
  !insertmacro DeleteListStart
  !insertmacro DeleteListAdd "$EXEDIR\run.exe"
  !insertmacro DeleteListAdd "$EXEDIR\readme.txt"
  !insertmacro DeleteListClose
  SetErrorLevel 0
SectionEnd
