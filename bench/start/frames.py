#!/usr/bin/python3
"""Screen frames of the viewer's start with files named on the command line, to look at what
the window shows while they are read (the busy cursor is not in the frames; the status bar's
note is). Runs the viewer in an X session of its own (tests/x11/run-in-x) and saves a frame
every few milliseconds until the graph windows have painted, named by the milliseconds since
the process was started.
    bench/start/frames.py VIEWER OUT_DIR FILE...   (needs Debian's python3-pil)"""
import os
import shutil
import subprocess
import sys
import tempfile
import time


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    viewer, out, files = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3:]
    files = [os.path.abspath(f) for f in files]
    if os.environ.get("INSIDE_X") != "1":
        here = os.path.dirname(os.path.abspath(__file__))
        x11 = os.path.join(here, "..", "..", "tests", "x11", "run-in-x")
        env = dict(os.environ, INSIDE_X="1")
        return subprocess.run([x11, "--screen", "1920x1080", sys.executable,
                               os.path.abspath(__file__), viewer, out, *files], env=env).returncode
    from PIL import ImageGrab

    os.makedirs(out, exist_ok=True)
    work = tempfile.mkdtemp()
    try:
        exe = os.path.join(work, os.path.basename(viewer))
        shutil.copy2(viewer, exe)
        env = dict(os.environ, KELDRA_PAINT_REPORT="quit")
        t0 = time.time()
        viewer_process = subprocess.Popen([exe, *files], cwd=work, env=env)
        frames = []
        while viewer_process.poll() is None:
            frames.append((time.time() - t0, ImageGrab.grab(xdisplay=os.environ["DISPLAY"])))
        for t, frame in frames:
            frame.save(os.path.join(out, f"frame-{int(t * 1000):05d}.png"))
        print(f"{len(frames)} frames in {out}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
