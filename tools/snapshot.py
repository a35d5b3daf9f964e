#!/usr/bin/env python3
"""Records what every built bundle does, so that a change meant to move code and not behaviour can be held to it.

    tools/snapshot.py record BUILD_DIR OUT_DIR     run every bundle in every format it serves, several settings each
    tools/snapshot.py compare DIR_A DIR_B [DIR_A2] list the files that differ (exit 1 when any does); with a
                                                   second recording of A, files that differ between the two
                                                   (a picture that depends on wall-clock timers) are set aside

For each bundle and format it writes the `info` listing; for each setting (defaults, every parameter a quarter and
three quarters of the way through its range, some programs or presets, MIDI notes where the effect takes MIDI) the
processed built-in signal and the saved state; and the editor or view picture for the defaults, a setting and a
mouse drag. WAV files are compared on their audio: the PEAK chunk carries the time it was written.
"""
import hashlib
import os
import re
import struct
import subprocess
import sys

SECONDS = "1.5"


# Some views seed their decoration from the clock; a fixed clock makes their pictures repeatable.
FIXED_CLOCK = r"""
#include <time.h>
time_t time(time_t* t) { if (t) *t = 1000000000; return 1000000000; }
"""
ENV = dict(os.environ)


def fix_clock(outdir):
    src, lib = os.path.join(outdir, "fixedclock.c"), os.path.join(outdir, "fixedclock.so")
    with open(src, "w") as f:
        f.write(FIXED_CLOCK)
    if subprocess.run(["cc", "-shared", "-fPIC", "-o", lib, src]).returncode == 0:
        ENV["LD_PRELOAD"] = lib
    os.remove(src)


def run(args, cwd=None):
    r = subprocess.run(args, cwd=cwd, capture_output=True, text=True, env=ENV)
    return r.returncode, r.stdout + r.stderr


def formats_of(name):
    return ["vst", "rtas"] if name.endswith("-vst") else ["au"]


def section(text, header):
    """The indented lines that follow a header line such as "parameters: 9"."""
    out, inside = [], False
    for ln in text.splitlines():
        if ln.startswith(header):
            inside = True
        elif inside and ln.startswith("  "):
            out.append(ln)
        elif inside:
            break
    return out


def count_of(text, header):
    m = re.search(r"^%s\s+(\d+)" % header, text, re.M)
    return int(m.group(1)) if m else 0


def spread(index, a, b, whole=False):
    """A parameter a quarter and three quarters of the way from a to b."""
    lo, hi = a + 0.25 * (b - a), a + 0.75 * (b - a)
    if whole:
        lo, hi = round(lo), round(hi)
    return (index, "%.6g" % lo, "%.6g" % hi)


def parse_info(text, fmt):
    """Returns (settings per parameter as (index, lo, hi) texts, program or preset count, takes MIDI)."""
    params = []
    if fmt == "vst":
        midi = "receiveVstEvents" in text or "receiveVstMidiEvent" in text
        for ln in section(text, "parameters:"):
            m = re.match(r"\s+(\d+)\s", ln)
            if m:
                params.append(spread(m.group(1), 0.0, 1.0))
        return params, count_of(text, "programs:"), midi
    if fmt == "rtas":
        midi = re.search(r"midi input:\s+yes", text) is not None
        for ln in section(text, "controls:"):
            m = re.match(r"\s+(\d+)\s+(\S{4})\s+(.*)$", ln)
            if not m or m.group(1) == "1":  # the master bypass has its own option
                continue
            idx, rest = m.group(1), m.group(3)
            r = re.search(r"(-?[\d.]+(?:e-?\d+)?)\.\.(-?[\d.]+(?:e-?\d+)?)", rest)
            if "off/on" in rest:
                params.append((idx, "off", "on"))
            elif r:
                params.append(spread(idx, float(r.group(1)), float(r.group(2)), "discrete" in rest))
        return params, 0, midi
    midi = re.search(r"midi:\s+yes", text) is not None
    for ln in section(text, "parameters:"):
        m = re.match(r"\s+(\d+)\s.*\[(\S+) \.\. (\S+), default", ln)
        if m:
            params.append(spread(m.group(1), float(m.group(2)), float(m.group(3).rstrip(","))))
    return params, count_of(text, "presets:"), midi


def settings_for(params, count, midi, fmt, types):
    out = [("default", [])]
    out.append(("lo", [a for i, lo, _ in params for a in ("--set", "%s=%s" % (i, lo))]))
    out.append(("hi", [a for i, _, hi in params for a in ("--set", "%s=%s" % (i, hi))]))
    flag = "--program" if fmt == "vst" else "--preset"
    if fmt != "rtas" and count > 0:
        for k in sorted({1 % count, count - 1}):
            out.append(("prog%d" % k, [flag, str(k)]))
    if midi:
        notes = ["0.1:on,1,60,100", "0.4:on,1,67,90", "0.7:off,1,60", "0.9:cc,1,7,64", "1.0:off,1,67"]
        out.append(("midi", [a for n in notes for a in ("--midi", n)]))
    if fmt == "rtas":
        out.append(("bypass", ["--bypass", "on"]))
        if types > 1:  # the last effect type with the other settings
            out.append(("type%d" % (types - 1), ["--type", str(types - 1)] + out[2][1]))
    return out


