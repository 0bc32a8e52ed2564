#!/usr/bin/python3
"""Starts the deployed norvane.exe under plain Wine (the folder's own DLLs
only) on a private X server (the windows platform plug-in), logs in on a demo
folder written by the deployed norvane-demo.exe, checks that a table is shown,
leaves by 文件 / 退出 and checks the exit status 0.

The Wine prefix is the test's own, made for it and removed afterwards, so
that Wine's desktop process belongs to this X server. A picture of the screen
with the table is left in <build>/Testing/windows-program.png."""
import argparse, glob, os, shutil, subprocess, sys, tempfile, time
from collections import Counter

from Xlib import X, XK, display
from Xlib.ext import xtest

LOGIN_TITLE = "  数据源配置"
MAIN_TITLE = "Norvane"

ap = argparse.ArgumentParser()
for a in ("--build", "--source", "--qt", "--version", "--dll-dirs"):
    ap.add_argument(a, required=True)
args = ap.parse_args()


def portable_folder(work):
    """build-windows.sh's portable folder when it holds this build's program,
    else one laid out here from the build."""
    built = os.path.join(args.build, "app", "norvane.exe")
    dist = os.path.join(args.build, "dist", f"Norvane-{args.version}-win64")
    shipped = os.path.join(dist, "norvane.exe")
    if os.path.exists(shipped) and os.path.getmtime(shipped) >= os.path.getmtime(built):
        return dist
    folder = os.path.join(work, "portable")
    subprocess.run(["bash", os.path.join(args.source, "scripts", "win", "portable.sh"), args.build, folder,
                    args.qt] + [d for d in args.dll_dirs.split(";") if d], check=True, stdout=subprocess.DEVNULL)
    return folder


def start_x():
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(r, 16)
        if not chunk:
            raise SystemExit("Xvfb did not start")
        number += chunk
    os.close(r)
    return xvfb, ":" + number.decode().strip()


def windows(d):
    out = []
    def walk(w):
        try:
            name = w.get_full_text_property(d.get_atom("_NET_WM_NAME"), d.get_atom("UTF8_STRING")) or w.get_wm_name()
            if name and w.get_attributes().map_state == X.IsViewable:
                out.append((name, w))
            for c in w.query_tree().children:
                walk(c)
        except Exception:
            pass
    walk(d.screen().root)
    return out


def wait_window(d, title, proc, seconds=90):
    end = time.time() + seconds
    while time.time() < end:
        if proc.poll() is not None:
            raise SystemExit(f"norvane.exe ended ({proc.returncode}) while waiting for {title!r}")
        found = [w for n, w in windows(d) if n == title]
        if found:
            time.sleep(1.0)  # let it settle (layout, focus)
            return found[0]
        time.sleep(0.2)
    raise SystemExit(f"window {title!r} never appeared; windows: {[n for n, _ in windows(d)]}")


def key(d, name, modifiers=()):
    mods = [d.keysym_to_keycode(XK.string_to_keysym(m)) for m in modifiers]
    code = d.keysym_to_keycode(XK.string_to_keysym(name))
    for c in mods:
        xtest.fake_input(d, X.KeyPress, c)
    xtest.fake_input(d, X.KeyPress, code)
    xtest.fake_input(d, X.KeyRelease, code)
    for c in reversed(mods):
        xtest.fake_input(d, X.KeyRelease, c)
    d.sync()
    time.sleep(0.6)


def focus(d, w):
    w.set_input_focus(X.RevertToParent, X.CurrentTime)
    d.sync()
    time.sleep(0.3)


def grid_lines(d, w):
    """Rows of the window where one colour that is not the window's own
    background runs across at least 40 % of the width: the grid lines of a
    table with rows (an empty client area has none or a few)."""
    g = w.get_geometry()
    img = w.get_image(0, 0, g.width, g.height, X.ZPixmap, 0xFFFFFFFF)
    px = memoryview(img.data).cast("I")
    rows = [px[y * g.width:(y + 1) * g.width] for y in range(g.height)]
    background = Counter(p for r in rows[::8] for p in r[::8]).most_common(1)[0][0]
    lines = 0
    for r in rows:
        colour, n = Counter(r).most_common(1)[0]
        if colour != background and n >= 0.4 * g.width:
            lines += 1
    return lines


def main():
    work = tempfile.mkdtemp(prefix="norvane-win-")
    xvfb = None
    env = dict(os.environ, WINEPREFIX=os.path.join(work, "wine"), WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=")
    env.pop("WINEPATH", None)
    try:
        folder = portable_folder(work)
        demo = os.path.join(work, "demo")
        xvfb, name = start_x()
        env["DISPLAY"] = name
        subprocess.run(["wine", "wineboot", "--init"], env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=env, check=True)
        # One Wine server for the test, apart from the program's output pipe.
        subprocess.run(["wineserver", "-p"], env=env, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        # Plain Wine, no search path of the build's: the folder must hold every DLL itself.
        subprocess.run(["wine", os.path.join(folder, "norvane-demo.exe"), "Z:" + demo], env=env, check=True,
                       stdout=subprocess.DEVNULL)
        proc = subprocess.Popen(["wine", os.path.join(folder, "norvane.exe"), "--app-dir", "Z:" + demo],
                                env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        d = display.Display(name)
        login = wait_window(d, LOGIN_TITLE, proc)
        focus(d, login)
        key(d, "c", ["Alt_L"])  # 连接(&C)
        time.sleep(1.0)
        key(d, "o", ["Alt_L"])  # 确认(&O)
        main_window = wait_window(d, MAIN_TITLE, proc)
        lines, end = 0, time.time() + 60
        while lines < 5 and time.time() < end:
            time.sleep(1.0)
            lines = grid_lines(d, main_window)
        shot = os.path.join(args.build, "Testing", "windows-program.png")
        os.makedirs(os.path.dirname(shot), exist_ok=True)
        subprocess.run(["import", "-display", name, "-window", "root", shot], check=False)
        if lines < 5:
            raise SystemExit(f"no table shown in the main window ({lines} grid lines; picture: {shot})")
        print(f"a table is shown ({lines} grid lines; picture: {shot})")
        focus(d, main_window)
        key(d, "Alt_L")         # the menu bar, 文件 first (帮助 shares its F)
        key(d, "Down")          # 文件 opens
        key(d, "x")             # 退出(&X)
        try:
            out, _ = proc.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            proc.kill()
            out, _ = proc.communicate()
            print(out.decode(errors="replace"))
            raise SystemExit("norvane.exe did not end after 文件 / 退出")
        if proc.returncode != 0:
            print(out.decode(errors="replace"))
            raise SystemExit(f"norvane.exe: exit status {proc.returncode}")
        print("norvane.exe: exit status 0")
    finally:
        subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


main()
