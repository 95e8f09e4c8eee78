"""Scenarios of files damaged in the middle: a Matroska sample with a range of its bytes zeroed and
a legacy HWO sample with a chunk's id broken play up to the damage and past it, show the notice
that names the frames lost, and a go-to (Ctrl+G) beyond the damage shows the frame asked for."""

import json
import struct
import subprocess
import time

import e2e
from e2e import check, windows_path
from pictures import Counter, player_child
from scenarios_playlists import PLAYLIST_CLASS, write_playlist
from steps import caption_for, go_to

WIDTH, HEIGHT = 320, 240
FRAMES = 150
RATE = "10/1"  # slow enough for screenshots to see the frames around the damage
KEY_INTERVAL = 15  # key frames 1, 16, 31, 46, 61, ... (one-based)
NEXT_KEY = 61  # the damage ends right before it: the frames after the damage decode whole
START = 45  # where playing starts, one-based; the picture's counter shows one less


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
    """The sample with the bytes from the end of frame 55 to the end of frame 60 zeroed (block
    headers and payloads of frames 56 to 60): frames 56 to 60 are lost."""
    whole = h.sample("damage_source.mkv", "--size", f"{WIDTH}x{HEIGHT}", "--frames", str(FRAMES), "--rate", RATE,
                     "--key-interval", str(KEY_INTERVAL), "--seed", "9")
    data = bytearray(whole.read_bytes())
    packets = matroska_packets(whole)
    check(len(packets) == FRAMES, f"{len(packets)} packets")
    lost = list(range(NEXT_KEY - 5, NEXT_KEY))
    end_of = lambda frame: packets[frame - 1][0] + packets[frame - 1][1]  # noqa: E731
    start, end = end_of(lost[0] - 1), end_of(lost[-1])
    data[start:end] = bytes(end - start)
    path = h.work / "zeroed.mkv"
    path.write_bytes(bytes(data))
    return path, f"The file is damaged at frames {lost[0]} to {lost[-1]}", lost


def damaged_hwo(h):
    """The HWO sample with the id of frame 60's chunk broken: frame 60 is lost."""
    whole = h.sample("damage_source.hwo", "--container", "hwo", "--size", f"{WIDTH}x{HEIGHT}", "--frames",
                     str(FRAMES), "--rate", RATE, "--key-interval", str(KEY_INTERVAL), "--seed", "9")
    data = bytearray(whole.read_bytes())
    chunks = hwo_chunks(data)
    check(len(chunks) == FRAMES, f"{len(chunks)} chunks")
    lost = [NEXT_KEY - 1]
    at = chunks[lost[0] - 1]
    data[at:at + 4] = b"XXXX"
    # The kind is told from the first bytes; a playlist takes ".kyv" names.
    path = h.work / "broken_id.kyv"
    path.write_bytes(bytes(data))
    return path, f"The file is damaged at frame {lost[0]}", lost


def notice_pixels(image):
    """The notices' letters: pure green (with a black outline), a colour the sample never shows."""
    return sum(1 for y in range(image.height) for x in range(image.width) if image.pixel(x, y) == (0, 255, 0))


def play_past_damage(h, make):
    h.reset_prefix([("PlaylistHandling", "Loop", 0), ("", "PauseOnOpen", 1)])
    sample, notice, lost = make(h)
    print(f"frames lost: {lost}; the notice expected past them: {notice!r}")
    playlist = h.work / "damaged.playlist"
    write_playlist(playlist, [("damaged", windows_path(sample))])
    player = h.start_player(windows_path(playlist))
    player.wait_main_window(caption_for(sample))
    listing = h.driver("wait", PLAYLIST_CLASS, "*", str(e2e.WAIT_LIMIT_MS))
    h.driver("move", listing["hwnd"], "700", "0")  # it opens over the picture
    child = player_child(h, player.main)
    counter = Counter(h, child, WIDTH, HEIGHT)
    counter.wait("opened", 0, "showed the first frame, paused")
    # The notices' lines start 10 pixels in, at most 150 pixels above the picture's bottom.
    r = child.rect
    top = r.top + max(10, HEIGHT - 150)
    band = e2e.Rect(f"{r.left},{top},{r.right},{top + 40}")
    # Played from a little before the damage, by the keys.
    h.driver("focus", child.hwnd)
    go_to(h, player, str(START))
    counter.wait("start", START - 1, f"showed frame {START - 1} after Ctrl+G")
    h.driver("focus", child.hwnd)
    h.driver("keys", player.main, "space")
    # Before the damage: no notice. Past it: the notice, while the frames after the damage play.
    seen, notice_shot = [], None
    deadline = time.monotonic() + 60
    while True:
        value, png = counter.read("playing")
        if value is not None:
            seen.append(value)
            green = notice_pixels(h.region(png, band))
            if value < lost[0] - 2:
                check(green == 0, f"a notice before the damage, at frame {value} (see {png})")
            elif value > lost[-1] and green > 30 and notice_shot is None:
                notice_shot = h.screenshot("notice")
            if value >= lost[-1] + 15:
                break
        check(time.monotonic() < deadline, f"playback never passed the damage: frames seen {seen}")
    check(notice_shot is not None, f"no notice showed past the damage; frames seen {seen}")
    print(f"frames seen playing: {seen}")
    check(any(v < lost[0] - 1 for v in seen), f"no frame before the damage was seen playing: {seen}")
    check(not any(v + 1 in lost for v in seen), f"a lost frame showed: {seen}")
    # It plays to its last frame and stays there, the file still open, no error box.
    check(counter.resting("end", span_s=3.0) == FRAMES - 1, "the player did not come to rest on the last frame")
    check(h.driver("count", e2e.DIALOG_CLASS, "Error")["count"] == "0", "an error box opened")
    check(h.driver("info", player.main)["title"] == caption_for(sample), "the file was closed")
    # Go to a frame past the damage, then to the last one lost: the first frame after the damage.
    h.driver("focus", child.hwnd)
    go_to(h, player, str(NEXT_KEY + 30))
    counter.wait("go_to_past", NEXT_KEY + 29, f"showed frame {NEXT_KEY + 29} after Ctrl+G")
    h.driver("focus", child.hwnd)
    go_to(h, player, str(lost[-1]))
    counter.wait("go_to_lost", lost[-1], f"showed frame {lost[-1] + 1}, the first after the damage, after Ctrl+G")
    check(h.driver("count", e2e.DIALOG_CLASS, "Error")["count"] == "0", "an error box opened")
    check(player.close() == 0, "exit code after closing")


SCENARIOS = {
    "DamagedMatroska": lambda h: play_past_damage(h, damaged_matroska),
    "DamagedHwo": lambda h: play_past_damage(h, damaged_hwo),
}
