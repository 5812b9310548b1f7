#!/usr/bin/env python3
"""Puts a one-bar groove into a session made by create-session.lua:
add-groove.py SESSION_DIR SESSION_NAME SECONDS

Writes the groove as a standard MIDI file (120 bpm, 480 ticks a beat: kick on
every beat, snare on 2 and 4, closed hats on the eighths, a wood block on the
last "and"), adds it as a region on the MIDI track's playlist and sets the
session's range, since Ardour's Lua has no call that imports a MIDI file."""
import os
import re
import shutil
import struct
import sys

sdir, sname, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
PPQ = 480

def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, (n & 0x7F) | 0x80)
        n >>= 7
    return bytes(out)

events = []
def note(tick, key, velocity):
    events.append((tick, 1, bytes([0x90, key, velocity])))
    events.append((tick + 60, 0, bytes([0x80, key, 0])))

for beat in range(4):
    note(beat * PPQ, 36, 110)
for beat in (1, 3):
    note(beat * PPQ, 38, 100)
for eighth in range(8):
    note(eighth * PPQ // 2, 42, 80)
note(3 * PPQ + PPQ // 2, 43, 100)
events.sort(key=lambda e: (e[0], e[1]))

track = vlq(0) + b"\xff\x51\x03" + (500000).to_bytes(3, "big") + vlq(0) + b"\xff\x58\x04" + bytes([4, 2, 24, 8])
last = 0
for tick, _, data in events:
    track += vlq(tick - last) + data
    last = tick
track += vlq(4 * PPQ - last) + b"\xff\x2f\x00"
midi = b"MThd" + struct.pack(">IHHH", 6, 0, 1, PPQ) + b"MTrk" + struct.pack(">I", len(track)) + track

interchange = os.path.join(sdir, "interchange", os.path.basename(sdir.rstrip("/")), "midifiles")
os.makedirs(interchange, exist_ok=True)
with open(os.path.join(interchange, "groove.mid"), "wb") as f:
    f.write(midi)

path = os.path.join(sdir, sname + ".ardour")
text = open(path).read()
match = re.search(r'<TempoMap superclocks-per-second="(\d+)"', text)
superclocks = int(match.group(1)) if match else 282240000
SOURCE, REGION, WHOLE, RANGE = 90001, 90002, 90003, 90004
common = ('muted="0" opaque="1" locked="0" video-locked="0" automatic="0" import="0" external="0" '
          'sync-marked="0" left-of-split="0" right-of-split="0" hidden="0" position-locked="0" '
          'valid-transients="0" start="b0" length="b7680@b0" sync-position="b0" ancestral-start="b0" '
          'ancestral-length="b0@b0" stretch="1" shift="1" layering-index="0" tags="" layer="0" '
          f'type="midi" first-edit="nothing" source-0="{SOURCE}" master-source-0="{SOURCE}"')
assert "<Sources/>" in text and "<Regions/>" in text and "<Locations/>" in text, "not a fresh session"
text = text.replace("<Sources/>", f'<Sources>\n    <Source name="groove.mid" take-id="" type="midi" flags="" '
                                  f'id="{SOURCE}" origin=""/>\n  </Sources>', 1)
text = text.replace("<Regions/>", f'<Regions>\n    <Region name="groove" whole-file="1" {common} id="{WHOLE}"/>\n'
                                  f'  </Regions>', 1)
text = text.replace("<Locations/>", f'<Locations>\n    <Location id="{RANGE}" name="session" start="a0" '
                                    f'end="a{int(seconds * superclocks)}" flags="IsSessionRange" locked="0" '
                                    f'timestamp="0" cue="0"/>\n  </Locations>', 1)
region = f'<Region name="groove.1" whole-file="0" {common} id="{REGION}"/>'
text, count = re.subn(r'(<Playlist [^>]*type="midi"[^>]*)/>', lambda m: m.group(1) + ">\n      " + region
                      + "\n    </Playlist>", text, count=1)
assert count == 1, "no empty MIDI playlist"
text = re.sub(r'id-counter="(\d+)"', lambda m: f'id-counter="{max(int(m.group(1)), 90010)}"', text, count=1)
open(path, "w").write(text)
