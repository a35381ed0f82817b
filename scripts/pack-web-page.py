#!/usr/bin/env python3
"""Writes the intro's web pages from the page's template (platform/web/index.html), its script
(platform/web/Page.js) and the program Emscripten built:
  index.html       for hosting, beside quillarion.js and quillarion.wasm;
  quillarion.html  one self-contained file (the program and its WebAssembly inside), which runs
                   the same from a server and from a double-click (file://).
Both carry the favicon (a PNG) inside them.
usage: pack-web-page.py --web platform/web --program DIR --favicon FAVICON.png --out out/web"""
import argparse
import base64
import os
import sys


def script(text, attributes=""):
    # A script element's text ends at the first "</script"; inside JavaScript that can only be
    # in a string, a regular expression or a comment, where "<\/script" means the same.
    return "<script%s>\n%s\n</script>" % (attributes, text.replace("</script", "<\\/script"))


def fill(template, marker, text):
    if template.count(marker) != 1:
        sys.exit("pack-web-page.py: the template must hold %s exactly once" % marker)
    return template.replace(marker, text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--web", required=True, help="the folder of index.html and Page.js")
    parser.add_argument("--program", required=True, help="the folder of quillarion.js and quillarion.wasm")
    parser.add_argument("--favicon", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    def read(folder, name, mode="r"):
        with open(os.path.join(folder, name), mode) as f:
            return f.read()

    template = read(args.web, "index.html")
    page_js = read(args.web, "Page.js")
    program_js = read(args.program, "quillarion.js")
    wasm = read(args.program, "quillarion.wasm", "rb")
    with open(args.favicon, "rb") as f:
        icon = base64.b64encode(f.read()).decode()

    page = fill(template, "<!-- quill:favicon -->",
                '<link rel="icon" type="image/png" href="data:image/png;base64,%s">' % icon)
    page = fill(page, "<!-- quill:page -->", script(page_js))

    hosted = fill(page, "<!-- quill:program -->", "")
    encoded = base64.b64encode(wasm).decode()
    lines = "\n".join(encoded[i:i + 120] for i in range(0, len(encoded), 120))
    single = fill(page, "<!-- quill:program -->",
                  script(program_js, ' type="text/plain" id="quill-program"') + "\n" +
                  script(lines, ' type="application/octet-stream" id="quill-wasm"'))

    os.makedirs(args.out, exist_ok=True)
    for name, text in (("index.html", hosted), ("quillarion.html", single)):
        with open(os.path.join(args.out, name), "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
