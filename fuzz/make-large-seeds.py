#!/usr/bin/env python3
"""Writes large seeds into a scratch corpus: make-large-seeds.py SEEDS OUT.

Inputs of the sizes that once froze a host (hundreds of thousands of siblings
in under a mebibyte), built from the checked-in defaults state, so that every
fuzz run starts at those sizes without the repository carrying megabytes."""
import struct
import sys
from pathlib import Path

seeds, out = Path(sys.argv[1]), Path(sys.argv[2])
out.mkdir(parents=True, exist_ok=True)
blob = (seeds / "defaults.state").read_bytes()
text = blob[8:].rstrip(b"\0")

def state(xml_text):
    return b"VC2!" + struct.pack("<I", len(xml_text)) + xml_text + b"\0"

def inside(xml_text, extra, closing=b"</Parameters>"):
    at = xml_text.rindex(closing)
    return xml_text[:at] + extra + xml_text[at:]

siblings = b"<a/>" * 200000
(out / "large-siblings.state").write_bytes(state(inside(text, siblings)))
(out / "large-siblings.brakkakit").write_bytes(
    b'<?xml version="1.0" encoding="UTF-8"?>\n<BrakkaKit format="1.0" name="Crowded">' + siblings + b"</BrakkaKit>\n")
unknown = b"".join(b'<J%d n%d="1" m%d="2"/>' % (i, i, i) for i in range(4000))
(out / "large-unknown-children.state").write_bytes(state(inside(text, unknown)))
(out / "large-text.state").write_bytes(state(inside(text, b"x" * (1 << 20))))
