#!/usr/bin/env python3
"""The release's files (scripts/release.sh).
usage: release-files.py COMMAND ARGUMENT...
  nfo TEMPLATE VERSION COMMIT GLIBC
                                  prints the .nfo: the template filled in with the version, the
                                  commit, the C library version and the credits (CREDITS);
  zip ARCHIVE STAGE STAMP NAME... packs STAGE's files into ARCHIVE in the order given, dated
                                  STAMP (seconds since 1970, UTC), with fixed attributes,
                                  deflated at a fixed level: the same files make the same bytes;
  list ARCHIVE                    prints each entry's size, packed size and name;
  seconds WAV                     prints a WAV file's duration in seconds."""
import re
import sys
import time
import wave
import zipfile

# The two programs are runnable once unpacked; the rest is readable by all.
Programs = ("quillarion", "quillarion.exe")


def nfo(template, version, commit, glibc):
    with open("CREDITS", encoding="utf-8") as f:
        credits = dict(line.split("=", 1) for line in f.read().splitlines() if re.match(r"^[a-z]+=", line))
    with open(template, encoding="utf-8") as f:
        text = f.read()
    text = text.replace("@VERSION@", version).replace("@COMMIT@", commit).replace("@GLIBC_VERSION@", glibc)
    text = text.replace("@CREDIT_GROUP_CAPITALS@", credits["group"].upper())
    for key, value in credits.items():
        text = text.replace(f"@CREDIT_{key.upper()}@", value)
    sys.stdout.write(text)


def pack(archive, stage, stamp, *names):
    # A ZIP file dates its entries from 1980 on.
    date = max(time.gmtime(int(stamp))[:6], (1980, 1, 1, 0, 0, 0))
    with zipfile.ZipFile(archive, "w") as out:
        for name in names:
            info = zipfile.ZipInfo(name, date_time=date)
            info.create_system = 3  # Unix
            mode = 0o755 if name in Programs else 0o644
            info.external_attr = (0o100000 | mode) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(f"{stage}/{name}", "rb") as f:
                out.writestr(info, f.read(), compresslevel=9)


def listing(archive):
    for entry in zipfile.ZipFile(archive).infolist():
        print(f"{entry.file_size:>12}  {entry.compress_size:>12}  {entry.filename}")


def seconds(path):
    with wave.open(path) as w:
        print(w.getnframes() / w.getframerate())


Commands = {"nfo": (nfo, 4), "zip": (pack, None), "list": (listing, 1), "seconds": (seconds, 1)}


def main():
    command = Commands.get(sys.argv[1]) if len(sys.argv) > 1 else None
    arguments = sys.argv[2:]
    if not command or (command[1] is not None and len(arguments) != command[1]) or \
            (command[1] is None and len(arguments) < 4):
        sys.exit(__doc__)
    command[0](*arguments)


if __name__ == "__main__":
    main()
