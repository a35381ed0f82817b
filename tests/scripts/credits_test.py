"""One set of credits: the group and the people the intro's own pages and scroller name
(intro/Texts.cpp) are those of CREDITS, and the README and the web page name the same; with
--nfo, so does a release's .nfo. (The Windows exe's version information is made from CREDITS
and read back from the exe by tests/windows.)
Usage: credits_test.py [--nfo FILE]"""
import argparse
import os
import re
import sys

repo = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
failures = []


def read(path):
    with open(os.path.join(repo, path), encoding="utf-8") as f:
        return f.read()


def check(condition, what):
    if not condition:
        print("FAIL: " + what)
        failures.append(what)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--nfo", help="a release's quillarion.nfo to check as well")
    args = parser.parse_args()
    credits = dict(line.split("=", 1) for line in read("CREDITS").splitlines() if re.match(r"^[a-z]+=", line))
    group, holder = credits["group"], credits["copyright"]
    people = {role: credits[role] for role in ("graphics", "code", "music")}

    # What the intro shows, in its font's capitals.
    texts = read("intro/Texts.cpp")
    check(f"QUILLARION (C) {holder.upper()}" in texts, f"the intro's pages show the copyright of {holder}")
    check(f"INTRO BY {group.upper()}" in texts, f"the intro's scroller names {group}")
    for role, name in people.items():
        check(f"{role.upper()} BY {name.upper()}" in texts, f"the intro's pages credit {name} for {role}")

    # Elsewhere each role names its person, and no other name of the credits takes it.
    others = {"README.md": read("README.md"), "the web page": read("platform/web/index.html")}
    if args.nfo:
        with open(args.nfo, encoding="ascii") as f:
            others["the .nfo"] = f.read()
    names = [group, holder, *people.values()]
    for where, text in others.items():
        check(group in text and holder in text, f"{where} names {group} and {holder}")
        for role, name in people.items():
            credited = re.findall(rf"{role}\b[ .:]*(?:by\s+)?(\w+)", text, re.IGNORECASE)
            credited = [c for c in credited if c in names]
            check(credited and set(credited) == {name}, f"{where} credits {name} for {role} (found {credited})")
    if not failures:
        print(f"credits: {group}, (C) {holder}, {', '.join(f'{r} {n}' for r, n in people.items())}: "
              f"the same in the intro, {', '.join(others)}")
    return 1 if failures else 0


sys.exit(main())
