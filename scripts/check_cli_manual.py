#!/usr/bin/env python3
# Checks that quillmark-cli's manual pages name every mode and option that its help
# lists, and that its bash completion offers exactly those.
#   check_cli_manual.py TMP PAGE...
# TMP holds the help (help), each page rendered (NAME.txt, NAME the page's file name)
# and what the completion offers for the modes and the options (complete-modes,
# complete-options). Every difference is printed; the status is 1 when there is any.
import re, sys

tmp, pages = sys.argv[1], sys.argv[2:]
help_text = open(f"{tmp}/help", encoding="utf-8").read()
modes = re.findall(r"^  ([a-z]+) ", help_text, re.M)
options = [o for m in re.findall(r"^ +(-[^\s,]*(?:, -[^\s,]*)*)", help_text, re.M) for o in m.split(", ")]
errors = []
if len(modes) < 4 or len(options) < 6:
    errors.append(f"the help lists too few modes {modes} or options {options}; was its layout changed?")
for page in pages:
    name = page.rsplit("/", 1)[-1]
    text = open(f"{tmp}/{name}.txt", encoding="utf-8").read()
    # A page may render "-" as a hyphen or a minus sign.
    text = text.replace("\u2010", "-").replace("\u2212", "-")
    for word in modes + options:
        if not re.search(r"(?<![\w-])" + re.escape(word) + r"(?![\w-])", text):
            errors.append(f"{page} does not name {word!r}, which --help lists")
for what, listed in (("modes", modes), ("options", options)):
    offered = open(f"{tmp}/complete-{what}", encoding="utf-8").read().split()
    if sorted(offered) != sorted(listed):
        errors.append(f"the completion offers the {what} {sorted(offered)}, --help lists {sorted(listed)}")
for e in errors:
    print("  " + e, file=sys.stderr)
sys.exit(1 if errors else 0)
