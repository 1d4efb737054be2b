#!/usr/bin/python3
"""Reads built programs as a reviewer's hardening checker would, with pefile:

    check_hardening.py x64|x86 program.exe[:DLL,DLL] ...

Each program must have:
- a dynamic base the loader can use: DYNAMIC_BASE, relocations not marked
  stripped, and a relocation directory with at least one entry (Windows
  loads an image without them at its preferred address every time);
- HIGH_ENTROPY_VA on x64, NX on both, NO_SEH on x86;
- no section both writable and executable;
- a checksum, and the right one;
- a manifest that runs as the invoker, asks for Common Controls 6 and is
  aware of each monitor's DPI (per-monitor v2, and dpiAware for older
  systems);
- exactly the listed imports, when a list follows the name.
"""
import sys
import xml.etree.ElementTree as ElementTree

import pefile

DYNAMIC_BASE = 0x0040
HIGH_ENTROPY_VA = 0x0020
NX_COMPAT = 0x0100
NO_SEH = 0x0400
RELOCS_STRIPPED = 0x0001
SCN_WRITE = 0x80000000
SCN_EXECUTE = 0x20000000
RT_MANIFEST = 24

ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
SETTINGS_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"


def check_relocations(image, fail):
    characteristics = image.OPTIONAL_HEADER.DllCharacteristics
    if not characteristics & DYNAMIC_BASE:
        fail("no DYNAMIC_BASE")
    if image.FILE_HEADER.Characteristics & RELOCS_STRIPPED:
        fail("relocations marked stripped")
    directory = image.OPTIONAL_HEADER.DATA_DIRECTORY[
        pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_BASERELOC"]]
    blocks = getattr(image, "DIRECTORY_ENTRY_BASERELOC", [])
    entries = sum(1 for block in blocks for entry in block.entries if entry.type != 0)
    if directory.Size == 0 or entries == 0:
        fail("a dynamic base without relocations: Windows cannot move the image")
    return entries


def check_flags(image, arch, fail):
    characteristics = image.OPTIONAL_HEADER.DllCharacteristics
    if not characteristics & NX_COMPAT:
        fail("no NX_COMPAT")
    if arch == "x64" and not characteristics & HIGH_ENTROPY_VA:
        fail("no HIGH_ENTROPY_VA")
    if arch == "x86" and not characteristics & NO_SEH:
        fail("no NO_SEH")
    for section in image.sections:
        if section.Characteristics & SCN_WRITE and section.Characteristics & SCN_EXECUTE:
            name = section.Name.rstrip(b"\0").decode(errors="replace")
            fail(f"section {name} is writable and executable")


def check_checksum(image, fail):
    stated = image.OPTIONAL_HEADER.CheckSum
    if stated == 0 or stated != image.generate_checksum():
        fail(f"checksum {stated:#x}, the file's is {image.generate_checksum():#x}")


def read_manifest(image):
    if not hasattr(image, "DIRECTORY_ENTRY_RESOURCE"):
        return None
    for kind in image.DIRECTORY_ENTRY_RESOURCE.entries:
        if kind.id != RT_MANIFEST:
            continue
        for name in kind.directory.entries:
            for language in name.directory.entries:
                data = language.data.struct
                return image.get_data(data.OffsetToData, data.Size)
    return None


def check_manifest(image, fail):
    text = read_manifest(image)
    if text is None:
        fail("no manifest")
        return
    root = ElementTree.fromstring(text)
    levels = [element.get("level") for element in root.iter(ASM_V3 + "requestedExecutionLevel")]
    if levels != ["asInvoker"]:
        fail(f"execution level {levels}, not asInvoker")
    controls = [element for element in root.iter(ASM_V1 + "assemblyIdentity")
                if element.get("name") == "Microsoft.Windows.Common-Controls"]
    if not any(element.get("version", "").startswith("6.") for element in controls):
        fail("no dependency on Common Controls 6")
    aware = [element.text or "" for element in root.iter(SETTINGS_2005 + "dpiAware")]
    awareness = [element.text or "" for element in root.iter(SETTINGS_2016 + "dpiAwareness")]
    if not any(value.strip().lower().startswith("true") for value in aware):
        fail(f"dpiAware is {aware}")
    if not any("permonitorv2" in value.replace(" ", "").lower().split(",") for value in awareness):
        fail(f"dpiAwareness is {awareness}, not per-monitor v2")


def check_imports(image, expected, fail):
    imported = sorted(entry.dll.decode().upper() for entry in getattr(image, "DIRECTORY_ENTRY_IMPORT", []))
    if imported != sorted(name.upper() for name in expected):
        fail(f"imports {imported}, not {sorted(expected)}")


def check_program(arch, argument):
    path, _, imports = argument.partition(":")
    failures = []

    def fail(why):
        failures.append(why)
        print(f"FAIL: {path}: {why}")

    image = pefile.PE(path)
    wanted_machine = 0x8664 if arch == "x64" else 0x14C
    if image.FILE_HEADER.Machine != wanted_machine:
        fail(f"machine {image.FILE_HEADER.Machine:#x}, not {arch}")
    entries = check_relocations(image, fail)
    check_flags(image, arch, fail)
    check_checksum(image, fail)
    check_manifest(image, fail)
    if imports:
        check_imports(image, imports.split(","), fail)
    flags = image.OPTIONAL_HEADER.DllCharacteristics
    print(f"{arch} {path}: DllCharacteristics {flags:#06x}, {entries} relocation(s), "
          f"checksum {image.OPTIONAL_HEADER.CheckSum:#x}: "
          + ("hardened" if not failures else f"{len(failures)} failure(s)"))
    return not failures


def main(arguments):
    if len(arguments) < 2 or arguments[0] not in ("x64", "x86"):
        print(__doc__)
        return 2
    results = [check_program(arguments[0], argument) for argument in arguments[1:]]
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
