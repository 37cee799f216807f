"""Measures the installer beside lhasa; see run.sh."""
import fcntl
import os
import pty
import random
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time

BIN = sys.argv[1]


def product(root, files, total):
    """files files in nested folders, total bytes in all, text-like and random content."""
    rng = random.Random(7)
    words = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 9)))
             for _ in range(500)]
    each = total // files
    for i in range(files):
        folder = os.path.join(root, "D%d" % (i % 10), "S%d" % (i % 7))
        os.makedirs(folder, exist_ok=True)
        if i % 4 == 0:
            data = rng.randbytes(each)
        else:
            data = b" ".join(rng.choice(words) for _ in range(each // 5))[:each]
        with open(os.path.join(folder, "F%d.DAT" % i), "wb") as out:
            out.write(data)


def package(root, output):
    subprocess.run([os.path.join(BIN, "mkpackage"), "--quiet", "--product", "Bench",
                    "--base-path", "C:\\BENCH", root, "-o", output], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def archive_segment(pkg, output):
    """Cuts the archive out of the package: stub length from the patch record, then the
    ConfigBlock and archive length fields."""
    data = open(pkg, "rb").read()
    at = data.find(b"ZPKSTUB1")
    stub = struct.unpack_from("<i", data, at + 20)[0]
    config = struct.unpack_from("<i", data, stub)[0]
    start = stub + 4 + config
    length = struct.unpack_from("<i", data, start)[0]
    open(output, "wb").write(data[start + 4:start + 4 + length])


# System calls in which a process sleeps while it waits for input (x86-64 and the generic table).
WAITING_CALLS = {"0", "7", "23", "270", "271", "63", "73"}


def waiting_for_input(pid):
    """True when the process sleeps in a read, poll or select (its /proc syscall entry)."""
    try:
        with open("/proc/%d/syscall" % pid) as f:
            call = f.read().split()
    except OSError:
        return None  # not readable here: the caller goes by a quiet screen alone
    return bool(call) and call[0] in WAITING_CALLS


def wait_until_asking(pid, fd, screen):
    """After a prompt has appeared: reads on until the screen is quiet and the installer sleeps
    waiting for input, so that a key is not sent while it is still drawing or flushing the
    keyboard. Returns the screen with what came meanwhile; None when the installer ended."""
    quiet_since = time.monotonic()
    deadline = quiet_since + 60
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.005)
        if ready:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                return None
            if not chunk:
                return None
            screen = (screen + chunk)[-20000:]
            quiet_since = time.monotonic()
            continue
        quiet = time.monotonic() - quiet_since
        waiting = waiting_for_input(pid)
        if (waiting and quiet >= 0.01) or (waiting is None and quiet >= 0.2):
            return screen
    raise RuntimeError("the installer never came to wait for a key")


def install(pkg, work):
    """Runs the package on a pseudo-terminal: Return, y, any key. Returns (seconds from the "y"
    to the closing window, VmHWM kB). Each key is sent once the installer waits for it, and sent
    again (a bounded number of times) when the screen shows no answer to it."""
    if os.path.exists(work):
        shutil.rmtree(work)
    os.makedirs(work)
    # Under its own name: a package refuses to run under another one.
    name = os.path.basename(pkg)
    shutil.copy(pkg, os.path.join(work, name))
    pid, fd = pty.fork()
    if pid == 0:
        # The size is set here, before the program can ask for it.
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.chdir(work)
        os.environ.pop("DOS_DRIVES", None)
        os.execv("./" + name, ["./" + name])
    screen, hwm = b"", 0
    started = finished = None
    steps = [(b"INSTALLATION PROGRAM", b"\r"), (b"Create?", b"y"), (b"exit install", b" ")]
    key, sent_at, tries = None, time.monotonic(), 0
    last_output = time.monotonic()
    while True:
        ready, _, _ = select.select([fd], [], [], 0.5)
        if not ready:
            if key is not None and time.monotonic() - sent_at > 2:
                if tries >= 5:
                    os.kill(pid, 9)
                    raise RuntimeError("the installer does not answer the key %r" % key)
                if waiting_for_input(pid) is not False:  # lost, e.g. flushed: send it again
                    os.write(fd, key)
                    sent_at, tries = time.monotonic(), tries + 1
            elif time.monotonic() - last_output > 600:
                os.kill(pid, 9)
                raise RuntimeError("the installer stopped answering")
            continue
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        screen = (screen + chunk)[-20000:]
        last_output = time.monotonic()
        key = None  # any answer on the screen counts as the key's arrival
        if steps and steps[0][0] in screen:
            if steps[0][0] == b"exit install":
                finished = time.monotonic()
                for line in open("/proc/%d/status" % pid):
                    if line.startswith("VmHWM:"):
                        hwm = int(line.split()[1])
            asked = wait_until_asking(pid, fd, screen)
            if asked is None:
                break
            screen = asked
            key = steps[0][1]
            os.write(fd, key)
            if key == b"y":
                started = time.monotonic()
            sent_at, tries = time.monotonic(), 0
            screen = b""
            steps.pop(0)
    os.waitpid(pid, 0)
    if started is None or finished is None:
        raise RuntimeError("the installer ended before its closing window; the screen's end: %r"
                           % screen[-600:])
    return finished - started, hwm


def lhasa(archive, work):
    if os.path.exists(work):
        shutil.rmtree(work)
    os.makedirs(work)
    start = time.monotonic()
    subprocess.run(["lhasa", "xq", archive], cwd=work, check=True, stdout=subprocess.DEVNULL)
    return time.monotonic() - start


def main():
    tmp = tempfile.mkdtemp(prefix="zp_install_bench_")
    try:
        src = os.path.join(tmp, "src")
        product(src, 1000, 50 * 1000 * 1000)
        pkg = os.path.join(tmp, "BENCH.EXE")
        package(src, pkg)
        lzh = os.path.join(tmp, "BENCH.LZH")
        archive_segment(pkg, lzh)
        ours, theirs = [], []
        # Side by side, alternating; five rounds, since one lhasa x of the archive alone varies by
        # a third between runs on a shared machine.
        for _ in range(5):
            ours.append(install(pkg, os.path.join(tmp, "target"))[0])
            theirs.append(lhasa(lzh, os.path.join(tmp, "lhasa")))
        ours.sort()
        theirs.sort()
        ratio = ours[2] / theirs[2]
        print("install of 1,000 files, 50 MB, beside one lhasa x: ratio %.2f (target <= 2.00);"
              " %.2f s from the \"y\" to the closing window, lhasa x %.2f s" % (ratio, ours[2], theirs[2]))

        sizes = {}
        for name, size in (("1 MB", 1000 * 1000), ("200 MB", 200 * 1000 * 1000)):
            root = os.path.join(tmp, "mem" + name.split()[0])
            product(root, 50, size)
            p = os.path.join(tmp, "MEM.EXE")
            package(root, p)
            sizes[name] = install(p, os.path.join(tmp, "memtarget"))[1]
            shutil.rmtree(root)
        difference = sizes["200 MB"] - sizes["1 MB"]
        print("installer peak memory, 200 MB package less 1 MB package: %d kB (target <= 1024 kB)"
              % difference)
        return 0 if ratio <= 2.0 and difference <= 1024 else 1
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


sys.exit(main())
