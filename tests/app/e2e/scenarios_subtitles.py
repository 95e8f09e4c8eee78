"""Scenarios of subtitles: a side file beside the video shows its text in the picture; a subtitle
added through the subtitle dialog is saved into the side file, and shows over the paused picture at
once."""

import e2e
from e2e import check, windows_path
from pictures import Counter, player_child, wait_picture
from steps import caption_for, go_to, pause, type_into

ID_TOGGLE_SUBTITLES = 32903
ID_SUBTITLE_ADD = 32931
ID_SUBTITLES_SAVE = 32935
SUBTITLE_TEXT = 1002  # the subtitle dialog's text field
IDOK = 1
IDYES = 6
IDNO = 7
# The subtitles' colour in the preferences: a green that the sample's pattern never holds (its blue
# is at least 64), so every such pixel is text.
GREEN_TEXT = [("Streams\\Subtitles\\FontColor", name, value)
              for name, value in (("Red", 0), ("Green", 255), ("Blue", 0), ("Alpha", 255))]


def text_pixels(image):
    data = image.data
    return sum(1 for i in range(0, len(data), 3) if data[i + 1] > 200 and data[i] < 60 and data[i + 2] < 60)


def write_srt(path, items):
    """An SRT file: (start seconds, end seconds, text) per item."""
    def stamp(seconds):
        return f"{int(seconds // 3600):02d}:{int(seconds // 60 % 60):02d}:{int(seconds % 60):02d},000"

    blocks = [f"{i}\r\n{stamp(a)} --> {stamp(b)}\r\n{text}\r\n" for i, (a, b, text) in enumerate(items, 1)]
    path.write_text("\r\n".join(blocks), encoding="utf-8")


def bottom_of(child):
    """Subtitles stand at the bottom of the picture (the player's notices higher up)."""
    r = child.rect
    return e2e.Rect(f"{r.left},{r.top + r.height * 4 // 5},{r.right},{r.bottom}")


def open_copy_with_subtitles(h):
    """A copy of the sample opened with subtitles on in green: returns the copy's side file (not
    written yet), the player, its picture window and the picture's bottom band."""
    h.reset_prefix(GREEN_TEXT + [("Streams\\Subtitles", "Enabled", 1)])
    clip = h.work / "clip.mkv"
    clip.write_bytes(h.sample().read_bytes())
    player = h.start_player(windows_path(clip))
    player.wait_main_window(caption_for(clip))
    child = player_child(h, player.main)
    return h.work / "clip.srt", player, child, bottom_of(child)


def add_subtitle(h, player, text, screenshot=None):
    """The subtitle dialog opened by its command, text typed in and OK pressed (with a screenshot
    of the filled dialog first when named); returns once the dialog is gone."""
    h.driver("command", player.main, str(ID_SUBTITLE_ADD))
    dialog, children, _ = h.box("Add New Subtitle")
    type_into(h, dialog, next(c.hwnd for c in children if c.id == SUBTITLE_TEXT), text)
    if screenshot:
        h.screenshot(screenshot)
    h.driver("press", dialog, str(IDOK))
    h.driver("wait-gone", dialog, str(e2e.WAIT_LIMIT_MS))


def side_file_subtitles(h):
    """An ".srt" beside the video: its text shows over the picture, and goes when subtitles are
    turned off."""
    h.reset_prefix(GREEN_TEXT + [("Streams\\Subtitles", "Enabled", 1)])
    clip = h.work / "clip.mkv"
    clip.write_bytes(h.sample().read_bytes())
    write_srt(h.work / "clip.srt", [(0, 60, "SUBTITLE SHOWN")])
    player = h.start_player(windows_path(clip))
    player.wait_main_window(caption_for(clip))
    child = player_child(h, player.main)
    pause(h, player, child)
    bottom = bottom_of(child)
    shown = wait_picture(h, "shown", bottom, lambda image: text_pixels(image) > 100, "showed the subtitle")
    h.driver("command", player.main, str(ID_TOGGLE_SUBTITLES))
    wait_picture(h, "hidden", bottom, lambda image: text_pixels(image) == 0, "dropped the subtitle")
    check(text_pixels(shown) > 100, "the subtitle's text")
    check(player.close() == 0, "exit code after closing")


