"""Scenarios of single frames: the frame number in the save dialog after steps and Ctrl+G, the
go-to dialog's range error, saving a frame as BMP and ZOM through the real save dialog, the save
dialog escaped as it comes up, and the About box with and without "version.ini"."""

import shutil
import struct
import subprocess
import time

import e2e
from e2e import check, windows_path
from pictures import Counter, player_child, read_counter
from scenarios_subtitles import ID_SUBTITLES_SAVE, IDNO, add_subtitle
from steps import caption_for, go_to, open_sample, press_keys, step, to_front, type_into

SAVE_TITLE = "Save Current Veloma Player Video Frame"
# Controls of the save dialog (the system's).
FILE_NAME = 1148
FILE_TYPE = 1136
IDOK, IDCANCEL = 1, 2
IDM_ABOUT = 104
SAMPLE_FRAMES = 90
# The save dialog's file types at the frame's own size.
ZOM_TYPE, BMP_TYPE = 0, 1
# Between one key's press or release and the next, as a quick hand spaces them; it only spaces
# them, nothing is timed by it.
KEY_SPACING_S = 0.02


def save_dialog(h, player):
    """Ctrl+S: the save dialog and its file name field."""
    press_keys(h, player.main, "ctrl+s")
    dialog, children, _ = h.box(SAVE_TITLE)
    fields = [c for c in children if c.cls == "Edit" and c.id == FILE_NAME]
    check(fields, f"no file name field in the save dialog: {children}")
    return dialog, fields[0]


def proposed_frame(h, player):
    """The frame number that the save dialog's proposed name ends in; the dialog is cancelled."""
    dialog, field = save_dialog(h, player)
    name = field.text
    h.driver("press", dialog, str(IDCANCEL))
    h.driver("wait-gone", dialog, str(e2e.WAIT_LIMIT_MS))
    stem = name.rsplit(".", 1)[0] if name.lower().endswith((".bmp", ".zom")) else name
    check(stem.startswith("sample") and stem[-7] == "_" and stem[-6:].isdigit(), f"proposed name {name!r}")
    return int(stem[-6:])


def frame_numbers(h):
    """Ctrl+G, the player's single steps and the save dialog's proposed name agree on the frame; a
    number out of range gives its error and the dialog stays."""
    sample, player = open_sample(h)
    child = player_child(h, player.main)
    counter = Counter(h, child, 640, 360)
    h.driver("focus", child.hwnd)
    go_to(h, player, "30")
    # The counter counts from 0, the player's frame numbers from 1.
    counter.wait("go_to", 29, "showed frame 30 after Ctrl+G")
    check(proposed_frame(h, player) == 30, "the proposed name after Ctrl+G")
    h.driver("focus", child.hwnd)
    step(h, player, "right", counter, "step", 30)
    check(proposed_frame(h, player) == 31, "the proposed name after a step")

    dialog = go_to(h, player, str(SAMPLE_FRAMES + 1))
    box, children, _ = h.box("Error")
    texts = e2e.statics(children)
    check(f"Frame number must be from 1 to {SAMPLE_FRAMES} inclusive." in texts, f"error texts {texts}")
    h.screenshot("out_of_range")
    h.driver("press", box, str(e2e.buttons(children).get("OK", IDOK)))
    h.driver("wait-gone", box, str(e2e.WAIT_LIMIT_MS))
    check(h.driver("info", dialog)["visible"] == "1", "the go-to dialog closed after the error")
    h.driver("press", dialog, str(IDCANCEL))
    h.driver("wait-gone", dialog, str(e2e.WAIT_LIMIT_MS))
    check(counter.resting("after") == 30, "the refused number moved the player")
    check(player.close() == 0, "exit code after closing")


def bmp_header(path):
    data = path.read_bytes()
    check(data[:2] == b"BM", f"{path} is no BMP")
    width, height = struct.unpack_from("<ii", data, 18)
    bits = struct.unpack_from("<H", data, 28)[0]
    return width, height, bits


def save_as(h, player, path, type_index):
    """Ctrl+S, the file type chosen, the path typed into the file name field, Save; the
    confirmation box's text is returned once it is answered."""
    dialog, field = save_dialog(h, player)
    h.driver("choose", dialog, str(FILE_TYPE), str(type_index))
    type_into(h, dialog, field.hwnd, windows_path(path))
    h.driver("press", dialog, str(IDOK))
    h.driver("wait-gone", dialog, str(e2e.WAIT_LIMIT_MS))
    box, children, info = h.box(e2e.TITLE + "*")
    check(info["owner"] == player.main, "the confirmation box is not the main window's")
    texts = e2e.statics(children)
    h.screenshot(f"saved_{path.suffix[1:]}")
    h.driver("press", box, str(e2e.buttons(children).get("OK", IDOK)))
    return texts


