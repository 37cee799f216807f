"""LZH.EXE in DOSBox: the DOS-made archives of the corpus and raw streams wrapped in an archive
extract byte-exactly; the listing is the host archiver's, byte for byte; a method whose window
does not fit the DOS build is refused as unsupported and leaves no file behind."""
import hashlib
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

import dosbox

# The conformance corpus, found by the build (ZP_LZH_CORPUS).
CORPUS = os.environ["ZP_LZH_CORPUS_DIR"]
BUILD = os.environ["ZP_DOS_BUILD"]
HOST_BIN = os.environ["ZP_HOST_BIN"]
# DOS has no time zone: the host archiver, whose listings the DOS one must match, runs in UTC,
# where a level 2 time reads the same on both.
os.environ["TZ"] = "UTC"


def crc16(data):
    crc = 0
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def level0_archive(name, method, packed, original):
    """One level-0 member around a raw stream, and the end mark."""
    body = (method + struct.pack("<IIHHBB", len(packed), len(original), 0, 0x5A21, 0x20, 0) +
            bytes([len(name)]) + name + struct.pack("<H", crc16(original)))
    return bytes([len(body), sum(body) & 0xFF]) + body + packed + b"\0"


def level2_wide_archive(name, method, packed, original_size, crc):
    """One level-2 member whose sizes are in extension 0x42 (packed, then original, 8 bytes
    each), the base fields holding their lower halves, and the end mark."""
    exts = [(0x00, b"\0\0"), (0x01, name),
            (0x42, struct.pack("<QQ", len(packed), original_size))]
    chain = b""
    for i, (kind, payload) in enumerate(exts):
        following = 3 + len(exts[i + 1][1]) if i + 1 < len(exts) else 0
        chain += bytes([kind]) + payload + struct.pack("<H", following)
    base = method + struct.pack("<IIIBBHBH", len(packed) & 0xFFFFFFFF, original_size & 0xFFFFFFFF,
                                0x60000000, 0x20, 2, crc, ord("M"), 3 + len(exts[0][1]))
    header = bytearray(struct.pack("<H", 2 + len(base) + len(chain)) + base + chain)
    if len(header) % 256 == 0:
        header += b"\0"
        header[0:2] = struct.pack("<H", len(header))
    at = 2 + len(base) + 1  # the CRC bytes of extension 0x00
    header[at:at + 2] = struct.pack("<H", crc16(bytes(header)))
    return bytes(header) + packed + b"\0"


def unix_member(level, name, data, time, unix_time=None):
    """A -lh0- member as a Unix maker writes it. Level 2: time is the UTC time_t and the name is
    in extension 0x01, after the header CRC (0x00). Level 1: time is the DOS time, and
    unix_time, when given, goes in extension 0x54."""
    crc = struct.pack("<H", crc16(data))
    if level == 1:
        chain = b"" if unix_time is None else b"\x54" + struct.pack("<IH", unix_time, 0)
        body = (b"-lh0-" + struct.pack("<III", len(data) + len(chain), len(data), time) +
                bytes([0x20, 1, len(name)]) + name + crc + b"U" + struct.pack("<H", len(chain)))
        return bytes([len(body), sum(body) & 0xFF]) + body + chain + data
    chain = b"\0\0\0" + struct.pack("<H", len(name) + 3) + b"\x01" + name + struct.pack("<H", 0)
    header = (b"\0\0-lh0-" + struct.pack("<III", len(data), len(data), time) + b"\x20\x02" +
              crc + b"U" + struct.pack("<H", 5) + chain)
    header = struct.pack("<H", len(header)) + header[2:]
    header = header[:27] + struct.pack("<H", crc16(header)) + header[29:]
    return header + data


# 2010-01-01 12:02:02 UTC, and 2011-02-03 04:05:06 as a DOS date and time.
UTC_TIME = 1262347322
DOS_TIME = (31 << 9 | 2 << 5 | 3) << 16 | (4 << 11 | 5 << 5 | 3)


def sha256(path):
    return hashlib.sha256(open(path, "rb").read()).hexdigest()


