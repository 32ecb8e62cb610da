#!/usr/bin/env bash
# Fails when a Windows program imports a DLL that Windows itself does not ship: the programs are
# linked statically so that the .exe is all there is to copy.
#   tools/check-windows-imports.sh PROGRAM.exe...
set -euo pipefail
status=0
for program in "$@"; do
    while read -r dll; do
        case ${dll,,} in
            kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | ntdll.dll) ;;
            # The desktop program's: drawing, the shell's pictures and short sizes, the common
            # controls, and the accessible objects of its lists.
            gdi32.dll | msimg32.dll | shell32.dll | shlwapi.dll | comctl32.dll | oleacc.dll | oleaut32.dll | ole32.dll) ;;
            *) echo "check-windows-imports.sh: $program imports $dll" >&2; status=1 ;;
        esac
    done < <(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^\s*DLL Name: //p')
done
exit "$status"
