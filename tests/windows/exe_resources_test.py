"""Reads back what Windows shows of the exe, with icoutils' wrestool and icotool: the icon and
its sizes, the version information (the fixed file version from VERSION's number, the version
strings with the commit beside it, the names of CREDITS) and the manifest (the Windows
versions, common controls 6, the DPI awareness).
Usage: exe_resources_test.py QUILLARION.EXE CREDITS VERSION-FILE VERSION-TEXT"""
import os
import re
import struct
import subprocess
import sys
import tempfile

RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 14, 16, 24
ICON_SIZES = {16, 32, 48, 256}
SUPPORTED_OS = {
    "Windows 7": "35138b9a-5d96-4fbd-8e2d-a2440225f93a",
    "Windows 8": "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38",
    "Windows 8.1": "1f676c76-80e1-4239-95bb-83d0f6d0da78",
    "Windows 10 and 11": "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a",
}
failures = []


def check(condition, what):
    print(("ok: " if condition else "FAIL: ") + what)
    if not condition:
        failures.append(what)


def resource(exe, kind):
    raw = [] if kind == RT_GROUP_ICON else ["--raw"]  # icons come as an .ico file, the rest as stored
    return subprocess.run(["wrestool", "-x", *raw, f"--type={kind}", exe], check=True, capture_output=True).stdout


def version_strings(block):
    """The StringFileInfo's names and values: UTF-16 strings, each padded to 4 bytes."""
    text = block.decode("utf-16-le", errors="replace")
    fields = [f for f in re.split("\x00+", text) if f]
    names = ["CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright",
             "OriginalFilename", "ProductName", "ProductVersion", "Comments"]
    strings = {}
    for i, field in enumerate(fields[:-1]):
        # Each string record's key is followed by its value; the length words before a key
        # may decode as stray characters, so keys are found at the end of a field.
        for name in names:
            if field.endswith(name) and name not in strings:
                strings[name] = fields[i + 1]
    return strings


def fixed_versions(block):
    """VS_FIXEDFILEINFO's file and product versions, each as four numbers."""
    at = block.find(struct.pack("<I", 0xFEEF04BD))
    if at < 0:
        return None, None
    file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<4I", block, at + 8)
    split = lambda ms, ls: (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    return split(file_ms, file_ls), split(product_ms, product_ls)


def main():
    exe, credits_path, version_file, version = sys.argv[1:5]
    credits = dict(line.split("=", 1) for line in open(credits_path).read().splitlines()
                   if re.match(r"^[a-z]+=", line))

    # The icon: one group, its images at the four sizes.
    with tempfile.NamedTemporaryFile(suffix=".ico") as ico:
        ico.write(resource(exe, RT_GROUP_ICON))
        ico.flush()
        listing = subprocess.run(["icotool", "-l", ico.name], check=True, capture_output=True, text=True).stdout
        sizes = {int(w) for w in re.findall(r"--width=(\d+)", listing)}
        check(sizes == ICON_SIZES, f"icon sizes {sorted(sizes)} are {sorted(ICON_SIZES)}")
        # Each image a PNG with its transparency (a tRNS chunk): the letter stands on nothing.
        with tempfile.TemporaryDirectory() as images:
            subprocess.run(["icotool", "-x", "-o", images, ico.name], check=True, capture_output=True)
            for name in sorted(os.listdir(images)):
                data = open(os.path.join(images, name), "rb").read()
                check(data.startswith(b"\x89PNG") and b"tRNS" in data, f"icon image {name} is a PNG with transparency")

    # The version: VERSION's number as the fixed version (its fourth number 0), and the text with
    # the commit beside the number in the strings.
    number = open(version_file).read().splitlines()[0]
    block = resource(exe, RT_VERSION)
    fixed = tuple(int(n) for n in number.split(".")) + (0,)
    file_version, product_version = fixed_versions(block)
    check(file_version == fixed and product_version == fixed,
          f"fixed file and product version {file_version}, {product_version} are {fixed}")
    check(re.fullmatch(re.escape(number) + r"( \([0-9a-f]{7,}\))?", version) is not None,
          f"the version {version!r} is {number} with the commit beside it")
    strings = version_strings(block)
    check(strings.get("FileVersion") == version and strings.get("ProductVersion") == version,
          f"file and product version {strings.get('FileVersion')}, {strings.get('ProductVersion')} are {version}")
    check(strings.get("ProductName") == "Quillarion", "product name Quillarion")
    check(strings.get("OriginalFilename") == "quillarion.exe", "original file name quillarion.exe")
    check(strings.get("CompanyName") == credits["group"], f"company {strings.get('CompanyName')} is the group")
    check(credits["group"] in strings.get("FileDescription", ""), "the description names the group")
    check(strings.get("LegalCopyright") == f"Quillarion (C) {credits['copyright']}",
          f"copyright {strings.get('LegalCopyright')}")
    for role in ("graphics", "code", "music"):
        check(f"{role} by {credits[role]}".lower() in strings.get("Comments", "").lower(),
              f"the comments credit {credits[role]} for {role}")

    manifest = resource(exe, RT_MANIFEST).decode("utf-8")
    for name, guid in SUPPORTED_OS.items():
        check(guid in manifest.lower(), f"manifest supports {name}")
    check(re.search(r'name="Microsoft\.Windows\.Common-Controls"\s+version="6\.0\.0\.0"', manifest) is not None,
          "manifest asks for common controls 6")
    check(">true/pm<" in manifest and "PerMonitorV2" in manifest, "manifest declares per-monitor DPI awareness")
    check('level="asInvoker"' in manifest, "manifest runs as the user")
    return 1 if failures else 0


sys.exit(main())
