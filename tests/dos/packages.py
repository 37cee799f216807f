"""Packages of the demo product for the DOS tests, and their runs on the host's headless
platform, whose screens the DOS runs must reproduce."""
import os
import subprocess

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.environ.get("ZP_DOS_BUILD", "")
HOST_BIN = os.environ.get("ZP_HOST_BIN", "")
PRODUCT = os.path.join(ROOT, "examples", "demo", "product")
MANIFEST = os.path.join(ROOT, "examples", "demo", "demo.ini")


def make_package(folder, product, target, extra=()):
    """folder/DEMO.EXE from the demo manifest; extra options win over it. target "dos" takes
    the DOS build's programs, "host" the installer on the headless platform (keys from
    ZP_KEYS) with the host archiver."""
    if target == "dos":
        programs = ["--stub", os.path.join(BUILD, "STUB.EXE"),
                    "--archiver", os.path.join(BUILD, "LZH.EXE")]
    else:
        programs = ["--stub", os.path.join(HOST_BIN, "stub_headless"),
                    "--archiver", os.path.join(HOST_BIN, "lzh")]
    subprocess.run([os.path.join(HOST_BIN, "mkpackage"), "--manifest", MANIFEST, "--quiet",
                    "--target", target] + programs + list(extra) +
                   [product, "-o", os.path.join(folder, "DEMO.EXE")], check=True)


def host_screens(folder, keys, equipment=None, drive=None):
    """Runs folder/DEMO.EXE on the headless platform with folder current and drive (folder
    unless given) as C: its status, each snapshot as (text, attributes), the final one last."""
    out = os.path.join(folder, "..", os.path.basename(folder) + "_screens.txt")
    env = dict(os.environ, DOS_DRIVES="C=" + (drive or folder), ZP_KEYS=keys, ZP_SCREEN=out)
    if equipment is not None:
        env["ZP_EQUIPMENT"] = str(equipment)
    status = subprocess.run([os.path.join(folder, "DEMO.EXE")], cwd=folder, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    # A header line "== <tick>" (or "== final"), then 25 rows of text and 25 of attributes.
    with open(out, "rb") as f:
        lines = f.read().split(b"\n")
    shots, at = [], 0
    while at + 51 <= len(lines) and lines[at].startswith(b"== "):
        shots.append((b"\n".join(lines[at + 1:at + 26]).decode("cp437"),
                      b"\n".join(lines[at + 26:at + 51]).decode()))
        at += 51
    return status, shots


def distinct(shots):
    """The screens without repeats in a row: the DOS hook dumps after every redraw, the
    headless platform only when the screen has changed."""
    return [t for i, t in enumerate(shots) if i == 0 or t != shots[i - 1]]
