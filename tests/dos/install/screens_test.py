"""The installer's screens in DOSBox are the host's: for each case a package for each platform,
the same key script, and the same sequence of screens, with the attributes of the screen on
which the script ends. All DOS runs share one DOSBox launch, with only drive C mounted (each
package in a folder of its own); each host run has its package's folder as drive C."""
import os
import shutil
import tempfile
import unittest

import dosbox

from packages import PRODUCT, distinct, host_screens, make_package

# 1,200 lines of 48 characters and CR LF: 500 lines end at byte 25,000, so the first chunk ends
# at 25,050 with line 502, and the next one is read only when PgDn leaves the last page.
README_LINES = ["Read-me line %04d " % n + "abcdefghijklmnopqrstuvwxyz0123" for n in
                range(1, 1201)]
# top 1, 22, ... 463 (22 presses), 481 (the chunk's last page), then the one that loads the
# next chunk. The key behind it comes at once (no tick in between), so the loader's flush of
# the keyboard takes it while "Please Wait" stands, and the screen of that moment is kept.
PAGE_TO_NEXT_CHUNK = "<Enter>y<Wait:200>" + "<PgDn>" * 24 + "<Wait:0>x"
# From the second chunk three columns to the right, then PgUp to its top (old line 481) and PgUp
# again, which reads the first chunk back and shows lines 460 to 481 still scrolled.
BACK_TO_FIRST_CHUNK = PAGE_TO_NEXT_CHUNK + "<Right>" * 3 + "<PgUp><PgUp><Wait:0>x"


class Case:
    def __init__(self, name, options, keys, shown, last):
        self.name, self.options, self.keys = name, options, keys
        self.shown = shown  # texts that some screen of the run shows
        self.last = last  # texts of the screen the script ends on


CASES = (
    # A target without its backslash: the format report over the welcome screen, then the
    # field again.
    Case("FORMAT", [], "C:GAMES<Enter>",
         ["ZAMTROVE DEMO PRODUCT INSTALLATION PROGRAM", "Press return to install to C:\\DEMO",
          "Drive:\\Directory is required!"],
         ["To install to a different directory enter the path below"]),
    Case("CREATE", ["--default-dir", "C:\\NEW\\DIR"], "<Enter>",
         [], ["Directory does not exist - Create? (y/n)"]),
    # Drive-only mode with no drive Q: the report, then the drive prompt with C again.
    Case("DRIVE", ["--default-dir", "NO CHOICE"], "q",
         ["-  No Q: Drive  -"],
         ["Press return to install  to C:\\DEMO",
          "To install to a different hard drive enter the drive letter"]),
    Case("README", ["--default-dir", "C:\\RDME", "--readme", "README.TXT"], PAGE_TO_NEXT_CHUNK,
         ["Please Wait", README_LINES[480]],
         [README_LINES[501], README_LINES[522]]),
    Case("BACK", ["--default-dir", "C:\\RDMB", "--readme", "README.TXT"],
         BACK_TO_FIRST_CHUNK, [README_LINES[522][3:]],
         [README_LINES[459][3:], README_LINES[480][3:]]),
    Case("START", ["--default-dir", "C:\\DONE"], "<Enter>y<Esc>",
         [], ["ZAMTROVE DEMO PRODUCT IS NOW INSTALLED", "Press return to start Zamtrove Demo",
              'Press Esc for DOS - The start command is "DEMO"']),
    Case("CLOSE", ["--default-dir", "C:\\HINT", "--start", "NO START", "--hint", "ZAM /FAST"],
         "<Enter>y<Esc>",
         [], ["ZAMTROVE DEMO PRODUCT IS NOW INSTALLED", 'To start type "ZAM /FAST"',
              "Press any key to exit install."]),
)


class ScreensInDosBox(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.base = tempfile.mkdtemp(prefix="dos_screens_")
        cls.dos, cls.host = os.path.join(cls.base, "dos"), os.path.join(cls.base, "host")
        readme = os.path.join(cls.base, "README.TXT")
        with open(readme, "w", newline="") as f:
            f.write("".join(line + "\r\n" for line in README_LINES))
        lines = []
        for case in CASES:
            options = [readme if o == "README.TXT" else o for o in case.options]
            for drive, target in ((cls.dos, "dos"), (cls.host, "host")):
                os.makedirs(os.path.join(drive, case.name))
                make_package(os.path.join(drive, case.name), PRODUCT, target, options)
            dosbox.write_keys(os.path.join(cls.dos, case.name, "KEYS.BIN"), case.keys)
            # CLS: the installer keeps the colours it finds, and the headless screen starts grey
            # on black.
            lines += ["SET ZPKEYS=C:\\%s\\KEYS.BIN" % case.name,
                      "SET ZPSCREEN=C:\\%s\\SCREEN.BIN" % case.name,
                      "CD \\%s" % case.name, "CLS", "DEMO.EXE"]
        codes = dosbox.run(cls.dos, lines, timeout=120)
        cls.status = {case.name: codes[5 * i + 4] for i, case in enumerate(CASES)}

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.base)

    def test_screens_are_the_hosts(self):
        for case in CASES:
            with self.subTest(case=case.name):
                status, shots = host_screens(os.path.join(self.host, case.name),
                                  case.keys)
                got = dosbox.screens(os.path.join(self.dos, case.name))
                self.assertEqual(self.status[case.name], status)
                self.assertEqual(distinct(got), distinct(shots))
                for text in case.shown + case.last:
                    self.assertTrue(any(text in t for t, _ in got), text)
                for text in case.last:
                    self.assertIn(text, got[-1][0])


if __name__ == "__main__":
    unittest.main()
