"""The X display as a person meets it, through Xlib and XTest (ctypes, no extra package): top-level
windows found by their title, pixels of the screen read back, keys pressed and the pointer moved.
Wine gives each of its top-level windows an X window of the same title and draws into it, so what
is read here is what the display shows; the keys go through the X server as a keyboard's do."""

import ctypes
import ctypes.util

IS_VIEWABLE = 2
Z_PIXMAP = 2
ALL_PLANES = 0xFFFFFFFFFFFFFFFF
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
UNMAP_NOTIFY, MAP_NOTIFY = 18, 19
# An XEvent is a union of 24 longs; a map or unmap event names its window after the type, the
# serial, the sent flag, the display and the window it was reported on.
X_EVENT_LONGS = 24
X_EVENT_WINDOW = 5


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class XImage(ctypes.Structure):
    # The leading fields only: the image is used through its pointer and freed by Xlib.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class Geometry:
    def __init__(self, x, y, width, height):
        self.x, self.y, self.width, self.height = x, y, width, height

    def __repr__(self):
        return f"{self.width}x{self.height}+{self.x}+{self.y}"


class Pixels:
    """A region of the screen as 8-bit RGB rows, read with pixel(x, y) like the scenarios' images."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def distinct_colours(self, step=1):
        d = self.data
        return len({d[i:i + 3] for i in range(0, len(d), 3 * step)})


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


class Display:
    def __init__(self, name=None):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
        x = self.x11
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                 ctypes.POINTER(ctypes.c_uint)]
        x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
        x.XGetImage.restype = ctypes.POINTER(XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XKeycodeToKeysym.restype = ctypes.c_ulong
        x.XKeycodeToKeysym.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int]
        x.XStringToKeysym.restype = ctypes.c_ulong
        x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong),
                                     ctypes.POINTER(ctypes.c_int)]
        x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        x.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        # A window that goes away between two requests is an X error, which by default ends the
        # process: errors are counted instead, and the request's result is not used.
        self.errors = 0

        def on_error(_display, _event):
            self.errors += 1
            return 0

        self._handler = _ERROR_HANDLER(on_error)
        x.XSetErrorHandler(self._handler)
        self.display = x.XOpenDisplay(name)
        if not self.display:
            raise RuntimeError("cannot open the X display")
        self.root = x.XDefaultRootWindow(self.display)
        self.width = x.XDisplayWidth(self.display, 0)
        self.height = x.XDisplayHeight(self.display, 0)

    def close(self):
        if self.display:
            self.x11.XCloseDisplay(self.display)
            self.display = None

    # Windows.

    def _top_levels(self):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.x11.XQueryTree(self.display, self.root, ctypes.byref(root), ctypes.byref(parent),
                                   ctypes.byref(children), ctypes.byref(count)):
            return []
        try:
            return [children[i] for i in range(count.value)]
        finally:
            if children:
                self.x11.XFree(children)

    def title(self, window):
        name = ctypes.c_char_p()
        if not self.x11.XFetchName(self.display, window, ctypes.byref(name)) or not name.value:
            return None
        try:
            return name.value.decode("utf-8", "replace")
        finally:
            self.x11.XFree(name)

    def geometry(self, window):
        """The window's place on the screen while it is mapped and viewable, else None."""
        a = XWindowAttributes()
        errors = self.errors
        if not self.x11.XGetWindowAttributes(self.display, window, ctypes.byref(a)) or self.errors != errors:
            return None
        if a.map_state != IS_VIEWABLE:
            return None
        return Geometry(a.x, a.y, a.width, a.height)

    def windows(self):
        """The top-level windows there are now."""
        return set(self._top_levels())

    def watch_top_levels(self):
        """From now on the display tells this connection of every top-level window mapped or unmapped
        (top_level_changes): a window that comes and goes between two looks is seen too."""
        self.x11.XSelectInput(self.display, self.root, SUBSTRUCTURE_NOTIFY_MASK)
        self.x11.XSync(self.display, 0)

    def top_level_changes(self):
        """The top-level windows mapped ("map", window) and unmapped ("unmap", window) since the last
        call, in the display's order, once watch_top_levels asked for them."""
        self.x11.XSync(self.display, 0)
        changes = []
        event = (ctypes.c_long * X_EVENT_LONGS)()
        while self.x11.XPending(self.display) > 0:
            self.x11.XNextEvent(self.display, event)
            kind = event[0] & 0xFFFFFFFF
            if kind in (MAP_NOTIFY, UNMAP_NOTIFY):
                changes.append(("map" if kind == MAP_NOTIFY else "unmap", event[X_EVENT_WINDOW] & 0xFFFFFFFFFFFFFFFF))
        return changes

    def stacking(self):
        """The top-level windows in the display's stacking order, the lowest first: what the X
        server shows over what, whatever the program's own order says."""
        return self._top_levels()

    def find(self, accept):
        """The first viewable top-level window that accept(window, title) takes: (window, geometry)."""
        for window in self._top_levels():
            title = self.title(window)
            if title is None or not accept(window, title):
                continue
            geometry = self.geometry(window)
            if geometry is not None:
                return window, geometry
        return None, None

    # Pixels.

    def grab(self, x, y, width, height):
        """The screen's pixels in that rectangle, cut to the screen; None when nothing is left."""
        left, top = max(0, x), max(0, y)
        right, bottom = min(self.width, x + width), min(self.height, y + height)
        if right <= left or bottom <= top:
            return None
        w, h = right - left, bottom - top
        image = self.x11.XGetImage(self.display, self.root, left, top, w, h, ALL_PLANES, Z_PIXMAP)
        if not image:
            return None
        try:
            im = image.contents
            if im.bits_per_pixel != 32:
                raise RuntimeError(f"a display of {im.bits_per_pixel} bits per pixel; 24-bit colour is needed")
            raw = ctypes.string_at(im.data, im.bytes_per_line * h)
            stride = im.bytes_per_line
        finally:
            self.x11.XDestroyImage(image)
        rgb = bytearray(w * h * 3)
        for row in range(h):
            line = raw[row * stride:row * stride + 4 * w]
            out = row * w * 3
            # Pixels are 0x00RRGGBB in the machine's (little-endian) order: B, G, R, pad.
            rgb[out:out + 3 * w:3] = line[2::4]
            rgb[out + 1:out + 3 * w:3] = line[1::4]
            rgb[out + 2:out + 3 * w:3] = line[0::4]
        return Pixels(w, h, bytes(rgb))

    # Input.

    def focus(self):
        """The X window that has the keyboard's input focus (0 for none, 1 for the pointer's)."""
        window, revert = ctypes.c_ulong(), ctypes.c_int()
        self.x11.XGetInputFocus(self.display, ctypes.byref(window), ctypes.byref(revert))
        return window.value

    def give_focus(self, window):
        """The keyboard's input focus given to an X window, as a window manager gives it to the window
        it activates (the scenarios' displays have none), at the server's own time, which no earlier
        change of focus can be later than."""
        revert_to_parent, current_time = 2, 0
        self.x11.XSetInputFocus(self.display, window, revert_to_parent, current_time)
        self.x11.XSync(self.display, 0)

    def move_pointer(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.x11.XFlush(self.display)

    def _keycode(self, keysym):
        code = self.x11.XKeysymToKeycode(self.display, keysym)
        if not code:
            raise RuntimeError(f"no key gives the keysym 0x{keysym:x}")
        shifted = self.x11.XKeycodeToKeysym(self.display, code, 0) != keysym
        return code, shifted

    def _key(self, code, down):
        self.xtst.XTestFakeKeyEvent(self.display, code, 1 if down else 0, 0)

    def hold(self, name, down):
        """One key named as X names it pressed (down) or released, and nothing else."""
        keysym = self.x11.XStringToKeysym(name.encode())
        if not keysym:
            raise RuntimeError(f"unknown key {name!r}")
        self._key(self._keycode(keysym)[0], down)
        self.x11.XSync(self.display, 0)

    def press(self, *names):
        """One chord of keys named as X names them ("Control_L", "o", "Return"), pressed in order
        and released in reverse order."""
        codes = []
        for name in names:
            keysym = self.x11.XStringToKeysym(name.encode())
            if not keysym:
                raise RuntimeError(f"unknown key {name!r}")
            codes.append(self._keycode(keysym)[0])
        for code in codes:
            self._key(code, True)
        for code in reversed(codes):
            self._key(code, False)
        self.x11.XSync(self.display, 0)

    def type(self, text):
        """Printable ASCII typed key by key, with Shift where the keyboard needs it."""
        shift = self._keycode(self.x11.XStringToKeysym(b"Shift_L"))[0]
        for ch in text:
            code, shifted = self._keycode(ord(ch))  # Latin-1 keysyms are the characters' codes
            if shifted:
                self._key(shift, True)
            self._key(code, True)
            self._key(code, False)
            if shifted:
                self._key(shift, False)
        self.x11.XSync(self.display, 0)