def record(build, outdir):
    tamblor = os.path.abspath(os.path.join(build, "tamblor"))
    bundles = os.path.abspath(os.path.join(build, "bundles"))
    os.makedirs(outdir, exist_ok=True)
    outdir = os.path.abspath(outdir)
    mouse = os.path.join(outdir, "drag.mouse")
    fix_clock(outdir)
    with open(mouse, "w") as f:
        f.write("press 120 120\nmove 130 100\nmove 140 80\nrelease 140 80\nidle 3\n")
    log = []
    for so in sorted(os.listdir(bundles)):
        if not so.endswith(".so"):
            continue
        name = so[:-3]
        path = os.path.join(bundles, so)
        for fmt in formats_of(name):
            d = os.path.join(outdir, name, fmt)
            os.makedirs(d, exist_ok=True)
            rc, text = run([tamblor, "info", path, "--format", fmt])
            text = text.replace(bundles, "BUNDLES")
            with open(os.path.join(d, "info.txt"), "w") as f:
                f.write(text)
            params, count, midi = parse_info(text, fmt)
            types = max(1, count_of(text, "types:"))
            ext = {"vst": ".fxb", "rtas": ".chunk", "au": ".plist"}[fmt]
            def go(cmd, tag):
                rc, text = run(cmd, cwd=d)
                text = text.replace(bundles, "BUNDLES").replace(d, ".")
                with open(os.path.join(d, tag + ".log"), "w") as f:
                    f.write("exit %d\n%s" % (rc, text))
                log.append("%s %s %s exit %d" % (name, fmt, tag, rc))
            settings = settings_for(params, count, midi, fmt, types)
            for tag, args in settings:
                go([tamblor, "process", path, tag + ".wav", "--format", fmt, "--seconds", SECONDS,
                    "--save-state", tag + ext] + args, tag)
                if fmt == "vst" and tag == "hi":  # the program form of the state too
                    go([tamblor, "process", path, tag + "-p.wav", "--format", fmt, "--seconds", SECONDS,
                        "--save-state", tag + ".fxp"] + args, tag + "-p")
            if fmt in ("rtas", "au"):
                for tag, args in [("default", []), ("hi", settings[2][1]), ("drag", ["--mouse", mouse])]:
                    go([tamblor, "editor", path, "editor-" + tag + ".png", "--format", fmt, "--seconds", "0.5"]
                       + args, "editor-" + tag)
    with open(os.path.join(outdir, "runs.txt"), "w") as f:
        f.write("\n".join(log) + "\n")


def wav_digest(path):
    """Hash of a RIFF file's chunks, with the PEAK chunk's time stamp left out."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        return hashlib.sha256(data).hexdigest()
    h = hashlib.sha256()
    pos = 12
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if cid == b"PEAK" and len(body) >= 8:
            body = body[:4] + body[8:]  # version, then the time stamp, then the peaks
        h.update(cid + struct.pack("<I", size) + body)
        pos += 8 + size + (size & 1)
    return h.hexdigest()


def digest(path):
    if path.endswith(".wav"):
        return wav_digest(path)
    with open(path, "rb") as f:
        data = f.read()
    if path.endswith(".log"):
        # logs name the files they wrote and the time things took; keep the rest
        text = data.decode("utf-8", "replace")
        text = re.sub(r"\d+(\.\d+)? ?(s|ms) (of CPU|elapsed|wall)[^\n]*", "", text)
        data = text.encode()
    return hashlib.sha256(data).hexdigest()


def compare(a, b, a2=None):
    def files(root):
        out = set()
        for dp, _, fs in os.walk(root):
            for f in fs:
                out.add(os.path.relpath(os.path.join(dp, f), root))
        return out
    fa, fb = files(a), files(b)
    bad = 0
    for f in sorted(fa ^ fb):
        print("only in %s: %s" % (a if f in fa else b, f))
        bad += 1
    unstable = set()
    if a2:
        unstable = {f for f in fa if not os.path.exists(os.path.join(a2, f))
                    or digest(os.path.join(a, f)) != digest(os.path.join(a2, f))}
        for f in sorted(unstable):
            print("unstable, set aside: %s" % f)
    for f in sorted((fa & fb) - unstable):
        if digest(os.path.join(a, f)) != digest(os.path.join(b, f)):
            print("differs: %s" % f)
            bad += 1
    print("%d files compared, %d differ" % (len((fa & fb) - unstable), bad))
    return 1 if bad else 0


def main(argv):
    if len(argv) == 4 and argv[1] == "record":
        record(argv[2], argv[3])
        return 0
    if len(argv) in (4, 5) and argv[1] == "compare":
        return compare(*argv[2:])
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
