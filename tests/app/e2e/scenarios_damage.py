"""Scenarios of files damaged in the middle: a Matroska sample with a range of its bytes zeroed and
a legacy HWO sample with a chunk's id broken and, inside a group just before it, a frame no decoder
takes, play up to the damage and past it, show the notices that name the frames, and a go-to
(Ctrl+G) beyond the damage shows the frame asked for; Left steps back across the damage to the
frames before it."""

import json
import struct
import subprocess
import time

import e2e
from e2e import check
from pictures import Counter, player_child, read_counter
from scenarios_playlists import play_playlist
from steps import caption_for, check_still_open, go_to, press_keys, step

WIDTH, HEIGHT = 320, 240
FRAMES = 150
RATE = "10/1"  # slow enough for screenshots to see the frames around the damage
KEY_INTERVAL = 15  # key frames 1, 16, 31, 46, 61, ... (one-based)
# The frames after the damage start with a key frame, so they decode whole.
HWO_LOST = 60  # the chunk whose id is broken
# A predicted frame inside an earlier group that no decoder takes (its don't-display flag becomes
# 2): the frames after it up to the next intra-coded one are not shown either. The generator codes
# a frame as intra (type 1) or static (type 2, the picture before repeated) where it sees fit, also
# between its key frames.
HWO_UNDECODABLE = 35
MATROSKA_ZEROED = range(56, 61)  # the frames zeroed, in the middle of a cluster


def matroska_packets(path):
    """Where ffprobe finds each video packet of the file: (position, size)."""
    probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pos,size",
                            "-of", "json", str(path)], check=True, capture_output=True, text=True, timeout=120)
    return [(int(p["pos"]), int(p["size"])) for p in json.loads(probe.stdout)["packets"]]


def hwo_chunks(data):
    """Where each "PICT" chunk of a legacy stream starts."""
    starts, at = [], 72
    while at + 8 <= len(data):
        check(data[at:at + 4] == b"PICT", f"no chunk id at byte {at}")
        starts.append(at)
        size = struct.unpack_from("<I", data, at + 4)[0]
        at += 8 + size + (size & 1)
    return starts


def damaged_matroska(h):
    """The sample with the block headers and payloads of frames 56 to 60 zeroed, in the middle of a
    cluster. The reader's recovery resumes at the first whole block after the zeroed bytes, in the
    same cluster: the frames lost are 56 to 60, and 61, a key frame, shows again."""
    whole = h.sample("damage_source.mkv", "--size", f"{WIDTH}x{HEIGHT}", "--frames", str(FRAMES), "--rate", RATE,
                     "--key-interval", str(KEY_INTERVAL), "--seed", "9")
    data = bytearray(whole.read_bytes())
    packets = matroska_packets(whole)
    check(len(packets) == FRAMES, f"{len(packets)} packets")
    end_of = lambda frame: packets[frame - 1][0] + packets[frame - 1][1]  # noqa: E731
    # A cluster's header lies between its first frame and the frame before: a gap wider than a
    # block header's few bytes.
    first, last = MATROSKA_ZEROED[0], MATROSKA_ZEROED[-1]
    next_cluster = next(f for f in range(last + 1, FRAMES + 1) if packets[f - 1][0] - end_of(f - 1) > 16)
    check(next_cluster > last + 1, f"the cluster after the damage starts with frame {next_cluster}")
    check(last % KEY_INTERVAL == 0, "the frame after the damage is a key frame")
    lost = list(range(first, last + 1))
    start, end = end_of(first - 1), end_of(last)
    data[start:end] = bytes(end - start)
    path = h.work / "zeroed.mkv"
    path.write_bytes(bytes(data))
    return path, lost, lost, lambda frame: frame


