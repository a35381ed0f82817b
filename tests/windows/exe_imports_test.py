"""Reads the exe's import table and strings: the frame clock is the performance counter, not
GetTickCount (which steps by the system timer's 10-16 ms), and the exe asks the driver for a
swap interval through WGL_EXT_swap_control.
Usage: exe_imports_test.py QUILLARION.EXE"""
import re
import subprocess
import sys

failures = []


def check(condition, what):
    print(("ok: " if condition else "FAIL: ") + what)
    if not condition:
        failures.append(what)


def imports(exe):
    """{dll: {function, ...}} from objdump's listing of the import tables."""
    listing = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", exe], check=True, capture_output=True,
                             text=True).stdout
    tables, dll = {}, None
    for line in listing.splitlines():
        named = re.match(r"\s*DLL Name: (\S+)", line)
        if named:
            dll = named.group(1).upper()
            tables.setdefault(dll, set())
            continue
        entry = re.match(r"\s*[0-9a-f]+\s+\d+\s+(\w+)$", line)
        if dll and entry:
            tables[dll].add(entry.group(1))
    return tables


def main():
    exe = sys.argv[1]
    tables = imports(exe)
    every = set().union(*tables.values()) if tables else set()
    check("QueryPerformanceCounter" in tables.get("KERNEL32.DLL", set()),
          "the frame clock: QueryPerformanceCounter imported from KERNEL32")
    check("GetTickCount" not in every and "GetTickCount64" not in every, "GetTickCount is not imported")
    data = open(exe, "rb").read()
    for name in [b"wglSwapIntervalEXT", b"WGL_EXT_swap_control", b"wglGetExtensionsStringARB"]:
        check(name + b"\0" in data, f"the exe names {name.decode()}")
    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