def save_frame(h):
    """The frame saved as BMP (24 bits, the frame's size, the frame's picture) and as ZOM (the
    player opens it and shows the same frame), each confirmed by a box."""
    sample, player = open_sample(h)
    child = player_child(h, player.main)
    counter = Counter(h, child, 640, 360)
    h.driver("focus", child.hwnd)
    # Frame 31 is a key frame (the sample has one every 30 frames): a ZOM image holds one.
    go_to(h, player, "31")
    frame = counter.wait("key_frame", 30, "showed frame 31 after Ctrl+G")

    bmp = h.work / "frame.bmp"
    texts = save_as(h, player, bmp, BMP_TYPE)
    # The confirmation names the file saved.
    check(f"Windows bitmap file saved.\n{windows_path(bmp)}" in texts, f"confirmation {texts}")
    check(bmp.exists(), "no BMP written")
    width, height, bits = bmp_header(bmp)
    check((width, abs(height), bits) == (640, 360, 24), f"BMP {width} x {height}, {bits} bits")
    picture = e2e.Image(bmp, 0, 0, 640, 360)
    check(read_counter(picture, 0, 0, counter.unit) == frame, "the BMP holds another frame")

    zom = h.work / "frame.zom"
    texts = save_as(h, player, zom, ZOM_TYPE)
    check(f"Veloma image file saved.\n{windows_path(zom)}" in texts, f"confirmation {texts}")
    check(zom.exists(), "no ZOM written")
    check(player.close() == 0, "exit code after closing")

    still = h.start_player(windows_path(zom))
    still.wait_main_window(caption_for(zom))
    image = player_child(h, still.main)
    check((image.rect.width, image.rect.height) == (640, 360), f"the ZOM shows at {image.rect}")
    check(Counter(h, image, 640, 360).resting("zom") == frame, "the ZOM shows another frame")
    check(still.close() == 0, "exit code after closing")


def save_dialog_escaped_at_once(h):
    """F8 and Escape pressed one right after the other, as a quick hand presses them: the save
    dialog comes up and goes again before it had the display's focus. Once it has gone, the
    display's focus is on the main window again and a key there works: Space plays the paused
    sample. (Wine hands the focus back to the main window at the time of the Escape, earlier than
    the dialog's own, and the display ignored that; its focus fell to the root window.)"""
    sample, player = open_sample(h)
    child = player_child(h, player.main)
    counter = Counter(h, child, 640, 360)
    h.driver("focus", child.hwnd)
    go_to(h, player, "31")
    frame = counter.wait("paused", 30, "showed frame 31 after Ctrl+G")
    to_front(h, player.main)
    display = h.display()
    display.watch_top_levels()
    changes = display.top_level_changes()
    for key in ("F8", "Escape"):
        for down in (True, False):
            display.hold(key, down)
            time.sleep(KEY_SPACING_S)

    def came_and_went():
        changes.extend(display.top_level_changes())
        mapped = {window for kind, window in changes if kind == "map"}
        return any(kind == "unmap" and window in mapped for kind, window in changes)

    h.wait_until("the save dialog to come up and go", came_and_went)
    check(h.driver("count", e2e.DIALOG_CLASS, SAVE_TITLE)["count"] == "0", "the save dialog stayed")
    xwindow = int(h.driver("focused", player.main)["xwindow"])
    h.wait_until(f"the display's focus back on the main window (X window {xwindow})",
                 lambda: display.focus() == xwindow)
    h.screenshot("escaped")
    # Pressed where the display's focus is, as a person's next key goes.
    display.press("space")
    counter.wait("playing", lambda value: value is not None and value != frame, "played on after Space")
    check(player.close() == 0, "exit code after closing")


def answer_replace_question(h, title):
    """The save dialog's question whether to replace the existing file, answered Yes."""
    def question():
        box, children, _ = h.box(title)
        return box if "Yes" in e2e.buttons(children) else None

    box = h.wait_until("the question to replace the file", question)
    h.driver("press", box, str(e2e.buttons(h.box(title)[1])["Yes"]))
    h.driver("wait-gone", box, str(e2e.WAIT_LIMIT_MS))


def error_texts(h, label):
    """The error box's texts, with a screenshot, once it is answered."""
    box, children, _ = h.box("Error")
    texts = " ".join(e2e.statics(children))
    h.screenshot(label)
    h.driver("press", box, str(e2e.buttons(children).get("OK", IDOK)))
    h.driver("wait-gone", box, str(e2e.WAIT_LIMIT_MS))
    return texts


