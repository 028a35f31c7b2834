# Checks the built library's export table: exactly the eight exports, and nothing that pins it in memory or pulls in other DLLs.
"""Usage:

  check_exports.py --exports exports.txt elf --nm NM --readelf READELF libbrovanta.so
  check_exports.py --exports exports.txt pe --objdump OBJDUMP brovanta.dll
  check_exports.py --exports exports.txt selftest

exports.txt is the library's export list (src/interface/exports.txt): lines of
"ordinal name argument_count", "#" starting a comment.

Prints one line per problem and exits 1 if there is any.
"""

import argparse
import re
import subprocess
import sys

# Export name -> ordinal, read from the export list by read_exports().
EXPORTS = {}


def read_exports(path):
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = line.split()
            if len(fields) != 3 or not fields[0].isdigit() or not fields[2].isdigit():
                raise SystemExit(f"{path}:{number}: not 'ordinal name argument_count': {line}")
            EXPORTS[fields[1]] = int(fields[0])
    if not EXPORTS:
        raise SystemExit(f"{path}: no exports listed")

# The only DLLs a host may need besides the library itself.
ALLOWED_IMPORTS = {"kernel32.dll", "msvcrt.dll"}


def run(*command):
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit(f"{' '.join(command)} failed ({result.returncode}):\n{result.stderr}")
    return result.stdout


def check_names(found, problems):
    found = set(found)
    for name in sorted(set(EXPORTS) - found):
        problems.append(f"missing export {name}")
    for name in sorted(found - set(EXPORTS)):
        problems.append(f"unexpected export {name}")


# ---- ELF -------------------------------------------------------------------

def elf_problems(nm_out, dynsyms_out, dynamic_out):
    problems = []
    names = []
    for line in nm_out.splitlines():
        fields = line.split()
        if len(fields) >= 3:
            names.append(fields[2].split("@")[0])
    if len(names) != len(set(names)):
        problems.append(f"a name is defined twice: {sorted(names)}")
    check_names(names, problems)

    for line in dynsyms_out.splitlines():
        fields = line.split()
        # Num: Value Size Type Bind Vis Ndx Name
        if len(fields) >= 8 and fields[0].endswith(":") and fields[4] == "UNIQUE":
            problems.append(f"GNU-unique symbol keeps the library loaded: {fields[7]}")
        if len(fields) >= 8 and fields[7].split("@")[0] in EXPORTS and fields[6] != "UND":
            if fields[3] != "FUNC" or fields[4] != "GLOBAL" or fields[5] != "DEFAULT":
                problems.append(f"export {fields[7]} is {fields[3]} {fields[4]} {fields[5]}")

    for line in dynamic_out.splitlines():
        if "NODELETE" in line:
            problems.append(f"the library cannot be unloaded: {line.strip()}")
    return problems


def check_elf(args):
    nm_out = run(args.nm, "-D", "--defined-only", args.library)
    dynsyms_out = run(args.readelf, "-W", "--dyn-syms", args.library)
    dynamic_out = run(args.readelf, "-W", "-d", args.library)
    return elf_problems(nm_out, dynsyms_out, dynamic_out)


# ---- PE --------------------------------------------------------------------

def pe_problems(objdump_out):
    problems = []
    base = None
    address_table = {}  # ordinal -> kind of entry
    names = {}  # name -> ordinal
    section = None
    for line in objdump_out.splitlines():
        stripped = line.strip()
        m = re.match(r"Ordinal Base\s+(\d+)", stripped)
        if m:
            base = int(m.group(1))
        if stripped.startswith("Export Address Table --"):
            section = "addresses"
            continue
        if stripped.startswith("[Ordinal/Name Pointer] Table"):
            section = "names"
            continue
        if not stripped:
            section = None
            continue
        if section == "addresses":
            m = re.match(r"\[\s*(\d+)\]\s+\+base\[\s*(\d+)\]\s+([0-9a-fA-F]+)\s+(.*)", stripped)
            if m:
                address_table[int(m.group(2))] = m.group(4).strip()
        elif section == "names":
            m = re.match(r"\[\s*(\d+)\]\s+(?:\+base\[\s*(\d+)\]\s+[0-9a-fA-F]+\s+)?(\S+)$", stripped)
            if m:
                if m.group(2) is not None:
                    ordinal = int(m.group(2))
                else:
                    ordinal = int(m.group(1)) + (base if base is not None else 0)
                names[m.group(3)] = ordinal

    if base is None:
        problems.append("no export table found")
    check_names(names, problems)
    for name, ordinal in sorted(names.items()):
        if "@" in name or name.startswith("_"):
            problems.append(f"decorated export name {name}")
        if name in EXPORTS and ordinal != EXPORTS[name]:
            problems.append(f"{name} has ordinal {ordinal}, not {EXPORTS[name]}")
    if sorted(address_table) != sorted(EXPORTS.values()):
        problems.append(f"export address table has ordinals {sorted(address_table)}, not {sorted(EXPORTS.values())}")
    for ordinal, kind in sorted(address_table.items()):
        if "Forwarder" in kind:
            problems.append(f"ordinal {ordinal} is a forwarder")

    imports = re.findall(r"DLL Name:\s*(\S+)", objdump_out)
    if not imports:
        problems.append("no import table found")
    for dll in imports:
        if dll.lower() not in ALLOWED_IMPORTS:
            problems.append(f"imports from {dll}")
    return problems