def damaged_hwo(h):
    """The HWO sample with the id of frame 60's chunk broken (frame 60 is lost) and frame 35 made
    undecodable; it, the frames after it up to the next intra-coded one, and 60 are not shown."""
    whole = h.sample("damage_source.hwo", "--container", "hwo", "--size", f"{WIDTH}x{HEIGHT}", "--frames",
                     str(FRAMES), "--rate", RATE, "--key-interval", str(KEY_INTERVAL), "--seed", "9")
    data = bytearray(whole.read_bytes())
    chunks = hwo_chunks(data)
    check(len(chunks) == FRAMES, f"{len(chunks)} chunks")
    lost = [HWO_LOST]
    check(lost[-1] % KEY_INTERVAL == 0, "the frame after the damage is a key frame")
    at = chunks[lost[0] - 1]
    data[at:at + 4] = b"XXXX"
    types = [data[at + 9] & 0x0F for at in chunks]  # by zero-based frame: 0 predicted, 1 intra, 2 static
    check(types[HWO_UNDECODABLE - 1] == 0 and types[HWO_UNDECODABLE] != 1, "the undecodable frame is inside a group")
    data[chunks[HWO_UNDECODABLE - 1] + 8] = 2
    next_key = next(f for f in range(HWO_UNDECODABLE + 1, FRAMES + 1) if types[f - 1] == 1)
    check(next_key < lost[0] - 2, "the frames not shown after the undecodable one end before the lost one")

    def shows(frame):
        """The frame whose picture frame shows: a static frame repeats the one before."""
        while frame > 1 and types[frame - 1] == 2:
            frame -= 1
        return frame
    # The kind is told from the first bytes; a playlist takes ".kyv" names.
    path = h.work / "broken_id.kyv"
    path.write_bytes(bytes(data))
    return path, lost, sorted(lost + list(range(HWO_UNDECODABLE, next_key))), shows


class Capture:
    """The player's picture straight from the display, cropped by the capture itself: one program
    run a look, fast enough to see a notice that shows for five seconds on a busy machine."""

    def __init__(self, h, rect):
        self.h, self.rect = h, rect
        self.width, self.height = rect.width, rect.height
        self.data = b""

    def take(self):
        r = self.rect
        self.data = subprocess.run(
            ["import", "-window", "root", "-crop", f"{r.width}x{r.height}+{r.left}+{r.top}", "+repage", "-depth", "8",
             "rgb:-"], check=True, capture_output=True, timeout=60).stdout
        check(len(self.data) == r.width * r.height * 3, "the capture of the player's picture was not read")
        return self

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def notice_pixels(self, top, bottom):
        """The notices' letters between the rows: pure green with a black outline, a colour the
        sample never shows."""
        green = bytes((0, 255, 0))
        row = self.width * 3
        return sum(1 for i in range(top * row, bottom * row, 3) if self.data[i:i + 3] == green)