def save_where_writes_fail(h):
    """A frame saved over a read-only BMP, and subtitles saved while another program holds their
    side file open: each save ends in an error naming the file and the cause, nothing says saved,
    and both old files stay as they were with no temporary file beside them."""
    h.reset_prefix([("Streams\\Subtitles", "Enabled", 1)])
    clip = h.work / "clip.mkv"
    clip.write_bytes(h.sample().read_bytes())
    srt = h.work / "clip.srt"
    srt.write_bytes(b"1\r\n00:00:00,000 --> 00:00:00,500\r\nOLD SUBTITLE\r\n")
    old_srt = srt.read_bytes()
    bmp = h.work / "frame.bmp"
    bmp.write_bytes(b"old picture")
    bmp.chmod(0o444)  # the read-only attribute, as Wine shows a file without write permission
    player = h.start_player(windows_path(clip))
    player.wait_main_window(caption_for(clip))
    child = player_child(h, player.main)
    h.driver("focus", child.hwnd)
    go_to(h, player, "31")

    dialog, field = save_dialog(h, player)
    h.driver("choose", dialog, str(FILE_TYPE), str(BMP_TYPE))
    type_into(h, dialog, field.hwnd, windows_path(bmp))
    h.driver("press", dialog, str(IDOK))
    answer_replace_question(h, SAVE_TITLE)
    h.driver("wait-gone", dialog, str(e2e.WAIT_LIMIT_MS))
    texts = error_texts(h, "frame_not_saved")
    check(f'"{windows_path(bmp)}": the file is read-only' in texts, f"the frame's error: {texts}")
    check(h.driver("count", e2e.DIALOG_CLASS, e2e.TITLE + "*")["count"] == "0", "a box says saved")
    check(bmp.read_bytes() == b"old picture", "the old BMP changed")

    add_subtitle(h, player, "NEW SUBTITLE")
    holder = subprocess.Popen([h.wine_run, h.driver_exe, "hold", windows_path(srt)], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, cwd=h.work)
    try:
        check(holder.stdout.readline().strip() == b"held=1", "the side file is not held open")
        h.driver("command", player.main, str(ID_SUBTITLES_SAVE))
        texts = error_texts(h, "subtitles_not_saved")
    finally:
        holder.stdin.close()
        holder.wait(timeout=60)
    check(f'"{windows_path(srt)}": the file is in use by another program' in texts,
          f"the subtitles' error: {texts}")
    check(srt.read_bytes() == old_srt, "the old side file changed")
    left = [p.name for p in h.work.iterdir() if p.name.lower().startswith("~kyvsave-")]
    check(not left, f"temporary files left: {left}")

    # The subtitle added is still unsaved: closing asks, and No ends the program.
    h.driver("post", player.main, "0x0010", "0", "0")  # WM_CLOSE
    box, _, _ = h.box("Unsaved Subtitles")
    h.driver("press", box, str(IDNO))
    check(player.wait_exit() == 0, "exit code after closing")
    check(srt.read_bytes() == old_srt, "the old side file changed at the end")


def about_version(h, folder):
    """The About box of the program copy in the folder: its version line."""
    h.reset_prefix()
    copy = folder / "VelomaPlayer.exe"
    player = h.start_player_program(copy)
    player.wait_main_window(e2e.TITLE)
    h.driver("command", player.main, str(IDM_ABOUT))
    box, children, _ = h.box("About*")
    h.screenshot(f"about_{folder.name}")
    h.driver("press", box, str(IDOK))
    check(player.close() == 0, "exit code after closing")
    return [c.text for c in children if c.text]


def about(h):
    """Beside a copy of the program, "version.ini" gives the About box its version; without it
    the box shows the built-in one."""
    plain, versioned = h.work / "plain", h.work / "versioned"
    for folder in (plain, versioned):
        folder.mkdir()
        shutil.copy(h.player_exe, folder / "VelomaPlayer.exe")
    (versioned / "version.ini").write_text("[Version]\r\nNumber=E2E_TEST_9.8.7\r\n")
    texts = about_version(h, versioned)
    check(any("E2E_TEST_9.8.7" in t for t in texts), f"About texts with version.ini: {texts}")
    texts = about_version(h, plain)
    check(not any("E2E_TEST_9.8.7" in t for t in texts), f"About texts without version.ini: {texts}")
    check(any("VELOMA_WQN_3.1" in t for t in texts), f"About texts without version.ini: {texts}")


SCENARIOS = {
    "FrameNumbers": frame_numbers,
    "SaveFrame": save_frame,
    "SaveWhereWritesFail": save_where_writes_fail,
    "SaveDialogEscapedAtOnce": save_dialog_escaped_at_once,
    "About": about,
}
