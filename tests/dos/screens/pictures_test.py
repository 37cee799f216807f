"""mkpackage screens on a package of the real DOS programs: the same pictures, file for file,
as of the same product packaged for the host, since the record and the screens are the same
and the host archiver unpacks in place of the DOS one."""
import os
import shutil
import subprocess
import tempfile
import unittest

from packages import HOST_BIN, PRODUCT, make_package


def pictures(package, out):
    run = subprocess.run([os.path.join(HOST_BIN, "mkpackage"), "screens", package, "-o", out],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)
    return run.returncode, run.stdout.decode(), sorted(os.listdir(out)) if os.path.isdir(out) else []


class Pictures(unittest.TestCase):
    def test_a_dos_package_shows_the_screens_of_its_host_twin(self):
        top = tempfile.mkdtemp()
        try:
            shots = {}
            for target in ("dos", "host"):
                folder = os.path.join(top, target)
                os.mkdir(folder)
                make_package(folder, PRODUCT, target)
                status, output, names = pictures(os.path.join(folder, "DEMO.EXE"),
                                                 os.path.join(folder, "shots"))
                self.assertEqual(status, 0, output)
                self.assertEqual("its archiver is a DOS program" in output, target == "dos",
                                 output)
                shots[target] = names
            self.assertEqual(shots["dos"], shots["host"])
            self.assertEqual(shots["dos"][0], "01-welcome.png")
            self.assertEqual(shots["dos"][-1][2:], "-done.png")
            for name in shots["dos"]:
                with open(os.path.join(top, "dos", "shots", name), "rb") as dos, \
                        open(os.path.join(top, "host", "shots", name), "rb") as host:
                    self.assertEqual(dos.read(), host.read(), name)
        finally:
            shutil.rmtree(top)


if __name__ == "__main__":
    unittest.main()