def check_pe(args):
    return pe_problems(run(args.objdump, "-p", args.library))


# ---- The checker's own test ----------------------------------------------------

GOOD_DYNAMIC = " 0x000000000000000e (SONAME)             Library soname: [libbrovanta.so]\n"


def good_pe(names=None, addresses=None, dlls=("KERNEL32.dll", "msvcrt.dll")):
    names = names if names is not None else dict(EXPORTS)
    addresses = addresses if addresses is not None else len(EXPORTS)
    text = "Ordinal Base 			1\n\nExport Address Table -- Ordinal Base 1\n"
    text += "".join(f"\t[{i:4}] +base[{i + 1:4}] 14c0 Export RVA\n" for i in range(addresses))
    text += "\n[Ordinal/Name Pointer] Table\n"
    text += "".join(f"\t[{ordinal - 1:4}] {name}\n" for name, ordinal in sorted(names.items()))
    text += "\n" + "".join(f"\tDLL Name: {dll}\n" for dll in dlls)
    return text


def selftest():
    failures = []
    GOOD_NM = "".join(f"0000000000001000 T {name}\n" for name in EXPORTS)
    GOOD_DYNSYMS = "".join(
        f"    {i}: 0000000000001000    10 FUNC    GLOBAL DEFAULT   12 {name}\n" for i, name in enumerate(EXPORTS, 16))

    def expect(label, problems, clean):
        if bool(problems) == clean:
            failures.append(f"{label}: {'unexpected problems' if clean else 'no problem found'} {problems}")

    expect("good ELF", elf_problems(GOOD_NM, GOOD_DYNSYMS, GOOD_DYNAMIC), True)
    expect("extra ELF export", elf_problems(GOOD_NM + "0000000000002000 T helper\n", GOOD_DYNSYMS, GOOD_DYNAMIC), False)
    expect("missing ELF export", elf_problems(GOOD_NM.replace("T dSkrati6\n", "T other\n"), GOOD_DYNSYMS, GOOD_DYNAMIC), False)
    expect("unique symbol", elf_problems(GOOD_NM, GOOD_DYNSYMS + "    30: 0000000000004000     8 OBJECT  UNIQUE DEFAULT   20 _ZN1x1yE\n", GOOD_DYNAMIC), False)
    expect("nodelete", elf_problems(GOOD_NM, GOOD_DYNSYMS, GOOD_DYNAMIC + " 0x000000006ffffffb (FLAGS_1)            Flags: NODELETE\n"), False)
    expect("good PE", pe_problems(good_pe()), True)
    swapped = dict(EXPORTS, dSkrati5=5, dSkrati6=6)
    expect("swapped ordinals", pe_problems(good_pe(swapped)), False)
    decorated = {("_" + n + "@12" if n == "GetParametersOpt" else n): o for n, o in EXPORTS.items()}
    expect("decorated name", pe_problems(good_pe(decorated)), False)
    expect("one export too many", pe_problems(good_pe(addresses=len(EXPORTS) + 1)), False)
    expect("extra DLL", pe_problems(good_pe(dlls=("KERNEL32.dll", "msvcrt.dll", "libstdc++-6.dll"))), False)
    expect("no exports at all", pe_problems("DLL Name: KERNEL32.dll\n"), False)
    for failure in failures:
        print(failure)
    print(f"selftest: {len(failures)} failed")
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exports", required=True, help="the export list, src/interface/exports.txt")
    sub = parser.add_subparsers(dest="mode", required=True)
    elf = sub.add_parser("elf")
    elf.add_argument("--nm", default="nm")
    elf.add_argument("--readelf", default="readelf")
    elf.add_argument("library")
    pe = sub.add_parser("pe")
    pe.add_argument("--objdump", default="objdump")
    pe.add_argument("library")
    sub.add_parser("selftest")
    args = parser.parse_args()
    read_exports(args.exports)

    if args.mode == "selftest":
        return 1 if selftest() else 0
    problems = check_elf(args) if args.mode == "elf" else check_pe(args)
    for problem in problems:
        print(problem)
    print(f"{args.library}: {'OK' if not problems else f'{len(problems)} problem(s)'}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
