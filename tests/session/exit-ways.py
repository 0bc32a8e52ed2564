#!/usr/bin/python3
"""Starts the real program on a demo installation under a private X server,
leaves it by one way out and checks that it ends with status 0.

Usage: exit-ways.py NORVANE NORVANE_DEMO WAY
WAY: login-close-box, login-exit, main-exit, main-close-box, relogin-exit.
The program is driven as a user would: keys through the XTEST extension and
the close box as the window manager sends it (WM_DELETE_WINDOW)."""
import os, shutil, subprocess, sys, tempfile, time

from Xlib import X, XK, display, protocol
from Xlib.ext import xtest

program, demo, way = sys.argv[1], sys.argv[2], sys.argv[3]
LOGIN_TITLE = "  数据源配置"
MAIN_TITLE = "Norvane"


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
            attrs = w.get_attributes()
            if name and attrs.map_state == X.IsViewable:
                out.append((name, w))
            for c in w.query_tree().children:
                walk(c)
        except Exception:
            pass
    walk(d.screen().root)
    return out


def wait_window(d, title, proc, present=True, seconds=60):
    end = time.time() + seconds
    while time.time() < end:
        if proc.poll() is not None and present:
            raise SystemExit(f"program ended ({proc.returncode}) while waiting for {title!r}")
        # The main window's title goes on with what is open ("Norvane — server — ...").
        found = [w for n, w in windows(d) if n == title or (title == MAIN_TITLE and n.startswith(title + " "))]
        if present and found:
            time.sleep(0.5)   # let it settle (layout, focus)
            return found[0]
        if not present and not found:
            return None
        time.sleep(0.1)
    raise SystemExit(f"window {title!r} {'never appeared' if present else 'never went'}")


def key(d, keysym_name, modifiers=()):
    codes = [d.keysym_to_keycode(XK.string_to_keysym(m)) for m in modifiers]
    code = d.keysym_to_keycode(XK.string_to_keysym(keysym_name))
    for c in codes:
        xtest.fake_input(d, X.KeyPress, c)
    xtest.fake_input(d, X.KeyPress, code)
    xtest.fake_input(d, X.KeyRelease, code)
    for c in reversed(codes):
        xtest.fake_input(d, X.KeyRelease, c)
    d.sync()
    time.sleep(0.4)


def focus(d, w):
    w.set_input_focus(X.RevertToParent, X.CurrentTime)
    d.sync()
    time.sleep(0.2)


def close_box(d, w):
    protocols = d.get_atom("WM_PROTOCOLS")
    event = protocol.event.ClientMessage(window=w, client_type=protocols,
                                         data=(32, [d.get_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
    w.send_event(event)
    d.sync()


def main():
    folder = tempfile.mkdtemp(prefix="norvane-exit-")
    xvfb = None
    try:
        subprocess.run([demo, folder], check=True, stdout=subprocess.DEVNULL)
        xvfb, name = start_x()
        # libdbus (Qt's X11 platform) keeps a buffer to the end: leaks are not the question here.
        asan = os.environ.get("ASAN_OPTIONS", "")
        env = dict(os.environ, DISPLAY=name, QT_QPA_PLATFORM="xcb", HOME=folder,
                   ASAN_OPTIONS=(asan + ":" if asan else "") + "detect_leaks=0")
        env.pop("WAYLAND_DISPLAY", None)
        proc = subprocess.Popen([program, "--app-dir", folder], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        d = display.Display(name)
        login = wait_window(d, LOGIN_TITLE, proc)
        focus(d, login)
        if way == "login-close-box":
            close_box(d, login)
        else:
            key(d, "c", ["Alt_L"])             # 连接(&C)
            if way == "login-exit":
                key(d, "x", ["Alt_L"])         # 退出(&X)
            else:
                key(d, "o", ["Alt_L"])         # 确认(&O)
                main_window = wait_window(d, MAIN_TITLE, proc)
                focus(d, main_window)
                if way == "main-close-box":
                    close_box(d, main_window)
                else:
                    key(d, "Alt_L")            # the menu bar, 文件 first
                    key(d, "Down")             # 文件 opens
                    if way == "main-exit":
                        key(d, "x")            # 退出(&X)
                    else:
                        key(d, "s")            # 重新注册(&S)
                        again = wait_window(d, LOGIN_TITLE, proc)
                        focus(d, again)
                        key(d, "x", ["Alt_L"]) # 退出(&X)
        try:
            out, _ = proc.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            proc.kill()
            out, _ = proc.communicate()
            print(out.decode(errors="replace"))
            raise SystemExit(f"{way}: the program did not end")
        text = out.decode(errors="replace")
        if proc.returncode != 0 or "ERROR: AddressSanitizer" in text:
            print(text)
            raise SystemExit(f"{way}: exit status {proc.returncode}")
        print(f"{way}: exit status 0")
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
        shutil.rmtree(folder, ignore_errors=True)


main()
