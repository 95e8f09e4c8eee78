"""What the scenarios read from screenshots of the player: the sample's frame counter, regions
that change or come to rest, a region halved."""

import time

import e2e

# Spaces the looks at the screen while a wait polls it; nothing is timed by it.
LOOK_PAUSE_S = 0.05


def player_child(h, main):
    """The player window inside the main window: handle and screen rectangle."""
    for child in (e2e.Child(c) for c in h.driver("children", main).all("child")):
        if child.cls == e2e.PLAYER_CLASS and child.visible:
            return child
    raise e2e.ScenarioFailure("no player window in the main window")


def picture_rect(child):
    """The upper part of the player's picture: the on-screen controls, which come and go with the
    mouse and the focus, stay at the bottom."""
    r = child.rect
    return e2e.Rect(f"{r.left},{r.top},{r.right},{r.top + r.height * 2 // 3}")


def wait_picture(h, label, rect, condition, what, limit_s=30):
    """Looks at the region until it satisfies the condition; returns the last look. A screenshot
    keeps the moment it did (or the last look when it never did)."""
    deadline = time.monotonic() + limit_s
    while True:
        image = h.look(rect)
        if condition(image):
            h.screenshot(label)
            return image
        if time.monotonic() > deadline:
            raise e2e.ScenarioFailure(f"the picture never {what} (see {h.screenshot(label)})")
        time.sleep(LOOK_PAUSE_S)


# The sample's frame counter (the generator's test pattern): 3 x 5 cell digits at the top left,
# cells of `unit` pixels, each digit four cells wide, starting two cells in.
GLYPHS = {(7, 5, 5, 5, 7): 0, (2, 6, 2, 2, 7): 1, (7, 1, 7, 4, 7): 2, (7, 1, 7, 1, 7): 3, (5, 5, 7, 1, 1): 4,
          (7, 4, 7, 1, 7): 5, (7, 4, 7, 5, 7): 6, (7, 1, 1, 1, 1): 7, (7, 5, 7, 5, 7): 8, (7, 5, 7, 1, 7): 9}


def counter_unit(width, height):
    unit, shorter = 2, min(width, height)
    while unit < 16 and unit * 2 <= shorter // 24:
        unit *= 2
    return unit


def read_counter(image, origin_x, origin_y, unit, digits=3):
    """The frame index the picture shows, or None when a digit is not one of the glyphs."""
    value = 0
    for d in range(digits):
        rows = []
        for row in range(5):
            bits = 0
            for column in range(3):
                x = origin_x + 2 * unit + (4 * d + column) * unit + unit // 2
                y = origin_y + 2 * unit + row * unit + unit // 2
                bits = bits * 2 + (1 if sum(image.pixel(x, y)) > 3 * 128 else 0)
            rows.append(bits)
        digit = GLYPHS.get(tuple(rows))
        if digit is None:
            return None
        value = value * 10 + digit
    return value


class Counter:
    """Reads the frame counter of the player's picture from screenshots."""

    def __init__(self, h, child, frame_width, frame_height, main=None):
        """main: the player's main window, when the player may still be moving inside it (a layout
        that has not settled); each look then reads the counter where the player is at the time."""
        self.h, self.main = h, main
        self.unit = counter_unit(frame_width, frame_height)
        self.place(child)

    def place(self, child):
        """A picture larger than the screen's window is centred in it by default, its corner off the
        screen's edge: the look starts at the edge, and the counter's cells, which stand two units
        into the picture, are read from the picture's corner outside it."""
        self.child = child
        r = child.rect
        left, top = max(r.left, 0), max(r.top, 0)
        self.origin = (r.left - left, r.top - top)
        self.rect = e2e.Rect(f"{left},{top},{r.left + 16 * self.unit},{r.top + 8 * self.unit}")

    def read(self, label=None):
        """The index the counter shows now; with a label, a screenshot keeps the moment."""
        if self.main is not None:
            self.place(player_child(self.h, self.main))
        value = read_counter(self.h.look(self.rect), *self.origin, self.unit)
        if label is not None:
            self.h.screenshot(label)
        return value

    def wait(self, label, expected, what):
        deadline = time.monotonic() + 30
        while True:
            value = self.read()
            if value == expected if not callable(expected) else (value is not None and expected(value)):
                self.h.screenshot(label)
                return value
            if time.monotonic() > deadline:
                raise e2e.ScenarioFailure(f"the frame counter never {what}: it shows {value} at {self.rect} "
                                          f"(see {self.h.screenshot(label)})")
            time.sleep(LOOK_PAUSE_S)

    def resting(self, label, span_s=2.0):
        """The index once every look over span_s seconds shows it: the player stopped (a playing
        one, however slowed by the machine's load, moves on within that time)."""
        first, since = None, None
        deadline = time.monotonic() + 30
        while True:
            value = self.read()
            now = time.monotonic()
            if value is None or value != first:
                first, since = value, now
            elif now - since >= span_s:
                self.h.screenshot(label)
                return value
            if now > deadline:
                raise e2e.ScenarioFailure(f"the frame counter never came to rest: it last read {value} at "
                                          f"{self.rect} (see {self.h.screenshot(label)})")
            time.sleep(LOOK_PAUSE_S)


def halved(image):
    """The image at half its size, each pixel the mean of a 2 x 2 square."""
    w, hgt = image.width // 2, image.height // 2
    out = e2e.Image.__new__(e2e.Image)
    out.width, out.height = w, hgt
    data, src, stride = bytearray(w * hgt * 3), image.data, image.width * 3
    for y in range(hgt):
        row = 2 * y * stride
        for x in range(w):
            i = row + 6 * x
            for c in range(3):
                data[(y * w + x) * 3 + c] = (src[i + c] + src[i + 3 + c] + src[i + stride + c] +
                                              src[i + stride + 3 + c]) // 4
    out.data = bytes(data)
    return out


