#!/usr/bin/env python3
"""Writes the generated public-suffix data files of webutil/url/public_suffix_data/.

Inputs: the dated rule-list snapshots webutil/url/public_suffix_data/
versions/20140818_names.dat and 20150223_names.dat, and the May and
November 2015 snapshots under tools/public_suffix/.

Outputs:
  v8_names.dat   ICANN rules of the 2014-08, 2015-02 and 2015-05 snapshots,
                 PRIVATE rules of the 2015-05 snapshot;
  v9_names.dat   ICANN rules of v8_names.dat and the 2015-11 snapshot,
                 PRIVATE rules of the 2015-11 snapshot;
less, in each, the ICANN rules that its own snapshot lists as PRIVATE
(rules that moved to the private section since an earlier snapshot): one
rule in both sections would make the compiled rule set inconsistent.
each as bare rules between the section markers, sorted by UTF-8 bytes and
kept in their Unicode form; and the three change files, which add rules to
the list they accompany (Unicode rules are written in Unicode, decoded from
their "xn--" forms here so that the ASCII forms stay checkable).

  tools/gen_public_suffix_data.py            rewrite the files
  tools/gen_public_suffix_data.py --check    exit 1 if any is stale
"""

import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "webutil", "url", "public_suffix_data")
SNAPSHOTS = os.path.join(ROOT, "tools", "public_suffix")

CHANGES_HEADER = (
    "// Changes applied to the rule list that this file accompanies.\n"
    "// A line \"+rule\" adds a rule, a line \"-rule\" removes one.\n"
    "\n"
)

# Change files: path below DATA, rules to add ("xn--" forms are decoded).
CHANGES = [
    ("public_suffix_changes.dat", ["ni", "pp.ni", "xn--e1a4c"]),
    ("versions/20140818_changes.dat",
     ["koeln", "net.et", "bmw", "care", "citic", "gmo", "ooo", "surf"]),
    ("versions/20150223_changes.dat", ["net.et", "xn--d1alf", "xn--90ais"]),
]


def read_rules(path):
    """Returns (icann, private): the rules of a list file, as bytes.

    A rule is the run of bytes at the start of a line up to the first space,
    "/" or control byte; a line holding "BEGIN PRIVATE DOMAINS" switches to
    the PRIVATE section and one holding "END PRIVATE DOMAINS" back.
    """
    icann, private = set(), set()
    section = icann
    with open(path, "rb") as f:
        for line in f.read().replace(b"\r", b"\n").split(b"\n"):
            end = 0
            while end < len(line) and line[end] not in b" /" and not (
                    line[end] < 0x20 or line[end] == 0x7F):
                end += 1
            if end > 0:
                section.add(line[:end])
            if b"BEGIN PRIVATE DOMAINS" in line:
                section = private
            elif b"END PRIVATE DOMAINS" in line:
                section = icann
    return icann, private


def union_file(icann, private):
    out = [b"// ===BEGIN ICANN DOMAINS==="]
    out += sorted(icann - private)
    out += [b"// ===END ICANN DOMAINS===", b"// ===BEGIN PRIVATE DOMAINS==="]
    out += sorted(private)
    out += [b"// ===END PRIVATE DOMAINS==="]
    return b"\n".join(out) + b"\n"


def unicode_rule(rule):
    labels = []
    for label in rule.split("."):
        if label.startswith("xn--"):
            label = label[4:].encode("ascii").decode("punycode")
        labels.append(label)
    return ".".join(labels)


def changes_file(rules):
    text = CHANGES_HEADER + "".join("+" + unicode_rule(r) + "\n" for r in rules)
    return text.encode("utf-8")


def outputs():
    i1, _ = read_rules(os.path.join(DATA, "versions", "20140818_names.dat"))
    i2, _ = read_rules(os.path.join(DATA, "versions", "20150223_names.dat"))
    i3, p3 = read_rules(os.path.join(SNAPSHOTS, "snapshot-2015-05-end.dat"))
    i4, p4 = read_rules(os.path.join(SNAPSHOTS, "snapshot-2015-11-end.dat"))
    v8 = i1 | i2 | i3
    v9 = v8 | i4
    files = {
        "v8_names.dat": union_file(v8, p3),
        "v9_names.dat": union_file(v9, p4),
    }
    for name, rules in CHANGES:
        files[name] = changes_file(rules)
    return files


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    for name, data in sorted(outputs().items()):
        path = os.path.join(DATA, name)
        old = None
        if os.path.exists(path):
            with open(path, "rb") as f:
                old = f.read()
        if old == data:
            continue
        stale.append(name)
        if not check:
            with open(path, "wb") as f:
                f.write(data)
    if check and stale:
        sys.stderr.write("stale: %s\n" % ", ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
