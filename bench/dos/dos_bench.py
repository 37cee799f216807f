"""The DOS package in DOSBox: the install of a 100-file package beside one LZH.EXE x of the same
archive, both timed inside one DOSBox launch by the BIOS clock, as a ratio; the DOS stub's code
and near data against their budget; what the stub and the archiver add to a package.

usage: dos_bench.py HOST_BIN DOS_BUILD TICKS.COM
"""
import filecmp
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "dos"))
import dosbox  # noqa: E402

ROUNDS = 3
FILES = 100
TICK_SECONDS = 65536 / 1193182  # one BIOS clock tick
TICKS_PER_DAY = 0x1800B0
WORDS = ("level map score player sound music enemy door key treasure sprite palette tile "
         "config save load menu option speed joystick keyboard mouse card").split()


def make_product(root, rng):
    """100 files in five folders, 1 to 40 KB each: mostly text-like, a tenth random."""
    for n in range(FILES):
        folder = os.path.join(root, "DIR%d" % (n % 5))
        os.makedirs(folder, exist_ok=True)
        size = rng.randint(1024, 40 * 1024)
        if n % 10 == 9:
            data = bytes(rng.getrandbits(8) for _ in range(size))
        else:
            text = []
            while sum(map(len, text)) < size:
                text.append(" ".join(rng.choice(WORDS) for _ in range(rng.randint(3, 12))) +
                            " %d\r\n" % rng.randint(0, 9999))
            data = "".join(text).encode()[:size]
        with open(os.path.join(folder, "FILE%03d.DAT" % n), "wb") as f:
            f.write(data)


def same_tree(a, b, extra=()):
    """b holds a's files and directories with the same bytes, and besides them only extra."""
    cmp = filecmp.dircmp(a, b)
    if cmp.left_only or set(cmp.right_only) - set(extra) or cmp.diff_files:
        return False
    _, mismatch, errors = filecmp.cmpfiles(a, b, cmp.common_files, shallow=False)
    return not mismatch and not errors and all(
        same_tree(os.path.join(a, d), os.path.join(b, d)) for d in cmp.common_dirs)


def segments(mkpackage, package):
    """The stub's length and each segment's (offset, length), from mkpackage inspect."""
    text = subprocess.run([mkpackage, "inspect", package], check=True,
                          stdout=subprocess.PIPE).stdout.decode()
    stub = int(re.search(r"StubLength\s+(\d+)", text).group(1))
    found = {m.group(1): (int(m.group(2)), int(m.group(3))) for m in
             re.finditer(r"^\s+(\S+(?: \S+)?)\s+offset\s+(\d+)\s+length\s+(\d+)", text, re.M)}
    return stub, found


def symbol(elf, name):
    out = subprocess.run(["nm", elf], check=True, stdout=subprocess.PIPE).stdout.decode()
    return int(re.search(r"^([0-9a-f]+) \S %s$" % re.escape(name), out, re.M).group(1), 16)


