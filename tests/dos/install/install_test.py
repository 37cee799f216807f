"""A package built with mkpackage --target dos installs in DOSBox as the host package does on
the headless platform: the same screens (text and attributes) at every wait for a key, the same
installed tree; the monochrome path on a Hercules machine; the memory message with the exact
shortfall when memory is held first; the start command with its .COM retry."""
import filecmp
import os
import shutil
import tempfile
import unittest

import dosbox

from packages import PRODUCT, distinct, host_screens, make_package

# Target, create it, leave the read-me, Esc for DOS at the completion window.
KEYS = "<Enter>y<Esc><Esc>"
# The BIOS equipment word with the monochrome adapter bits (4-5 = 11).
MONO_EQUIPMENT = 0x0030


def product_copy(base):
    product = os.path.join(base, "product")
    shutil.copytree(PRODUCT, product)
    os.makedirs(os.path.join(product, "SAVES"), exist_ok=True)
    return product


def same_tree(a, b, extra=()):
    cmp = filecmp.dircmp(a, b)
    if cmp.left_only or [n for n in cmp.right_only if n not in extra] or cmp.diff_files:
        return False
    _, mismatch, errors = filecmp.cmpfiles(a, b, cmp.common_files, shallow=False)
    return not mismatch and not errors and all(
        same_tree(os.path.join(a, d), os.path.join(b, d)) for d in cmp.common_dirs)


class InstallInDosBox(unittest.TestCase):
    def setUp(self):
        self.base = tempfile.mkdtemp(prefix="dos_install_")
        self.product = product_copy(self.base)

    def tearDown(self):
        shutil.rmtree(self.base)

    def folder(self, name):
        path = os.path.join(self.base, name)
        os.mkdir(path)
        return path

    def test_installs_as_the_host_package_does(self):
        for machine, equipment in (("svga_s3", None), ("hercules", MONO_EQUIPMENT)):
            with self.subTest(machine=machine):
                dos, host = self.folder("dos_" + machine), self.folder("host_" + machine)
                make_package(dos, self.product, "dos")
                make_package(host, self.product, "host")
                # CLS first: the installer keeps the colours it finds, and the headless screen
                # starts grey on black, where DOSBox leaves its banner's white on blue.
                codes = dosbox.run(dos, ["CLS", "DEMO.EXE"], machine=machine, keys=KEYS)
                status, shots = host_screens(host, KEYS, equipment)
                self.assertEqual(codes[1], status)
                got = dosbox.screens(dos)
                self.assertEqual(distinct(got), distinct(shots))
                self.assertTrue(same_tree(self.product, os.path.join(dos, "DEMO"),
                                          extra=("READTHIS.INS",)))
                self.assertTrue(same_tree(os.path.join(host, "DEMO"), os.path.join(dos, "DEMO")))
        # The monochrome run really took the monochrome path: another attribute set.
        mono = dosbox.screens(os.path.join(self.base, "dos_hercules"))
        colour = dosbox.screens(os.path.join(self.base, "dos_svga_s3"))
        self.assertNotEqual(mono[0][1], colour[0][1])

    def test_memory_message_gives_the_shortfall(self):
        # Free bytes left to the installer, and the shortfall it must report (none: it runs on).
        # One DOSBox launch: each run holds its memory only while it lasts.
        cases = ((200000, "50K"), (249984, "0K"), (250000, None))
        drive = self.folder("mem")
        lines = []
        for i, (leave, _) in enumerate(cases):
            os.mkdir(os.path.join(drive, "M%d" % i))
            make_package(os.path.join(drive, "M%d" % i), self.product, "dos")
            dosbox.write_keys(os.path.join(drive, "M%d" % i, "KEYS.BIN"), "<Esc>")
            lines += ["SET ZPLEAVE=%d" % leave, "SET ZPKEYS=C:\\M%d\\KEYS.BIN" % i,
                      "SET ZPSCREEN=C:\\M%d\\SCREEN.BIN" % i, "CD \\M%d" % i, "DEMO.EXE"]
        codes = dosbox.run(drive, lines)
        for i, (leave, shortfall) in enumerate(cases):
            with self.subTest(leave=leave):
                first = dosbox.screens(os.path.join(drive, "M%d" % i))[0][0]
                if shortfall is None:
                    self.assertNotIn("Insufficient memory", first)
                    self.assertIn("Press return to install", first)
                else:
                    self.assertIn("Insufficient memory to unpack files !", first)
                    self.assertIn("Please free up at least %s and try again." % shortfall, first)
                    self.assertNotEqual(codes[5 * i + 4], 0)
        self.assertFalse(os.path.exists(os.path.join(drive, "DEMO")))

    def test_start_command_runs_the_com_program_after_the_exe_is_missing(self):
        product = os.path.join(self.base, "go")
        os.mkdir(product)
        # mov ax,4C2Ah / int 21h: a program whose only trace is its exit code, 42.
        with open(os.path.join(product, "GO.COM"), "wb") as f:
            f.write(bytes([0xB8, 0x2A, 0x4C, 0xCD, 0x21]))
        with open(os.path.join(product, "DATA.TXT"), "w") as f:
            f.write("data\n")
        dos = self.folder("start")
        make_package(dos, product, "dos", ["--start", "GO"])
        codes = dosbox.run(dos, ["DEMO.EXE"], keys="<Enter>y<Esc><Enter>")
        self.assertEqual(codes[0], 42)
        self.assertTrue(os.path.exists(os.path.join(dos, "DEMO", "GO.COM")))


if __name__ == "__main__":
    unittest.main()
