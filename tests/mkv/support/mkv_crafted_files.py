"""Matroska files written byte by byte for the host checks: valid files the peers judge (several
track lists, attachments of hundreds of megabytes written as holes of a sparse file, a block group
of many block additions) and files damaged at one place (a size that runs past its parent or the
file, a seek head entry that names no cluster). Each maker writes its file and returns the frames
it holds per track number: (time in ticks, key flag, bytes).

Every file has one track list in front of its clusters unless it says otherwise; a frame's bytes
are its track number, its index and a pattern, so no two frames are alike.
"""
import struct

EBML_ID = b"\x1a\x45\xdf\xa3"
SEGMENT = b"\x18\x53\x80\x67"
SEEK_HEAD = b"\x11\x4d\x9b\x74"
SEEK = b"\x4d\xbb"
INFO = b"\x15\x49\xa9\x66"
TRACKS = b"\x16\x54\xae\x6b"
CLUSTER = b"\x1f\x43\xb6\x75"
ATTACHMENTS = b"\x19\x41\xa4\x69"
VOID = b"\xec"
UNKNOWN_SIZE = b"\x01\xff\xff\xff\xff\xff\xff\xff"


def vint(n, width=None):
    if width is None:
        width = 1
        while n >= (1 << (7 * width)) - 1:
            width += 1
    return (n | (1 << (7 * width))).to_bytes(width, "big")


def element(ident, payload, width=None):
    return ident + vint(len(payload), width) + payload


def uint(ident, value, width=None):
    if width is None:
        width = max(1, (value.bit_length() + 7) // 8)
    return element(ident, value.to_bytes(width, "big"))


def text(ident, value):
    return element(ident, value.encode())


EBML = element(EBML_ID, uint(b"\x42\x86", 1) + text(b"\x42\x82", "matroska") + uint(b"\x42\x87", 2) +
               uint(b"\x42\x85", 2))
INFO_ELEMENT = element(INFO, uint(b"\x2a\xd7\xb1", 1000000) + text(b"\x4d\x80", "crafted") +
                       text(b"\x57\x41", "crafted"))


def pcm_track(number):
    """An 8 kHz mono 16-bit PCM track: every peer reads its frames as they are."""
    audio = element(b"\xe1", element(b"\xb5", struct.pack(">d", 8000.0)) + uint(b"\x9f", 1) + uint(b"\x62\x64", 16))
    return element(b"\xae", uint(b"\xd7", number) + uint(b"\x73\xc5", 1000 + number) + uint(b"\x83", 2) +
                   text(b"\x86", "A_PCM/INT/LIT") + uint(b"\x9c", 0) + audio)


def frame_bytes(track, index):
    return bytes([track, index & 0xff, index >> 8]) + bytes((track * 31 + index * 7 + i) & 0xff for i in range(13))


def simple_block(track, relative, data):
    return element(b"\xa3", vint(track) + struct.pack(">hB", relative, 0x80) + data)


def block_group(track, relative, data, more=b""):
    return element(b"\xa0", element(b"\xa1", vint(track) + struct.pack(">hB", relative, 0) + data) + more)


def clusters(tracks, frames, per_cluster=20, group_at=None, group_more=b""):
    """frames frames of each track number in tracks, 20 ms apart, per_cluster of each track in a
    cluster; the frame of index group_at stands in a block group with group_more after its block."""
    out = b""
    expected = {t: [] for t in tracks}
    for first in range(0, frames, per_cluster):
        body = uint(b"\xe7", first * 20)
        for index in range(first, min(frames, first + per_cluster)):
            for t in tracks:
                data = frame_bytes(t, index)
                relative = (index - first) * 20
                if index == group_at:
                    body += block_group(t, relative, data, group_more)
                else:
                    body += simple_block(t, relative, data)
                expected[t].append((index * 20, True, data))
        out += element(CLUSTER, body)
    return out, expected


def segment(payload):
    return EBML + SEGMENT + vint(len(payload), 8) + payload


def segment_start():
    return len(EBML) + 12


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


# Valid files ---------------------------------------------------------------------------------

def several_track_lists(path, frames=20):
    """Two track lists, one track in each, in front of clusters of both tracks' frames."""
    body, expected = clusters([1, 2], frames)
    write(path, segment(INFO_ELEMENT + element(TRACKS, pcm_track(1)) + element(TRACKS, pcm_track(2)) + body))
    return expected


def attachments(path, sizes, frames=200):
    """Attachments of the given sizes (bytes of zeros, left as holes of the file) in front of the
    clusters of one track."""
    body, expected = clusters([1], frames)
    head = EBML + SEGMENT + UNKNOWN_SIZE + INFO_ELEMENT + element(TRACKS, pcm_track(1))
    files = []
    for i, size in enumerate(sizes):
        data_head = b"\x46\x5c" + vint(size, 8)
        fields = text(b"\x46\x6e", "blob%d.bin" % i) + text(b"\x46\x60", "application/octet-stream") + \
            uint(b"\x46\xae", 77 + i)
        files.append((b"\x61\xa7" + vint(len(fields) + len(data_head) + size, 8) + fields + data_head, size))
    total = sum(len(h) + s for h, s in files)
    with open(path, "wb") as f:
        f.write(head + ATTACHMENTS + vint(total, 8))
        for h, size in files:
            f.write(h)
            f.seek(size, 1)  # a hole: the data reads as zeros and takes no disk
        f.write(body)
    return expected


def block_additions(path, count, frames=1001):
    """One track of frames; the block group of the middle frame carries count empty BlockMores."""
    more = element(b"\x75\xa1", b"\xa6\x80" * count)
    body, expected = clusters([1], frames, per_cluster=100, group_at=frames // 2, group_more=more)
    write(path, segment(INFO_ELEMENT + element(TRACKS, pcm_track(1)) + body))
    return expected


# Damaged files -------------------------------------------------------------------------------

HUGE = 1 << 56


def huge_void(path, where, frames=200):
    """A Void whose size field says 2^56 - 2 bytes (the largest known size): where "head" it
    stands between the track list and the clusters, where "cluster" after the first block of the
    second cluster."""
    body, expected = clusters([1], frames)
    void = VOID + vint(HUGE - 2, 8)
    if where == "head":
        payload = INFO_ELEMENT + element(TRACKS, pcm_track(1)) + void + body
    else:
        second = body.find(CLUSTER, 1)
        block = body.find(b"\xa3", second + 12 + 3)
        end = block + 2 + body[block + 1] - 0x80
        body = body[:end] + void + body[end:]
        payload = INFO_ELEMENT + element(TRACKS, pcm_track(1)) + body
    write(path, EBML + SEGMENT + UNKNOWN_SIZE + payload)
    return expected


def seek_head_cluster(path, position, frames=200):
    """A seek head whose Cluster entry says position (in the segment); None: past the file's end
    by 1 MiB."""
    body, expected = clusters([1], frames)

    def build(at):
        entry = element(SEEK, element(b"\x53\xab", CLUSTER) + uint(b"\x53\xac", at, 8))
        return element(SEEK_HEAD, entry) + INFO_ELEMENT + element(TRACKS, pcm_track(1)) + body

    payload = build(0)
    if position is None:
        position = len(payload) + (1 << 20)
    write(path, segment(build(position)))
    return expected
