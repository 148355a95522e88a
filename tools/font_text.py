#!/usr/bin/env python3
"""Writes every character the game can draw, for the font subset: printable ASCII, every
character of every string in the JSON files under the asset folders given, and every non-ASCII
character of the string literals in the C++ sources given (captions the code sets itself)."""
import json
import pathlib
import re
import sys

LITERAL = re.compile(r'"(?:[^"\\\n]|\\.)*"')


def strings_of(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, list):
        for item in value:
            yield from strings_of(item)
    elif isinstance(value, dict):
        for key, item in value.items():
            yield key
            yield from strings_of(item)


def main():
    if len(sys.argv) < 3 or "--" not in sys.argv:
        sys.exit("usage: font_text.py OUTPUT ASSET_FOLDER... -- SOURCE...")
    output = pathlib.Path(sys.argv[1])
    split = sys.argv.index("--")
    folders, sources = sys.argv[2:split], sys.argv[split + 1:]
    chars = {chr(c) for c in range(0x20, 0x7F)}
    for folder in folders:
        for file in sorted(pathlib.Path(folder).rglob("*.json")):
            try:
                data = json.loads(file.read_text(encoding="utf-8"))
            except (ValueError, UnicodeDecodeError) as error:
                sys.exit(f"{file}: not JSON in UTF-8: {error}")
            for text in strings_of(data):
                chars.update(text)
    for source in sources:
        for literal in LITERAL.findall(pathlib.Path(source).read_text(encoding="utf-8")):
            chars.update(c for c in literal if ord(c) > 0x7F)
    chars -= {"\n", "\r", "\t"}
    text = "".join(sorted(chars))
    # Rewritten only when it changes, so that the subset is made again only then.
    if not output.exists() or output.read_text(encoding="utf-8") != text:
        output.parent.mkdir(parents=True, exist_ok=True)
        output.write_text(text, encoding="utf-8")


main()
