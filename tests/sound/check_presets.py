"""Compares a dump of the client's reverb preset table with efx-presets.h.

The keys come from the header's macro names: underscores removed, compared
without case, SPORT_ read as "sports", DOME_SAINTPAULS as "domedSaintPauls",
and the 18 presets the client leaves out skipped.
usage: check_presets.py <efx-presets.h> <dump>   (dump: key and 27 values a line)
"""
import re
import struct
import sys

LEFT_OUT = {
    "CASTLE_SHORTPASSAGE", "CASTLE_LONGPASSAGE", "FACTORY_CUPBOARD", "FACTORY_COURTYARD", "FACTORY_ALCOVE",
    "ICEPALACE_SHORTPASSAGE", "ICEPALACE_LONGPASSAGE", "ICEPALACE_CUPBOARD", "ICEPALACE_COURTYARD",
    "SPACESTATION_SHORTPASSAGE", "SPACESTATION_LONGPASSAGE", "WOODEN_SHORTPASSAGE", "WOODEN_LONGPASSAGE",
    "WOODEN_COURTYARD", "DRIVING_INCAR_RACER", "DRIVING_INCAR_SPORTS", "DRIVING_INCAR_LUXURY", "CITY_ABANDONED",
}


def f32(text):
    value = float(int(text, 16)) if text.lower().startswith("0x") else float(text.rstrip("fF"))
    return struct.unpack("f", struct.pack("f", value))[0]


def key_of(macro):
    if macro == "DOME_SAINTPAULS":
        return "domedsaintpauls"
    if macro.startswith("SPORT_"):
        macro = "SPORTS_" + macro[len("SPORT_"):]
    return macro.replace("_", "").lower()


def header_presets(path):
    text = open(path).read().replace("\\\n", " ")
    presets = {}
    for name, body in re.findall(r"#define EFX_REVERB_PRESET_(\w+)\s*\{(.*)\}", text):
        values = [f32(v) for v in re.findall(r"-?0x[0-9a-fA-F]+|-?[0-9.]+f?", body)]
        presets[name] = values
    return presets


def main():
    header = header_presets(sys.argv[1])
    expected = {key_of(m): (m, v) for m, v in header.items() if m not in LEFT_OUT}
    ours = {}
    for line in open(sys.argv[2]):
        parts = line.split()
        ours[parts[0]] = [f32(v) for v in parts[1:]]
    faults = []
    if len(header) != 113:
        faults.append("header has %d presets" % len(header))
    lower = {k.lower(): k for k in ours}
    if len(lower) != len(ours):
        faults.append("keys differ only in case")
    for key in sorted(set(expected) - set(lower)):
        faults.append("missing " + key)
    for key in sorted(set(lower) - set(expected)):
        faults.append("extra " + lower[key])
    for key in sorted(set(expected) & set(lower)):
        macro, values = expected[key]
        if len(values) != 27 or ours[lower[key]] != values:
            faults.append("%s differs from %s" % (lower[key], macro))
    print("\n".join(faults) if faults else "%d presets match" % len(ours))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