class LzhInDosBox(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="dos_lzh_")
        shutil.copy(os.path.join(BUILD, "LZH.EXE"), cls.dir)
        manifest = json.load(open(os.path.join(CORPUS, "manifest.json")))
        cls.archives = [e for e in manifest if e["archive"].startswith("lhats_dos255/")]
        lines = []
        for i, entry in enumerate(cls.archives):
            base = os.path.basename(entry["archive"])
            os.mkdir(os.path.join(cls.dir, "A%d" % i))
            shutil.copy(os.path.join(CORPUS, "archives", entry["archive"]),
                        os.path.join(cls.dir, "A%d" % i, base))
            lines.append("CD \\A%d" % i)
            lines.append("..\\LZH.EXE x %s > ..\\X%d.TXT" % (base, i))
            lines.append("..\\LZH.EXE t %s > ..\\T%d.TXT" % (base, i))
            lines.append("..\\LZH.EXE l /x1 %s > ..\\L%d.TXT" % (base, i))
        raw = os.path.join(CORPUS, "compressed")
        original = open(os.path.join(raw, "lh0.bin"), "rb").read()
        for method in ("lh5", "lh6"):
            packed = open(os.path.join(raw, method + ".bin"), "rb").read()
            with open(os.path.join(cls.dir, "RAW_%s.LZH" % method.upper()), "wb") as f:
                f.write(level0_archive(b"TEXT.%s" % method.upper().encode(),
                                       b"-%s-" % method.encode(), packed, original))
        cls.original = original
        # The same archive behind a program, as a self-extracting file holds it, and a file that
        # is no archive.
        with open(os.path.join(cls.dir, "SFX.EXE"), "wb") as f:
            f.write(b"MZ" + bytes(range(256)) * 12 +
                    open(os.path.join(cls.dir, "RAW_LH5.LZH"), "rb").read())
        with open(os.path.join(cls.dir, "NOTARC.TXT"), "wb") as f:
            f.write(b"plain text, no archive\r\n")
        # 5 GB stated in extension 0x42: more than the DOS build's 32-bit sizes hold.
        with open(os.path.join(cls.dir, "HUGE.LZH"), "wb") as f:
            f.write(level2_wide_archive(b"HUGE.DAT", b"-lh5-", bytes.fromhex("000100001fd000"),
                                        5 << 30, 0))
        lines.append("CD \\")
        # An archive of 3 GB (a hole; DOSBox states its length modulo 4 GB).
        with open(os.path.join(cls.dir, "LONG.LZH"), "wb") as f:
            f.truncate(3 << 30)
        lines.append("LZH.EXE l LONG.LZH > LONG.TXT")
        lines.append("LZH.EXE l HUGE.LZH > H.TXT")
        lines.append("LZH.EXE x HUGE.LZH > HX.TXT")
        # Times: DOS has no time zone, so a level 2 UTC time is read as local time, as DOS LHA
        # reads it without TZ; a level 1 member keeps its DOS time beside a Unix time (0x54).
        with open(os.path.join(cls.dir, "TIMES.LZH"), "wb") as f:
            f.write(unix_member(2, b"UTC2.TXT", b"level 2\r\n", UTC_TIME) +
                    unix_member(1, b"DOS1.TXT", b"level 1\r\n", DOS_TIME, UTC_TIME) + b"\0")
        lines.append("LZH.EXE e TIMES.LZH > ETIMES.TXT")
        lines.append("LZH.EXE l TIMES.LZH > LTIMES.TXT")
        lines.append("LZH.EXE e RAW_LH5.LZH > E5.TXT")
        lines.append("LZH.EXE e RAW_LH6.LZH > E6.TXT")
        lines.append("LZH.EXE p RAW_LH5.LZH > P5.OUT")
        lines.append("LZH.EXE p SFX.EXE > PSFX.OUT")
        lines.append("LZH.EXE t NOTARC.TXT > NOTARC.OUT")
        cls.lines = lines
        cls.codes = dosbox.run(cls.dir, lines, timeout=120)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def code(self, line):
        return self.codes[self.lines.index(line)]

    def test_dos_archives_extract_byte_exactly_and_test_clean(self):
        for i, entry in enumerate(self.archives):
            with self.subTest(archive=entry["archive"]):
                base = os.path.basename(entry["archive"])
                self.assertEqual(self.code("..\\LZH.EXE x %s > ..\\X%d.TXT" % (base, i)), 0)
                self.assertEqual(self.code("..\\LZH.EXE t %s > ..\\T%d.TXT" % (base, i)), 0)
                for f in entry["files"]:
                    path = os.path.join(self.dir, "A%d" % i, f["path"].upper())
                    self.assertTrue(os.path.exists(path), f["path"])
                    self.assertEqual(sha256(path), f["sha256"], f["path"])
                left = [n for n in os.listdir(os.path.join(self.dir, "A%d" % i))
                        if n.startswith("~")]
                self.assertEqual(left, [], "temporary files left behind")
                tested = open(os.path.join(self.dir, "T%d.TXT" % i), newline="").read()
                self.assertIn("%d entries tested, no errors" % len(entry["files"]), tested)

    def test_listing_is_the_host_archivers(self):
        for i, entry in enumerate(self.archives):
            with self.subTest(archive=entry["archive"]):
                base = os.path.basename(entry["archive"])
                host = tempfile.mkdtemp(prefix="dos_lzh_host_")
                try:
                    shutil.copy(os.path.join(CORPUS, "archives", entry["archive"]), host)
                    want = subprocess.run([os.path.join(HOST_BIN, "lzh"), "l", "/x1", base],
                                          cwd=host, stdout=subprocess.PIPE,
                                          env=dict(os.environ, DOS_DRIVES="C=" + host)).stdout
                finally:
                    shutil.rmtree(host)
                got = open(os.path.join(self.dir, "L%d.TXT" % i), "rb").read()
                # The closing line ends with the archive file's own date and time, which the copy
                # into each folder sets; everything else must agree byte for byte.
                self.assertEqual(got[:-19], want[:-19])
                self.assertEqual(got[-2:], b"\r\n")

    def test_utc_times_are_local_time_and_dos_times_stay(self):
        self.assertEqual(self.code("LZH.EXE e TIMES.LZH > ETIMES.TXT"), 0)
        self.assertEqual(self.code("LZH.EXE l TIMES.LZH > LTIMES.TXT"), 0)
        with open(os.path.join(self.dir, "LTIMES.TXT"), "rb") as f:
            listing = f.read()
        self.assertIn(b"UTC2.TXT", listing)
        self.assertIn(b"10-01-01 12:02:02", listing)
        self.assertIn(b"11-02-03  4:05:06", listing)
        with open(os.path.join(self.dir, "UTC2.TXT"), "rb") as f:
            self.assertEqual(f.read(), b"level 2\r\n")

    def test_raw_lh5_stream_decodes_to_the_original(self):
        self.assertEqual(self.code("LZH.EXE e RAW_LH5.LZH > E5.TXT"), 0)
        got = open(os.path.join(self.dir, "TEXT.LH5"), "rb").read()
        self.assertEqual(got, self.original)

    def test_p_prints_the_entry_also_behind_a_program(self):
        for line, out in (("LZH.EXE p RAW_LH5.LZH > P5.OUT", "P5.OUT"),
                          ("LZH.EXE p SFX.EXE > PSFX.OUT", "PSFX.OUT")):
            with self.subTest(line=line):
                self.assertEqual(self.code(line), 0)
                self.assertEqual(open(os.path.join(self.dir, out), "rb").read(), self.original)

    def test_a_file_that_is_no_archive_is_refused(self):
        self.assertEqual(self.code("LZH.EXE t NOTARC.TXT > NOTARC.OUT"), 2)
        self.assertNotIn(b"no errors", open(os.path.join(self.dir, "NOTARC.OUT"), "rb").read())

    def test_archive_of_2_gb_or_more_is_refused(self):
        self.assertEqual(self.code("LZH.EXE l LONG.LZH > LONG.TXT"), 2)
        self.assertNotIn(b"no file", open(os.path.join(self.dir, "LONG.TXT"), "rb").read())

    def test_member_of_4_gb_or_more_is_refused(self):
        # Not listed with its size cut to 32 bits (1 GB here), but refused as a damaged archive.
        self.assertNotEqual(self.code("LZH.EXE l HUGE.LZH > H.TXT"), 0)
        self.assertNotIn(b"HUGE.DAT", open(os.path.join(self.dir, "H.TXT"), "rb").read())
        self.assertNotEqual(self.code("LZH.EXE x HUGE.LZH > HX.TXT"), 0)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "HUGE.DAT")))

    def test_window_larger_than_the_dos_heap_is_unsupported(self):
        self.assertNotEqual(self.code("LZH.EXE e RAW_LH6.LZH > E6.TXT"), 0)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "TEXT.LH6")))
        self.assertEqual([n for n in os.listdir(self.dir) if n.startswith("~")], [])


if __name__ == "__main__":
    if not os.path.exists(os.path.join(CORPUS, "manifest.json")):
        print("LZH corpus not found at %s (point the CMake variable or environment variable "
              "ZP_LZH_CORPUS at a copy)" % CORPUS)
        sys.exit(77)
    unittest.main()