def play_past_damage(h, make, into_damage):
    h.reset_prefix([("PlaylistHandling", "Loop", 0), ("", "PauseOnOpen", 1)])
    sample, lost, unseen, shows = make(h)
    print(f"frames lost: {lost}; frames not shown: {unseen}")
    player, _ = play_playlist(h, "damaged.playlist", [("damaged", sample)], caption_for(sample))
    child = player_child(h, player.main)
    counter = Counter(h, child, WIDTH, HEIGHT)
    counter.wait("opened", 0, "showed the first frame, paused")
    # The notices' lines start 10 pixels in, at most 150 pixels above the picture's bottom.
    top = max(10, HEIGHT - 150)
    capture = Capture(h, e2e.Rect(f"{child.rect.left},{child.rect.top},{child.rect.right},"
                                  f"{child.rect.top + top + 40}"))
    # Played from the start, by the keys.
    h.driver("focus", child.hwnd)
    press_keys(h, player.main, "space")
    # Before the damage: no notice. With the last frame before it the notice comes, for five
    # seconds of the window's time: a look at that frame or the first five after the damage finds
    # it. (Further on, a wait of the clock for the reader at the damage may have aged it already.)
    seen, near = [], []
    deadline = time.monotonic() + 90
    while True:
        capture.take()
        value = read_counter(capture, 0, 0, counter.unit)
        if value is not None:
            seen.append(value)
            green = capture.notice_pixels(top, top + 40)
            if value < unseen[0] - 2:
                check(green == 0, f"a notice before the damage, at frame {value + 1}")
            elif value <= unseen[-1] + 5:
                check(green > 30, f"no notice at frame {value + 1}, just past the damage")
                near.append(value)
                h.screenshot("notice_playing")
            if value >= unseen[-1] + 25:
                break
        check(time.monotonic() < deadline, f"playback never passed the damage: frames seen {seen}")
    print(f"frames seen playing: {seen}; with the notice checked: {near}")
    check(any(v < unseen[0] - 1 for v in seen), f"no frame before the damage was seen playing: {seen}")
    check(not any(v + 1 in unseen for v in seen), f"a lost or undecodable frame showed: {seen}")
    # It plays to its last frame and stays there, the file still open, no error box.
    check(counter.resting("end", span_s=3.0) == FRAMES - 1, "the player did not come to rest on the last frame")
    check(h.driver("count", e2e.DIALOG_CLASS, "Error")["count"] == "0", "an error box opened")
    check_still_open(h, player, sample)
    # Go to the last frame before the damage: the notice comes with it and, paused, stays.
    h.driver("focus", child.hwnd)
    go_to(h, player, str(lost[0] - 1))
    counter.wait("go_to_before", lost[0] - 2, f"showed frame {lost[0] - 1} after Ctrl+G")
    h.wait_until("the notice", lambda: capture.take().notice_pixels(top, top + 40) > 30)
    h.screenshot("notice_paused")
    # Go to a frame past the damage (behind the frame on screen, so it decodes from the key frame
    # before it).
    h.driver("focus", child.hwnd)
    past = lost[-1] + 31
    go_to(h, player, str(past))
    counter.wait("go_to_past", past - 1, f"showed frame {past} after Ctrl+G")
    if into_damage:
        # A frame lost to the damage, from after it: the nearest frame that way, the last before it.
        h.driver("focus", child.hwnd)
        go_to(h, player, str(lost[-1]))
        counter.wait("go_to_lost", lost[0] - 2, f"showed frame {lost[0] - 1}, the last before the damage")
        # Forward into it: the first frame after it.
        h.driver("focus", child.hwnd)
        go_to(h, player, str(lost[0]))
        counter.wait("go_to_lost_forward", lost[-1], f"showed frame {lost[-1] + 1}, the first after the damage")
    # Left steps back across each run of frames not shown: from the second frame after it, each
    # press shows the frame before that can be shown.
    runs = [f for f in unseen if f - 1 not in unseen]
    for run in runs:
        end = next(f for f in unseen if f >= run and f + 1 not in unseen)
        h.driver("focus", child.hwnd)
        start = end + 2
        go_to(h, player, str(start))
        counter.wait(f"go_to_after_{end}", shows(start) - 1, f"showed frame {start} after Ctrl+G")
        expected = [f for f in range(start - 1, 0, -1) if f not in unseen][:3]
        h.driver("focus", child.hwnd)
        for n, frame in enumerate(expected):
            step(h, player, "left", counter, f"left_{end}_{n}", shows(frame) - 1)
        h.screenshot(f"left_across_{end}")
    check(h.driver("count", e2e.DIALOG_CLASS, "Error")["count"] == "0", "an error box opened")
    check(player.close() == 0, "exit code after closing")


SCENARIOS = {
    # The Matroska reader's recovery, met right after a seek into the damaged cluster, resumes some
    # clusters later than when it is met playing: a go-to into the damage is checked on HWO only.
    "DamagedMatroska": lambda h: play_past_damage(h, damaged_matroska, False),
    "DamagedHwo": lambda h: play_past_damage(h, damaged_hwo, True),
}
