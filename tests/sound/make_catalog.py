"""Writes sound catalogues for the sound tests: a JSON index and protobuf
banks encoded by Python's protobuf from the asset schema.

usage: make_catalog.py <sounds.proto folder> <output folder> <prefix>
The files are <prefix>catalog-sound.json and <prefix>sounds-1.dat,
<prefix>sounds-2.dat, <prefix>bad.dat, so a prefix without a trailing slash
tests the plain concatenation of the folder and the names.
"""
import importlib
import json
import os
import subprocess
import sys
import tempfile


def schema(proto_dir):
    out = tempfile.mkdtemp()
    subprocess.run(["protoc", "-I", proto_dir, "--python_out", out, "sounds.proto"], check=True)
    sys.path.insert(0, out)
    return importlib.import_module("sounds_pb2")


def first_bank(pb):
    bank = pb.Sounds()
    bank.sound.add(id=5, filename="five.ogg", original_filename="x.wav", is_stream=True)
    bank.sound.add(id=7, filename="seven.ogg")
    effect = bank.numeric_sound_effect.add(id=5, numeric_sound_type=3)
    effect.random_pitch.min_value = 0.75
    effect.random_pitch.max_value = 1.25
    effect.random_volume.max_value = 0.5
    effect.simple_sound_effect.sound_id = 7
    effect = bank.numeric_sound_effect.add(id=6)
    effect.random_sound_effect.random_sound_id.extend([1, 2, 3])
    stream = bank.ambience_stream.add(id=1, looping_sound_id=5)
    stream.delayed_effects.add(numeric_sound_effect_id=5, delay_seconds=10)
    stream.delayed_effects.add(numeric_sound_effect_id=6, delay_seconds=20)
    objects = bank.ambience_object_stream.add(id=2, max_sound_distance=9)
    objects.counted_appearance_types.extend([100, 200])
    objects.sound_effects.add(count=3, looping_sound_id=7)
    bank.music_template.add(id=1, sound_id=5, music_type=2)
    return bank


def second_bank(pb):
    bank = pb.Sounds()
    bank.sound.add(id=5, filename="five-again.ogg")
    bank.numeric_sound_effect.add(id=5, numeric_sound_type=9)
    bank.ambience_stream.add(id=1, looping_sound_id=99)
    bank.ambience_object_stream.add(id=2)
    bank.music_template.add(id=1, sound_id=99, music_type=1)
    bank.music_template.add(id=4, sound_id=8, music_type=3)
    return bank


def main():
    proto_dir, out, prefix = sys.argv[1:4]
    pb = schema(proto_dir)
    bank = first_bank(pb)
    first = bank.SerializeToString()
    sounds_only = pb.Sounds()
    sounds_only.sound.extend(bank.sound)
    effects_at = len(sounds_only.SerializeToString())
    files = {
        "sounds-1.dat": first,
        "sounds-2.dat": second_bank(pb).SerializeToString(),
        # Cut inside the first numeric sound effect record.
        "bad.dat": first[: effects_at + 3],
    }
    index = [
        {"type": "appearances", "file": "appearances.dat"},
        {"type": "sounds", "file": "sounds-1.dat"},
        {"file": "no-type.dat"},
        {"type": "sounds"},
        {"type": "sounds", "file": "missing.dat"},
        {"type": "sounds", "file": "bad.dat"},
        {"type": "sounds", "file": "sounds-2.dat"},
    ]
    files["catalog-sound.json"] = json.dumps(index).encode()
    for name, data in files.items():
        with open(os.path.join(out, prefix + name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