def main():
    host_bin, dos_build, ticks_com = sys.argv[1:4]
    mkpackage = os.path.join(host_bin, "mkpackage")
    base = tempfile.mkdtemp(prefix="dos_bench_")
    try:
        product = os.path.join(base, "product")
        make_product(product, random.Random(100))
        drive = os.path.join(base, "c")
        os.mkdir(drive)
        shutil.copy(ticks_com, os.path.join(drive, "TICKS.COM"))
        shutil.copy(os.path.join(dos_build, "LZH.EXE"), drive)
        # One package per round, each with its own target: DOS has no command to remove a tree.
        batch = ["@ECHO OFF"]
        for r in range(1, ROUNDS + 1):
            folder = os.path.join(drive, "P%d" % r)
            os.mkdir(folder)
            subprocess.run([mkpackage, "--quiet", "--target", "dos",
                            "--stub", os.path.join(dos_build, "STUB.EXE"),
                            "--archiver", os.path.join(dos_build, "LZH.EXE"),
                            "--product", "Bench Product", "--default-dir", "C:\\I%d" % r,
                            product, "-o", os.path.join(folder, "BENCH.EXE")], check=True)
            os.mkdir(os.path.join(drive, "X%d" % r))
            batch += ["CD \\P%d" % r, "C:\\TICKS.COM > C:\\T%dA.TXT" % r, "BENCH.EXE",
                      "C:\\TICKS.COM > C:\\T%dB.TXT" % r, "CD \\X%d" % r,
                      "C:\\LZH.EXE x C:\\ARCH%d.LZH > NUL" % r, "C:\\TICKS.COM > C:\\T%dC.TXT" % r]
            # The archive the package carries, as a file of its own.
            _, found = segments(mkpackage, os.path.join(folder, "BENCH.EXE"))
            offset, length = found["archive"]
            with open(os.path.join(folder, "BENCH.EXE"), "rb") as f:
                f.seek(offset)
                archive = f.read(length)
            with open(os.path.join(drive, "ARCH%d.LZH" % r), "wb") as f:
                f.write(archive)
        with open(os.path.join(drive, "BENCH.BAT"), "w", newline="") as f:
            f.write("\r\n".join(batch) + "\r\n")
        # Target, create it, then a key for the closing window after the unpacking.
        dosbox.write_keys(os.path.join(drive, "KEYS.BIN"), "<Enter>y<Wait:200>x")
        started = time.monotonic()
        dosbox.run(drive, ["CALL C:\\BENCH.BAT"], env={"ZPKEYS": "C:\\KEYS.BIN"}, timeout=600)
        launch = time.monotonic() - started

        def ticks(name):
            with open(os.path.join(drive, name)) as f:
                return int(f.read().strip())

        def span(a, b):
            return (ticks(b) - ticks(a)) % TICKS_PER_DAY * TICK_SECONDS

        installs, extracts = [], []
        for r in range(1, ROUNDS + 1):
            installed = os.path.join(drive, "I%d" % r)
            extracted = os.path.join(drive, "X%d" % r, "I%d" % r)
            # The archive holds a marker for a directory without files of its own (here the top
            # one), which the installer removes and LZH.EXE x leaves.
            for what, tree, extra in (("install", installed, ()),
                                      ("LZH.EXE x", extracted, ("~EMPTY.DIR",))):
                if not os.path.isdir(tree) or not same_tree(product, tree, extra):
                    print("dos bench: round %d: the %s tree differs from the product" % (r, what))
                    return 1
            installs.append(span("T%dA.TXT" % r, "T%dB.TXT" % r))
            extracts.append(span("T%dB.TXT" % r, "T%dC.TXT" % r))
        install, extract = sorted(installs)[ROUNDS // 2], sorted(extracts)[ROUNDS // 2]
        total = sum(os.path.getsize(os.path.join(d, n)) for d, _, ns in os.walk(product)
                    for n in ns)
        print("install of %d files (%d bytes) in DOSBox, median of %d, by the BIOS clock "
              "(%.3f s a tick):" % (FILES, total, ROUNDS, TICK_SECONDS))
        print("  installer      %6.2f s   (rounds: %s)" %
              (install, ", ".join("%.2f" % t for t in installs)))
        print("  LZH.EXE x      %6.2f s   (rounds: %s)" %
              (extract, ", ".join("%.2f" % t for t in extracts)))
        print("  ratio          %6.2f" % (install / extract if extract > 0 else float("inf")))
        print("  the launch took %.2f s in all; DOSBox's own start and the batch lines around "
              "the timed ones are outside both figures" % launch)

        with open(os.path.join(ROOT, "dos", "check386.sh")) as f:
            budget = int(re.search(r"^budget=(\d+)", f.read(), re.M).group(1))
        elf = os.path.join(dos_build, "STUB.elf")
        code, near = symbol(elf, "__text_size"), symbol(elf, "__near_data_size")
        print("STUB.EXE code %d of %d bytes (%d left), near data %d of %d (%d left)" %
              (code, budget, budget - code, near, budget, budget - near))

        package = os.path.join(drive, "P1", "BENCH.EXE")
        stub, found = segments(mkpackage, package)
        archiver = found["archiver"][1]
        size = os.path.getsize(package)
        print("package overhead: stub %d + archiver %d = %d bytes, %.1f %% of this %d-byte "
              "package" % (stub, archiver, stub + archiver, 100.0 * (stub + archiver) / size,
                           size))
        return 0
    finally:
        shutil.rmtree(base)


if __name__ == "__main__":
    sys.exit(main())
