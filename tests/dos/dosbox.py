"""Runs DOS programs in DOSBox without a display, and reads what they leave behind.

Shared by the DOS tests: a run mounts one host folder as drive C, runs the given batch lines and
records each one's ERRORLEVEL; key scripts and screen dumps go through the test hooks of the DOS
platform (ZPKEYS, ZPSCREEN, ZPLEAVE).
"""
import os
import struct
import subprocess

CONF = """[sdl]
output=surface
[dosbox]
memsize=16
machine={machine}
[cpu]
core=normal
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
[midi]
mpu401=none
mididevice=none
[autoexec]
"""

# Writes the exact ERRORLEVEL of the line before to the file named by %1.
RC_BAT = "@ECHO OFF\r\n" + "".join(
    "IF ERRORLEVEL %d GOTO R%d\r\n" % (n, n) for n in range(255, -1, -1)) + "".join(
    ":R%d\r\nECHO %d> %%1\r\nGOTO END\r\n" % (n, n) for n in range(255, -1, -1)) + ":END\r\n"

# BIOS key codes (scan code high, ASCII low) of a US keyboard.
_NAMED = {"Enter": 0x1C0D, "Esc": 0x011B, "Tab": 0x0F09, "Backspace": 0x0E08, "Up": 0x4800,
          "Down": 0x5000, "Left": 0x4B00, "Right": 0x4D00, "Home": 0x4700, "End": 0x4F00,
          "PgUp": 0x4900, "PgDn": 0x5100, "F10": 0x4400}
_SCANS = {}
for first, plain, shifted in ((0x02, "1234567890-=", "!@#$%^&*()_+"),
                              (0x10, "qwertyuiop[]", "QWERTYUIOP{}"),
                              (0x1E, "asdfghjkl;'`", 'ASDFGHJKL:"~'),
                              (0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?")):
    for i, (a, b) in enumerate(zip(plain, shifted)):
        _SCANS[a] = _SCANS[b] = first + i
_SCANS[" "] = 0x39


def script_words(script):
    """The key script of the installer's headless runs (characters, <Enter>, <Wait:N> ...) as
    the words of the DOS platform's key file: a BIOS code per key, 0 n for a wait."""
    words = []
    i = 0
    while i < len(script):
        if script[i] == "<":
            end = script.index(">", i)
            name = script[i + 1:end]
            i = end + 1
            if name.startswith("Wait:"):
                words += [0, int(name[5:])]
            else:
                words.append(_NAMED[name])
            continue
        words.append(_SCANS.get(script[i], 0) << 8 | ord(script[i]))
        i += 1
    return words


def write_keys(path, script):
    """The key file for ZPKEYS: a script as script_words takes it."""
    with open(path, "wb") as f:
        f.write(b"".join(struct.pack("<H", k) for k in script_words(script)))


def run(folder, lines, machine="svga_s3", env=None, keys=None, timeout=60):
    """Runs the batch lines in DOSBox with folder as C:\\; returns the ERRORLEVEL of each line.

    env sets DOS variables first; keys (a script as script_words takes it) become the key file
    KEYS.BIN; a screen dump goes to SCREEN.BIN when keys are given.
    """
    batch = ["@ECHO OFF"]
    for name, value in (env or {}).items():
        batch.append("SET %s=%s" % (name, value))
    if keys is not None:
        write_keys(os.path.join(folder, "KEYS.BIN"), keys)
        batch += ["SET ZPKEYS=C:\\KEYS.BIN", "SET ZPSCREEN=C:\\SCREEN.BIN"]
    for i, line in enumerate(lines):
        batch.append(line)
        batch.append("CALL C:\\RC.BAT C:\\RC%d.TXT" % i)
    with open(os.path.join(folder, "RC.BAT"), "w", newline="") as f:
        f.write(RC_BAT)
    with open(os.path.join(folder, "RUN.BAT"), "w", newline="") as f:
        f.write("\r\n".join(batch) + "\r\n")
    for i in range(len(lines)):
        path = os.path.join(folder, "RC%d.TXT" % i)
        if os.path.exists(path):
            os.remove(path)
    conf = os.path.join(folder, "..", os.path.basename(folder) + ".conf")
    with open(conf, "w") as f:
        f.write(CONF.format(machine=machine))
    environment = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    try:
        proc = subprocess.run(
            ["timeout", str(timeout), "dosbox", "-conf", conf, "-c", "mount c " + folder,
             "-c", "c:", "-c", "CALL RUN.BAT", "-c", "exit"],
            env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    finally:
        # Beside the folder, not in it: a tree compared afterwards must not see it.
        os.remove(conf)
    log = proc.stdout.decode("latin-1")
    if proc.returncode == 124:
        raise RuntimeError("DOSBox timed out:\n" + log[-2000:])
    if "Reboot requested" in log:
        raise RuntimeError("the program crashed the machine:\n" + log[-2000:])
    codes = []
    for i in range(len(lines)):
        path = os.path.join(folder, "RC%d.TXT" % i)
        if not os.path.exists(path):
            codes.append(None)
            continue
        with open(path) as f:
            codes.append(int(f.read().strip()))
    return codes


def screens(folder, name="SCREEN.BIN"):
    """The screen dumps of a run in folder\\name: (text rows joined by newlines, attributes as
    hex) each."""
    with open(os.path.join(folder, name), "rb") as f:
        data = f.read()
    out = []
    for at in range(0, len(data) - 3999, 4000):
        page = data[at:at + 4000]
        text = "\n".join(page[r * 160:r * 160 + 160:2].decode("cp437") for r in range(25))
        attrs = "\n".join("".join("%02X" % b for b in page[r * 160 + 1:r * 160 + 160:2])
                          for r in range(25))
        out.append((text, attrs))
    return out
