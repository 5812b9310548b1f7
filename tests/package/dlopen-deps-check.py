#!/usr/bin/env python3
"""Checks the Debian package's dependencies against the X libraries JUCE opens
with dlopen (dpkg-shlibdeps sees only what the binaries link):

  dlopen-deps-check.py CPackConfig.cmake juce_XSymbols_linux.h

Each library JUCE's X symbol table loads is mapped to the installed package
that holds it (dpkg-query -S). A library JUCE always needs (declared outside
any #if) must be in the package's Depends; one behind a JUCE_USE_* switch in
Depends or Recommends."""
import re
import subprocess
import sys

config, header = sys.argv[1], sys.argv[2]


def cpack_list(text, name):
    m = re.search(r'set\(%s "([^"]*)"\)' % name, text)
    return {p.split("(")[0].strip() for p in m.group(1).split(",")} if m else set()


cpack = open(config).read()
depends = cpack_list(cpack, "CPACK_DEBIAN_PACKAGE_DEPENDS")
recommends = cpack_list(cpack, "CPACK_DEBIAN_PACKAGE_RECOMMENDS")

libraries, depth = [], 0
for line in open(header):
    stripped = line.strip()
    if stripped.startswith("#if"):
        depth += 1
    elif stripped.startswith("#endif"):
        depth -= 1
    # "DynamicLibrary xLib { "libX11.so.6" }, xextLib { "libXext.so.6" };"
    if "DynamicLibrary" in line:
        for so in re.findall(r'\w+\s*\{\s*"([^"]+\.so[.0-9]*)"\s*\}', line):
            libraries.append((so, depth == 0))

if not any(required for _, required in libraries):
    sys.exit("%s: found no library JUCE always loads; has the header changed?" % header)

faults = []
for so, required in libraries:
    found = subprocess.run(["dpkg-query", "-S", "*/" + so], capture_output=True, text=True)
    if found.returncode != 0:
        faults.append("%s: no installed package holds it" % so)
        continue
    package = found.stdout.split(":")[0].strip()
    if required and package not in depends:
        faults.append("%s (%s): JUCE needs it for any window, but it is not in Depends" % (so, package))
    elif not required and package not in depends | recommends:
        faults.append("%s (%s): neither in Depends nor in Recommends" % (so, package))
    else:
        print("%s: %s, %s" % (so, package, "Depends" if package in depends else "Recommends"))

for fault in faults:
    print("FAULT: " + fault)
sys.exit(1 if faults else 0)
