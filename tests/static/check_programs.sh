#!/bin/sh
# Checks the built programs of one architecture and prints a size report:
#   check_programs.sh x64|x86 <windows build folder> [<package authors' guide>]
# Each program: the right PE form, the Windows GUI subsystem, the entry at
# ProgramStart, imports from KERNEL32 and ADVAPI32 only for setup (it loads
# USER32 and SHELL32 where it needs them), KERNEL32 and USER32 for
# Kestrowind (no C run-time), a manifest and version
# information; x64 within its size budget; and, given the guide, that its
# size table gives the very sizes built.
set -u
arch=$1
dir=$2
guide=${3:-}
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if [ "$arch" = x64 ]; then
    tools=x86_64-w64-mingw32 format=pei-x86-64 magic=020b
else
    tools=i686-w64-mingw32 format=pei-i386 magic=010b
fi

check() {
    program=$1 allowed=$2 budget=$3
    exe="$dir/$program.exe"
    [ -f "$exe" ] || { fail "$exe is missing"; return; }
    headers=$($tools-objdump -p "$exe")
    size=$(wc -c < "$exe")
    imports=$(echo "$headers" | sed -n 's/^.*DLL Name: //p' | sort | tr '\n' ' ')
    printf '%-8s %-16s %6d bytes  imports: %s\n' "$arch" "$program.exe" "$size" "$imports"

    $tools-objdump -f "$exe" | grep -q "file format $format" || fail "$program: not $format"
    echo "$headers" | grep -q "^Magic[[:space:]]*$magic" || fail "$program: optional header magic is not $magic"
    echo "$headers" | grep -q "^Subsystem[[:space:]]*00000002" || fail "$program: not a Windows GUI program"

    # The entry point must be ProgramStart, as the link map places it.
    base=$(echo "$headers" | sed -n 's/^ImageBase[[:space:]]*//p')
    start=$(echo "$headers" | sed -n 's/^AddressOfEntryPoint[[:space:]]*//p')
    symbol=$(awk '$2 == "ProgramStart" { print $1; exit }' "$dir/$program.map")
    [ -n "$symbol" ] || fail "$program: no ProgramStart in the link map"
    [ -n "$symbol" ] && [ $((0x$base + 0x$start)) -eq $((symbol)) ] ||
        fail "$program: entry 0x$start is not ProgramStart ($symbol)"

    for dll in $imports; do
        case " $allowed " in *" $dll "*) ;; *) fail "$program imports $dll" ;; esac
    done
    $tools-objcopy -O binary --only-section=.rsrc "$exe" "$dir/$program.rsrc"
    grep -aq 'requestedExecutionLevel level="asInvoker"' "$dir/$program.rsrc" ||
        grep -aq 'requestedExecutionLevel level="requireAdministrator"' "$dir/$program.rsrc" ||
        fail "$program: no manifest with an execution level"
    # Version keys are UTF-16: every other byte is NUL.
    tr -d '\000' < "$dir/$program.rsrc" | grep -aq 'FileVersion' || fail "$program: no version information"
    if [ "$budget" -gt 0 ] && [ "$size" -gt "$budget" ]; then
        fail "$program.exe is $size bytes, over its budget of $budget"
    fi
    [ -n "$guide" ] && check_guide "$program" "$size"
}

# The guide's row "| setup.exe | 27,648 bytes | 31,232 bytes |": x64's
# figure in the second column, x86's in the third.
check_guide() {
    program=$1 size=$2
    if [ "$arch" = x64 ]; then column=3; else column=4; fi
    row=$(grep -m1 "^| $program.exe |" "$guide")
    stated=$(echo "$row" | cut -d'|' -f$column | tr -d ' ,' | sed 's/bytes$//')
    [ "$stated" = "$size" ] ||
        fail "the guide gives $program.exe ($arch) as '${stated:-nothing}', the build makes $size bytes"
}

if [ "$arch" = x64 ]; then setup_budget=49152 popper_budget=4096; else setup_budget=0 popper_budget=0; fi
check setup "ADVAPI32.dll KERNEL32.dll" $setup_budget
check Kestrowind "KERNEL32.dll USER32.dll" $popper_budget
if [ $failures -ne 0 ]; then exit 1; fi
echo "$arch programs: form, entry, imports, resources and size as required"
