"""scripts/program-facts.sh: quill_glibc_version names the newest C library version a program
asks for (compared as numbers: 2.14 is newer than 2.3), without the GLIBC_ prefix; for a file
that names none it prints nothing and fails. The exe's size limit is a number of bytes.
usage: program_facts_test.py PROGRAM..."""
import os
import re
import subprocess
import sys
import tempfile

Repo = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def facts(command):
    return subprocess.run(["bash", "-c", f"set -o pipefail; source scripts/program-facts.sh; {command}"],
                          cwd=Repo, capture_output=True, text=True)


def main():
    failures = 0
    for program in sys.argv[1:] or ["/bin/ls"]:
        symbols = subprocess.run(["objdump", "-T", program], capture_output=True, text=True, check=True).stdout
        versions = {tuple(int(n) for n in v.split(".")) for v in re.findall(r"GLIBC_([0-9.]+[0-9])", symbols)}
        expected = ".".join(str(n) for n in max(versions))
        result = facts(f'quill_glibc_version "{program}"')
        if result.returncode != 0 or result.stdout != expected + "\n":
            print(f"FAIL: {program}: quill_glibc_version printed {result.stdout!r}, expected {expected!r}")
            failures += 1
    with tempfile.NamedTemporaryFile() as empty:
        result = facts(f'quill_glibc_version "{empty.name}"')
        if result.returncode == 0 or result.stdout:
            print(f"FAIL: a file without symbols gave {result.stdout!r} and exit code {result.returncode}")
            failures += 1
    limit = facts('echo "$quill_exe_size_limit"').stdout.strip()
    if not limit.isdigit():
        print(f"FAIL: the exe's size limit is {limit!r}")
        failures += 1
    if not failures:
        print("program facts: the C library versions and the exe's size limit as expected")
    return 1 if failures else 0


sys.exit(main())
