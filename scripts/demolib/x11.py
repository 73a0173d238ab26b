"""What the demo asks of the X server, through libX11 itself (no extra tools): whether a
compositing manager runs, a visual with an alpha channel, and a black root window."""

import ctypes
import ctypes.util

TRUE_COLOR = 4
XA_PIXMAP = 20
PROP_MODE_REPLACE = 0
RETAIN_PERMANENT = 1


class _VisualInfo(ctypes.Structure):
    _fields_ = [("visual", ctypes.c_void_p), ("visualid", ctypes.c_ulong),
                ("screen", ctypes.c_int), ("depth", ctypes.c_int), ("klass", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong),
                ("blue_mask", ctypes.c_ulong), ("colormap_size", ctypes.c_int),
                ("bits_per_rgb", ctypes.c_int)]


def _lib():
    lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    lib.XDefaultScreen.argtypes = [ctypes.c_void_p]
    lib.XRootWindow.restype = ctypes.c_ulong
    lib.XRootWindow.argtypes = [ctypes.c_void_p, ctypes.c_int]
    lib.XDefaultDepth.argtypes = [ctypes.c_void_p, ctypes.c_int]
    lib.XBlackPixel.restype = ctypes.c_ulong
    lib.XBlackPixel.argtypes = [ctypes.c_void_p, ctypes.c_int]
    lib.XInternAtom.restype = ctypes.c_ulong
    lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    lib.XGetSelectionOwner.restype = ctypes.c_ulong
    lib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    lib.XMatchVisualInfo.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                     ctypes.POINTER(_VisualInfo)]
    lib.XCreatePixmap.restype = ctypes.c_ulong
    lib.XCreatePixmap.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_uint, ctypes.c_uint,
                                  ctypes.c_uint]
    lib.XCreateGC.restype = ctypes.c_void_p
    lib.XCreateGC.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_void_p]
    lib.XSetForeground.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_ulong]
    lib.XFillRectangle.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p, ctypes.c_int,
                                   ctypes.c_int, ctypes.c_uint, ctypes.c_uint]
    lib.XFreeGC.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    lib.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                    ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_void_p,
                                    ctypes.c_int]
    lib.XSetWindowBackgroundPixmap.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
    lib.XClearWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    lib.XSetCloseDownMode.argtypes = [ctypes.c_void_p, ctypes.c_int]
    return lib


class Connection:
    """One connection to the display named (e.g. ":1"); raises OSError when it cannot open."""

    def __init__(self, name):
        self.lib = _lib()
        self.dpy = self.lib.XOpenDisplay(name.encode())
        if not self.dpy:
            raise OSError("cannot open display %s" % name)
        self.screen = self.lib.XDefaultScreen(self.dpy)

    def close(self):
        if self.dpy:
            self.lib.XCloseDisplay(self.dpy)
            self.dpy = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def compositing(self):
        """A compositing manager owns the screen's selection."""
        atom = self.lib.XInternAtom(self.dpy, b"_NET_WM_CM_S%d" % self.screen, 0)
        return self.lib.XGetSelectionOwner(self.dpy, atom) != 0

    def alpha_visual(self):
        """Id of a 32-bit true-colour visual (colour and alpha), or None."""
        info = _VisualInfo()
        if not self.lib.XMatchVisualInfo(self.dpy, self.screen, 32, TRUE_COLOR,
                                         ctypes.byref(info)):
            return None
        return info.visualid

    def black_root(self):
        """Gives the root window a black background pixmap and names it the desktop's
        background, which a compositing manager paints behind every window; the pixmap
        outlives this connection."""
        lib, dpy = self.lib, self.dpy
        root = lib.XRootWindow(dpy, self.screen)
        pixmap = lib.XCreatePixmap(dpy, root, 1, 1, lib.XDefaultDepth(dpy, self.screen))
        gc = lib.XCreateGC(dpy, pixmap, 0, None)
        lib.XSetForeground(dpy, gc, lib.XBlackPixel(dpy, self.screen))
        lib.XFillRectangle(dpy, pixmap, gc, 0, 0, 1, 1)
        lib.XFreeGC(dpy, gc)
        value = ctypes.c_ulong(pixmap)
        for name in (b"_XROOTPMAP_ID", b"ESETROOT_PMAP_ID"):
            atom = lib.XInternAtom(dpy, name, 0)
            lib.XChangeProperty(dpy, root, atom, XA_PIXMAP, 32, PROP_MODE_REPLACE,
                                ctypes.byref(value), 1)
        lib.XSetWindowBackgroundPixmap(dpy, root, pixmap)
        lib.XClearWindow(dpy, root)
        lib.XSetCloseDownMode(dpy, RETAIN_PERMANENT)
