"""Checks that every screenshot shows, pixel for pixel, one of the frames of the run.

    shot_in_frames.py FRAMES_FOLDER SHOT.png [SHOT.png ...]

The frames are --frames' RGB PNGs; a shot is indexed or RGB as --png writes it, so pictures are
compared by their decoded colours (ImageMagick's convert, once for all frames). Prints, for each
shot, the frame it shows; exits 1 when one shows none.
"""
import glob
import os
import subprocess
import sys

CONVERT = "/usr/bin/convert"
PICTURE_BYTES = 320 * 200 * 3


def decoded(paths):
    data = subprocess.run([CONVERT, *paths, "-depth", "8", "rgb:-"], check=True,
                          capture_output=True).stdout
    if len(data) != PICTURE_BYTES * len(paths):
        raise SystemExit(f"decoded {len(data)} bytes for {len(paths)} pictures of 320x200")
    return [data[i * PICTURE_BYTES:(i + 1) * PICTURE_BYTES] for i in range(len(paths))]


def main():
    frames = sorted(glob.glob(os.path.join(sys.argv[1], "frame-*.png")))
    if not frames:
        print("no frames")
        return 1
    index = {}
    for path, picture in zip(frames, decoded(frames)):
        index.setdefault(picture, os.path.basename(path))
    missing = 0
    for shot in sys.argv[2:]:
        frame = index.get(decoded([shot])[0])
        print(f"{os.path.basename(shot)}: {frame or 'no frame of the run'}")
        missing += frame is None
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