def added_subtitle(h):
    """Paused at a frame, a subtitle added through the subtitle dialog is saved into the side file
    beside the video, at that frame's time; nothing is written before the save command."""
    srt, player, child, bottom = open_copy_with_subtitles(h)
    h.driver("focus", child.hwnd)
    go_to(h, player, "31")  # one second into the clip
    check(text_pixels(h.region(h.screenshot("before"), bottom)) == 0, "a subtitle shows before one was added")
    add_subtitle(h, player, "ADDED IN THE DIALOG", screenshot="dialog")
    h.screenshot("added")
    check(not srt.exists(), "the side file was written before saving")
    h.driver("command", player.main, str(ID_SUBTITLES_SAVE))
    written = h.wait_until("the side file", lambda: srt.exists() and srt.read_bytes())
    text = written.decode("utf-16" if written[:2] in (b"\xff\xfe", b"\xfe\xff") else "utf-8-sig", "replace")
    check("ADDED IN THE DIALOG" in text, f"the side file holds {text!r}")
    check("00:00:01,000 --> 00:00:06,000" in text, f"the side file's times: {text!r}")
    check(player.close() == 0, "exit code after closing")


def added_subtitle_shows_at_once(h):
    """Paused at a frame, a subtitle added through the subtitle dialog shows over the paused picture
    at once, the picture staying on its frame; closing the program then asks about the subtitle not
    saved, and No ends it without writing the side file."""
    srt, player, child, bottom = open_copy_with_subtitles(h)
    counter = Counter(h, child, 640, 360)
    h.driver("focus", child.hwnd)
    go_to(h, player, "31")
    check(counter.resting("paused") == 30, "the player is not paused on frame 31")
    check(text_pixels(h.region(h.screenshot("before"), bottom)) == 0, "a subtitle shows before one was added")
    add_subtitle(h, player, "SHOWN AT ONCE")
    # Nothing else draws the paused picture again: the subtitle is there because the edit drew it.
    wait_picture(h, "added", bottom, lambda image: text_pixels(image) > 100, "showed the added subtitle")
    check(counter.resting("still paused") == 30, "the picture left its frame")
    h.driver("post", player.main, "0x0010", "0", "0")  # WM_CLOSE
    box, _, _ = h.box("Unsaved Subtitles")
    h.screenshot("question")
    h.driver("press", box, str(IDNO))
    check(player.wait_exit() == 0, "exit code after closing")
    check(not srt.exists(), "the side file was written although the answer was No")


def declined_replace_keeps_the_edits(h):
    """A subtitle added, then another program writes the side file: closing the window asks about
    the unsaved subtitle, Yes, then whether to replace the side file, No. The program stays, the
    added subtitle still on the picture; the next close asks again, and No ends the program with the
    other program's side file as it wrote it."""
    srt, player, child, bottom = open_copy_with_subtitles(h)
    h.driver("focus", child.hwnd)
    go_to(h, player, "31")
    add_subtitle(h, player, "KEPT AFTER NO")
    wait_picture(h, "added", bottom, lambda image: text_pixels(image) > 100, "showed the added subtitle")
    write_srt(srt, [(0, 3, "OTHER PROGRAM")])
    theirs = srt.read_bytes()
    h.driver("post", player.main, "0x0010", "0", "0")  # WM_CLOSE
    box, _, _ = h.box("Unsaved Subtitles")
    h.driver("press", box, str(IDYES))
    changed, _, _ = h.box("Side File Changed")
    h.screenshot("replace-question")
    h.driver("press", changed, str(IDNO))
    # The program stays: its next close asks about the same edits again.
    h.driver("post", player.main, "0x0010", "0", "0")
    again, _, _ = h.box("Unsaved Subtitles")
    check(player.running(), "the program ended after No")
    h.screenshot("asked-again")
    h.driver("press", again, str(IDNO))
    check(player.wait_exit() == 0, "exit code after closing")
    check(srt.read_bytes() == theirs, "the other program's side file changed")


SCENARIOS = {
    "SideFileSubtitles": side_file_subtitles,
    "AddedSubtitle": added_subtitle,
    "AddedSubtitleShowsAtOnce": added_subtitle_shows_at_once,
    "DeclinedReplaceKeepsTheEdits": declined_replace_keeps_the_edits,
}
